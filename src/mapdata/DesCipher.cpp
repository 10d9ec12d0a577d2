/*
 * Implements DES block encryption and decryption on 64-bit values. The standard's bit permutations
 * are turned at compile time into lookup tables that work four input bits at a time, and the
 * S-boxes are merged with P, so each round is eight lookups. CDesKey builds sixteen round keys
 * from its 8-byte key in DesInit, which must run before any block is ciphered; the constructor and
 * RandomiseKey both call it. Des and UnDes cipher one block in place. In CBC mode they share
 * m_chain, which StartPass resets from m_iv at the start of each buffer pass, so the blocks of a
 * pass must go through in order.
 */
#include "mapdata/DesCipher.h"

#include "foundation/ByteStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// The tables of the standard, as printed there: 1-based bit positions.
constexpr int InitialTr[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

constexpr int FinalTr[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};

constexpr int KeyTr1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

constexpr int KeyTr2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

constexpr int ETr[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,
    8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

constexpr int PTr[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

constexpr unsigned char s[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Left rotations of the key halves, one entry per round. They sum to 28, so after the sixteenth
// round each 28-bit half is back where it started.
constexpr int rots[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Mask of bits 0..31 (the first 4 bytes), which hold the left half of a block.
constexpr uint64_t kHighHalf = 0xFFFFFFFF00000000ULL;
// Bytes per block; a stride counted in blocks is multiplied by it to get a byte step.
constexpr unsigned long long kBlockSize = 8;

// Mask for each bit number, with bit 0 as the most significant bit of the value. It holds the same
// values as CBlock::m_alBits but is built at compile time.
struct SBitTable {
    uint64_t m_an[64];
    constexpr SBitTable() : m_an()
    {
        for (int i = 0; i < 64; ++i)
            m_an[i] = 1ULL << (63 - i);
    }
};
constexpr SBitTable kBits;

// A permutation of the standard, folded for lookup four input bits at a time:
// entry [k][v] holds the output bits that nibble k (bits 4k..4k+3) set when it
// holds v. The bits after the table's last output are kept, as Transpose
// keeps them.
struct SNibblePermutation {
    uint64_t m_an[16][16];
    uint64_t m_nKeep;
    constexpr SNibblePermutation(const int* p_pnTable, int p_nCount) : m_an(), m_nKeep(0)
    {
        // Tables shorter than 64 leave their low bits untouched: 8 bits for the 56-entry table and
        // 16 bits for the 48-entry one. A full table keeps none, which also avoids a shift by 64.
        m_nKeep = p_nCount >= 64 ? 0 : (1ULL << (64 - p_nCount)) - 1;
        for (int i = 0; i < p_nCount; ++i) {
            // Input bit nFrom lies in nibble nFrom / 4, at position 3 - nFrom % 4 counted from
            // that nibble's low end. For example, InitialTr[0] = 58 gives nFrom 57, nibble 14,
            // shift 2: every v from 4..7 and 12..15 sets output bit 0.
            const int nFrom = p_pnTable[i] - 1;
            for (int v = 0; v < 16; ++v)
                if ((v >> (3 - nFrom % 4)) & 1)
                    m_an[nFrom / 4][v] |= 1ULL << (63 - i);
        }
    }
    // Each output bit comes from exactly one nibble's entry, so ORing the 16 lookups rebuilds the
    // permutation with no collisions. The kept low bits lie past every output position.
    uint64_t Apply(uint64_t p_n) const
    {
        uint64_t nOut = p_n & m_nKeep;
        for (int k = 0; k < 16; ++k)
            nOut |= m_an[k][(p_n >> (60 - 4 * k)) & 0xF];
        return nOut;
    }
};

constexpr SNibblePermutation kInitial(InitialTr, 64);
constexpr SNibblePermutation kFinal(FinalTr, 64);
constexpr SNibblePermutation kKey1(KeyTr1, 56);
constexpr SNibblePermutation kKey2(KeyTr2, 48);

// The S-boxes with P applied to their output: entry [k][g] is P of S-box k's
// value for the 6-bit group g, in the position of its 4 bits among the 32.
struct SSpTable {
    uint32_t m_an[8][64];
    // Row = the group's outer bits (its top and bottom), column = its middle four. For example, g
    // = 33 (100001) gives row 3, column 0. Shifting by 28 - 4k places S-box k's output at bits
    // 4k..4k+3. The S-box outputs occupy disjoint bits and P is a permutation, so a round can OR
    // the eight entries.
    constexpr SSpTable() : m_an()
    {
        for (int k = 0; k < 8; ++k)
            for (int g = 0; g < 64; ++g) {
                const int nRow = ((g >> 4) & 2) | (g & 1);
                const int nColumn = (g >> 1) & 0xF;
                const uint32_t nS = static_cast<uint32_t>(s[k][nRow * 16 + nColumn]) << (28 - 4 * k);
                uint32_t nOut = 0;
                for (int i = 0; i < 32; ++i)
                    if ((nS >> (32 - PTr[i])) & 1)
                        nOut |= 1U << (31 - i);
                m_an[k][g] = nOut;
            }
    }
};
constexpr SSpTable kSp;

// E takes group k of 6 bits from bits 4k - 1 .. 4k + 4 of the half, wrapping
// at its ends: that is the half rotated left by 4k + 5, low 6 bits.
constexpr bool ExpansionIsRotation()
{
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 6; ++j)
            if (ETr[6 * k + j] != (4 * k + j + 31) % 32 + 1)
                return false;
    return true;
}
static_assert(ExpansionIsRotation(), "E must be the overlapping 6-bit groups of the half");

inline uint32_t RotateLeft(uint32_t p_n, int p_nBy)
{
    // The & 31 keeps a rotation by 0 from shifting by 32; that case returns the value unchanged.
    return (p_n << p_nBy) | (p_n >> ((32 - p_nBy) & 31));
}

// f(R, K) on a 32-bit half and a round key in the top 48 bits of its value.
inline uint32_t Feistel(uint32_t p_nRight, uint64_t p_nRoundKey)
{
    uint32_t nOut = 0;
    for (int k = 0; k < 8; ++k) {
        // A rotation of 4k + 5 brings bits 4k - 1..4k + 4 into the low six places (k = 7 wraps to
        // 1). Group k of the round key sits 58 - 6k bits up, so k = 0 is the key's top six bits.
        const uint32_t nGroup = (RotateLeft(p_nRight, (4 * k + 5) & 31) ^ static_cast<uint32_t>(p_nRoundKey >> (58 - 6 * k))) & 0x3F;
        nOut |= kSp.m_an[k][nGroup];
    }
    return nOut;
}

// Big-endian: the first byte becomes the top byte, matching bit 0 being the first byte's most
// significant bit.
inline uint64_t LoadBlock(const unsigned char* p_p)
{
    uint64_t n = 0;
    for (int i = 0; i < 8; ++i)
        n = (n << 8) | p_p[i];
    return n;
}

inline void SaveBlock(uint64_t p_n, unsigned char* p_p)
{
    for (int i = 0; i < 8; ++i)
        p_p[i] = static_cast<unsigned char>(p_n >> (56 - 8 * i));
}

// Fills the buffer from the kernel's random source; false when it cannot.
bool FillRandom(unsigned char* p_p, size_t p_n)
{
    size_t nDone = 0;
    while (nDone < p_n) {
        const ssize_t n = getrandom(p_p + nDone, p_n - nDone, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        nDone += static_cast<size_t>(n);
    }
    if (nDone == p_n)
        return true;
    // Kernels without getrandom still have the device.
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (nDone < p_n) {
        const ssize_t n = read(fd, p_p + nDone, p_n - nDone);
        // A read of 0 means the device gave no more, so the loop stops instead of spinning.
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        nDone += static_cast<size_t>(n);
    }
    close(fd);
    return nDone == p_n;
}

}  // namespace

// ------------------------------------------------------------------ CBlock

const uint64_t CBlock::m_alBits[64] = {
#define OROGRAF_BIT_ROW(b) (1ULL << (63 - (b))), (1ULL << (62 - (b))), (1ULL << (61 - (b))), (1ULL << (60 - (b))), \
    (1ULL << (59 - (b))), (1ULL << (58 - (b))), (1ULL << (57 - (b))), (1ULL << (56 - (b)))
    OROGRAF_BIT_ROW(0),  OROGRAF_BIT_ROW(8),  OROGRAF_BIT_ROW(16), OROGRAF_BIT_ROW(24),
    OROGRAF_BIT_ROW(32), OROGRAF_BIT_ROW(40), OROGRAF_BIT_ROW(48), OROGRAF_BIT_ROW(56),
#undef OROGRAF_BIT_ROW
};

void CBlock::Load(const unsigned char* p_pBytes)
{
    m_n = LoadBlock(p_pBytes);
}

void CBlock::Save(unsigned char* p_pBytes) const
{
    SaveBlock(m_n, p_pBytes);
}

// Any nonzero p_nValue sets the bit.
void CBlock::SetBit(int p_iBit, int p_nValue)
{
    if (p_nValue)
        m_n |= m_alBits[p_iBit];
    else
        m_n &= ~m_alBits[p_iBit];
}

void CBlock::Transpose(const int* p_pnTable, int p_nCount)
{
    // Output bits are read from the snapshot nIn, so a bit already overwritten is never read as an
    // input. Starting nOut from nIn keeps the bits past p_nCount.
    const uint64_t nIn = m_n;
    uint64_t nOut = nIn;
    for (int i = 0; i < p_nCount; ++i) {
        if (nIn & kBits.m_an[p_pnTable[i] - 1])
            nOut |= kBits.m_an[i];
        else
            nOut &= ~kBits.m_an[i];
    }
    m_n = nOut;
}

void CBlock::Rotate()
{
    // Bits 0..27 sit in the top 28 bits of the value, bits 28..55 below them.
    const uint64_t nC = (m_n >> 36) & 0x0FFFFFFFULL;
    // The low 8 bits are left in place and are not part of either half.
    const uint64_t nD = (m_n >> 8) & 0x0FFFFFFFULL;
    const uint64_t nC1 = ((nC << 1) | (nC >> 27)) & 0x0FFFFFFFULL;
    const uint64_t nD1 = ((nD << 1) | (nD >> 27)) & 0x0FFFFFFFULL;
    m_n = (nC1 << 36) | (nD1 << 8) | (m_n & 0xFFULL);
}

void CBlock::Split(CBlock* p_pLeft, CBlock* p_pRight) const
{
    // The right half is moved up so that each half sits as the first 4 bytes of its block; Merge
    // undoes this.
    p_pLeft->m_n = m_n & kHighHalf;
    p_pRight->m_n = m_n << 32;
}

void CBlock::Merge(CBlock* p_pLeft, CBlock* p_pRight)
{
    m_n = (p_pLeft->m_n & kHighHalf) | (p_pRight->m_n >> 32);
}

void CBlock::Swap()
{
    m_n = (m_n << 32) | (m_n >> 32);
}

// ------------------------------------------------------------------ CDesKey

CDesKey::CDesKey(const unsigned char* p_pKey) : m_eMode(eModeECB), m_bSeeded(false)
{
    // p_pKey must point at 8 readable bytes.
    memcpy(m_abKey, p_pKey, sizeof(m_abKey));
    DesInit();
}

CDesKey::~CDesKey()
{
    // explicit_bzero is used because a plain memset before destruction may be optimised away.
    explicit_bzero(m_abKey, sizeof(m_abKey));
    explicit_bzero(static_cast<void*>(m_aRoundKeys), sizeof(m_aRoundKeys));
}

// The permutations and f below work on the whole value through the folded
// tables; they give exactly what the bit-by-bit Transpose gives.
void CDesKey::DesInit()
{
    // PC-1 via kKey1 gives C in the top 28 bits and D below. The rotations build up across rounds,
    // and PC-2 via kKey2 puts round key i in the top 48 bits, which is all Feistel reads.
    CBlock key;
    key.SetValue(kKey1.Apply(LoadBlock(m_abKey)));
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < rots[i]; ++j)
            key.Rotate();
        m_aRoundKeys[i].SetValue(kKey2.Apply(key.Value()));
    }
}

void CDesKey::Func(int p_iRound, CBlock* p_pRight, CBlock* p_pResult)
{
    // Only the 48 bits of E(R) XOR K reach the S-boxes, and E draws them from
    // the half's first 32 bits: the rest of either block changes nothing.
    const uint32_t nRight = static_cast<uint32_t>(p_pRight->Value() >> 32);
    // The low 32 bits of the result are left zero.
    p_pResult->SetValue(static_cast<uint64_t>(Feistel(nRight, m_aRoundKeys[p_iRound].Value())) << 32);
}

void CDesKey::Des(unsigned char* p_pBlock)
{
    uint64_t n = LoadBlock(p_pBlock);
    // In CBC mode, the plaintext is XORed before the initial permutation with the previous
    // ciphertext, or with the IV for the first block of a pass.
    if (m_eMode == eModeCBC)
        n ^= m_chain.Value();
    n = kInitial.Apply(n);
    uint32_t nLeft = static_cast<uint32_t>(n >> 32), nRight = static_cast<uint32_t>(n);
    // L(i) = R(i-1), R(i) = L(i-1) XOR f(R(i-1), K(i)).
    for (int i = 0; i < 16; ++i) {
        const uint32_t nNext = nLeft ^ Feistel(nRight, m_aRoundKeys[i].Value());
        nLeft = nRight;
        nRight = nNext;
    }
    // The halves leave the last round exchanged.
    n = kFinal.Apply((static_cast<uint64_t>(nRight) << 32) | nLeft);
    if (m_eMode == eModeCBC)
        m_chain.SetValue(n);
    SaveBlock(n, p_pBlock);
}

void CDesKey::UnDes(unsigned char* p_pBlock)
{
    const uint64_t nInput = LoadBlock(p_pBlock);
    // nInput is kept because, in CBC, the ciphertext (not the plaintext) chains into the next
    // block.
    const uint64_t n = kInitial.Apply(nInput);
    // Exchanged: the left half is the one the last round made.
    uint32_t nLeft = static_cast<uint32_t>(n), nRight = static_cast<uint32_t>(n >> 32);
    // Round keys are used in reverse order. Each step recovers the earlier right half from the
    // left one it became.
    for (int i = 15; i >= 0; --i) {
        const uint32_t nPrevious = nRight ^ Feistel(nLeft, m_aRoundKeys[i].Value());
        nRight = nLeft;
        nLeft = nPrevious;
    }
    uint64_t nOut = kFinal.Apply((static_cast<uint64_t>(nLeft) << 32) | nRight);
    if (m_eMode == eModeCBC) {
        // The XOR comes after the final permutation, undoing the XOR Des applied before the
        // initial one.
        nOut ^= m_chain.Value();
        m_chain.SetValue(nInput);
    }
    SaveBlock(nOut, p_pBlock);
}

void CDesKey::StartPass()
{
    // In ECB, m_chain is not touched.
    if (m_eMode == eModeCBC)
        m_chain.Assign(&m_iv);
}

unsigned long long CDesKey::Encrypt(unsigned char* p_pData, unsigned long long p_nLength)
{
    // A stride of 1 means consecutive blocks.
    return Encrypt(p_pData, p_nLength, 1);
}

unsigned long long CDesKey::Decrypt(unsigned char* p_pData, unsigned long long p_nLength)
{
    return Decrypt(p_pData, p_nLength, 1);
}

unsigned long long CDesKey::Encrypt(unsigned char* p_pData, unsigned long long p_nLength,
                                    unsigned long long p_nStride)
{
    StartPass();
    // A stride of 0 names no blocks at all (and must not divide by zero).
    if (p_nStride == 0 || !p_pData)
        return 0;
    // For example, a length of 50 with stride 2 gives a step of 16 and n = 3: blocks at 0, 16 and
    // 32 are ciphered, and bytes 48 and 49 are left as they are.
    const unsigned long long nStep = p_nStride * kBlockSize;
    const unsigned long long n = p_nLength / nStep;
    for (unsigned long long i = 0; i < n; ++i)
        Des(p_pData + i * nStep);
    return n;
}

unsigned long long CDesKey::Decrypt(unsigned char* p_pData, unsigned long long p_nLength,
                                    unsigned long long p_nStride)
{
    StartPass();
    if (p_nStride == 0 || !p_pData)
        return 0;
    const unsigned long long nStep = p_nStride * kBlockSize;
    const unsigned long long n = p_nLength / nStep;
    for (unsigned long long i = 0; i < n; ++i)
        UnDes(p_pData + i * nStep);
    return n;
}

void CDesKey::Encrypt(CByteStream* p_pSource, CByteStream* p_pTarget)
{
    p_pTarget->Clear();
    p_pSource->SetPosition(0);
    p_pTarget->WriteByteStream(*p_pSource, -1);
    // Pads to the next multiple of 8. For example, size 13 gets 3 zero bytes, giving 16; size 16
    // gets (8 - 0) % 8 = 0. This way the Encrypt below ciphers every byte.
    const int nFill = (8 - p_pTarget->GetSize() % 8) % 8;
    static const unsigned char kabZeros[8] = {};
    p_pTarget->Write(kabZeros, nFill);
    Encrypt(p_pTarget->GetData(), static_cast<unsigned long long>(p_pTarget->GetSize()));
}

void CDesKey::Decrypt(CByteStream* p_pSource, CByteStream* p_pTarget)
{
    // Works on a copy, so the source's bytes stay enciphered.
    CByteStream copy(*p_pSource);
    if (copy.GetSize() > 0)
        Decrypt(copy.GetData(), static_cast<unsigned long long>(copy.GetSize()));
    copy.SetPosition(0);
    p_pTarget->Clear();
    // An empty source leaves the target empty without reading.
    if (copy.GetSize() > 0)
        copy.ReadByteStream(*p_pTarget);
}

unsigned char CDesKey::MakeOddParity(unsigned char p_n)
{
    // Bit 7 is dropped by the shift, so only the low seven bits count. For example, 0x03 has two
    // ones, gets parity 1 and returns 0x07. 0x07 has three ones and returns 0x0E.
    const int nOnes = __builtin_popcount(p_n & 0x7F);
    const unsigned char nParity = (nOnes % 2 == 0) ? 1 : 0;
    return static_cast<unsigned char>(((p_n << 1) & 0xFF) | nParity);
}

void CDesKey::RandomiseKey()
{
    // The kernel's generator: a key made from the clock and rand() would be
    // guessable and repeat between keys made in the same second.
    m_bSeeded = true;
    unsigned char abRandom[8];
    // When no random bytes can be had, the key and its schedule stay as they were.
    if (!FillRandom(abRandom, sizeof(abRandom)))
        return;
    for (int i = 0; i < 8; ++i)
        m_abKey[i] = MakeOddParity(static_cast<unsigned char>(abRandom[i] & 0x7F));
    explicit_bzero(abRandom, sizeof(abRandom));
    // The schedule has to be rebuilt, or the old round keys would go on ciphering.
    DesInit();
}
