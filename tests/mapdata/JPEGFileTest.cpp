// The raster tile reader: whole tiles from files and records, deciphering of
// enciphered tiles, the altitude trailer, the pull reader, and the tile
// cipher setting.

#include "mapdata/JPEGFile.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "mapdata/DesCipher.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using testsupport::CTempFolder;
using testsupport::WriteWholeFile;

// Something shaped like a JPEG: the start marker, noise, the end marker.
Bytes FakeJpeg(size_t n, unsigned nSeed)
{
    // Seeding with the tile size makes each case's bytes the same on every run.
    std::mt19937 gen(nSeed);
    Bytes v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(gen());
    // Tiles shorter than 4 bytes stay pure noise with no markers.
    if (n >= 4) {
        v[0] = 0xFF;
        v[1] = 0xD8;
        v[n - 2] = 0xFF;
        v[n - 1] = 0xD9;
    }
    return v;
}

// A tile enciphered the way the series tools make them.
Bytes Encipher(Bytes v, const char* szKey = kszDefaultTileCipherKey, const char* szIV = kszDefaultTileCipherIV)
{
    unsigned char abKey[8], abIV[8];
    EXPECT_TRUE(ParseCipherHex(szKey, abKey));
    EXPECT_TRUE(ParseCipherHex(szIV, abIV));
    CDesKey key(abKey);
    // CBC with the parsed initialisation vector. The block counts in the next test show which
    // 8-byte blocks this changes.
    key.SetMode(eModeCBC);
    key.SetInitialisationVector(abIV);
    key.Encrypt(v.data(), v.size(), 256);
    return v;
}

// Appends the trailer, then the JPEG length as 4 little-endian bytes; for example, 900 becomes 84
// 03 00 00.
void AppendTrailer(Bytes& v, const Bytes& trailer, uint32_t nJpegSize)
{
    v.insert(v.end(), trailer.begin(), trailer.end());
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<unsigned char>(nJpegSize >> (8 * i)));
}

Bytes JpegBytes(CJPEGFile& file)
{
    Bytes v;
    unsigned char ab[333];
    bool bAtEnd = false;
    // Pulls in 333-byte chunks until a read returns 0 or less; the last read must then report the
    // end.
    for (int n; (n = file.read(ab, sizeof(ab), &bAtEnd)) > 0;)
        v.insert(v.end(), ab, ab + n);
    EXPECT_TRUE(bAtEnd);
    return v;
}

bool OpenFromStream(CJPEGFile& file, const Bytes& v, bool bTrailer)
{
    CByteStream stream;
    // An empty vector writes nothing. The stream is rewound because Open takes the bytes after the
    // stream's current position.
    if (!v.empty())
        stream.Write(v.data(), static_cast<int>(v.size()));
    stream.SetPosition(0);
    return file.Open(&stream, bTrailer);
}

std::string Path(const CTempFolder& folder, const char* szName, const Bytes& v)
{
    const std::string strPath = folder.File(szName);
    EXPECT_TRUE(WriteWholeFile(strPath, std::string(v.begin(), v.end())));
    return strPath;
}

}  // namespace

TEST(JPEGFile, EncipheredTilesOfEverySize)
{
    CTempFolder folder;
    struct SCase {
        size_t nSize;
        int nBlocks;
    };
    // The expected counts show that only the 8-byte blocks at offsets 0 and 2048 are enciphered,
    // and only in tiles of at least 2048 bytes. So 5000 gives 2 (the block at 4096 stays plain),
    // 2048 gives 1, and 2047 and 7 give 0.
    for (const SCase c : {SCase{5000, 2}, SCase{4096, 2}, SCase{2047, 0}, SCase{2048, 1}, SCase{7, 0}}) {
        SCOPED_TRACE(c.nSize);
        const Bytes plain = FakeJpeg(c.nSize, static_cast<unsigned>(c.nSize));
        const Bytes tile = Encipher(plain);
        int nChanged = 0;
        // Compares the 8 bytes at each 2048-byte step to count the blocks that enciphering
        // changed.
        for (size_t i = 0; i + 8 <= tile.size(); i += 2048)
            nChanged += memcmp(&tile[i], &plain[i], 8) != 0;
        EXPECT_EQ(nChanged, c.nBlocks);

        CJPEGFile file(true);
        ASSERT_TRUE(file.Open(Path(folder, "tile.jenc", tile).c_str(), false));
        EXPECT_EQ(file.FileSize(), c.nSize);
        // No trailer was asked for, so both sizes equal the whole tile.
        EXPECT_EQ(file.JpegSize(), c.nSize);
        EXPECT_EQ(Bytes(file.Data(), file.Data() + file.FileSize()), plain);

        // The same tile read from a stream through the pull reader must give the same plain bytes.
        CJPEGFile record(true);
        ASSERT_TRUE(OpenFromStream(record, tile, false));
        EXPECT_EQ(JpegBytes(record), plain);
    }
}

