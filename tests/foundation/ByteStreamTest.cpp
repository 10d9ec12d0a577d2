/*
 * Tests CByteStream, a growable byte buffer with one read/write position. Typed writes are checked
 * byte for byte in little-endian order, and reads are checked to stop at the end and return zeros
 * there. Further tests cover damaged counted strings and arrays, nested length-prefixed streams,
 * position clamping, and whole-buffer copies. Attaching foreign memory, LZO compression checked
 * against the lzop tool, and saving and loading files are tested too. StreamOf builds a stream
 * rewound to 0 for reading, and Bytes dumps the content whatever the position is.
 */
#include "foundation/ByteStream.h"

#include "foundation/FilePrimitives.h"
#include "foundation/StringX.h"
#include "StreamTestSupport.h"
#include "TestSupport.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Bytes(CByteStream& p_stream)
{
    // Takes GetSize bytes from GetData, so the position plays no part.
    return std::string(reinterpret_cast<char const*>(p_stream.GetData()), static_cast<size_t>(p_stream.GetSize()));
}

CByteStream StreamOf(std::string const& p_str)
{
    // Writing leaves the position at the end, so the stream is rewound to make it ready to read
    // from the first byte.
    CByteStream stream;
    stream.Write(p_str.data(), static_cast<int>(p_str.size()));
    stream.SetPosition(0);
    return stream;
}

std::string Text(std::unique_ptr<CAsciiString> const& p_pstr)
{
    // ReadString hands back a string that the caller owns. Callers wrap it in unique_ptr, and this
    // helper dereferences it.
    return std::string(static_cast<char const*>(*p_pstr), static_cast<size_t>(p_pstr->GetLength()));
}

TEST(ByteStream, EncodingByteForByte)
{
    struct SCase {
        char const* m_szWhat;
        void (*m_pfnWrite)(CByteStream&);
        std::string m_strBytes;
    };
    // Integers are little-endian (0x12345678 becomes 78 56 34 12) and negatives are two's
    // complement. A double takes 8 bytes. A string is a 4-byte count followed by its bytes with no
    // terminator, and empty and null strings give count 0. WriteRawMBSString adds a 0 byte, while
    // WriteChars writes no count. An array is a count followed by 8 bytes per value.
    const SCase aCases[] = {
        {"int", [](CByteStream& s) { s.WriteInteger(0x12345678); }, std::string("\x78\x56\x34\x12", 4)},
        {"negative int", [](CByteStream& s) { s.WriteInteger(-2); }, std::string("\xFE\xFF\xFF\xFF", 4)},
        {"short", [](CByteStream& s) { s.WriteShort(-2); }, std::string("\xFE\xFF", 2)},
        {"char", [](CByteStream& s) { s.WriteChar('A'); }, "A"},
        {"bools", [](CByteStream& s) { s.WriteBool(true); s.WriteBool(false); }, std::string("\x01\x00", 2)},
        {"double", [](CByteStream& s) { s.WriteDouble(1.0); }, std::string("\0\0\0\0\0\0\xF0\x3F", 8)},
        {"string", [](CByteStream& s) { s.WriteString("abc"); }, std::string("\x03\0\0\0" "abc", 7)},
        {"empty string", [](CByteStream& s) { s.WriteString(""); }, std::string(4, '\0')},
        {"null string", [](CByteStream& s) { s.WriteString(static_cast<char const*>(nullptr)); }, std::string(4, '\0')},
        {"null string object", [](CByteStream& s) { s.WriteString(static_cast<CAsciiString*>(nullptr)); }, std::string(4, '\0')},
        {"string object", [](CByteStream& s) { CAsciiString str("xy"); s.WriteString(&str); }, std::string("\x02\0\0\0xy", 6)},
        {"CStringX", [](CByteStream& s) { CStringX str("Hi"); s.WriteString(str); }, std::string("\x02\0\0\0Hi", 6)},
        {"NUL-terminated", [](CByteStream& s) { s.WriteRawMBSString("ab"); }, std::string("ab\0", 3)},
        {"raw chars", [](CByteStream& s) { s.WriteChars("a,b\r\n"); }, "a,b\r\n"},
        {"ulong list", [](CByteStream& s) { CULongArray a; a.Add(1); a.Add(0x0102030405060708UL); s.WriteULongArray(a); },
            std::string("\x02\0\0\0" "\x01\0\0\0\0\0\0\0" "\x08\x07\x06\x05\x04\x03\x02\x01", 20)},
    };
    for (SCase const& c : aCases) {
        CByteStream stream;
        c.m_pfnWrite(stream);
        EXPECT_EQ(Bytes(stream), c.m_strBytes) << c.m_szWhat;
        // Every write leaves the position at the new end.
        EXPECT_EQ(stream.Position(), stream.GetSize()) << c.m_szWhat;
    }
    CAsciiString str("abc");
    // A counted string takes 4 + 3 = 7 bytes, and a one-value array takes 4 + 8 = 12.
    EXPECT_EQ(CByteStream::StreamLength(&str), 7);
    CULongArray a;
    a.Add(5);
    EXPECT_EQ(CByteStream::StreamLength(a), 12);
    // CULongArray::GetAt checks bounds.
    EXPECT_THROW(a.GetAt(1), std::out_of_range);
}

