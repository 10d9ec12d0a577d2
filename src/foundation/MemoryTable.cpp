/*
 * Keeps a table of records in memory: fields described by type and name, and one 64-bit cell per
 * record and field, stored record after record in a flat array. Integers and bools sit in the cell
 * itself, while text, doubles and byte blocks are appended to a byte heap and the cell holds their
 * offset, with offset 0 kept as the shared empty text. Changing or deleting a record leaves its
 * old heap bytes in place and counts them dead, and ReclaimHeap compacts the heap once dead bytes
 * outweigh live ones. Each change is passed by record index to the all-records query and to each
 * pooled query, which the table owns and deletes.
 */
#include "foundation/MemoryTable.h"

#include "foundation/FileMapper.h"
#include "foundation/Query.h"
#include "foundation/StringLists.h"
#include "foundation/SystemUtilities.h"
#include "platform/system/NumberText.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The cells reserved before the first record.
constexpr int64_t kInitialCells = 8192;
// After this many records the cells are sized to an estimate of the whole table.
constexpr int kEstimateAfterRecords = 1000;

// Reads eight bytes as a little-endian double whatever the host order: p[7] ends up in the top
// byte of the bits.
double DecodeDouble(unsigned char const* p_p)
{
    uint64_t nBits = 0;
    for (int i = 7; i >= 0; --i)
        nBits = (nBits << 8) | p_p[i];
    double d;
    memcpy(&d, &nBits, sizeof d);
    return d;
}

// Truncates toward zero and clamps to the int range, with NaN giving 0; the lower bound is
// -2147483649 because anything above it, such as -2147483648.5, truncates to INT_MIN and still
// fits.
int SaturatedInt(double p_d)
{
    if (std::isnan(p_d))
        return 0;
    if (p_d >= 2147483648.0)
        return INT_MAX;
    if (p_d <= -2147483649.0)
        return INT_MIN;
    return static_cast<int>(p_d);
}

}  // namespace

// ---------------------------------------------------------------- CFieldInfoVector

CFieldInfoVector::~CFieldInfoVector()
{
    Clear();
}

// The vector owns its fields: each is deleted here, so a field pointer taken from it is invalid
// after Clear or destruction.
void CFieldInfoVector::Clear()
{
    for (CFieldInfo* pField : m_vpFields)
        delete pField;
    m_vpFields.clear();
}

// ---------------------------------------------------------------- CRecordArray

void CRecordArray::RemoveAt(int64_t p_iStart, int64_t p_nCount)
{
    // A start outside the array, or a count of zero or less, removes nothing; a count past the end
    // stops at the end.
    const int64_t nSize = GetSize();
    if (p_iStart < 0 || p_nCount <= 0 || p_iStart >= nSize)
        return;
    const int64_t nEnd = std::min(nSize, p_iStart + p_nCount);
    m_vn.erase(m_vn.begin() + p_iStart, m_vn.begin() + nEnd);
}

// Removes whole records of p_nStride cells each in one pass, with p_aiRuns listing their indices
// in ascending order without duplicates: the cells between one removed record and the next are
// copied down over the gap.
void CRecordArray::RemoveRuns(std::vector<int> const& p_aiRuns, int p_nStride)
{
    if (p_aiRuns.empty() || p_nStride <= 0)
        return;
    size_t iWrite = static_cast<size_t>(p_aiRuns.front()) * static_cast<size_t>(p_nStride);
    const size_t nStride = static_cast<size_t>(p_nStride);
    // With stride 2, removals {1, 3} and ten cells, writing starts at cell 2, cells 4 to 6 move to
    // 2, cells 8 to 10 move to 4, and six cells remain.
    for (size_t k = 0; k < p_aiRuns.size(); ++k) {
        const size_t iFrom = (static_cast<size_t>(p_aiRuns[k]) + 1) * nStride;
        const size_t iTo = k + 1 < p_aiRuns.size() ? static_cast<size_t>(p_aiRuns[k + 1]) * nStride : m_vn.size();
        if (iFrom < iTo) {
            std::copy(m_vn.begin() + static_cast<std::ptrdiff_t>(iFrom), m_vn.begin() + static_cast<std::ptrdiff_t>(iTo),
                      m_vn.begin() + static_cast<std::ptrdiff_t>(iWrite));
            iWrite += iTo - iFrom;
        }
    }
    m_vn.resize(iWrite);
}

