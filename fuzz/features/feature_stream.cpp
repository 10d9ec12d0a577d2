// Any bytes read as a feature byte stream (route points nested in route
// points included): the read ends, and what it saves reads back to a
// feature that saves the very same bytes.
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize > (1u << 20))
        return 0;
    CByteStream stream;
    stream.Write(p_data, static_cast<int>(p_nSize));
    stream.SetPosition(0);
    CUserFeature first;
    first.LoadFromByteStream(&stream);

    CByteStream saved;
    first.SaveToByteStream(&saved);
    saved.SetPosition(0);
    CUserFeature second;
    second.LoadFromByteStream(&saved);
    if (saved.Position() != saved.GetSize())
        abort();
    CByteStream again;
    second.SaveToByteStream(&again);
    if (!again.IsIdentical(saved) || !second.SameFeature(&first))
        abort();
    return 0;
}