TEST(ByteStream, TypedReadsRoundTripAndStopAtTheEnd)
{
    CByteStream stream;
    stream.WriteInteger(-123456);
    stream.WriteShort(-3);
    // 0xFFFE is stored as a short and read back unsigned as 65534.
    stream.WriteShort(static_cast<short>(0xFFFE));
    stream.WriteChar('\xF0');
    stream.WriteChar('\xF0');
    stream.WriteBool(true);
    stream.WriteDouble(-174.5);
    stream.WriteString("abc");
    stream.WriteRawMBSString("nul");
    stream.WriteRawMBSString("again");
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadInteger(), -123456);
    EXPECT_EQ(stream.ReadShort(), -3);
    EXPECT_EQ(stream.ReadUnsignedShort(), 0xFFFE);
    // The same byte 0xF0 comes back as a char from ReadChar and as 240 from ReadByte.
    EXPECT_EQ(stream.ReadChar(), '\xF0');
    EXPECT_EQ(stream.ReadByte(), 0xF0);
    EXPECT_TRUE(stream.ReadBool());
    EXPECT_EQ(stream.ReadDouble(), -174.5);
    EXPECT_EQ(Text(std::unique_ptr<CAsciiString>(stream.ReadString())), "abc");
    EXPECT_EQ(Text(std::unique_ptr<CAsciiString>(stream.ReadNullTerminatedString())), "nul");
    // ReadAsciiString reads up to and past the 0 byte.
    EXPECT_STREQ(stream.ReadAsciiString(), "again");
    EXPECT_EQ(stream.Position(), stream.GetSize());
    // At the end of the stream ReadAsciiString returns nullptr.
    EXPECT_EQ(stream.ReadAsciiString(), nullptr);

    // Two bytes left: the low half of the int, then nothing and no move.
    CByteStream short2 = StreamOf(std::string("\x34\x12", 2));
    EXPECT_EQ(short2.ReadInteger(), 0x1234);
    EXPECT_EQ(short2.Position(), 2);
    // From here on every read happens at the end. Each one gives 0, 0.0, false or an empty but
    // non-null string and leaves the position at 2.
    EXPECT_EQ(short2.ReadInteger(), 0);
    EXPECT_EQ(short2.ReadDouble(), 0.0);
    EXPECT_FALSE(short2.ReadBool());
    EXPECT_EQ(Text(std::unique_ptr<CAsciiString>(short2.ReadString())), "");
    EXPECT_EQ(Text(std::unique_ptr<CAsciiString>(short2.ReadNullTerminatedString())), "");
    EXPECT_EQ(short2.Position(), 2);

    // Any non-zero byte reads as true.
    CByteStream bools = StreamOf(std::string("\x02\x00", 2));
    EXPECT_TRUE(bools.ReadBool());
    EXPECT_FALSE(bools.ReadBool());
}

