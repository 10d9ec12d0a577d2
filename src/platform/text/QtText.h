#pragma once
// Core text as Qt strings, for the window code of this layer only: every
// window reads the bytes it is given as the map draws them.

#include "platform/text/TextEncoding.h"

#include <QString>
#include <string_view>

namespace platform {

// The user's texts as DecodeText reads them: UTF-8, and bytes that are not
// UTF-8 (names stored before they were converted) byte by byte as
// Windows-1252, never as replacement characters.
inline QString ToQString(std::string_view p_str)
{
    return QString::fromStdU16String(DecodeText(p_str, ETextEncoding::kUtf8));
}

}  // namespace platform
