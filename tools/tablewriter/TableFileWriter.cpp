/*
 * Builds a table file in memory, writes it out, and fills such a table from typed CSV text. Fields
 * are declared first with AddField. The first value, or Finish, writes a header of the field count
 * and each field's type and name. After that, values must come field by field in declared order,
 * each checked by NextField against its field's type. The first error is kept and reported by
 * Finish, which also refuses a half-written last record, and SaveToFile writes the stream only
 * when there is none. ReadTypedCsv turns a header line of name:type cells into fields and each
 * later line into one record.
 */
#include "TableFileWriter.h"

#include "geodesy/Projection.h"
#include "platform/system/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <strings.h>

CTableFileWriter::CTableFileWriter() : m_iNextField(0), m_nRecords(0), m_bHeaderWritten(false) {}

void CTableFileWriter::AddField(const char* p_szName, EFieldType p_eType)
{
    // Once a value is written the header is fixed, so a late field is dropped; only the first such
    // error is kept.
    if (m_bHeaderWritten) {
        if (m_strError.empty())
            m_strError = "field " + std::string(p_szName) + " declared after the first value";
        return;
    }
    m_vstrNames.emplace_back(p_szName);
    m_vnTypes.push_back(p_eType);
}

void CTableFileWriter::WriteHeader()
{
    // The count, then each field's type as a short followed by its name, in declaration order.
    m_stream.WriteInteger(FieldCount());
    for (int i = 0; i < FieldCount(); ++i) {
        m_stream.WriteShort(static_cast<short>(m_vnTypes[static_cast<size_t>(i)]));
        m_stream.WriteRawMBSString(m_vstrNames[static_cast<size_t>(i)].c_str());
    }
    m_bHeaderWritten = true;
}

bool CTableFileWriter::NextField(EFieldType p_eType)
{
    if (!m_bHeaderWritten)
        WriteHeader();
    // A value of the wrong type is not written and the cursor does not move, so the next value is
    // checked against the same field.
    if (FieldCount() == 0 || m_vnTypes[static_cast<size_t>(m_iNextField)] != p_eType) {
        if (m_strError.empty())
            m_strError = FieldCount() == 0 ? "a value for a table without fields"
                                           : "a value of the wrong type for field " +
                                                 m_vstrNames[static_cast<size_t>(m_iNextField)];
        return false;
    }
    // The cursor wraps after the last field and a record is counted: with three fields, six values
    // leave two records and the cursor at 0.
    if (++m_iNextField == FieldCount()) {
        m_iNextField = 0;
        ++m_nRecords;
    }
    return true;
}

void CTableFileWriter::WriteText(const char* p_sz)
{
    // A null text is written as an empty one.
    if (NextField(eftText))
        m_stream.WriteRawMBSString(p_sz != nullptr ? p_sz : "");
}

void CTableFileWriter::WriteInteger(int p_n)
{
    if (NextField(eftInteger))
        m_stream.WriteInteger(p_n);
}

void CTableFileWriter::WriteBool(bool p_b)
{
    if (NextField(eftBool))
        m_stream.WriteBool(p_b);
}

void CTableFileWriter::WriteDouble(double p_d)
{
    if (NextField(eftDouble))
        m_stream.WriteDouble(p_d);
}

void CTableFileWriter::WriteByteBlock(const void* p_pData, int p_nCount)
{
    if (NextField(eftByteBlock)) {
        // A block is its byte count followed by the bytes.
        m_stream.WriteInteger(p_nCount);
        m_stream.Write(p_pData, p_nCount);
    }
}

bool CTableFileWriter::Finish(std::string& p_strError)
{
    // A writer that got no values still gets its header, so a table with fields and no records is
    // written in full.
    if (!m_bHeaderWritten)
        WriteHeader();
    // An unfinished record is reported only when nothing failed earlier, so the first error stays
    // the one returned.
    if (m_strError.empty() && m_iNextField != 0)
        m_strError = "the last record is unfinished";
    p_strError = m_strError;
    return m_strError.empty();
}

bool CTableFileWriter::SaveToFile(const char* p_szPath, std::string& p_strError)
{
    // Nothing is written when Finish reports an error.
    if (!Finish(p_strError))
        return false;
    if (!m_stream.SaveToFile(p_szPath)) {
        p_strError = std::string("cannot write ") + p_szPath;
        return false;
    }
    return true;
}

bool CsvTypeToFieldType(const char* p_szType, EFieldType& p_eType, ECsvDegrees& p_eDegrees)
{
    struct SType {
        const char* szName;
        EFieldType eType;
        ECsvDegrees eDegrees;
    };
    // Names match without regard to case; lon and lat are integer fields whose cells hold degrees;
    // an unknown name returns false and leaves both outputs unchanged.
    static const SType s_aTypes[] = {
        {"text", eftText, ecdNone},       {"int", eftInteger, ecdNone},         {"bool", eftBool, ecdNone},
        {"double", eftDouble, ecdNone},   {"bytes", eftByteBlock, ecdNone},     {"lon", eftInteger, ecdLongitude},
        {"lat", eftInteger, ecdLatitude},
    };
    for (const SType& t : s_aTypes) {
        if (strcasecmp(p_szType, t.szName) == 0) {
            p_eType = t.eType;
            p_eDegrees = t.eDegrees;
            return true;
        }
    }
    return false;
}

