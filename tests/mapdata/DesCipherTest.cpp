// The DES cipher against the standard's vector and against OpenSSL, in both
// directions, over consecutive and strided blocks and over byte streams.

#include "mapdata/DesCipher.h"

#include "foundation/ByteStream.h"
#include "mapdata/JPEGFile.h"

#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Reads two hex digits per byte and stops before a trailing odd digit, so "ABC" gives one byte.
Bytes FromHex(const char* p_sz)
{
    Bytes v;
    for (size_t i = 0; p_sz[i] && p_sz[i + 1]; i += 2)
        v.push_back(static_cast<unsigned char>(std::stoi(std::string(p_sz + i, 2), nullptr, 16)));
    return v;
}

// Uppercase hex, two digits per byte, high nibble first.
std::string ToHex(const unsigned char* p, size_t n)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string str;
    for (size_t i = 0; i < n; ++i) {
        str += kDigits[p[i] >> 4];
        str += kDigits[p[i] & 15];
    }
    return str;
}

// Deterministic for a seed. Each byte is the low byte of one mt19937 draw.
Bytes RandomBytes(size_t n, unsigned nSeed)
{
    std::mt19937 gen(nSeed);
    Bytes v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(gen());
    return v;
}

// DES-CBC through the openssl command (argv, no shell); false when the
// command is missing or refuses (OpenSSL 3 needs its legacy provider).
bool OpenSslDesCbc(bool p_bEncrypt, const Bytes& p_key, const Bytes& p_iv, const Bytes& p_in, Bytes& p_out)
{
    // Without an openssl program on the path the caller skips rather than fails.
    const QString strProgram = QStandardPaths::findExecutable("openssl");
    if (strProgram.isEmpty())
        return false;
    // -nopad: the input must be a whole number of 8-byte blocks, and the output has the same
    // length. Key and IV are passed as 16 hex digits each.
    QStringList args{"enc", p_bEncrypt ? "-e" : "-d", "-des-cbc", "-provider", "legacy", "-provider", "default",
                     "-nopad", "-K", QString::fromStdString(ToHex(p_key.data(), 8)),
                     "-iv", QString::fromStdString(ToHex(p_iv.data(), 8))};
    QProcess process;
    process.start(strProgram, args);
    if (!process.waitForStarted())
        return false;
    // All input is written and the write channel closed, so openssl sees end of input and
    // finishes.
    process.write(reinterpret_cast<const char*>(p_in.data()), static_cast<qint64>(p_in.size()));
    process.closeWriteChannel();
    // Up to 30 s. A crash or a nonzero exit, as when the legacy provider is missing, counts as
    // unavailable.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    const QByteArray out = process.readAllStandardOutput();
    p_out.assign(out.begin(), out.end());
    return true;
}

// Used by every test except the tile test, which uses the default tile pair.
const Bytes kKey = FromHex("133457799BBCDFF1");
const Bytes kIV = FromHex("0011223344556677");

}  // namespace

TEST(DesCipher, StandardVectorBothDirections)
{
    CDesKey key(kKey.data());
    Bytes block = FromHex("0123456789ABCDEF");
    // Des and UnDes work in place on one 8-byte block.
    key.Des(block.data());
    EXPECT_EQ(ToHex(block.data(), 8), "85E813540F0AB405");
    key.UnDes(block.data());
    EXPECT_EQ(ToHex(block.data(), 8), "0123456789ABCDEF");
}

TEST(DesCipher, CbcAgreesWithOpenSsl)
{
    // 37 whole blocks, so -nopad applies and Encrypt is expected to report 37.
    const Bytes plain = RandomBytes(8 * 37, 7);
    Bytes ours = plain;
    {
        CDesKey key(kKey.data());
        key.SetMode(eModeCBC);
        key.SetInitialisationVector(kIV.data());
        EXPECT_EQ(key.Encrypt(ours.data(), ours.size()), 37u);
    }
    Bytes theirs;
    // Skipping here also skips the decipher checks below, which need openssl too.
    if (!OpenSslDesCbc(true, kKey, kIV, plain, theirs))
        GTEST_SKIP() << "openssl with DES (legacy provider) is not available";
    EXPECT_EQ(ours, theirs);

    Bytes back;
    // OpenSSL must decipher our ciphertext back to the plaintext.
    ASSERT_TRUE(OpenSslDesCbc(false, kKey, kIV, ours, back));
    EXPECT_EQ(back, plain);
    // A new key with the same mode and IV deciphers the whole run in one call.
    CDesKey key(kKey.data());
    key.SetMode(eModeCBC);
    key.SetInitialisationVector(kIV.data());
    key.Decrypt(ours.data(), ours.size());
    EXPECT_EQ(ours, plain);
}