// ---------------------------------------------------------------- CMemoryTable

CMemoryTable::CMemoryTable(char const* p_szTitle)
    : m_pAllQuery(nullptr), m_strTitle(p_szTitle), m_nFieldCount(0), m_nRecordCount(0)
{
    // Offset 0 is the empty text.
    m_heap.WriteChar(0);
}

CMemoryTable::~CMemoryTable()
{
    ClearAll();
}

bool CMemoryTable::LoadFromResourceBinFile(char const* p_szFileName, char const* p_szVisibleNames)
{
    // The file name is appended to the resource path as it stands, with no separator added.
    std::unique_ptr<CAsciiString> pstrPath(GetResourcePath());
    *pstrPath += p_szFileName;
    return LoadFromBinFile(*pstrPath, p_szVisibleNames);
}

bool CMemoryTable::LoadFromBinFile(char const* p_szPath, char const* p_szVisibleNames)
{
    // A file that cannot be mapped fails before the table is touched, so the table keeps what it
    // held.
    CFileMapper file(p_szPath);
    if (!file.Memory())
        return false;
    if (p_szVisibleNames) {
        CAsciiStringVector listVisible;
        listVisible.SetAsCommaText(p_szVisibleNames);
        LoadFromStreamReader(&file, &listVisible);
    } else {
        LoadFromStreamReader(&file, nullptr);
    }
    // Set after loading because LoadFromStreamReader clears the path.
    m_strPath = p_szPath;
    return true;
}

void CMemoryTable::LoadFromStreamReader(IStreamReader* p_pReader, CAsciiStringVector* p_plistVisibleNames)
{
    // Loading is for an empty table; whatever this one held goes first.
    ClearAll();
    m_strPath = "";
    // The stream starts with a field count and then, for each field, a short type and a
    // NUL-terminated name; the records follow, each giving its fields in order, until the end of
    // the stream.
    const int nLength = p_pReader->Length();

    // Descriptors stop at the end of the file whatever the count says: every
    // field that exists was described in the file.
    const int nDeclared = p_pReader->ReadInteger();
    for (int i = 0; i < nDeclared && p_pReader->Position() < nLength; ++i) {
        const int nType = p_pReader->ReadShort();
        std::unique_ptr<CAsciiString> pstrName(p_pReader->ReadNullTerminatedString());
        // A field is visible only when its name is in the list; with no list, no field is visible.
        const bool bVisible = p_plistVisibleNames && p_plistVisibleNames->IndexOf(*pstrName) >= 0;
        m_vFields.Add(new CFieldInfo(nType, bVisible, *pstrName));
    }
    m_nFieldCount = m_vFields.Count();

    m_nRecordCount = 0;
    m_heap.Clear();
    m_nHeapDead = 0;
    // The heap is sized to the stream's length up front, with at least one byte for the empty
    // text, since record values are copied from the stream mostly byte for byte.
    m_heap.SetSize(std::max(nLength, 1));
    m_heap.SetPosition(0);
    m_heap.WriteChar(0);
    m_arrCells.RemoveAll();
    m_arrCells.SetSize(kInitialCells);

    while (p_pReader->Position() < nLength) {
        const int nBefore = p_pReader->Position();
        const int64_t nNeeded = (static_cast<int64_t>(m_nRecordCount) + 1) * m_nFieldCount;
        if (nNeeded > m_arrCells.Capacity() && nBefore > 0) {
            // Past the estimate: estimate again from what is read so far,
            // rather than doubling a large array and cutting it back.
            const int64_t nRecords = static_cast<int64_t>(m_nRecordCount) * nLength / nBefore;
            // Example: 2000 records read from the first 100000 bytes of 1000000 project 20000
            // records, so cells for 20000 + 625 + 1000 records are reserved.
            m_arrCells.Reserve(std::max(nNeeded, (nRecords + nRecords / 32 + kEstimateAfterRecords) * m_nFieldCount));
        }
        AddRecord(p_pReader);
        if (p_pReader->Position() <= nBefore) {
            // A layout whose fields all take no bytes would read the same
            // empty record for ever.
            --m_nRecordCount;
            break;
        }
        // Once 1000 records are read, the cells are sized for the whole file by the ratio of its
        // length to the bytes read: 50000 of 1000000 bytes gives 20, so cells for 20000 records; a
        // truncated ratio below 2 changes nothing.
        if (m_nRecordCount == kEstimateAfterRecords) {
            const int nPosition = p_pReader->Position();
            const int64_t nRatio = nLength / nPosition;
            if (nRatio >= 2)
                m_arrCells.SetSize(std::max(nRatio * m_nFieldCount * kEstimateAfterRecords, m_arrCells.GetSize()));
        }
    }
    // Cuts the cells back to exactly the records read, dropping any estimate and any cells that
    // the last, empty record added.
    m_arrCells.SetSize(static_cast<int64_t>(m_nFieldCount) * m_nRecordCount);
    // A little room beyond the end is cheaper to keep than a copy of the whole.
    if (m_arrCells.Capacity() - m_arrCells.GetSize() > m_arrCells.GetSize() / 16)
        m_arrCells.FreeExtra();
    m_heap.SetSize(m_heap.Position());
}