// Splits on commas outside double quotes. Quotes only switch quoting and are dropped, a doubled
// quote inside quotes gives one quote, and spaces stay. a,"b,""c""", gives a, then b,"c", then an
// empty cell, and an empty line gives one empty cell. Returns false when the line ends inside
// quotes.
bool SplitCsvLine(const std::string& p_strLine, std::vector<std::string>& p_vCells)
{
    p_vCells.clear();
    std::string strCell;
    bool bQuoted = false;
    for (size_t i = 0; i < p_strLine.size(); ++i) {
        const char ch = p_strLine[i];
        if (bQuoted) {
            if (ch == '"') {
                if (i + 1 < p_strLine.size() && p_strLine[i + 1] == '"') {
                    strCell += '"';
                    ++i;
                } else {
                    bQuoted = false;
                }
            } else {
                strCell += ch;
            }
        } else if (ch == '"') {
            bQuoted = true;
        } else if (ch == ',') {
            p_vCells.push_back(strCell);
            strCell.clear();
        } else {
            strCell += ch;
        }
    }
    p_vCells.push_back(strCell);
    return !bQuoted;
}

namespace {

std::string Trimmed(const std::string& p_str)
{
    // Only spaces and tabs are trimmed, and an all-blank string becomes empty.
    const size_t i = p_str.find_first_not_of(" \t");
    if (i == std::string::npos)
        return std::string();
    return p_str.substr(i, p_str.find_last_not_of(" \t") - i + 1);
}

bool ParseWholeDouble(const std::string& p_str, double& p_d)
{
    if (p_str.empty())
        return false;
    char* pszEnd = nullptr;
    p_d = platform::ParseDouble(p_str.c_str(), &pszEnd);
    // The whole string must be read and the result must be finite.
    return pszEnd != nullptr && *pszEnd == '\0' && std::isfinite(p_d);
}

bool ParseWholeInt(const std::string& p_str, int& p_n)
{
    if (p_str.empty())
        return false;
    char* pszEnd = nullptr;
    // errno is cleared so that a range error from this call shows; the bounds keep the value
    // within 32 bits where long is wider, so 3000000000 is refused.
    errno = 0;
    const long n = platform::ParseLong(p_str.c_str(), &pszEnd, 10);
    if (pszEnd == nullptr || *pszEnd != '\0' || errno != 0 || n < -2147483647L - 1 || n > 2147483647L)
        return false;
    p_n = static_cast<int>(n);
    return true;
}

bool ParseBool(const std::string& p_str, bool& p_b)
{
    // Case is ignored, so True, YES and 1 all give true.
    static const char* const s_aszTrue[] = {"true", "yes", "1"};
    static const char* const s_aszFalse[] = {"false", "no", "0"};
    for (const char* sz : s_aszTrue) {
        if (strcasecmp(p_str.c_str(), sz) == 0) {
            p_b = true;
            return true;
        }
    }
    for (const char* sz : s_aszFalse) {
        if (strcasecmp(p_str.c_str(), sz) == 0) {
            p_b = false;
            return true;
        }
    }
    return false;
}

bool ParseHex(const std::string& p_str, std::vector<unsigned char>& p_v)
{
    // Two digits make one byte, high digit first: 0aFF gives 0x0A then 0xFF. An empty string gives
    // no bytes and true, and an odd length is refused before p_v is cleared.
    if (p_str.size() % 2 != 0)
        return false;
    p_v.clear();
    for (size_t i = 0; i < p_str.size(); i += 2) {
        int n = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char ch = p_str[k];
            const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                          : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                   : -1;
            if (d < 0)
                return false;
            n = n * 16 + d;
        }
        p_v.push_back(static_cast<unsigned char>(n));
    }
    return true;
}

}  // namespace