TEST(ByteStream, CountedStringsFromDamagedStreams)
{
    // Starts from the damaged-count cases shared with other stream tests, then adds two that only
    // hold for the byte stream.
    std::vector<streamtest::SCountedString> aCases = streamtest::DamagedCounts();
    // The count 5 has no bytes behind it, so the text is empty but the position moves past the
    // count to 4.
    aCases.push_back({"count only", std::string("\x05\0\0\0", 4), "", 4});
    // The byte stream keeps a 0 byte inside the text, where the file mapper ends it.
    aCases.push_back({"embedded NUL kept", std::string("\x03\0\0\0a\0b", 7), std::string("a\0b", 3), 7});
    for (streamtest::SCountedString const& c : aCases) {
        CByteStream stream = StreamOf(c.m_strBytes);
        EXPECT_EQ(Text(std::unique_ptr<CAsciiString>(stream.ReadString())), c.m_strText) << c.m_szWhat;
        EXPECT_EQ(stream.Position(), c.m_nPositionAfter) << c.m_szWhat;
    }

    // A last NUL-terminated text without its 0 byte ends at the end of the stream.
    CByteStream unterminated = StreamOf("abc");
    // The text runs to the end of the stream and the position ends at 3.
    EXPECT_EQ(Text(std::unique_ptr<CAsciiString>(unterminated.ReadNullTerminatedString())), "abc");
    EXPECT_EQ(unterminated.Position(), 3);
    CByteStream unterminated2 = StreamOf("abc");
    // ReadAsciiString instead returns nullptr for the unterminated text, yet it still moves to the
    // end.
    EXPECT_EQ(unterminated2.ReadAsciiString(), nullptr);
    EXPECT_EQ(unterminated2.Position(), 3);

    // The count claims 3 values but only one full 8-byte value follows, plus 2 stray bytes. The
    // array is replaced by just that value, 7, and the earlier 99 is gone.
    CByteStream list = StreamOf(std::string("\x03\0\0\0" "\x07\0\0\0\0\0\0\0" "\x01\x02", 14));
    CULongArray a;
    a.Add(99);
    list.ReadULongArray(a);
    ASSERT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.GetAt(0), 7u);
    // A negative count (-1) empties the array.
    CByteStream negative = StreamOf(std::string("\xFF\xFF\xFF\xFF" "\x07\0\0\0\0\0\0\0", 12));
    negative.ReadULongArray(a);
    EXPECT_EQ(a.GetSize(), 0);
}

TEST(ByteStream, NestedStreams)
{
    CByteStream source = StreamOf("0123456789");
    source.SetPosition(3);
    CByteStream target;
    // A count of -1 copies from the source's position to its end, which is 7 bytes. The copy is
    // prefixed with that count, the count is returned, and the source moves to its end.
    EXPECT_EQ(target.WriteByteStream(source, -1), 7);
    EXPECT_EQ(Bytes(target), std::string("\x07\0\0\0" "3456789", 11));
    EXPECT_EQ(source.Position(), 10);
    source.SetPosition(3);
    CByteStream target5;
    // A count of 5 copies only the next 5 bytes.
    EXPECT_EQ(target5.WriteByteStream(source, 5), 5);
    EXPECT_EQ(Bytes(target5), std::string("\x05\0\0\0" "34567", 9));

    // Reading into a target at position 2 drops what it held beyond that.
    target.SetPosition(0);
    CByteStream nested = StreamOf("AB--tail");
    nested.SetPosition(2);
    // Reads the count 7 from target, then writes that many bytes at nested's position 2 and cuts
    // nested off after them, which gives "AB3456789". The count is returned.
    EXPECT_EQ(target.ReadByteStream(nested), 7);
    EXPECT_EQ(Bytes(nested), "AB3456789");
    EXPECT_EQ(nested.Position(), 9);

    struct SCase {
        char const* m_szWhat;
        std::string m_strBytes;
        int m_nResult;
    };
    // In each case the count cannot be satisfied by the 3 bytes that follow. The raw count is
    // returned, the position moves only past the 4-byte count, and the other stream keeps its
    // bytes and its position.
    const SCase aBad[] = {
        {"count beyond the end", std::string("\x09\0\0\0" "abc", 7), 9},
        {"negative count", std::string("\xFE\xFF\xFF\xFF" "abc", 7), -2},
        {"huge count", std::string("\xFF\xFF\xFF\x7F" "abc", 7), 0x7FFFFFFF},
    };
    for (SCase const& c : aBad) {
        CByteStream stream = StreamOf(c.m_strBytes);
        CByteStream untouched = StreamOf("keep");
        untouched.SetPosition(1);
        EXPECT_EQ(stream.ReadByteStream(untouched), c.m_nResult) << c.m_szWhat;
        EXPECT_EQ(stream.Position(), 4) << c.m_szWhat;
        EXPECT_EQ(Bytes(untouched), "keep") << c.m_szWhat;
        EXPECT_EQ(untouched.Position(), 1) << c.m_szWhat;
    }
}

