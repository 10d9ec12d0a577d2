// Any text splits without harm and comma text joins back to the same list;
// any bytes read as a string array or a string map stop at the stream's end.
#include "foundation/ByteStream.h"
#include "foundation/StringLists.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool SameList(CAsciiStringVector const& p_a, CAsciiStringVector const& p_b)
{
    if (p_a.Count() != p_b.Count())
        return false;
    for (int i = 0; i < p_a.Count(); ++i)
        if (strcmp(p_a.GetAtConst(i), p_b.GetAtConst(i)) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize > (1u << 20))
        return 0;
    const std::string strText(reinterpret_cast<const char*>(p_data), p_nSize);

    CAsciiStringVector list;
    list.SetAsCommaText(strText.c_str());
    // Joining and splitting again keeps the list, but for a trailing empty string.
    CAsciiStringVector back;
    back.SetAsCommaText(list.AsCommaText());
    if (list.Count() > 0 && list.GetAt(list.Count() - 1)->IsEmpty())
        list.SetSize(static_cast<unsigned long>(list.Count() - 1));
    if (!SameList(list, back))
        abort();
    list.SetAsTabDelimitedText(strText.c_str());
    list.SetAsBlankSeparatedWords(strText.c_str());
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetAt(i)->IsEmpty() || strchr(list.GetAtConst(i), ' '))
            abort();
    CStringVector strings;
    strings.SetAsTabDelimitedText(strText.c_str());
    (void)strings.AsCommaText();

    CByteStream stream;
    stream.Write(p_data, static_cast<int>(p_nSize));
    stream.SetPosition(0);
    CAsciiStringVector read;
    ReadStringArray(&stream, &read);
    if (stream.Position() > stream.Length() || StreamLength(&read) > static_cast<int>(p_nSize) + 4 + 4 * read.Count())
        abort();
    stream.SetPosition(0);
    CStringStringMap map;
    map.LoadFromByteStream(&stream);
    if (map.Count() > static_cast<int>(p_nSize))
        abort();
    CByteStream saved;
    map.SaveToByteStream(&saved);
    saved.SetPosition(0);
    CStringStringMap copy;
    copy.LoadFromByteStream(&saved);
    if (copy.Count() != map.Count())
        abort();
    return 0;
}
