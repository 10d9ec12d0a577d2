// Compressed blocks as they come from tile files and databases: any bytes must
// give a clean true or false, and a true block must restore exactly its size.
#include "foundation/ByteStream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 16))
        return 0;
    CByteStream block;
    block.Write(p_pData, static_cast<int>(p_nSize));
    CByteStream target;
    if (!block.Uncompress(&target))
        return 0;
    block.SetPosition(0);
    if (p_nSize > 0 && target.GetSize() != block.ReadInteger())
        abort();
    // What came out must survive its own round trip.
    CByteStream again;
    CByteStream back;
    if (!target.Compress(&again) || !again.Uncompress(&back) || !back.IsIdentical(target))
        abort();
    return 0;
}
