// Any byte string loads as a table file without reading outside the input or
// looping, and every cell of what loaded can be read, searched and sorted;
// the words searched for come from the cells too, so they hold any byte.
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize > 1 << 20)
        return 0;
    // A stream reader has no 0 byte after its end, unlike a whole file.
    CByteStream stream;
    stream.Write(p_data, static_cast<int>(p_nSize));
    stream.SetPosition(0);
    CMemoryTable table("Fuzz");
    table.LoadFromStreamReader(&stream, nullptr);

    unsigned nSum = 0;
    const int nRecords = table.Count() < 64 ? table.Count() : 64;
    for (int r = 0; r <= nRecords; ++r)
        for (int f = -1; f <= table.FieldCount(); ++f) {
            nSum += static_cast<unsigned>(table.AsString(r, f).GetLength());
            nSum += static_cast<unsigned>(table.AsInt(r, f));
            nSum += table.AsDouble(r, f) > 0 ? 1 : 0;
            nSum += table.AsBool(r, f) ? 1 : 0;
            if (char const* sz = table.AsConstString(r, f))
                nSum += static_cast<unsigned>(strlen(sz));
            std::unique_ptr<CByteStream> pBlock(table.AsByteStream(r, f));
            for (int i = 0; i < pBlock->GetSize(); ++i)
                nSum += pBlock->GetData()[i];
        }

    if (table.FieldCount() > 0) {
        char const* szField = table.FieldName(0);
        table.GetQuery(new CSelectCriteria("", "a b", ecContains));
        table.GetQuery(new CSelectCriteria(szField, "a, b", ecAddress));
        CQuery* pQuery = table.GetQuery(new CSelectCriteria(szField, "a", ecWordStartsWith));
        pQuery->Sort(0, 1);
        nSum += static_cast<unsigned>(pQuery->LocateFirst(0, "a"));
        // Words from the table's own cells: any bytes, letters with marks
        // and broken UTF-8 among them, searched as the search windows do
        // (the block scan of every record, narrowed from the pool).
        for (int r = 0; r < table.Count() && r < 3; ++r) {
            const CAsciiString strWords = table.AsString(r, 0);
            if (strWords.IsEmpty())
                continue;
            nSum += static_cast<unsigned>(table.GetQuery(new CSelectCriteria("", strWords, ecContains))->Count());
            nSum += static_cast<unsigned>(
                table.GetQuery(new CSelectCriteria(szField, strWords, ecWordStartsWith))->Count());
        }
        table.DeleteRecord(0);
        stream.SetPosition(0);
        table.AddRecord(&stream);
    }
    volatile unsigned nKeep = nSum;
    (void)nKeep;
    return 0;
}