bool ReadTypedCsv(const std::string& p_strText, CTableFileWriter& p_writer, std::string& p_strError)
{
    std::vector<ECsvDegrees> veDegrees;
    std::vector<std::string> vstrNames;
    std::vector<std::string> vCells;
    bool bHeader = true;
    int nLine = 0;
    size_t iStart = 0;
    // Lines end at \n and a trailing \r is dropped; text without a final newline still yields its
    // last line.
    while (iStart < p_strText.size()) {
        size_t iEnd = p_strText.find('\n', iStart);
        if (iEnd == std::string::npos)
            iEnd = p_strText.size();
        std::string strLine = p_strText.substr(iStart, iEnd - iStart);
        iStart = iEnd + 1;
        // Every line is counted before blanks and comments are skipped, so messages name the
        // text's own line numbers.
        ++nLine;
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        const std::string strTrimmed = Trimmed(strLine);
        // A line whose first non-blank character is # is a comment, after the header too, so no
        // data line can start with #.
        if (strTrimmed.empty() || strTrimmed[0] == '#')
            continue;
        const std::string strWhere = "line " + std::to_string(nLine) + ": ";
        if (!SplitCsvLine(strLine, vCells)) {
            p_strError = strWhere + "unclosed double quote";
            return false;
        }
        // The first kept line is the header; SplitCsvLine always gives at least one cell, so the
        // table gets at least one field.
        if (bHeader) {
            for (const std::string& strCell : vCells) {
                // The last colon splits name from type, so "a:b:int" is an int field named a:b.
                const size_t iColon = strCell.rfind(':');
                EFieldType eType = eftText;
                ECsvDegrees eDegrees = ecdNone;
                if (iColon == std::string::npos ||
                    !CsvTypeToFieldType(Trimmed(strCell.substr(iColon + 1)).c_str(), eType, eDegrees)) {
                    p_strError = strWhere + "header cell \"" + strCell +
                                 "\" is not name:type (text, int, bool, double, bytes, lon, lat)";
                    return false;
                }
                const std::string strName = Trimmed(strCell.substr(0, iColon));
                if (strName.empty()) {
                    p_strError = strWhere + "a header cell has no field name";
                    return false;
                }
                // Fields are added in cell order, so FieldType(i) below matches cell i only when
                // the writer had no fields before.
                p_writer.AddField(strName.c_str(), eType);
                veDegrees.push_back(eDegrees);
                vstrNames.push_back(strName);
            }
            bHeader = false;
            continue;
        }
        if (vCells.size() != veDegrees.size()) {
            p_strError = strWhere + std::to_string(vCells.size()) + " cells where the header has " +
                         std::to_string(veDegrees.size());
            return false;
        }
        for (size_t i = 0; i < vCells.size(); ++i) {
            const std::string& strCell = vCells[i];
            // Values are parsed trimmed, but text cells are written as they stand, spaces
            // included.
            const std::string strValue = Trimmed(strCell);
            const std::string strBad = strWhere + "field " + vstrNames[i] + ": \"" + strCell + "\" is not ";
            switch (p_writer.FieldType(static_cast<int>(i))) {
            case eftText:
                // A NUL would end the C string handed to WriteText and cut the text short.
                if (strCell.find('\0') != std::string::npos) {
                    p_strError = strBad + "a text without NUL";
                    return false;
                }
                p_writer.WriteText(strCell.c_str());
                break;
            case eftInteger:
                if (veDegrees[i] != ecdNone) {
                    const bool bLatitude = veDegrees[i] == ecdLatitude;
                    // Degrees are checked against ±90 or ±180 before conversion; the other
                    // coordinate is passed as 0 and only the converted one is written.
                    const double dLimit = bLatitude ? 90.0 : 180.0;
                    double d = 0;
                    int nLat = 0, nLon = 0;
                    if (!ParseWholeDouble(strValue, d) || std::fabs(d) > dLimit ||
                        !DegreesToSemiCircles(bLatitude ? d : 0.0, bLatitude ? 0.0 : d, nLat, nLon)) {
                        p_strError = strBad + (bLatitude ? "a latitude in degrees (-90 to 90)"
                                                         : "a longitude in degrees (-180 to 180)");
                        return false;
                    }
                    p_writer.WriteInteger(bLatitude ? nLat : nLon);
                } else {
                    int n = 0;
                    if (!ParseWholeInt(strValue, n)) {
                        p_strError = strBad + "a 32-bit integer";
                        return false;
                    }
                    p_writer.WriteInteger(n);
                }
                break;
            case eftBool: {
                bool b = false;
                if (!ParseBool(strValue, b)) {
                    p_strError = strBad + "true or false";
                    return false;
                }
                p_writer.WriteBool(b);
                break;
            }
            case eftDouble: {
                double d = 0;
                if (!ParseWholeDouble(strValue, d)) {
                    p_strError = strBad + "a number";
                    return false;
                }
                p_writer.WriteDouble(d);
                break;
            }
            // Only bytes remains among the types a header can give, so the cell is read as
            // hexadecimal.
            default: {
                std::vector<unsigned char> v;
                if (!ParseHex(strValue, v)) {
                    p_strError = strBad + "an even count of hexadecimal digits";
                    return false;
                }
                p_writer.WriteByteBlock(v.data(), static_cast<int>(v.size()));
                break;
            }
            }
        }
    }
    // Text of only blank or comment lines has no header; a header with no data lines is a table of
    // zero records.
    if (bHeader) {
        p_strError = "no header line";
        return false;
    }
    return true;
}