// A process-wide counter: each call returns a new value, starting at 1, even across threads.
uint64_t CMemoryTable::NextVersion()
{
    static std::atomic<uint64_t> s_nLast{0};
    return ++s_nLast;
}

// The table owns its queries, so clearing the records deletes them.
void CMemoryTable::ClearRecords()
{
    for (CQuery* pQuery : m_vpPool)
        delete pQuery;
    m_vpPool.clear();
    delete m_pAllQuery;
    m_pAllQuery = nullptr;
    DropTextStarts();
    m_arrCells.RemoveAll();
    m_nRecordCount = 0;
    // Every heap byte except the empty text at offset 0 is now dead, so ReclaimHeap cuts the heap
    // down to that one byte once the dead bytes reach kHeapSlack.
    m_nHeapDead = std::max<int64_t>(m_heap.GetSize() - 1, 0);
    ReclaimHeap();
}

// Gives the heap bytes a value occupies at an offset, never past the heap's end: a text with its
// NUL, eight for a double, four count bytes plus the count for a byte block, and 0 for offset 0
// and for integer and bool fields, whose values live in the cell.
int64_t CMemoryTable::ValueBytes(int p_nType, uint64_t p_nOffset) const
{
    const uint64_t nSize = static_cast<uint64_t>(m_heap.GetSize());
    if (p_nOffset == 0 || p_nOffset >= nSize)
        return 0;
    const int64_t nLeft = static_cast<int64_t>(nSize - p_nOffset);
    unsigned char const* p = m_heap.GetData() + p_nOffset;
    switch (p_nType) {
    case eftText: {
        void const* pNul = memchr(p, 0, static_cast<size_t>(nLeft));
        return pNul ? static_cast<unsigned char const*>(pNul) - p + 1 : nLeft;
    }
    case eftDouble: return std::min<int64_t>(8, nLeft);
    case eftByteBlock: {
        if (nLeft < 4)
            return nLeft;
        int32_t nCount = 0;
        // The count is read little-endian; a negative count is taken as 0, and one that runs past
        // the heap's end is cut to it.
        for (int i = 3; i >= 0; --i)
            nCount = static_cast<int32_t>((static_cast<uint32_t>(nCount) << 8) | p[i]);
        return 4 + std::clamp<int64_t>(nCount, 0, nLeft - 4);
    }
    default: return 0;
    }
}

int64_t CMemoryTable::RecordHeapBytes(int p_iRecord) const
{
    int64_t n = 0;
    const int64_t nBase = static_cast<int64_t>(p_iRecord) * m_nFieldCount;
    for (int f = 0; f < m_nFieldCount && nBase + f < m_arrCells.GetSize(); ++f)
        n += ValueBytes(m_vFields.GetAt(f)->Type(), m_arrCells.GetAt(nBase + f));
    return n;
}

// Compacts only when the dead bytes reach kHeapSlack and outnumber the live ones, so a copy
// happens only when more than half the heap is dead: 2000 dead bytes beside 1000 live ones
// compact, 1000 beside 2000 do not.
void CMemoryTable::ReclaimHeap()
{
    const int64_t nLive = m_heap.GetSize() - 1 - m_nHeapDead;
    if (m_nHeapDead >= kHeapSlack && m_nHeapDead > nLive)
        CompactHeap();
}

