/*
 * Tests CFileMapper, which loads a whole file into memory with a zero byte added after it, then
 * reads typed values, strings and lines from a moving position. Each test creates its files in a
 * per-test temporary folder through FileWith, which gives every file a new numbered name. Reads at
 * or past the end, as the tests show, give zero or empty values. The string tests also run the
 * damaged-count cases shared with the byte stream's tests.
 */
#include "foundation/FileMapper.h"

#include "StreamTestSupport.h"
#include "TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text(CAsciiString const& p_str)
{
    return std::string(static_cast<char const*>(p_str), static_cast<size_t>(p_str.GetLength()));
}

// Takes ownership of the heap string a read returns, so each result is freed after copying.
std::string Text(CAsciiString* p_pstr)
{
    std::unique_ptr<CAsciiString> pstr(p_pstr);
    return Text(*pstr);
}

class FileMapperTest : public ::testing::Test {
protected:
    std::string FileWith(std::string const& p_strBytes)
    {
        // The counter keeps names unique within a test: f0.bin, then f1.bin, and so on.
        std::string strName = std::to_string(m_nFiles++);
        strName.insert(0, 1, 'f');
        strName += ".bin";
        const std::string strPath = m_temp.File(strName);
        EXPECT_TRUE(testsupport::WriteWholeFile(strPath, p_strBytes));
        return strPath;
    }

    testsupport::CTempFolder m_temp;
    int m_nFiles = 0;
};

TEST_F(FileMapperTest, MissingEmptyAndUnreadableFiles)
{
    // A missing file maps nothing: its length is 0, it has no memory, and every read gives zero or
    // an empty string.
    CFileMapper missing(m_temp.File("missing.bin").c_str());
    EXPECT_EQ(missing.Length(), 0);
    EXPECT_EQ(missing.Memory(), nullptr);
    EXPECT_EQ(missing.ReadInteger(), 0);
    EXPECT_EQ(Text(missing.ReadLn()), "");
    EXPECT_EQ(Text(missing.ReadString()), "");

    CFileMapper empty(FileWith("").c_str());
    EXPECT_EQ(empty.Length(), 0);
    // An empty file still gets a buffer holding just the added zero, unlike a missing file.
    ASSERT_NE(empty.Memory(), nullptr);
    EXPECT_EQ(empty.Memory()[0], 0);
    EXPECT_EQ(empty.ReadDouble(), 0.0);
    EXPECT_EQ(empty.ReadFloat(), 0.0f);
    EXPECT_FALSE(empty.ReadBool());
    EXPECT_EQ(Text(empty.ReadNullTerminatedString()), "");
    EXPECT_EQ(empty.Position(), 0);

    // A folder cannot be read as a file and maps with length 0.
    CFileMapper folder(m_temp.Path().c_str());
    EXPECT_EQ(folder.Length(), 0);
}

TEST_F(FileMapperTest, TypedReadsAndTheTrailingZero)
{
    std::string strBytes("\x78\x56\x34\x12" "\xFE\xFF" "\x01" "\0\0\0\0\0\0\xF0\x3F" "\0\0\xC0\x3F" "\x00\x00", 21);
    CFileMapper file(FileWith(strBytes).c_str());
    ASSERT_EQ(file.Length(), 21);
    // The byte after the last file byte is the added zero.
    EXPECT_EQ(file.Memory()[21], 0);
    // Values are read little-endian, and each read moves the position by the size of its type.
    EXPECT_EQ(file.ReadInteger(), 0x12345678);
    EXPECT_EQ(file.ReadShort(), -2);
    EXPECT_TRUE(file.ReadBool());
    EXPECT_EQ(file.ReadDouble(), 1.0);
    EXPECT_EQ(file.ReadFloat(), 1.5f);
    // Two bytes left: they are the low half of the float.
    CFileMapper tail(FileWith(std::string("\x00\x00\x80\x3F" "\x34\x12", 6)).c_str());
    // After skipping four bytes only two remain. ReadFloat fills just the low half of the float
    // and stops at the end, and a further read returns 0 without moving.
    tail.Skip(4);
    const float f = tail.ReadFloat();
    uint32_t nBits = 0;
    memcpy(&nBits, &f, 4);
    EXPECT_EQ(nBits, 0x1234u);
    EXPECT_EQ(tail.Position(), 6);
    EXPECT_EQ(tail.ReadInteger(), 0);
    EXPECT_EQ(tail.Position(), 6);
}