TEST(JPEGFile, TheSecondBlockChainsToTheFirstEncipheredBlock)
{
    // Unenciphered bytes opened with deciphering on are still deciphered. The expected result is
    // rebuilt here by hand.
    Bytes tile = FakeJpeg(5000, 1);
    CJPEGFile file(true);
    ASSERT_TRUE(OpenFromStream(file, tile, false));

    unsigned char abKey[8], abIV[8];
    GetTileCipher(abKey, abIV);
    CDesKey ecb(abKey);
    Bytes block(tile.begin() + 2048, tile.begin() + 2056);
    // The block at 2048 is deciphered as one plain DES block. It is then chained by XOR with the
    // raw bytes at offset 0, the stored first block, rather than with the 8 bytes just before it.
    ecb.UnDes(block.data());
    for (int i = 0; i < 8; ++i)
        block[i] ^= tile[i];  // not the bytes at 2040..2047
    EXPECT_TRUE(std::equal(block.begin(), block.end(), file.Data() + 2048));
    // Bytes after the second block pass through unchanged.
    EXPECT_TRUE(std::equal(tile.begin() + 2056, tile.end(), file.Data() + 2056));
}

TEST(JPEGFile, AltitudeTrailer)
{
    // 900 JPEG bytes, 96 trailer bytes, the length field: 1000 bytes.
    Bytes tile = FakeJpeg(900, 2);
    AppendTrailer(tile, Bytes(96, 0x5A), 900);
    ASSERT_EQ(tile.size(), 1000u);

    CJPEGFile file(false);
    ASSERT_TRUE(OpenFromStream(file, tile, true));
    EXPECT_EQ(file.JpegSize(), 900u);
    // FileSize leaves out only the 4-byte length field: 1000 − 4 = 996.
    EXPECT_EQ(file.FileSize(), 996u);
    CByteStream trailer;
    // CopyJpeg writes the trailer bytes, from the JPEG end to FileSize, and leaves the target at
    // position 0.
    file.CopyJpeg(&trailer);
    ASSERT_EQ(trailer.GetSize(), 96);  // the trailer without its length field
    EXPECT_EQ(trailer.Position(), 0);
    EXPECT_EQ(trailer[0], 0x5A);
    EXPECT_EQ(JpegBytes(file), Bytes(tile.begin(), tile.begin() + 900));

    // Without asking for a trailer the whole tile is JPEG.
    CJPEGFile plain(false);
    ASSERT_TRUE(OpenFromStream(plain, tile, false));
    EXPECT_EQ(plain.JpegSize(), 1000u);
    CByteStream untouched;
    untouched.WriteInteger(7);
    // With no trailer, CopyJpeg adds nothing, and the stream keeps only its 4-byte integer.
    plain.CopyJpeg(&untouched);
    EXPECT_EQ(untouched.GetSize(), 4);
}