void CMemoryTable::CompactHeap()
{
    // Every cell of a heap field by its offset; the values never overlap, so
    // moving them down in offset order never overwrites one not yet moved.
    struct SValue {
        uint64_t nOffset;
        int64_t iCell;
        int nType;
    };
    std::vector<SValue> aValues;
    aValues.reserve(static_cast<size_t>(m_nRecordCount));
    const int64_t nCells = std::min(m_arrCells.GetSize(), static_cast<int64_t>(m_nRecordCount) * m_nFieldCount);
    for (int f = 0; f < m_nFieldCount; ++f) {
        const int nType = m_vFields.GetAt(f)->Type();
        if (nType != eftText && nType != eftDouble && nType != eftByteBlock)
            continue;
        // The cells of field f lie every m_nFieldCount cells, starting from index f.
        for (int64_t i = f; i < nCells; i += m_nFieldCount)
            if (const uint64_t nOffset = m_arrCells.GetAt(i); nOffset != 0)
                aValues.push_back({nOffset, i, nType});
    }
    std::sort(aValues.begin(), aValues.end(), [](SValue const& a, SValue const& b) { return a.nOffset < b.nOffset; });
    unsigned char* pHeap = m_heap.GetData();
    int64_t nWrite = 1;  // offset 0 stays the empty text
    uint64_t nOldLast = 0;
    uint64_t nNewLast = 0;
    for (SValue const& value : aValues) {
        // Cells that share an old offset share the one moved copy.
        if (value.nOffset != nOldLast) {
            const int64_t nBytes = ValueBytes(value.nType, value.nOffset);
            if (nBytes > 0)
                memmove(pHeap + nWrite, pHeap + value.nOffset, static_cast<size_t>(nBytes));
            nOldLast = value.nOffset;
            // A value with no bytes inside the heap leaves its cell at 0, the empty text.
            nNewLast = nBytes > 0 ? static_cast<uint64_t>(nWrite) : 0;
            nWrite += nBytes;
        }
        m_arrCells.SetAt(value.iCell, nNewLast);
    }
    // The next value is appended right after the last one moved.
    m_heap.SetSize(static_cast<int>(nWrite));
    m_heap.SetPosition(static_cast<int>(nWrite));
    m_nHeapDead = 0;
    // The search lists hold heap offsets.
    m_vvnTextStarts.clear();
}

void CMemoryTable::ClearAll()
{
    ClearRecords();
    m_vFields.Clear();
    m_nFieldCount = 0;
}

// Writes record p_iRecord from the reader: integers and bools go into its cells, and other values
// are appended to the heap with their offsets in its cells. Overwriting an existing record leaves
// its old heap bytes in place, counted as dead.
void CMemoryTable::ReadRecord(int p_iRecord, IStreamReader* p_pReader)
{
    if (p_iRecord < 0)
        return;
    DropTextStarts();
    if (p_iRecord < m_nRecordCount)
        m_nHeapDead += RecordHeapBytes(p_iRecord);
    const int64_t nBase = static_cast<int64_t>(p_iRecord) * m_nFieldCount;
    if (m_arrCells.GetSize() < nBase + m_nFieldCount)
        m_arrCells.SetSize(nBase + m_nFieldCount);
    for (int f = 0; f < m_nFieldCount; ++f) {
        switch (m_vFields.GetAt(f)->Type()) {
        case eftText: {
            const int nLeft = p_pReader->Length() - p_pReader->Position();
            // With nothing left to read, the text is the empty text at offset 0 and the reader
            // does not move.
            if (nLeft <= 0 || p_pReader->Position() < 0) {
                m_arrCells.SetAt(nBase + f, 0);
                break;
            }
            // A reader other than a whole file need not end in a 0 byte: the
            // text never reaches past its end.
            unsigned char const* p = p_pReader->Current();
            void const* pNul = memchr(p, 0, static_cast<size_t>(nLeft));
            const int n = pNul ? static_cast<int>(static_cast<unsigned char const*>(pNul) - p) : nLeft;
            m_arrCells.SetAt(nBase + f, static_cast<uint64_t>(m_heap.Position()));
            m_heap.Write(p, n);
            m_heap.WriteChar(0);
            // The NUL is skipped along with the text; an empty text still gets its own heap byte
            // rather than offset 0.
            p_pReader->Skip(pNul ? n + 1 : n);
            break;
        }
        case eftInteger:
            // Sign-extended into the 64-bit cell, so -1 reads back as -1.
            m_arrCells.SetAt(nBase + f, static_cast<uint64_t>(static_cast<int64_t>(p_pReader->ReadInteger())));
            break;
        case eftBool: m_arrCells.SetAt(nBase + f, p_pReader->ReadBool() ? 1 : 0); break;
        case eftDouble: {
            const double d = p_pReader->ReadDouble();
            m_arrCells.SetAt(nBase + f, static_cast<uint64_t>(m_heap.Position()));
            m_heap.WriteDouble(d);
            break;
        }
        case eftByteBlock: {
            // A count past the end is cut to what is left, and kept so.
            const int nStated = p_pReader->ReadInteger();
            const int nLeft = std::max(p_pReader->Length() - std::max(p_pReader->Position(), 0), 0);
            // Example: a stated count of 100 with 40 bytes left keeps 40, and a negative count
            // keeps 0.
            const int n = std::clamp(nStated, 0, nLeft);
            m_arrCells.SetAt(nBase + f, static_cast<uint64_t>(m_heap.Position()));
            m_heap.WriteInteger(n);
            if (n > 0) {
                m_heap.Write(p_pReader->Current(), n);
                p_pReader->Skip(n);
            }
            break;
        }
        // A field of any other type reads no bytes and leaves its cell as it was.
        default: break;
        }
    }
}

