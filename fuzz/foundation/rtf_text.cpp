// Any bytes read as a popup file's RTF: styled text or none, never a crash,
// a hang or a stack that grows with the nesting.
#include "foundation/RtfText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    const std::unique_ptr<CStyledText> pText =
        CRtfReader::Read(std::string_view(reinterpret_cast<const char*>(p_pData), p_nSize));
    if (pText)
        (void)pText->PlainText();
    return 0;
}