TEST(JPEGFile, NoTrailerWhenTheTestFails)
{
    struct SCase {
        const char* szName;
        Bytes tile;
    };
    Bytes endsInEoi = FakeJpeg(100, 3);
    endsInEoi[96] = 10;  // reads as a small length, but ends in FF D9
    endsInEoi[97] = endsInEoi[98] = 0;
    Bytes tooLong = FakeJpeg(100, 4);
    // 100 + 4 = 104 bytes in all, and a length of 104 is not below that.
    AppendTrailer(tooLong, {}, 104);  // not below the file size
    Bytes exact = FakeJpeg(100, 5);
    // 103 is below the file size of 104, so the trailer is taken.
    AppendTrailer(exact, {}, 103);  // just below: accepted
    const SCase acases[] = {
        {"end-of-image", endsInEoi}, {"length too large", tooLong}, {"two bytes", {0x01, 0x00}},
        {"three bytes", {0x01, 0x00, 0x00}}, {"empty", {}},
    };
    for (const SCase& c : acases) {
        SCOPED_TRACE(c.szName);
        CJPEGFile file(false);
        // Open succeeds for each case, down to an empty stream, and the whole input then counts as
        // JPEG.
        ASSERT_TRUE(OpenFromStream(file, c.tile, true));
        EXPECT_EQ(file.JpegSize(), c.tile.size());
        EXPECT_EQ(file.FileSize(), c.tile.size());
        EXPECT_EQ(JpegBytes(file), c.tile);
    }
    CJPEGFile file(false);
    ASSERT_TRUE(OpenFromStream(file, exact, true));
    EXPECT_EQ(file.JpegSize(), 103u);
    // FileSize is 104 − 4 = 100, while the JPEG size is the stored 103.
    EXPECT_EQ(file.FileSize(), 100u);
    // The JPEG size may run into the length field; reads stay in the buffer.
    EXPECT_EQ(JpegBytes(file).size(), 103u);
    CByteStream target;
    file.CopyJpeg(&target);
    // The trailer would run from 103 to 100, which is empty, so nothing is copied.
    EXPECT_EQ(target.GetSize(), 0);
}

TEST(JPEGFile, EncipheredTileWithTrailerIsDecipheredFirst)
{
    Bytes plain = FakeJpeg(3000, 6);
    AppendTrailer(plain, Bytes(20, 0x11), 3000);
    CJPEGFile file(true);
    // Deciphering happens before the trailer is looked for. Otherwise the enciphered length field
    // would not read as 3000.
    ASSERT_TRUE(OpenFromStream(file, Encipher(plain), true));
    EXPECT_EQ(file.JpegSize(), 3000u);
    // 3000 JPEG bytes plus the 20 trailer bytes.
    EXPECT_EQ(file.FileSize(), 3020u);
    EXPECT_EQ(JpegBytes(file), Bytes(plain.begin(), plain.begin() + 3000));
}

TEST(JPEGFile, PullReaderAndShorts)
{
    const Bytes tile = FakeJpeg(130, 7);
    CJPEGFile file(false);
    ASSERT_TRUE(OpenFromStream(file, tile, false));
    unsigned char ab[100];
    bool bAtEnd = true;
    file.SetPosition(100);
    // Reading from 100 of 130 gives the last 30 bytes. The end is reported only by the next read,
    // which returns 0.
    EXPECT_EQ(file.read(ab, 100, &bAtEnd), 30);
    EXPECT_FALSE(bAtEnd);
    EXPECT_EQ(file.read(ab, 100, &bAtEnd), 0);
    EXPECT_TRUE(bAtEnd);
    file.SetPosition(5000);  // beyond the end: nothing, never a read past it
    bAtEnd = false;
    EXPECT_EQ(file.read(ab, 100, &bAtEnd), 0);
    EXPECT_TRUE(bAtEnd);
    file.SetPosition(10);
    // A negative count reads nothing.
    EXPECT_EQ(file.read(ab, -1, &bAtEnd), 0);

    file.SetPosition(0);
    // ReadShort is little-endian: the bytes FF D8 give 0xD8FF.
    EXPECT_EQ(file.ReadShort(), static_cast<int16_t>(0xD8FF));
    EXPECT_EQ(file.Position(), 2u);
    file.SetPosition(129);
    // With one byte left, ReadShort returns 0 and leaves the position where it was.
    EXPECT_EQ(file.ReadShort(), 0);
    EXPECT_EQ(file.Position(), 129u);
}

