#pragma once
// Cases the stream reader tests share: counted strings whose count does not
// fit the bytes behind it. The byte stream and the file mapper read them alike.

#include <string>
#include <vector>

namespace streamtest {

struct SCountedString {
    char const* m_szWhat;
    std::string m_strBytes;
    std::string m_strText;
    int m_nPositionAfter;
};

// Each read with ReadString from the start: the text, and the position after it.
inline std::vector<SCountedString> DamagedCounts()
{
    return {
        {"count beyond the end", std::string("\x09\0\0\0abc", 7), "abc", 7},
        {"huge count", std::string("\xFF\xFF\xFF\x7F" "ab", 6), "ab", 6},
        {"negative count", std::string("\xFF\xFF\xFF\xFF" "abc", 7), "", 4},
        {"partial count", std::string("\x05\0", 2), "", 2},
    };
}

}  // namespace streamtest
