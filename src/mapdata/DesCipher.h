#pragma once
// The DES block cipher (FIPS 46-3) with electronic-codebook and cipher-block-
// chaining modes, over single blocks, whole or strided buffers and byte
// streams. Enciphered map tiles are read with it; keys can be made at random.

#include <cstdint>

class CByteStream;

// One 64-bit block. Bit 0 is the most significant bit of the first byte in
// memory, bit 63 the least significant bit of the eighth: the numbering of
// the standard's tables.
class CBlock {
public:
    // Bit masks by bit number: 0x80, 0x40, ... for the first byte, then the
    // second byte's bits, and so on.
    static const uint64_t m_alBits[64];

    CBlock() : m_n(0) {}
    explicit CBlock(unsigned char* p_pBytes) { Load(p_pBytes); }
    explicit CBlock(CBlock* p_pBlock) : m_n(p_pBlock->m_n) {}

    void Assign(CBlock* p_pBlock) { m_n = p_pBlock->m_n; }
    void Load(const unsigned char* p_pBytes);
    void Save(unsigned char* p_pBytes) const;
    int GetBit(int p_iBit) const { return (m_n & m_alBits[p_iBit]) != 0 ? 1 : 0; }
    void SetBit(int p_iBit, int p_nValue);
    // Output bit i := input bit p_pnTable[i] - 1 for i < p_nCount (tables are
    // 1-based, as printed in the standard); the other bits are kept.
    void Transpose(const int* p_pnTable, int p_nCount);
    // Rotates bits 0..27 and bits 28..55 each left by one position.
    void Rotate();
    // The first and the second 4 bytes, each as the first 4 bytes of a block.
    void Split(CBlock* p_pLeft, CBlock* p_pRight) const;
    void Merge(CBlock* p_pLeft, CBlock* p_pRight);
    // Exchanges the two 4-byte halves.
    void Swap();
    void Xor(CBlock* p_pBlock) { m_n ^= p_pBlock->m_n; }

    uint64_t Value() const { return m_n; }
    void SetValue(uint64_t p_n) { m_n = p_n; }

private:
    uint64_t m_n;
};

enum SOperatingModetag : int {
    eModeECB = 0,
    eModeCBC = 1,
};

class CDesKey {
public:
    // Copies the 8 key bytes (parity bits are ignored) and builds the key
    // schedule; the mode is electronic codebook until SetMode.
    explicit CDesKey(const unsigned char* p_pKey);
    // Overwrites the key and its schedule.
    ~CDesKey();
    CDesKey(const CDesKey&) = delete;
    CDesKey& operator=(const CDesKey&) = delete;

    void SetMode(SOperatingModetag p_eMode) { m_eMode = p_eMode; }
    void SetInitialisationVector(const unsigned char* p_pIV) { m_iv.Load(p_pIV); }

    void DesInit();
    // One 8-byte block in place; in CBC mode chained to the previous block.
    void Des(unsigned char* p_pBlock);
    void UnDes(unsigned char* p_pBlock);
    // The cipher function f of one round.
    void Func(int p_iRound, CBlock* p_pRight, CBlock* p_pResult);

    // The floor(length / 8) consecutive blocks from the start; returns their number.
    unsigned long long Encrypt(unsigned char* p_pData, unsigned long long p_nLength);
    unsigned long long Decrypt(unsigned char* p_pData, unsigned long long p_nLength);
    // One block in every p_nStride blocks: the blocks at i × stride × 8 for the
    // floor(length / (stride × 8)) whole strides, chained in that order; the
    // bytes between them are left alone. Returns the number of blocks.
    unsigned long long Encrypt(unsigned char* p_pData, unsigned long long p_nLength, unsigned long long p_nStride);
    unsigned long long Decrypt(unsigned char* p_pData, unsigned long long p_nLength, unsigned long long p_nStride);
    // The whole source as one nested stream, zero-filled to whole blocks and
    // enciphered, replaces the target; Decrypt takes it back out.
    void Encrypt(CByteStream* p_pSource, CByteStream* p_pTarget);
    void Decrypt(CByteStream* p_pSource, CByteStream* p_pTarget);

    // The 7 low bits of the value moved up one, with a parity bit below that
    // makes the number of one bits odd.
    static unsigned char MakeOddParity(unsigned char p_n);
    // A new key from the system's random source, with odd parity.
    void RandomiseKey();

    // The key as it stands (for callers that keep a randomised key).
    const unsigned char* Key() const { return m_abKey; }

private:
    void StartPass();

    CBlock m_chain;
    SOperatingModetag m_eMode;
    bool m_bSeeded;
    CBlock m_aRoundKeys[16];
    CBlock m_iv;
    unsigned char m_abKey[8];
};