TEST(JPEGFile, UnreadableFilesAndReopening)
{
    CTempFolder folder;
    CJPEGFile file(false);
    ASSERT_TRUE(OpenFromStream(file, FakeJpeg(50, 8), false));
    // A failed open drops the tile from the earlier open that succeeded: both sizes are 0 and Data
    // is null.
    EXPECT_FALSE(file.Open(folder.File("missing.jpg").c_str(), false));
    EXPECT_EQ(file.FileSize(), 0u);
    EXPECT_EQ(file.JpegSize(), 0u);
    EXPECT_EQ(file.Data(), nullptr);
    EXPECT_FALSE(file.Open(folder.Path().c_str(), false));  // a folder
    EXPECT_FALSE(file.Open(static_cast<const char*>(nullptr), false));

    // A truncated enciphered tile reads as what it holds.
    const Bytes plain = FakeJpeg(4096, 9);
    const Bytes enciphered = Encipher(plain);
    const Bytes cut(enciphered.begin(), enciphered.begin() + 3000);
    CJPEGFile truncated(true);
    ASSERT_TRUE(truncated.Open(Path(folder, "cut.jenc", cut).c_str(), true));
    // The trailer test runs on the last 4 bytes of whatever was read, so whether they pass depends
    // on the noise; either size is accepted.
    EXPECT_TRUE(truncated.FileSize() == 3000u || truncated.FileSize() == 2996u);
    EXPECT_LE(truncated.JpegSize(), 3000u);
    // The first block still deciphers correctly even though the tile is cut short.
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 8, truncated.Data()));

    // A stream that does not stand at its start gives the bytes after its position.
    CByteStream stream;
    stream.Write("abcdef", 6);
    stream.SetPosition(2);
    CJPEGFile partial(false);
    ASSERT_TRUE(partial.Open(&stream, false));
    EXPECT_EQ(partial.FileSize(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(partial.Data()), 4), "cdef");
}

TEST(JPEGFile, TheCipherSettingNamesAnotherPair)
{
    const char* szKey = "0123456789abcdef";
    // The surrounding spaces in the IV are tolerated: LoadTileCipher below still accepts this
    // pair.
    const char* szIV = " FEDCBA9876543210 ";
    const Bytes plain = FakeJpeg(4100, 10);
    const Bytes tile = Encipher(plain, szKey, szIV);

    CJPEGFile byDefault(true);
    ASSERT_TRUE(OpenFromStream(byDefault, tile, false));
    // The default pair cannot decipher a tile enciphered with another pair.
    EXPECT_NE(Bytes(byDefault.Data(), byDefault.Data() + 4100), plain);

    CByteStream settings;
    {
        // The writer's block closes before the stream is rewound and read back.
        CParameterStreamer writer(&settings, eParameterWrite);
        writer.WriteAsString(kszTileCipherKeyName, szKey);
        writer.WriteAsString(kszTileCipherIVName, szIV);
    }
    settings.SetPosition(0);
    CParameterStreamer reader(&settings, eParameterRead);
    // The loaded pair replaces the pair that every later CJPEGFile uses, until it is set again.
    EXPECT_TRUE(LoadTileCipher(&reader));
    CJPEGFile bySetting(true);
    ASSERT_TRUE(OpenFromStream(bySetting, tile, false));
    EXPECT_EQ(Bytes(bySetting.Data(), bySetting.Data() + 4100), plain);

    // Anything but 16 hexadecimal digits falls back to the default.
    for (const char* sz : {"", "0123", "0123456789abcdeg", "0123456789abcdef00", "0x0123456789abcd"}) {
        // Each rejected setting resets the pair to the default rather than keeping the custom pair
        // loaded above.
        EXPECT_FALSE(SetTileCipher(sz, szIV)) << sz;
        unsigned char abKey[8], abIV[8], abDefault[8];
        GetTileCipher(abKey, abIV);
        ASSERT_TRUE(ParseCipherHex(kszDefaultTileCipherKey, abDefault));
        EXPECT_EQ(memcmp(abKey, abDefault, 8), 0);
    }
    EXPECT_FALSE(SetTileCipher(nullptr, nullptr));
    CJPEGFile again(true);
    // The default pair is back in place, so tiles enciphered with it decipher again.
    ASSERT_TRUE(OpenFromStream(again, Encipher(plain), false));
    EXPECT_EQ(Bytes(again.Data(), again.Data() + 4100), plain);
}