TEST(ByteStream, SizingPositionsAndWholeBufferOperations)
{
    CByteStream stream = StreamOf("abcdef");
    // SetPosition clamps to 0..GetSize(), so -5 becomes 0 and 11 becomes 6.
    stream.SetPosition(-5);
    EXPECT_EQ(stream.Position(), 0);
    stream.SetPosition(11);
    EXPECT_EQ(stream.Position(), 6);
    // Shrinking the size pulls a later position back to the new end.
    stream.SetSize(4);
    EXPECT_EQ(stream.Position(), 4);
    EXPECT_EQ(Bytes(stream), "abcd");

    // Overwriting in the middle keeps the length; writing past it grows it.
    stream.SetPosition(1);
    stream.Write("XY", 2);
    EXPECT_EQ(Bytes(stream), "aXYd");
    // From position 3 the write runs past the end, so "Z" overwrites 'd' and "12" is added.
    stream.Write("Z12", 3);
    EXPECT_EQ(Bytes(stream), "aXYZ12");

    CByteStream other = StreamOf("aXYZ12");
    other.SetPosition(3);
    EXPECT_TRUE(stream.IsIdentical(other));  // positions do not count
    // The copy constructor keeps the source's position along with its bytes.
    CByteStream copy(other);
    EXPECT_EQ(copy.Position(), 3);
    EXPECT_EQ(Bytes(copy), "aXYZ12");
    CByteStream assigned;
    assigned.WriteChars("old content that is longer");
    // Assign replaces the longer old content completely and takes the source's position.
    assigned.Assign(&other);
    EXPECT_EQ(Bytes(assigned), "aXYZ12");
    EXPECT_EQ(assigned.Position(), 3);
    CByteStream equal;
    equal = other;
    EXPECT_EQ(Bytes(equal), "aXYZ12");
    EXPECT_EQ(equal.Position(), 3);

    // RemoveStart keeps the position where it was.
    CByteStream remove = StreamOf("0123456789");
    remove.SetPosition(8);
    remove.RemoveStart(3);
    EXPECT_EQ(Bytes(remove), "3456789");
    EXPECT_EQ(remove.Position(), 8);
    // Removing the 7 remaining bytes leaves none, so the position 8 is clamped to 0.
    remove.RemoveStart(7);
    EXPECT_EQ(remove.GetSize(), 0);
    EXPECT_EQ(remove.Position(), 0);

    CByteStream cleared = StreamOf("abc");
    // Clear resets the size and the position to 0.
    cleared.Clear();
    EXPECT_EQ(cleared.GetSize(), 0);
    EXPECT_EQ(cleared.Position(), 0);
    EXPECT_EQ(cleared[0], 'a');  // the buffer stays
}

