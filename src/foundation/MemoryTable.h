#pragma once
// CMemoryTable: a read-mostly table held wholly in memory, loaded from a table
// file (field descriptors, then records to the end of the file). Values sit in
// one array of 64-bit cells; texts, doubles and byte blocks in one byte heap.
// A change or deletion leaves the old values' bytes in the heap until they
// outweigh the live ones (and kHeapSlack); then the heap is compacted, so a
// table kept current row by row holds at most twice its live bytes plus
// kHeapSlack. The table owns its queries and keeps them current.

#include "foundation/AsciiString.h"
#include "foundation/ByteStream.h"
#include "foundation/Locks.h"

#include <cstdint>
#include <utility>
#include <vector>

class CAsciiStringVector;
class CQuery;
class CSelectCriteria;

// Field type codes of the table file. Every other code takes no bytes.
enum EFieldType {
    eftText = 1,       // the bytes and a 0 byte; cell: heap offset
    eftInteger = 3,    // int32; cell: the value sign-extended
    eftBool = 5,       // 1 byte, non-zero true; cell: 1 or 0
    eftDouble = 6,     // 8 bytes; cell: heap offset
    eftByteBlock = 8,  // int32 count n, then n bytes; cell: heap offset of the count
};

class CFieldInfo {
public:
    CFieldInfo(int p_nType, bool p_bVisible, char const* p_szName)
        : m_nType(p_nType), m_bVisible(p_bVisible), m_strName(p_szName)
    {
    }
    char const* Name() const { return m_strName; }
    int Type() const { return m_nType; }
    bool Visible() const { return m_bVisible; }
    bool HasName(char const* p_szName) const { return m_strName.CompareNoCase(p_szName) == 0; }

private:
    int m_nType;
    bool m_bVisible;
    CAsciiString m_strName;
};

// The fields of a table in order; owns them.
class CFieldInfoVector {
public:
    CFieldInfoVector() = default;
    virtual ~CFieldInfoVector();
    CFieldInfoVector(CFieldInfoVector const&) = delete;
    CFieldInfoVector& operator=(CFieldInfoVector const&) = delete;

    void Add(CFieldInfo* p_pField) { m_vpFields.push_back(p_pField); }
    void Clear();
    int Count() const { return static_cast<int>(m_vpFields.size()); }
    CFieldInfo* GetAt(int p_i) const { return m_vpFields[static_cast<size_t>(p_i)]; }

private:
    std::vector<CFieldInfo*> m_vpFields;
};

// The cells, record-major: record r, field f is at r * field count + f.
class CRecordArray {
public:
    void SetSize(int64_t p_nSize) { m_vn.resize(static_cast<size_t>(p_nSize)); }
    int64_t GetSize() const { return static_cast<int64_t>(m_vn.size()); }
    void Add(uint64_t p_n) { m_vn.push_back(p_n); }
    void RemoveAt(int64_t p_iStart, int64_t p_nCount);
    // Removes the runs of p_nStride cells at each of the ascending, distinct
    // run numbers, moving every kept cell once.
    void RemoveRuns(std::vector<int> const& p_aiRuns, int p_nStride);
    void RemoveAll() { m_vn.clear(); }
    void FreeExtra() { m_vn.shrink_to_fit(); }
    int64_t Capacity() const { return static_cast<int64_t>(m_vn.capacity()); }
    void Reserve(int64_t p_nSize) { m_vn.reserve(static_cast<size_t>(p_nSize)); }
    uint64_t GetAt(int64_t p_i) const { return m_vn[static_cast<size_t>(p_i)]; }
    void SetAt(int64_t p_i, uint64_t p_n) { m_vn[static_cast<size_t>(p_i)] = p_n; }

private:
    std::vector<uint64_t> m_vn;
};

class CMemoryTable {
public:
    explicit CMemoryTable(char const* p_szTitle);
    virtual ~CMemoryTable();
    CMemoryTable(CMemoryTable const&) = delete;
    CMemoryTable& operator=(CMemoryTable const&) = delete;

    // Loading replaces whatever the table held. A file that cannot be opened
    // gives false and leaves the table as it was; a short or damaged file
    // loads what it holds. The visible names are comma text.
    bool LoadFromResourceBinFile(char const* p_szFileName, char const* p_szVisibleNames);
    bool LoadFromBinFile(char const* p_szPath, char const* p_szVisibleNames);
    void LoadFromStreamReader(IStreamReader* p_pReader, CAsciiStringVector* p_plistVisibleNames);
    // Dead heap bytes kept before a compaction is worth its copy.
    static constexpr int64_t kHeapSlack = 64 * 1024;

    // Deletes the queries and the records (their heap bytes go as a
    // deletion's do); ClearAll also the fields.
    void ClearRecords();
    void ClearAll();

    int Count() const { return m_nRecordCount; }
    // The table takes no lock itself. A table that other threads read (the
    // feature summary, read by the 3D view's loaders) is changed and read
    // under this lock.
    CCriticalSection* TableLock() const { return &m_csTable; }
    // Records in the file's record form, read from the reader's position.
    void AddRecord(IStreamReader* p_pReader);
    // Appends many records, each from its reader, in order; each query is
    // told once (as AddRecord for each in turn would leave it).
    void AddRecords(std::vector<IStreamReader*> const& p_apReaders);
    void ChangeRecord(int p_iRecord, IStreamReader* p_pReader);
    // Rewrites many records, each from its reader; each query is told once
    // (as ChangeRecord for each in turn would leave it).
    void ChangeRecords(std::vector<std::pair<int, IStreamReader*>> const& p_aChanges);
    void DeleteRecord(int p_iRecord);
    // Deletes many records at once (any order, duplicates ignored): the
    // cells move once and each query is told once.
    void DeleteRecords(std::vector<int> p_aiRecords);

