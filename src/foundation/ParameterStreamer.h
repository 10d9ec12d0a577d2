#pragma once
// CParameterStreamer: a block of named text values inside a byte stream (an
// int32 byte count, then name and value texts each ended by a 0 byte), the
// form of every setting that may gain or lose keys between versions. Values
// equal to 0, false or empty are never written, and an absent name reads as
// 0, false or empty, so both mean the same.

#include "foundation/AsciiString.h"
#include "foundation/StringLists.h"

class CByteStream;
class CULongArray;

enum CParameterStreamerMode {
    eParameterRead = 0,
    eParameterWrite = 1,
};

class CParameterStreamer {
public:
    // Reading parses the whole block at once and leaves the stream just past
    // it; a damaged block (a count of 0 or less, or more than the stream
    // holds) reads as empty, four bytes on. Writing puts a placeholder count
    // at the stream's position, which the destructor fills in.
    CParameterStreamer(CByteStream* p_pStream, CParameterStreamerMode p_eMode);
    virtual ~CParameterStreamer();
    CParameterStreamer(CParameterStreamer const&) = delete;
    CParameterStreamer& operator=(CParameterStreamer const&) = delete;

    // Reading: whether the block was read whole: its count and at least 4
    // bytes for it were there, the count was 0 or more and within the
    // stream, and every pair in it was a name (not empty) and a value, each
    // ended by its 0 byte. A block that is not whole still serves what
    // could be read of it; owners of stored settings take their defaults.
    bool IsWhole() const { return m_bWhole; }

    // Lookups ignore case and take the first pair of a name. The text lives
    // as long as the streamer; null when the name is absent.
    char* AsString(const char* p_szName);
    // strtoul taken as 32 bits: "-1" and "4294967295" both give -1.
    int AsInt(const char* p_szName);
    long long AsInt64(const char* p_szName);
    // True only for the text "1".
    bool AsBool(const char* p_szName);
    // "n", "na" and "nan" (any case) give 0; anything else its number prefix.
    double AsDouble(const char* p_szName);
    // As AsDouble, but a value that is not finite ("inf", "-nan", "1e999")
    // reads as 0, for values where only a finite number means anything.
    double AsFiniteDouble(const char* p_szName);
    void ReadStringVector(const char* p_szName, CAsciiStringVector* p_plist);
    void ReadULongArray(const char* p_szName, CULongArray& p_array);

    void WriteAsBool(const char* p_szName, bool p_b);
    void WriteAsInt(const char* p_szName, unsigned int p_n);
    // The low 32 bits, signed.
    void WriteAsLong(const char* p_szName, long p_n);
    void WriteAsInt64(const char* p_szName, long long p_n);
    // "%g": six significant digits.
    void WriteAsDouble(const char* p_szName, double p_d);
    // The shortest text that reads back to the very same double ("45413.4",
    // "45413.59027777778", "1e-07"), in the C locale; "inf", "-inf", "nan" or
    // "-nan" for values that are not finite.
    void WriteAsExactDouble(const char* p_szName, double p_d);
    void WriteAsString(const char* p_szName, const char* p_szText);
    void WriteAsStringVector(const char* p_szName, CAsciiStringVector* p_plist);
    void WriteAsULongArray(const char* p_szName, CULongArray& p_array);

private:
    void WritePair(const char* p_szName, const char* p_szValue);
    // The pair with the number's decimal text.
    void WriteDecimal(const char* p_szName, long long p_n);

    int m_nStart;
    CParameterStreamerMode m_eMode;
    bool m_bWhole = true;
    CStringStringMap m_mapValues;
    CByteStream* m_pStream;
};

// Returns the text before the first "/" and removes it and the "/" from the
// text; with no "/", returns empty and leaves the text alone.
CAsciiString Extract(CAsciiString& p_str);