TEST(DesCipher, ElectronicCodebookIsBlockByBlock)
{
    const Bytes plain = RandomBytes(24, 3);
    Bytes whole = plain;
    CDesKey key(kKey.data());
    // Without SetMode, 23 bytes hold two whole blocks; 23 / 8 = 2 with 7 bytes left.
    EXPECT_EQ(key.Encrypt(whole.data(), 23), 2u);  // the partial third block stays plain
    for (int i = 0; i < 2; ++i) {
        Bytes block(plain.begin() + 8 * i, plain.begin() + 8 * i + 8);
        key.Des(block.data());
        // Each block must match that block enciphered alone with Des, so blocks are not chained.
        EXPECT_TRUE(std::equal(block.begin(), block.end(), whole.begin() + 8 * i));
    }
    // The 7 bytes past the last whole block are unchanged.
    EXPECT_TRUE(std::equal(plain.begin() + 16, plain.end(), whole.begin() + 16));
}

// Strided blocks: one block per 2048 bytes, chained over those blocks only,
// which is CBC over the blocks taken out and put side by side.
TEST(DesCipher, StridedBlocksAreCbcOverTheBlocksAlone)
{
    struct SCase {
        size_t nLength;
        unsigned long long nBlocks;
    };
    // One block per whole 2048-byte stride, so the count is nLength / 2048. 5000 gives 2, leaving
    // the bytes from 4096 untouched although 8 would fit, and 2047 gives 0 although a block fits
    // at offset 0.
    for (const SCase c : {SCase{5000, 2}, SCase{4096, 2}, SCase{2047, 0}, SCase{8, 0}, SCase{2048 * 5 + 7, 5}}) {
        SCOPED_TRACE(c.nLength);
        const Bytes plain = RandomBytes(c.nLength, static_cast<unsigned>(c.nLength));
        Bytes data = plain;
        CDesKey key(kKey.data());
        key.SetMode(eModeCBC);
        key.SetInitialisationVector(kIV.data());
        // The third argument is the stride in 8-byte blocks: 256 * 8 = 2048 bytes.
        EXPECT_EQ(key.Encrypt(data.data(), data.size(), 256), c.nBlocks);

        Bytes gathered, enciphered;
        for (unsigned long long i = 0; i < c.nBlocks; ++i) {
            // The first 8 bytes of each stride, taken out before and after enciphering.
            gathered.insert(gathered.end(), plain.begin() + 2048 * i, plain.begin() + 2048 * i + 8);
            enciphered.insert(enciphered.end(), data.begin() + 2048 * i, data.begin() + 2048 * i + 8);
        }
        // Everything else is untouched.
        Bytes rest = data;
        // Putting the plain blocks back should reproduce the input, showing nothing between blocks
        // was touched.
        for (unsigned long long i = 0; i < c.nBlocks; ++i)
            std::copy(plain.begin() + 2048 * i, plain.begin() + 2048 * i + 8, rest.begin() + 2048 * i);
        EXPECT_EQ(rest, plain);

        if (c.nBlocks > 0) {
            Bytes theirs;
            // The openssl comparison runs only when it is available; the in-process CBC check
            // below always runs.
            if (OpenSslDesCbc(true, kKey, kIV, gathered, theirs)) {
                EXPECT_EQ(theirs, enciphered);
            }
            Bytes chained = gathered;
            CDesKey cbc(kKey.data());
            cbc.SetMode(eModeCBC);
            cbc.SetInitialisationVector(kIV.data());
            // Ordinary CBC over the gathered blocks must give the same ciphertext as the strided
            // run.
            cbc.Encrypt(chained.data(), chained.size());
            EXPECT_EQ(chained, enciphered);
        }

        // Deciphering with the same stride restores every byte.
        key.Decrypt(data.data(), data.size(), 256);
        EXPECT_EQ(data, plain);
    }
}

// A tile enciphered by OpenSSL with the default tile pair (its blocks taken
// out, enciphered as one CBC run and put back) reads back plain, and the
// blocks of a tile we encipher decipher plain in OpenSSL.
TEST(DesCipher, TilesAgreeWithOpenSslBothWays)
{
    // The key and IV a tile file uses by default.
    const Bytes key = FromHex(kszDefaultTileCipherKey), iv = FromHex(kszDefaultTileCipherIV);
    const Bytes plain = RandomBytes(2048 * 3 + 100, 21);
    Bytes gathered;
    for (size_t i = 0; i < 3; ++i)
        gathered.insert(gathered.end(), plain.begin() + 2048 * i, plain.begin() + 2048 * i + 8);
    Bytes enciphered;
    if (!OpenSslDesCbc(true, key, iv, gathered, enciphered))
        GTEST_SKIP() << "openssl with DES (legacy provider) is not available";
    ASSERT_EQ(enciphered.size(), 24u);
    Bytes tile = plain;
    // The enciphered blocks go back to their offsets, giving a tile as OpenSSL would encipher it.
    for (size_t i = 0; i < 3; ++i)
        std::copy(enciphered.begin() + 8 * i, enciphered.begin() + 8 * i + 8, tile.begin() + 2048 * i);

    CJPEGFile file(true);
    CByteStream stream;
    stream.Write(tile.data(), static_cast<int>(tile.size()));
    stream.SetPosition(0);
    ASSERT_TRUE(file.Open(&stream, false));
    // Open is expected to undo the strided cipher, so Data() matches the plaintext.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), file.Data()));

    Bytes ours = plain;
    CDesKey cipher(key.data());
    cipher.SetMode(eModeCBC);
    cipher.SetInitialisationVector(iv.data());
    // Our strided enciphering of the same plaintext, to be deciphered by OpenSSL.
    cipher.Encrypt(ours.data(), ours.size(), 256);
    Bytes blocks, back;
    for (size_t i = 0; i < 3; ++i)
        blocks.insert(blocks.end(), ours.begin() + 2048 * i, ours.begin() + 2048 * i + 8);
    // OpenSSL must decipher our blocks to the plain gathered blocks.
    ASSERT_TRUE(OpenSslDesCbc(false, key, iv, blocks, back));
    EXPECT_EQ(back, gathered);
}

