/*
 * Reads and writes a length-prefixed block of name and value texts inside a CByteStream. In read
 * mode the constructor parses the whole block into m_mapValues at once, and the As* and Read*
 * methods only look values up there. In write mode the constructor reserves the 4-byte count, each
 * Write* call appends a pair at the stream's current position, and the destructor patches the
 * count. Anything else written to the stream between construction and destruction therefore lands
 * inside the block.
 */
#include "foundation/ParameterStreamer.h"

#include "foundation/ByteStream.h"
#include "platform/system/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

CParameterStreamer::CParameterStreamer(CByteStream* p_pStream, CParameterStreamerMode p_eMode)
    : m_nStart(p_pStream->Position()), m_eMode(p_eMode), m_pStream(p_pStream)
{
    if (m_eMode == eParameterWrite) {
        m_pStream->WriteInteger(0);
        return;
    }
    // Judged before the count is read, since ReadInteger moves the position either way.
    m_bWhole = m_pStream->Length() - m_pStream->Position() >= 4;
    const int nCount = m_pStream->ReadInteger();
    // Compared as a difference, so a count near 2^31 cannot overflow.
    if (nCount <= 0 || nCount > m_pStream->Length() - m_pStream->Position()) {
        // A count of exactly 0 is a whole, empty block; a negative or oversized count is not. The
        // stream is not skipped here and stays just past the count.
        m_bWhole = m_bWhole && nCount == 0;
        return;
    }
    // Pairs are cut from the stream's buffer in place. Example: count 7 over "a\0" "1\0" "b\0"
    // "\0" gives a→"1", then b→"" (its value ends at once), after which p reaches pEnd.
    char const* p = reinterpret_cast<char const*>(m_pStream->Current());
    char const* const pEnd = p + nCount;
    while (p < pEnd) {
        char const* pNameEnd = static_cast<char const*>(memchr(p, 0, static_cast<size_t>(pEnd - p)));
        // An empty name only marks the block as not whole; its pair is still added below.
        if (!pNameEnd || pNameEnd == p)
            m_bWhole = false;
        if (!pNameEnd)
            break;  // a name cut off by the block's end is dropped
        char const* pValue = pNameEnd + 1;
        char const* pValueEnd = static_cast<char const*>(memchr(pValue, 0, static_cast<size_t>(pEnd - pValue)));
        if (!pValueEnd) {
            pValueEnd = pEnd;  // a value cut off by the block's end keeps what is there
            m_bWhole = false;
        }
        // Duplicate names are all added, so a lookup sees the first.
        m_mapValues.AddPair(new CAsciiString(p, static_cast<int>(pNameEnd - p)),
                            new CAsciiString(pValue, static_cast<int>(pValueEnd - pValue)));
        if (pValueEnd == pEnd)
            break;
        p = pValueEnd + 1;
    }
    // Skips the full count even when a pair was cut short.
    m_pStream->Skip(nCount);
}

CParameterStreamer::~CParameterStreamer()
{
    if (m_eMode != eParameterWrite)
        return;
    const int nEnd = m_pStream->Position();
    m_pStream->SetPosition(m_nStart);
    // The count excludes its own 4 bytes: with m_nStart 10 and pairs "a\0" "1\0", nEnd is 18 and
    // the count 4.
    m_pStream->WriteInteger(nEnd - m_nStart - 4);
    // Restored so that later writes follow the block.
    m_pStream->SetPosition(nEnd);
}

char* CParameterStreamer::AsString(const char* p_szName)
{
    CAsciiString* pstr = m_mapValues.GetValue(p_szName);
    return pstr ? &(*pstr)[0] : nullptr;
}

int CParameterStreamer::AsInt(const char* p_szName)
{
    char const* sz = AsString(p_szName);
    return sz ? static_cast<int>(static_cast<uint32_t>(platform::ParseULong(sz, nullptr, 10))) : 0;
}

long long CParameterStreamer::AsInt64(const char* p_szName)
{
    CAsciiString* pstr = m_mapValues.GetValue(p_szName);
    return pstr ? pstr->AsLongLong() : 0;
}

bool CParameterStreamer::AsBool(const char* p_szName)
{
    char const* sz = AsString(p_szName);
    return sz && strcmp(sz, "1") == 0;
}

double CParameterStreamer::AsDouble(const char* p_szName)
{
    CAsciiString* pstr = m_mapValues.GetValue(p_szName);
    if (!pstr)
        return 0;
    if (*pstr == "n" || *pstr == "na" || *pstr == "nan")
        return 0;
    return platform::ParseDouble(*pstr);
}