TEST(ByteStream, AttachReadsForeignMemoryWithoutTakingIt)
{
    // The first four bytes are a little-endian length of 5, and the data follows them.
    unsigned char ab[] = {5, 0, 0, 0, 0x34, 0x12, 0, 0, 'z', 'x'};
    {
        CByteStream stream;
        stream.WriteChars("owned data goes away");
        // Attach drops the owned data, reads the length from the block and views the following
        // bytes in place.
        stream.Attach(ab);
        EXPECT_EQ(stream.GetSize(), 5);
        EXPECT_EQ(stream.GetData(), ab + 4);
        EXPECT_EQ(stream.ReadInteger(), 0x1234);
        EXPECT_EQ(stream.ReadChar(), 'z');
        EXPECT_EQ(stream.ReadChar(), 0);  // the length ends the view
        // A write copies the bytes first; the foreign block stays as it was.
        stream.SetPosition(0);
        stream.WriteInteger(-1);
        EXPECT_NE(stream.GetData(), ab + 4);
    }
    // When the stream goes out of scope the attached block is left unmodified.
    EXPECT_EQ(ab[4], 0x34);
}

// Pseudo-random, tile-like content that compresses.
std::string TileLike(size_t p_n)
{
    // A fixed seed makes the data the same on every run. The generator produces runs of 1 to 12
    // copies of one of seven bytes, which compress well.
    std::string str;
    str.reserve(p_n);
    uint32_t nSeed = 12345;
    while (str.size() < p_n) {
        nSeed = nSeed * 1103515245u + 12345u;
        const int nRun = 1 + static_cast<int>((nSeed >> 16) % 12);
        const char ch = static_cast<char>("\x00\x01\x10\x7F\xFF" "ab"[(nSeed >> 8) % 7]);
        str.append(static_cast<size_t>(nRun), ch);
        // When bits 8 and 9 of the seed are both 0 (about one step in four), one extra byte from
        // the seed's top bits breaks the pattern.
        if ((nSeed & 0x300) == 0)
            str += static_cast<char>(nSeed >> 24);
    }
    // The last run may overshoot, so the text is cut to exactly p_n bytes.
    str.resize(p_n);
    return str;
}

TEST(ByteStream, CompressRoundTripAndLayout)
{
    // Sizes run from a single byte up to 1 MiB.
    for (size_t n : {size_t(1), size_t(1000), size_t(70000), size_t(1) << 20}) {
        const std::string strData = TileLike(n);
        CByteStream source = StreamOf(strData);
        source.SetPosition(static_cast<int>(n / 2));  // ignored: the whole stream is compressed
        CByteStream block;
        block.WriteChars("stale");
        // Compress replaces the "stale" content and leaves the block at position 0. The block
        // begins with the uncompressed size as a 4-byte integer.
        ASSERT_TRUE(source.Compress(&block));
        EXPECT_EQ(block.Position(), 0);
        EXPECT_EQ(block.ReadInteger(), static_cast<int>(n));
        // Uncompress reads from the start whatever the position is. Afterwards the block sits at
        // 4, just past the size, and the output is rewound to 0.
        block.SetPosition(7);
        CByteStream restored;
        ASSERT_TRUE(block.Uncompress(&restored)) << n;
        EXPECT_EQ(block.Position(), 4);
        EXPECT_EQ(restored.Position(), 0);
        EXPECT_EQ(Bytes(restored), strData) << n;
    }
    // The most compressible input stays within what a block may claim.
    CByteStream zeros = StreamOf(std::string(size_t(8) << 20, '\0'));
    CByteStream zeroBlock;
    ASSERT_TRUE(zeros.Compress(&zeroBlock));
    CByteStream zerosBack;
    ASSERT_TRUE(zeroBlock.Uncompress(&zerosBack));
    EXPECT_TRUE(zerosBack.IsIdentical(zeros));

    CByteStream empty;
    CByteStream target = StreamOf("old");
    // An empty source gives an empty block, clearing the "old" content, and an empty block
    // uncompresses to an empty target.
    ASSERT_TRUE(empty.Compress(&target));
    EXPECT_EQ(target.GetSize(), 0);
    target.WriteChars("old");
    ASSERT_TRUE(empty.Uncompress(&target));
    EXPECT_EQ(target.GetSize(), 0);
}