void CMemoryTable::AddRecord(IStreamReader* p_pReader)
{
    ReadRecord(m_nRecordCount, p_pReader);
    // Counted before the queries hear of it, so their tests see its values.
    ++m_nRecordCount;
    // New records reach the queries as changed records.
    NotifyChanged(m_nRecordCount - 1);
}

// Appends records, one per reader in order, then tells each query once, with the list of new
// indices.
void CMemoryTable::AddRecords(std::vector<IStreamReader*> const& p_apReaders)
{
    if (p_apReaders.empty())
        return;
    std::vector<int> aiAdded;
    aiAdded.reserve(p_apReaders.size());
    for (IStreamReader* pReader : p_apReaders) {
        ReadRecord(m_nRecordCount, pReader);
        aiAdded.push_back(m_nRecordCount++);
    }
    if (m_pAllQuery)
        m_pAllQuery->RecordsChanged(aiAdded);
    for (CQuery* pQuery : m_vpPool)
        pQuery->RecordsChanged(aiAdded);
}

void CMemoryTable::ChangeRecord(int p_iRecord, IStreamReader* p_pReader)
{
    // Only a record that exists can change; new ones come through AddRecord.
    if (p_iRecord < 0 || p_iRecord >= m_nRecordCount)
        return;
    // The new values are appended; the old ones stay dead in the heap until ReclaimHeap compacts
    // it.
    ReadRecord(p_iRecord, p_pReader);
    NotifyChanged(p_iRecord);
    ReclaimHeap();
}

void CMemoryTable::ChangeRecords(std::vector<std::pair<int, IStreamReader*>> const& p_aChanges)
{
    std::vector<int> aiChanged;
    aiChanged.reserve(p_aChanges.size());
    // Out-of-range indices are skipped; an index given twice is read twice and listed twice.
    for (auto const& [iRecord, pReader] : p_aChanges)
        if (iRecord >= 0 && iRecord < m_nRecordCount) {
            ReadRecord(iRecord, pReader);
            aiChanged.push_back(iRecord);
        }
    if (aiChanged.empty())
        return;
    if (m_pAllQuery)
        m_pAllQuery->RecordsChanged(aiChanged);
    for (CQuery* pQuery : m_vpPool)
        pQuery->RecordsChanged(aiChanged);
    ReclaimHeap();
}

void CMemoryTable::DeleteRecord(int p_iRecord)
{
    if (p_iRecord < 0 || p_iRecord >= m_nRecordCount)
        return;
    m_nHeapDead += RecordHeapBytes(p_iRecord);
    // The later records' cells move down by one record, so each later record's index drops by one.
    m_arrCells.RemoveAt(static_cast<int64_t>(p_iRecord) * m_nFieldCount, m_nFieldCount);
    --m_nRecordCount;
    DropTextStarts();
    NotifyDeleted(p_iRecord);
    ReclaimHeap();
}

