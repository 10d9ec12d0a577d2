// Any bytes read as a FIT file without harm, also with the CRCs made to fit
// so the decoder itself is reached; an error adds nothing.
#include "features/DatabaseObjectCollection.h"
#include "features/FitDecoder.h"
#include "features/FitFileParser.h"
#include "features/UserFeature.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void Read(std::string const& p_str)
{
    CDatabaseObjectCollection features(CUserFeature::Class(), nullptr);
    CFitFileParser parser;
    const CAsciiString strError = parser.ParseMemory(&features, reinterpret_cast<unsigned char const*>(p_str.data()),
                                                     p_str.size(), nullptr, true);
    if (!strError.IsEmpty() && features.Count() != 0)
        abort();
    if (strError.IsEmpty() && features.Count() > 1)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    std::string str(reinterpret_cast<char const*>(p_pData), p_nSize);
    Read(str);
    // The same bytes as one file whose header, data size and CRCs are right.
    if (str.size() >= 14) {
        const uint32_t nData = static_cast<uint32_t>(str.size() - 14);
        str[0] = 14;
        for (int i = 0; i < 4; ++i)
            str[static_cast<size_t>(4 + i)] = static_cast<char>((nData >> (8 * i)) & 0xFF);
        str.replace(8, 4, ".FIT");
        str[12] = str[13] = 0;
        const uint16_t nCrc =
            CFitDecoder::Crc(0, reinterpret_cast<unsigned char const*>(str.data()), str.size());
        str += static_cast<char>(nCrc & 0xFF);
        str += static_cast<char>(nCrc >> 8);
        Read(str);
    }
    return 0;
}