// lzop's file: header, then per block the sizes (big-endian), checksums and data.
// Returns the payload of the first block, or empty when the file is not as expected.
std::string LzopPayload(std::string const& p_strFile, uint32_t* p_pnSize)
{
    // Header fields are read in file order. Whether a field exists depends on the version read
    // first and on the flags.
    size_t i = 9;  // magic
    // The readers are big-endian and advance i. at() throws std::out_of_range when the file is
    // shorter than the fields.
    auto U8 = [&]() { return static_cast<uint32_t>(static_cast<unsigned char>(p_strFile.at(i++))); };
    auto U16 = [&]() { uint32_t n = U8() << 8; return n | U8(); };
    auto U32 = [&]() { uint32_t n = U16() << 16; return n | U16(); };
    const uint32_t nVersion = U16();
    U16();  // library version
    if (nVersion >= 0x0940)
        U16();  // version needed
    U8();       // method
    if (nVersion >= 0x0940)
        U8();  // level
    const uint32_t nFlags = U32();
    if (nFlags & 0x800)
        U32();  // filter
    U32();      // mode
    U32();      // mtime
    if (nVersion >= 0x0940)
        U32();
    i += U8();  // name
    U32();      // header checksum
    if (nFlags & 0x40) {
        i += U32();
        U32();
    }
    *p_pnSize = U32();
    const uint32_t nCompressed = U32();
    if (nFlags & 0x1)
        U32();
    if (nFlags & 0x100)
        U32();
    // The checksums of the compressed data are present only when the block really shrank. A block
    // stored as-is has no payload to compare, so an empty string is returned.
    if (nCompressed < *p_pnSize) {
        if (nFlags & 0x2)
            U32();
        if (nFlags & 0x200)
            U32();
    } else {
        return std::string();  // stored, not compressed
    }
    return p_strFile.substr(i, nCompressed);
}