void CMemoryTable::DeleteRecords(std::vector<int> p_aiRecords)
{
    // Works on its own copy: indices outside the table are dropped, and the rest are sorted and
    // made unique, which RemoveRuns needs and which keeps the record count right when an index is
    // given twice.
    std::erase_if(p_aiRecords, [this](int i) { return i < 0 || i >= m_nRecordCount; });
    if (p_aiRecords.empty())
        return;
    std::sort(p_aiRecords.begin(), p_aiRecords.end());
    p_aiRecords.erase(std::unique(p_aiRecords.begin(), p_aiRecords.end()), p_aiRecords.end());
    for (int iRecord : p_aiRecords)
        m_nHeapDead += RecordHeapBytes(iRecord);
    m_arrCells.RemoveRuns(p_aiRecords, m_nFieldCount);
    m_nRecordCount -= static_cast<int>(p_aiRecords.size());
    DropTextStarts();
    if (m_pAllQuery)
        m_pAllQuery->RecordsDeleted(p_aiRecords);
    for (CQuery* pQuery : m_vpPool)
        pQuery->RecordsDeleted(p_aiRecords);
    ReclaimHeap();
}

// The all-records query hears first, then each pooled query in order.
void CMemoryTable::NotifyChanged(int p_iRecord)
{
    if (m_pAllQuery)
        m_pAllQuery->RecordChanged(p_iRecord);
    for (CQuery* pQuery : m_vpPool)
        pQuery->RecordChanged(p_iRecord);
}

void CMemoryTable::NotifyDeleted(int p_iRecord)
{
    if (m_pAllQuery)
        m_pAllQuery->RecordDeleted(p_iRecord);
    for (CQuery* pQuery : m_vpPool)
        pQuery->RecordDeleted(p_iRecord);
}

char const* CMemoryTable::FieldName(int p_iField) const
{
    return p_iField >= 0 && p_iField < m_nFieldCount ? m_vFields.GetAt(p_iField)->Name() : "";
}

int CMemoryTable::FieldType(int p_iField) const
{
    return p_iField >= 0 && p_iField < m_nFieldCount ? m_vFields.GetAt(p_iField)->Type() : 0;
}

bool CMemoryTable::FieldVisible(int p_iField) const
{
    return p_iField >= 0 && p_iField < m_nFieldCount && m_vFields.GetAt(p_iField)->Visible();
}

int CMemoryTable::FieldIndexOf(char const* p_szName) const
{
    if (!p_szName)
        return -1;
    for (int i = 0; i < m_nFieldCount; ++i)
        if (m_vFields.GetAt(i)->HasName(p_szName))
            return i;
    return -1;
}

// Only records below the record count are accepted, not cells kept beyond them.
bool CMemoryTable::Cell(int p_iRecord, int p_iField, uint64_t& p_nCell) const
{
    if (p_iRecord < 0 || p_iRecord >= m_nRecordCount || p_iField < 0 || p_iField >= m_nFieldCount)
        return false;
    p_nCell = m_arrCells.GetAt(static_cast<int64_t>(p_iRecord) * m_nFieldCount + p_iField);
    return true;
}

// Returns a pointer into the heap itself, and a later compaction moves the bytes it points at.
char const* CMemoryTable::HeapText(uint64_t p_nOffset) const
{
    if (p_nOffset >= static_cast<uint64_t>(m_heap.GetSize()))
        return "";
    return reinterpret_cast<char const*>(m_heap.GetData() + p_nOffset);
}

// For a missing cell or a non-text field, TextOrEmpty gives the empty text and AsConstString gives
// a null pointer.
char const* CMemoryTable::TextOrEmpty(int p_iRecord, int p_iField) const
{
    uint64_t nCell;
    if (!Cell(p_iRecord, p_iField, nCell) || m_vFields.GetAt(p_iField)->Type() != eftText)
        return "";
    return HeapText(nCell);
}

char const* CMemoryTable::AsConstString(int p_iRecord, int p_iField) const
{
    uint64_t nCell;
    if (!Cell(p_iRecord, p_iField, nCell) || m_vFields.GetAt(p_iField)->Type() != eftText)
        return nullptr;
    return HeapText(nCell);
}

char const* CMemoryTable::AsConstString(int p_iRecord, char const* p_szField) const
{
    return AsConstString(p_iRecord, FieldIndexOf(p_szField));
}