TEST(DesCipher, ZeroStrideNamesNoBlocks)
{
    Bytes data = RandomBytes(64, 1);
    const Bytes before = data;
    CDesKey key(kKey.data());
    // A zero stride names no blocks, so both calls report 0 and the data stays as it was.
    EXPECT_EQ(key.Encrypt(data.data(), data.size(), 0), 0u);
    EXPECT_EQ(key.Decrypt(data.data(), data.size(), 0), 0u);
    EXPECT_EQ(data, before);
}

TEST(DesCipher, ByteStreamsRoundTripThroughANestedStream)
{
    for (int nLength : {0, 5, 8, 100}) {
        SCOPED_TRACE(nLength);
        const Bytes plain = RandomBytes(static_cast<size_t>(nLength), 11);
        CByteStream source, target, back;
        if (nLength > 0)
            source.Write(plain.data(), nLength);
        CDesKey key(kKey.data());
        key.SetMode(eModeCBC);
        key.SetInitialisationVector(kIV.data());
        key.Encrypt(&source, &target);
        // The expected size is a 4-byte count plus the data, rounded up to whole blocks: 0 gives
        // 8, 5 gives 16 and 100 gives 104.
        EXPECT_EQ(target.GetSize(), (4 + nLength + 7) / 8 * 8);
        // Deciphering must recover exactly nLength bytes, dropping the count and the padding.
        key.Decrypt(&target, &back);
        ASSERT_EQ(back.GetSize(), nLength);
        if (nLength > 0) {
            EXPECT_EQ(memcmp(back.GetData(), plain.data(), plain.size()), 0);
        }
    }
}

TEST(DesCipher, DecryptingDamagedStreamsIsDefined)
{
    CDesKey key(kKey.data());
    CByteStream empty, target;
    // target starts with 4 bytes, so an empty result shows that Decrypt replaced its contents.
    target.WriteInteger(99);
    key.Decrypt(&empty, &target);
    EXPECT_EQ(target.GetSize(), 0);

    // Garbage deciphers to a count that does not fit: nothing is read.
    const Bytes junk = RandomBytes(13, 5);
    CByteStream source;
    source.Write(junk.data(), static_cast<int>(junk.size()));
    key.Decrypt(&source, &target);
    // Whatever comes out is no larger than the 13 bytes in.
    EXPECT_LE(target.GetSize(), 13);
}

TEST(DesCipher, OddParity)
{
    EXPECT_EQ(CDesKey::MakeOddParity(0x00), 0x01);
    EXPECT_EQ(CDesKey::MakeOddParity(0x7F), 0xFE);
    EXPECT_EQ(CDesKey::MakeOddParity(0x01), 0x02);
    // The results shift the byte left one bit and set the low bit to make the count of 1 bits odd.
    // 0x80 shifts to 0x00, so it gives 0x01.
    EXPECT_EQ(CDesKey::MakeOddParity(0x80), 0x01);  // the top bit is shifted out
}

TEST(DesCipher, RandomKeysHaveOddParityAndDiffer)
{
    const Bytes zero(8, 0);
    CDesKey key1(zero.data()), key2(zero.data());
    key1.RandomiseKey();
    key2.RandomiseKey();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(__builtin_popcount(key1.Key()[i]) % 2, 1) << i;
    // Two random keys are expected to differ.
    EXPECT_NE(memcmp(key1.Key(), key2.Key(), 8), 0);
    // The schedule follows the new key.
    Bytes a = FromHex("0123456789ABCDEF"), b = a;
    key1.Des(a.data());
    // A key built from key1's new bytes must encipher alike, so RandomiseKey must also rebuild the
    // schedule.
    CDesKey fresh(key1.Key());
    fresh.Des(b.data());
    EXPECT_EQ(a, b);
}