    // Query engine (Query.cpp). LocateRecord deletes the criterion.
    int LocateRecord(CSelectCriteria* p_pCriteria);
    bool PassesSelection(int p_iRecord, CSelectCriteria* p_pCriteria);
    CQuery* QueryAll();
    // The result is pooled and owned by the table; it takes the criterion.
    CQuery* GetQuery(CSelectCriteria* p_pCriteria);
    void AddQueryToPool(CQuery* p_pQuery);
    // Takes a query out of the pool and deletes it (a window's query, locked
    // in cache, when the window closes); nothing for a query not pooled.
    void DeleteQueryFromPool(CQuery* p_pQuery);
    int PoolCount() const { return static_cast<int>(m_vpPool.size()); }
    CQuery* PooledQuery(int p_i) const { return m_vpPool[static_cast<size_t>(p_i)]; }

    char const* Title() const { return m_strTitle; }
    // The file the table was loaded from, for messages that name it; empty
    // for a table read from a stream.
    char const* FilePath() const { return m_strPath; }
    int FieldCount() const { return m_nFieldCount; }
    char const* FieldName(int p_iField) const;
    int FieldType(int p_iField) const;
    bool FieldVisible(int p_iField) const;
    int FieldIndexOf(char const* p_szName) const;

    // Cell access; a record or field outside the table gives null, empty, 0
    // or false. The name forms give the same for an unknown field, except
    // AsByteStream, which gives null then. A text pointer and a byte-block
    // view point into the heap: valid until the next addition, change or
    // deletion of records.
    char const* AsConstString(int p_iRecord, int p_iField) const;
    char const* AsConstString(int p_iRecord, char const* p_szField) const;
    CAsciiString AsString(int p_iRecord, int p_iField) const;
    CAsciiString AsString(int p_iRecord, char const* p_szField) const;
    int AsInt(int p_iRecord, int p_iField) const;
    int AsInt(int p_iRecord, char const* p_szField) const;
    double AsDouble(int p_iRecord, int p_iField) const;
    double AsDouble(int p_iRecord, char const* p_szField) const;
    bool AsBool(int p_iRecord, int p_iField) const;
    bool AsBool(int p_iRecord, char const* p_szField) const;
    // A new stream the caller deletes: a read-only view of the byte block.
    CByteStream* AsByteStream(int p_iRecord, int p_iField);
    CByteStream* AsByteStream(int p_iRecord, char const* p_szField);
    void SetInt(int p_iRecord, int p_iField, int p_nValue);
    void GetStringFields(int p_iRecord, CAsciiStringVector* p_plist) const;
    // Changes with every change of the records' texts (not with SetInt);
    // no two tables of a run share a version, so a version also tells a
    // table from one made later at the same address.
    uint64_t Version() const { return m_nVersion; }
    // Bytes of the heap, those no record refers to any more included.
    int64_t HeapSize() const { return m_heap.GetSize(); }

private:
    friend class CQuery;

    // The query engine's list of one text field's heap offsets, record by
    // record (and one entry more), so that a large search reads 4 bytes a
    // record instead of a row of cells. Made at the first use (Query.cpp);
    // any change of the records drops it.
    std::vector<uint32_t> const& TextStarts(int p_iField) const;
    bool HasTextStarts(int p_iField) const;
    void DropTextStarts()
    {
        m_vvnTextStarts.clear();
        m_nVersion = NextVersion();
    }

    // The cell of a record and field, when both lie in the table.
    bool Cell(int p_iRecord, int p_iField, uint64_t& p_nCell) const;
    // The text at a heap offset; "" for an offset outside the heap.
    char const* HeapText(uint64_t p_nOffset) const;
    // Fast path for the query engine: the text of a text field, else "".
    char const* TextOrEmpty(int p_iRecord, int p_iField) const;
    void ReadRecord(int p_iRecord, IStreamReader* p_pReader);
    // The heap bytes of one value at a heap offset (0 for offset 0, the
    // shared empty text), and of all of a record's values.
    int64_t ValueBytes(int p_nType, uint64_t p_nOffset) const;
    int64_t RecordHeapBytes(int p_iRecord) const;
    // Compacts the heap when the dead bytes outweigh the live ones and
    // kHeapSlack: the live values move down in heap order and the cells
    // follow; the heap is cut to what remains.
    void ReclaimHeap();
    void CompactHeap();
    void NotifyChanged(int p_iRecord);
    void NotifyDeleted(int p_iRecord);
    bool MatchRecord(int p_iRecord, CSelectCriteria* p_pCriteria) const;

    CQuery* m_pAllQuery;
    CAsciiString m_strTitle;
    CAsciiString m_strPath;
    CFieldInfoVector m_vFields;
    int m_nFieldCount;
    int m_nRecordCount;
    CRecordArray m_arrCells;
    mutable CByteStream m_heap;
    int64_t m_nHeapDead = 0;
    std::vector<CQuery*> m_vpPool;
    // By field index; empty until a search makes one.
    mutable std::vector<std::vector<uint32_t>> m_vvnTextStarts;
    static uint64_t NextVersion();
    uint64_t m_nVersion = NextVersion();
    mutable CCriticalSection m_csTable;
};
