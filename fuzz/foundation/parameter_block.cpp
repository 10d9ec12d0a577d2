// Any bytes read as a parameter block without harm; the options loaded from
// them save a block that loads back to the same options.
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setlocale(LC_ALL, "de_DE.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize > (1u << 20))
        return 0;
    CByteStream stream;
    stream.Write(p_data, static_cast<int>(p_nSize));
    stream.SetPosition(0);
    {
        CParameterStreamer ps(&stream, eParameterRead);
        if (stream.Position() > stream.Length())
            abort();
        (void)ps.AsString("GPS");
        (void)ps.AsInt("FlySpeed");
        (void)ps.AsInt64("Id");
        (void)ps.AsDouble("AgeMargin");
        (void)ps.AsBool("AddGrid");
        CAsciiStringVector list;
        ps.ReadStringVector("Groups", &list);
        CULongArray array;
        ps.ReadULongArray("Ids", array);
    }

    // A NaN margin is saved as "nan", which loads as 0: from the second save
    // on, the block must stay the same.
    stream.SetPosition(0);
    COrografOptions options;
    options.LoadFromByteStream(&stream);
    CByteStream first;
    options.SaveToByteStream(&first);
    first.SetPosition(0);
    COrografOptions reloaded;
    reloaded.LoadFromByteStream(&first);
    CByteStream saved;
    reloaded.SaveToByteStream(&saved);
    saved.SetPosition(0);
    COrografOptions again;
    again.LoadFromByteStream(&saved);
    CByteStream resaved;
    again.SaveToByteStream(&resaved);
    if (saved.GetSize() != resaved.GetSize() || memcmp(saved.GetData(), resaved.GetData(), static_cast<size_t>(saved.GetSize())) != 0)
        abort();
    return 0;
}