TEST_F(FileMapperTest, StringsEndAtTheFirstZero)
{
    // ReadString reads a four-byte count and moves past that many bytes, but keeps text only up to
    // the first zero. Here the position ends at 4 plus 5, which is 9.
    CFileMapper file(FileWith(std::string("\x05\0\0\0" "a\0bcd" "xy\0z", 13)).c_str());
    EXPECT_EQ(Text(file.ReadString()), "a");  // unlike the byte stream's
    EXPECT_EQ(file.Position(), 9);
    EXPECT_EQ(Text(file.ReadNullTerminatedString()), "xy");
    EXPECT_EQ(Text(file.ReadNullTerminatedString()), "z");  // ended by the added 0
    EXPECT_EQ(file.Position(), file.Length());

    // Each damaged-count case gives the text and the end position expected after the read.
    for (streamtest::SCountedString const& c : streamtest::DamagedCounts()) {
        CFileMapper damaged(FileWith(c.m_strBytes).c_str());
        EXPECT_EQ(Text(damaged.ReadString()), c.m_strText) << c.m_szWhat;
        EXPECT_EQ(damaged.Position(), c.m_nPositionAfter) << c.m_szWhat;
    }
}

TEST_F(FileMapperTest, ReadLnLineEnds)
{
    struct SCase {
        char const* m_szWhat;
        std::string m_strBytes;
        std::vector<std::string> m_vstrLines;
    };
    // Only CR, CR LF and NUL end a line. A lone LF stays in the text, and a NUL followed by an LF
    // is consumed as one line end.
    const SCase aCases[] = {
        {"CR LF and CR", "a\r\nb\rc", {"a", "b", "c"}},
        {"lone LF is no end", "a\nb\n", {"a\nb\n"}},
        {"empty line between", "x\r\n\r\ny", {"x", "", "y"}},
        {"ends in CR", "last\r", {"last"}},
        {"ends in CR LF", "last\r\n", {"last"}},
        {"NUL ends a line", std::string("a\0b", 3), {"a", "b"}},
        {"NUL then LF", std::string("a\0\nb", 4), {"a", "b"}},
        {"only CR", "\r", {""}},
    };
    for (SCase const& c : aCases) {
        CFileMapper file(FileWith(c.m_strBytes).c_str());
        std::vector<std::string> vstrLines;
        // Reads until the position reaches the length. One more ReadLn after that must return an
        // empty string.
        while (file.Position() < file.Length())
            vstrLines.push_back(Text(file.ReadLn()));
        EXPECT_EQ(vstrLines, c.m_vstrLines) << c.m_szWhat;
        EXPECT_EQ(file.Position(), file.Length()) << c.m_szWhat;
        EXPECT_EQ(Text(file.ReadLn()), "") << c.m_szWhat;
    }
}

TEST_F(FileMapperTest, ReadsLargeFilesWhole)
{
    // Three megabytes, with a different byte every 4099 bytes, so data loaded into the wrong place
    // would show in the compare.
    std::string strBytes(3 << 20, 'x');
    for (size_t i = 0; i < strBytes.size(); i += 4099)
        strBytes[i] = static_cast<char>(i);
    CFileMapper file(FileWith(strBytes).c_str());
    ASSERT_EQ(file.Length(), static_cast<int>(strBytes.size()));
    EXPECT_EQ(memcmp(file.Memory(), strBytes.data(), strBytes.size()), 0);
    // The reader interface serves a file and a stream alike.
    IStreamReader& reader = file;
    reader.Skip(4099);
    // Skip through the interface moves the same position that Current reports as a pointer into
    // the mapped memory.
    EXPECT_EQ(reader.Current(), file.Memory() + 4099);
}

}  // namespace
