// Any bytes read as a GPX file (with and without CmtBug) without harm; a
// failed read adds nothing; what was read writes a GPX file that reads back
// to as many features.
#include "features/DatabaseObjectCollection.h"
#include "features/GPXFileParser.h"
#include "features/GPXFileWriter.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    const std::string str(reinterpret_cast<char const*>(p_pData), p_nSize);
    for (bool bCmtBug : {false, true}) {
        CDatabaseObjectCollection features(CUserFeature::Class(), nullptr);
        const CAsciiString strError =
            CGPXFileParser::ReadMemory(str.c_str(), static_cast<int>(str.size()), bCmtBug, &features, bCmtBug);
        if (!strError.IsEmpty()) {
            if (features.Count() != 0)
                abort();
            continue;
        }
        CByteStream stream;
        if (!CGPXFileWriter::WriteToStream(&features, &stream, bCmtBug, nullptr))
            abort();
        const std::string strWritten(reinterpret_cast<char const*>(stream.GetData()),
                                     static_cast<size_t>(stream.GetSize()));
        CDatabaseObjectCollection again(CUserFeature::Class(), nullptr);
        if (!CGPXFileParser::ReadMemory(strWritten.c_str(), static_cast<int>(strWritten.size()), bCmtBug, &again,
                                        false)
                 .IsEmpty() ||
            again.Count() != features.Count())
            abort();
    }
    return 0;
}
