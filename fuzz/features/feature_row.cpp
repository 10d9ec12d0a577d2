// Any two blobs as a feature row's Attributes and Path columns: the row
// loads, and what it saves loads again and saves the very same bytes.
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Bytes(CByteStream* p_pStream)
{
    return p_pStream ? std::string(reinterpret_cast<char const*>(p_pStream->GetData()),
                                   static_cast<size_t>(p_pStream->GetSize()))
                     : std::string();
}

CByteStream* Stream(uint8_t const* p_data, size_t p_nSize)
{
    auto* pStream = new CByteStream();
    pStream->Write(p_data, static_cast<int>(p_nSize));
    pStream->SetPosition(0);
    return pStream;
}

// The row a feature saves, as bytes.
std::string Saved(CUserFeature& p_feature, CSQLiteRecord& p_record)
{
    p_feature.SaveToDatabase(&p_record);
    return std::string(p_record.Field(1)->AsAsciiString()) + "|" + p_record.Field(2)->AsAsciiString() + "|" +
           Bytes(p_record.Field(3)->AsByteStream()) + "|" + Bytes(p_record.Field(4)->AsByteStream());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize < 2 || p_nSize > (1u << 20))
        return 0;
    // The first two bytes say where the attributes end and the path begins.
    const size_t nSplit = std::min<size_t>(p_nSize - 2, p_data[0] | (p_data[1] << 8));
    CSQLiteRecord row(5);
    row.Field(0)->SetAsInt(7);
    row.Field(1)->SetAsString("Name");
    row.Field(3)->SetAsByteStream(Stream(p_data + 2, nSplit));
    row.Field(4)->SetAsByteStream(Stream(p_data + 2 + nSplit, p_nSize - 2 - nSplit));
    CUserFeature first;
    first.LoadFromDatabase(&row);
    CSQLiteRecord saved(5);
    const std::string strSaved = Saved(first, saved);

    CUserFeature second;
    second.LoadFromDatabase(&saved);
    CSQLiteRecord again(5);
    if (Saved(second, again) != strSaved || second.Id() != 7)
        abort();
    return 0;
}
