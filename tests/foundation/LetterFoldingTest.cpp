#include "foundation/LetterFolding.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(LetterFolding, MarkedLatinLettersBecomePlainInTheirCase)
{
    struct {
        const char* szIn;
        const char* szOut;
    } const aCases[] = {
        {"\xC5\x8Cpunake", "Opunake"},                            // Ō
        {"P\xC4\x81tea Hut", "Patea Hut"},                        // ā
        {"Caf\xC3\xA9", "Cafe"},                                  // é
        {"M\xC4\x80NGAT\xC4\xAA \xC4\x92\xC5\xAA", "MANGATI EU"},  // Ā Ī Ē Ū
        {"\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C\xC3\x87\xC3\x85\xC3\x91\xC3\xBD\xC3\xBF", "AEIOUCANyy"},
        {"\xC5\x81\xC3\x93\x44\xC5\xB9 \xC3\xB8 \xC4\x91", "LODZ o d"},  // Ł Ó D Ź, ø, đ: strokes too
        {"\xC7\x96", "u"},                                        // ǖ: two marks on one letter
        {"\xE1\xBB\x87", "e"},                                    // ệ from Latin Extended Additional
        {"a\xCC\x84" "e\xCC\x81\xCC\x88", "ae"},                  // decomposed marks after a letter
    };
    for (const auto& c : aCases)
        EXPECT_EQ(FoldMarkedLetters(c.szIn), c.szOut) << c.szIn;
}

TEST(LetterFolding, EverythingElseIsKeptByteForByte)
{
    const std::string aKept[] = {
        "",
        "Mt Taranaki / Egmont 2518 m",
        "\xC3\xA6\xC5\x93\xC3\x9F",           // æ œ ß: ligatures, not marked letters
        "\xD0\xB9 \xCE\xAC \xE4\xB8\xAD",     // й ά 中: other scripts keep their marks
        "\xC2\xB0 \xE2\x80\x99 \xE2\x82\xAC",  // ° ’ €
        "\xF0\x9F\x8F\x94",                   // a character outside the BMP
        "5\xCC\x84",                          // a combining mark after no letter
    };
    for (const std::string& str : aKept)
        EXPECT_EQ(FoldMarkedLetters(str), str) << str;
}

TEST(LetterFolding, BytesThatAreNotUtf8AreReadAsWindows1252)
{
    EXPECT_EQ(FoldMarkedLetters("Caf\xE9"), "Cafe");
    EXPECT_EQ(FoldMarkedLetters("\x8A" "a\x80"), "Sa\xE2\x82\xAC");  // Š, €
    EXPECT_EQ(FoldMarkedLetters("\xC3"), "A");                        // a lone lead byte is Ã
}

// Each character is read on its own: the UTF-8 around a byte that begins no
// well-formed sequence stays UTF-8.
TEST(LetterFolding, MixedTextIsReadCharacterByCharacter)
{
    struct {
        const char* szIn;
        const char* szOut;
    } const aCases[] = {
        {"P\xC4\x81tea Caf\xE9", "Patea Cafe"},                       // ā beside a Windows-1252 é
        {"Caf\xC3\xA9 \x96 P\xC4\x81tea", "Cafe \xE2\x80\x93 Patea"},  // an en dash between
        {"\xC5\x8C\x80", "O\xE2\x82\xAC"},                             // a stray continuation byte: €
        {"\xC3\xA9\xC3", "eA"},                                        // a sequence cut short at the end
        {"\xE2\x82" "a", "a\xE2\x80\x9A" "a"},                           // cut short before a letter: â ‚
        {"\xC0\xAF", "A\xC2\xAF"},                                     // an overlong form: À ¯
        {"\xED\xA0\x80", "i\xC2\xA0\xE2\x82\xAC"},                     // a surrogate: í, no-break space, €
        {"\xF4\x90\x80\x80x", "o\xC2\x90\xE2\x82\xAC\xE2\x82\xACx"},    // beyond U+10FFFF: ô, 0x90, €, €
        {"\xF0\x9F\x8F\x94 \xE9", "\xF0\x9F\x8F\x94 e"},               // outside the BMP, then é
        {"a\xCC\x84\xE9\xCC\x81", "ae"},                                // marks after either reading
    };
    for (const auto& c : aCases)
        EXPECT_EQ(FoldMarkedLetters(c.szIn), c.szOut) << c.szIn;
}

}  // namespace
