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
const int InitialTr[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

const int FinalTr[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};

const int KeyTr1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

const int KeyTr2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

const int ETr[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,
    8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

const int PTr[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

const unsigned char s[8][64] = {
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

const int rots[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint64_t kHighHalf = 0xFFFFFFFF00000000ULL;
constexpr unsigned long long kBlockSize = 8;

struct SBitTable {
    uint64_t m_an[64];
    constexpr SBitTable() : m_an()
    {
        for (int i = 0; i < 64; ++i)
            m_an[i] = 1ULL << (63 - i);
    }
};
constexpr SBitTable kBits;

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
    uint64_t n = 0;
    for (int i = 0; i < 8; ++i)
        n = (n << 8) | p_pBytes[i];
    m_n = n;
}

void CBlock::Save(unsigned char* p_pBytes) const
{
    for (int i = 0; i < 8; ++i)
        p_pBytes[i] = static_cast<unsigned char>(m_n >> (56 - 8 * i));
}

void CBlock::SetBit(int p_iBit, int p_nValue)
{
    if (p_nValue)
        m_n |= m_alBits[p_iBit];
    else
        m_n &= ~m_alBits[p_iBit];
}

void CBlock::Transpose(const int* p_pnTable, int p_nCount)
{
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
    const uint64_t nD = (m_n >> 8) & 0x0FFFFFFFULL;
    const uint64_t nC1 = ((nC << 1) | (nC >> 27)) & 0x0FFFFFFFULL;
    const uint64_t nD1 = ((nD << 1) | (nD >> 27)) & 0x0FFFFFFFULL;
    m_n = (nC1 << 36) | (nD1 << 8) | (m_n & 0xFFULL);
}

void CBlock::Split(CBlock* p_pLeft, CBlock* p_pRight) const
{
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
    memcpy(m_abKey, p_pKey, sizeof(m_abKey));
    DesInit();
}

CDesKey::~CDesKey()
{
    explicit_bzero(m_abKey, sizeof(m_abKey));
    explicit_bzero(static_cast<void*>(m_aRoundKeys), sizeof(m_aRoundKeys));
}

void CDesKey::DesInit()
{
    CBlock key(m_abKey);
    key.Transpose(KeyTr1, 56);
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < rots[i]; ++j)
            key.Rotate();
        CBlock roundKey(&key);
        roundKey.Transpose(KeyTr2, 48);
        m_aRoundKeys[i] = roundKey;
    }
}

void CDesKey::Func(int p_iRound, CBlock* p_pRight, CBlock* p_pResult)
{
    CBlock expanded(p_pRight);
    expanded.Transpose(ETr, 48);
    expanded.Xor(&m_aRoundKeys[p_iRound]);
    const uint64_t nIn = expanded.Value();
    CBlock result;
    for (int k = 0; k < 8; ++k) {
        const int nGroup = static_cast<int>((nIn >> (58 - 6 * k)) & 0x3F);
        const int nRow = ((nGroup >> 4) & 2) | (nGroup & 1);
        const int nColumn = (nGroup >> 1) & 0xF;
        const int nValue = s[k][nRow * 16 + nColumn];
        for (int b = 0; b < 4; ++b)
            result.SetBit(4 * k + b, (nValue >> (3 - b)) & 1);
    }
    result.Transpose(PTr, 32);
    p_pResult->Assign(&result);
}

void CDesKey::Des(unsigned char* p_pBlock)
{
    CBlock block(p_pBlock);
    if (m_eMode == eModeCBC)
        block.Xor(&m_chain);
    block.Transpose(InitialTr, 64);
    CBlock left, right, f;
    for (int i = 0; i < 16; ++i) {
        block.Split(&left, &right);
        Func(i, &right, &f);
        f.Xor(&left);
        block.Merge(&right, &f);
    }
    block.Swap();
    block.Transpose(FinalTr, 64);
    if (m_eMode == eModeCBC)
        m_chain.Assign(&block);
    block.Save(p_pBlock);
}

void CDesKey::UnDes(unsigned char* p_pBlock)
{
    CBlock input(p_pBlock);
    CBlock block(&input);
    block.Transpose(InitialTr, 64);
    block.Swap();
    CBlock left, right, f;
    for (int i = 15; i >= 0; --i) {
        block.Split(&left, &right);
        Func(i, &left, &f);
        f.Xor(&right);
        block.Merge(&f, &left);
    }
    block.Transpose(FinalTr, 64);
    if (m_eMode == eModeCBC) {
        block.Xor(&m_chain);
        m_chain.Assign(&input);
    }
    block.Save(p_pBlock);
}

void CDesKey::StartPass()
{
    if (m_eMode == eModeCBC)
        m_chain.Assign(&m_iv);
}

unsigned long long CDesKey::Encrypt(unsigned char* p_pData, unsigned long long p_nLength)
{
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
    const int nFill = (8 - p_pTarget->GetSize() % 8) % 8;
    static const unsigned char kabZeros[8] = {};
    p_pTarget->Write(kabZeros, nFill);
    Encrypt(p_pTarget->GetData(), static_cast<unsigned long long>(p_pTarget->GetSize()));
}

void CDesKey::Decrypt(CByteStream* p_pSource, CByteStream* p_pTarget)
{
    CByteStream copy(*p_pSource);
    if (copy.GetSize() > 0)
        Decrypt(copy.GetData(), static_cast<unsigned long long>(copy.GetSize()));
    copy.SetPosition(0);
    p_pTarget->Clear();
    if (copy.GetSize() > 0)
        copy.ReadByteStream(*p_pTarget);
}

unsigned char CDesKey::MakeOddParity(unsigned char p_n)
{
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
    if (!FillRandom(abRandom, sizeof(abRandom)))
        return;
    for (int i = 0; i < 8; ++i)
        m_abKey[i] = MakeOddParity(static_cast<unsigned char>(abRandom[i] & 0x7F));
    explicit_bzero(abRandom, sizeof(abRandom));
    DesInit();
}