double CParameterStreamer::AsFiniteDouble(const char* p_szName)
{
    const double d = AsDouble(p_szName);
    return std::isfinite(d) ? d : 0;
}

void CParameterStreamer::ReadStringVector(const char* p_szName, CAsciiStringVector* p_plist)
{
    p_plist->SetAsCommaText(AsString(p_szName));
}

void CParameterStreamer::ReadULongArray(const char* p_szName, CULongArray& p_array)
{
    // Cleared first, so an absent name leaves the array empty.
    p_array.RemoveAll();
    CAsciiStringVector list;
    list.SetAsCommaText(AsString(p_szName));
    for (int i = 0; i < list.Count(); ++i)
        p_array.Add(platform::ParseULong(list.GetAtConst(i), nullptr, 10));
}

void CParameterStreamer::WritePair(const char* p_szName, const char* p_szValue)
{
    // A null name is written as an empty name, which a reader reports as not whole.
    m_pStream->WriteRawMBSString(p_szName ? p_szName : "");
    m_pStream->WriteRawMBSString(p_szValue);
}

void CParameterStreamer::WriteAsBool(const char* p_szName, bool p_b)
{
    if (p_b)
        WritePair(p_szName, "1");
}

void CParameterStreamer::WriteDecimal(const char* p_szName, long long p_n)
{
    // The text "%lld" gives, without a format to interpret: every save
    // writes a score of these.
    char sz[24];
    // One byte is kept for the terminating 0; 24 bytes fit the 20 characters of the lowest long
    // long.
    const std::to_chars_result result = std::to_chars(sz, sz + sizeof(sz) - 1, p_n);
    *result.ptr = 0;
    WritePair(p_szName, sz);
}

void CParameterStreamer::WriteAsInt(const char* p_szName, unsigned int p_n)
{
    // Values above INT_MAX are written negative: 4294967295 becomes "-1", which AsInt reads back
    // to the same bits.
    if (p_n != 0)
        WriteDecimal(p_szName, static_cast<int>(p_n));
}

void CParameterStreamer::WriteAsLong(const char* p_szName, long p_n)
{
    if (p_n != 0)
        WriteDecimal(p_szName, static_cast<int>(static_cast<uint32_t>(p_n)));
}

void CParameterStreamer::WriteAsInt64(const char* p_szName, long long p_n)
{
    if (p_n != 0)
        WriteDecimal(p_szName, p_n);
}

void CParameterStreamer::WriteAsDouble(const char* p_szName, double p_d)
{
    // -0.0 compares equal to 0, so it is not written either.
    if (p_d != 0)
        WritePair(p_szName, platform::FormatNumber("%g", p_d).c_str());
}

void CParameterStreamer::WriteAsExactDouble(const char* p_szName, double p_d)
{
    if (p_d == 0)
        return;
    // to_chars without a format or precision gives the shortest text that
    // round-trips, independent of any locale.
    char sz[64];
    // 64 bytes exceed the longest shortest form of a double.
    const std::to_chars_result result = std::to_chars(sz, sz + sizeof(sz) - 1, p_d);
    *result.ptr = 0;
    WritePair(p_szName, sz);
}

void CParameterStreamer::WriteAsString(const char* p_szName, const char* p_szText)
{
    // An empty text is not written, so it reads back from AsString as null, not as "".
    if (p_szText && *p_szText)
        WritePair(p_szName, p_szText);
}

void CParameterStreamer::WriteAsStringVector(const char* p_szName, CAsciiStringVector* p_plist)
{
    if (p_plist)
        WriteAsString(p_szName, p_plist->AsCommaText());
}

void CParameterStreamer::WriteAsULongArray(const char* p_szName, CULongArray& p_array)
{
    std::string strText;
    // Comma-joined with none at the end; an empty array gives an empty text, which WriteAsString
    // skips.
    for (int i = 0; i < p_array.GetSize(); ++i) {
        if (i > 0)
            strText += ',';
        strText += platform::FormatNumber("%lu", p_array.GetAt(i));
    }
    WriteAsString(p_szName, strText.c_str());
}

CAsciiString Extract(CAsciiString& p_str)
{
    const int i = p_str.Find('/');
    if (i < 0)
        return CAsciiString();
    CAsciiString strPart = p_str.Left(i);
    // Example: "a/b/c" returns "a" and leaves "b/c".
    p_str = p_str.Mid(i + 1);
    return strPart;
}
