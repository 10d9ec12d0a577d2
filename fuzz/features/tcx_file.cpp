// Any bytes read as a TCX file without harm; a failed read adds nothing.
#include "features/DatabaseObjectCollection.h"
#include "features/TCXFileParser.h"
#include "features/UserFeature.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    const std::string str(reinterpret_cast<char const*>(p_pData), p_nSize);
    CDatabaseObjectCollection features(CUserFeature::Class(), nullptr);
    const CAsciiString strError =
        CTCXFileParser::ReadMemory(str.c_str(), static_cast<int>(str.size()), nullptr, &features, true);
    if (!strError.IsEmpty() && features.Count() != 0)
        abort();
    return 0;
}