CAsciiString CMemoryTable::AsString(int p_iRecord, int p_iField) const
{
    uint64_t nCell;
    if (!Cell(p_iRecord, p_iField, nCell))
        return CAsciiString();
    switch (m_vFields.GetAt(p_iField)->Type()) {
    case eftText: return CAsciiString(HeapText(nCell));
    // A double is shown rounded to a whole number: 3.7 gives "4".
    case eftDouble: return CAsciiString(platform::FormatNumber("%.0f", AsDouble(p_iRecord, p_iField)).c_str());
    // An integer cell is cut to int before it is shown.
    case eftInteger: return CAsciiString(static_cast<int>(static_cast<int64_t>(nCell)));
    case eftBool: return CAsciiString(nCell == 1 ? "True" : "False");
    default: return CAsciiString();
    }
}

CAsciiString CMemoryTable::AsString(int p_iRecord, char const* p_szField) const
{
    return AsString(p_iRecord, FieldIndexOf(p_szField));
}

int CMemoryTable::AsInt(int p_iRecord, int p_iField) const
{
    uint64_t nCell;
    if (!Cell(p_iRecord, p_iField, nCell))
        return 0;
    switch (m_vFields.GetAt(p_iField)->Type()) {
    case eftInteger: return static_cast<int>(static_cast<int64_t>(nCell));
    // Doubles beyond the int range saturate rather than overflow.
    case eftDouble: return SaturatedInt(AsDouble(p_iRecord, p_iField));
    default: return 0;
    }
}

int CMemoryTable::AsInt(int p_iRecord, char const* p_szField) const
{
    return AsInt(p_iRecord, FieldIndexOf(p_szField));
}

double CMemoryTable::AsDouble(int p_iRecord, int p_iField) const
{
    uint64_t nCell;
    if (!Cell(p_iRecord, p_iField, nCell))
        return 0;
    switch (m_vFields.GetAt(p_iField)->Type()) {
    // A double is read only when all eight of its bytes lie inside the heap; otherwise the result
    // is 0.
    case eftDouble:
        if (nCell + 8 > static_cast<uint64_t>(m_heap.GetSize()))
            return 0;
        return DecodeDouble(m_heap.GetData() + nCell);
    case eftInteger: return static_cast<double>(static_cast<int64_t>(nCell));
    default: return 0;
    }
}

double CMemoryTable::AsDouble(int p_iRecord, char const* p_szField) const
{
    return AsDouble(p_iRecord, FieldIndexOf(p_szField));
}

// True only when the cell holds 1, which is what ReadRecord stores for a true bool.
bool CMemoryTable::AsBool(int p_iRecord, int p_iField) const
{
    uint64_t nCell;
    return Cell(p_iRecord, p_iField, nCell) && nCell == 1;
}

bool CMemoryTable::AsBool(int p_iRecord, char const* p_szField) const
{
    return AsBool(p_iRecord, FieldIndexOf(p_szField));
}

// Always returns a new stream, to which the table keeps no pointer; it reads the block's count and
// bytes in place in the heap, and is left unattached for anything but a byte block.
CByteStream* CMemoryTable::AsByteStream(int p_iRecord, int p_iField)
{
    CByteStream* pStream = new CByteStream();
    uint64_t nCell;
    if (Cell(p_iRecord, p_iField, nCell) && m_vFields.GetAt(p_iField)->Type() == eftByteBlock
        && nCell + 4 <= static_cast<uint64_t>(m_heap.GetSize()))
        pStream->Attach(m_heap.GetData() + nCell);
    return pStream;
}

CByteStream* CMemoryTable::AsByteStream(int p_iRecord, char const* p_szField)
{
    const int iField = FieldIndexOf(p_szField);
    // An unknown field name gives a null pointer rather than an empty stream.
    return iField < 0 ? nullptr : AsByteStream(p_iRecord, iField);
}

// Only integer fields change; the queries are not told and no record is re-read.
void CMemoryTable::SetInt(int p_iRecord, int p_iField, int p_nValue)
{
    uint64_t nCell;
    if (Cell(p_iRecord, p_iField, nCell) && m_vFields.GetAt(p_iField)->Type() == eftInteger)
        m_arrCells.SetAt(static_cast<int64_t>(p_iRecord) * m_nFieldCount + p_iField,
                         static_cast<uint64_t>(static_cast<int64_t>(p_nValue)));
}

// Only text fields are listed, so a position in the list need not equal the field index.
void CMemoryTable::GetStringFields(int p_iRecord, CAsciiStringVector* p_plist) const
{
    p_plist->Clear();
    for (int f = 0; f < m_nFieldCount; ++f)
        if (char const* sz = AsConstString(p_iRecord, f))
            p_plist->AddString(sz);
}
