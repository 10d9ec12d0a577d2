#pragma once
// Writes table files: the field count, the field descriptors (type code and
// name), then the records one after the other, each value in the form its
// type gives. Every resource table is made with it, from code or from CSV
// whose header cells name each column's type ("Name:text", "East:lon").

#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"

#include <string>
#include <vector>

class CTableFileWriter {
public:
    CTableFileWriter();

    // Fields are declared before the first value is written.
    void AddField(const char* p_szName, EFieldType p_eType);
    int FieldCount() const { return static_cast<int>(m_vnTypes.size()); }
    EFieldType FieldType(int p_i) const { return m_vnTypes[static_cast<size_t>(p_i)]; }

    // The values of one record, in field order, each of its field's type.
    void WriteText(const char* p_sz);
    void WriteInteger(int p_n);
    void WriteBool(bool p_b);
    void WriteDouble(double p_d);
    void WriteByteBlock(const void* p_pData, int p_nCount);

    // False (with the reason) when a record is unfinished or a value was of
    // the wrong type; the stream then holds no table.
    bool Finish(std::string& p_strError);
    // The whole table as it goes into the file.
    CByteStream& Stream() { return m_stream; }
    // Finish, then replace the file safely; the old file stays on failure.
    bool SaveToFile(const char* p_szPath, std::string& p_strError);
    int RecordCount() const { return m_nRecords; }

private:
    bool NextField(EFieldType p_eType);
    void WriteHeader();

    CByteStream m_stream;
    std::vector<std::string> m_vstrNames;
    std::vector<EFieldType> m_vnTypes;
    int m_iNextField;
    int m_nRecords;
    bool m_bHeaderWritten;
    std::string m_strError;
};

// Column types of a typed CSV header: text, int, bool (true/false, yes/no,
// 1/0), double, bytes (hexadecimal digits), and lon / lat (degrees, written
// as int32 semicircles the way every position is converted).
enum ECsvDegrees { ecdNone, ecdLongitude, ecdLatitude };
bool CsvTypeToFieldType(const char* p_szType, EFieldType& p_eType, ECsvDegrees& p_eDegrees);

// Splits one CSV line: commas separate, double quotes enclose a cell, two
// double quotes inside one stand for one. False for an unclosed quote.
bool SplitCsvLine(const std::string& p_strLine, std::vector<std::string>& p_vCells);

// Reads a whole typed CSV text into the writer (which must be fresh). Blank
// lines and lines starting with "#" are skipped. False with "line N: reason"
// for the first bad line.
bool ReadTypedCsv(const std::string& p_strText, CTableFileWriter& p_writer, std::string& p_strError);