TEST(ByteStream, CompressedBlockMatchesLzop)
{
    // The test needs the lzop command and is skipped when it cannot be found.
    if (system("command -v lzop >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lzop is not installed";
    testsupport::CTempFolder temp;
    for (size_t n : {size_t(300), size_t(40000), size_t(256) << 10}) {
        const std::string strData = TileLike(n);
        const std::string strIn = temp.File("in.bin");
        ASSERT_TRUE(testsupport::WriteWholeFile(strIn, strData));
        // lzop -3 must produce exactly the bytes that Compress writes after its 4-byte size.
        ASSERT_EQ(system(("lzop -3 -f -o '" + strIn + ".lzo' '" + strIn + "'").c_str()), 0);
        uint32_t nSize = 0;
        const std::string strPayload = LzopPayload(testsupport::ReadWholeFile(strIn + ".lzo"), &nSize);
        ASSERT_EQ(nSize, n);
        ASSERT_FALSE(strPayload.empty());

        CByteStream source = StreamOf(strData);
        CByteStream block;
        ASSERT_TRUE(source.Compress(&block));
        EXPECT_EQ(Bytes(block).substr(4), strPayload) << n;

        // The other direction is checked too: lzop's payload, prefixed with its size, must
        // uncompress back to the data.
        CByteStream fromLzop;
        fromLzop.WriteInteger(static_cast<int>(n));
        fromLzop.Write(strPayload.data(), static_cast<int>(strPayload.size()));
        CByteStream restored;
        ASSERT_TRUE(fromLzop.Uncompress(&restored));
        EXPECT_EQ(Bytes(restored), strData);
    }
}

TEST(ByteStream, UncompressRejectsDamagedBlocks)
{
    CByteStream good;
    CByteStream source = StreamOf(TileLike(5000));
    ASSERT_TRUE(source.Compress(&good));
    const std::string strGood = Bytes(good);
    // memcpy writes p_n in the host's byte order, which matches the stream's little-endian size on
    // little-endian hosts.
    auto WithSize = [&](int p_n) {
        std::string str = strGood;
        memcpy(str.data(), &p_n, 4);
        return str;
    };
    struct SCase {
        char const* m_szWhat;
        std::string m_strBlock;
    };
    // Each case must be rejected. Sizes that are off by even one, cut data, extra bytes and random
    // bytes all fail.
    const SCase aCases[] = {
        {"3-byte block", std::string("\x05\0\0", 3)},
        {"size only", std::string("\x05\0\0\0", 4)},
        {"size -1", WithSize(-1)},
        {"size INT_MIN", WithSize(INT32_MIN)},
        {"size beyond what LZO can produce", WithSize(0x7FFFFFFF)},
        {"size just beyond what the data gives", WithSize(5001)},
        {"size smaller than the data gives", WithSize(4999)},
        {"truncated data", strGood.substr(0, strGood.size() - 3)},
        {"trailing bytes", strGood + "xyz"},
        {"garbage", std::string("\x10\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12)},
    };
    for (SCase const& c : aCases) {
        CByteStream block = StreamOf(c.m_strBlock);
        CByteStream target;
        EXPECT_FALSE(block.Uncompress(&target)) << c.m_szWhat;
        // Even on failure the target may hold at most 255 bytes for each byte of the block.
        EXPECT_LE(target.GetSize(), 255 * static_cast<int>(c.m_strBlock.size())) << c.m_szWhat;
    }
}

TEST(ByteStream, SaveAndLoadFiles)
{
    testsupport::CTempFolder temp;
    CByteStream stream = StreamOf(std::string("state\0bytes", 11));
    stream.SetPosition(5);  // ignored: the whole stream is saved
    const std::string strPath = temp.File("Settings/ViewData.bs");
    // The path includes a subfolder, and the save must still succeed and write exactly the 11
    // bytes.
    ASSERT_TRUE(stream.SaveToFile(strPath.c_str()));
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), std::string("state\0bytes", 11));

    CByteStream shorter = StreamOf("new");
    // A shorter save replaces the file entirely, leaving no tail of the earlier 11 bytes.
    ASSERT_TRUE(shorter.SaveToFile(strPath.c_str()));
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), "new");

    CByteStream loaded = StreamOf("previous");
    // Loading replaces the old content and rewinds to 0.
    loaded.LoadFromFile(strPath.c_str());
    EXPECT_EQ(Bytes(loaded), "new");
    EXPECT_EQ(loaded.Position(), 0);
    // A file that does not exist leaves the stream empty.
    loaded.LoadFromFile(temp.File("missing.bs").c_str());
    EXPECT_EQ(loaded.GetSize(), 0);

    // A save to a name without an extension writes a file, not a folder.
    const std::string strTracks = temp.File("home/u/tracks");
    ASSERT_TRUE(stream.SaveToFile(strTracks.c_str()));
    EXPECT_EQ(testsupport::ReadWholeFile(strTracks), std::string("state\0bytes", 11));

    CByteStream empty;
    ASSERT_TRUE(empty.SaveToFile(strPath.c_str()));
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), "");
    loaded.WriteChars("something");
    loaded.LoadFromFile(strPath.c_str());  // a 0-byte file
    EXPECT_EQ(loaded.GetSize(), 0);
    EXPECT_EQ(loaded.Position(), 0);
}

// Reports failure for every rename it is asked to do.
int FailingRename(char const*, char const*)
{
    return -1;
}

TEST(ByteStream, InterruptedSaveKeepsTheOldFile)
{
    testsupport::CTempFolder temp;
    const std::string strPath = temp.File("Options.bs");
    CByteStream old = StreamOf("old options");
    ASSERT_TRUE(old.SaveToFile(strPath.c_str()));
    // SetFileRenameFunction returns the function it replaces. That function is put back right
    // after the save so that later saves rename normally.
    const FileRenameFunction pfnOld = SetFileRenameFunction(&FailingRename);
    CByteStream fresh = StreamOf("new");
    // The save ends with a rename, so a failed rename returns false and leaves the earlier file as
    // it was.
    EXPECT_FALSE(fresh.SaveToFile(strPath.c_str()));
    SetFileRenameFunction(pfnOld);
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), "old options");
}

}  // namespace
