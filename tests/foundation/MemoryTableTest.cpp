// Memory tables: the table file layout, cell access by type, record changes,
// and damaged files that must load what they hold and end.
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"
#include "foundation/StringLists.h"

#include "TestSupport.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds a table file in memory: descriptors first, then record values.
class CTableImage {
public:
    // The image starts with the field count; each field then gets a short type and a name, and
    // after the descriptors come bare record values in field order with no record count, so
    // loading reads records until the stream runs out.
    explicit CTableImage(int p_nFieldCount) { m_stream.WriteInteger(p_nFieldCount); }
    // Fields of types 2 and 4 take no bytes in a record: the types test writes five values per
    // record for seven fields and reads those two back as empty.
    CTableImage& Field(short p_nType, char const* p_szName)
    {
        m_stream.WriteShort(p_nType);
        m_stream.WriteRawMBSString(p_szName);
        return *this;
    }
    CTableImage& Text(char const* p_sz)
    {
        m_stream.WriteRawMBSString(p_sz);
        return *this;
    }
    CTableImage& Int(int p_n)
    {
        m_stream.WriteInteger(p_n);
        return *this;
    }
    CTableImage& Bool(bool p_b)
    {
        m_stream.WriteBool(p_b);
        return *this;
    }
    CTableImage& Double(double p_d)
    {
        m_stream.WriteDouble(p_d);
        return *this;
    }
    // A block is an integer byte count followed by that many raw bytes; an empty string writes
    // only the count 0.
    CTableImage& Block(std::string const& p_str)
    {
        m_stream.WriteInteger(static_cast<int>(p_str.size()));
        m_stream.Write(p_str.data(), static_cast<int>(p_str.size()));
        return *this;
    }
    // Rewinds so loading starts at the field count; the visible list is comma text matched without
    // regard to case, and fields left out of it are hidden.
    void LoadInto(CMemoryTable& p_table, char const* p_szVisible = nullptr)
    {
        m_stream.SetPosition(0);
        CAsciiStringVector listVisible;
        if (p_szVisible)
            listVisible.SetAsCommaText(p_szVisible);
        p_table.LoadFromStreamReader(&m_stream, p_szVisible ? &listVisible : nullptr);
    }

private:
    CByteStream m_stream;
};

std::string Fixture(char const* p_szName)
{
    return testsupport::Fixture(std::string("tables/") + p_szName);
}

}  // namespace

TEST(MemoryTable, LoadsTheTwoRecordExampleFile)
{
    CMemoryTable table("Example");
    // Passing "b" as the visible list shows only the second field; field names are matched without
    // regard to case, as "a", "A" and "B" show.
    ASSERT_TRUE(table.LoadFromBinFile(Fixture("two_records.dat").c_str(), "b"));
    EXPECT_STREQ(table.Title(), "Example");
    ASSERT_EQ(table.FieldCount(), 2);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.AsInt(0, "a"), 5);
    EXPECT_STREQ(table.AsString(0, "B"), "x");
    EXPECT_EQ(table.AsInt(1, "A"), -1);
    EXPECT_STREQ(table.AsString(1, "B"), "");
    EXPECT_FALSE(table.FieldVisible(0));
    EXPECT_TRUE(table.FieldVisible(1));
}

TEST(MemoryTable, LoadsFromTheResourcesFolder)
{
    // The scoped variable points the resource folder at the fixtures, and the resource name, with
    // its leading '/', is looked up there; a missing resource returns false and keeps the records
    // already loaded.
    testsupport::CScopedEnv env("OROGRAF_RESOURCES", testsupport::Fixture("tables").c_str());
    CMemoryTable table("Example");
    ASSERT_TRUE(table.LoadFromResourceBinFile("/two_records.dat", nullptr));
    EXPECT_EQ(table.Count(), 2);
    EXPECT_FALSE(table.LoadFromResourceBinFile("/Places.dat", nullptr));
    EXPECT_EQ(table.Count(), 2);
}

TEST(MemoryTable, CellsReadByTheirFieldType)
{
    CMemoryTable table("Types");
    CTableImage(7)
        .Field(1, "Name")
        .Field(2, "Gap")
        .Field(6, "Height")
        .Field(5, "Hut")
        .Field(8, "Blob")
        .Field(3, "Id")
        .Field(4, "Unused")
        .Text("Mt Cook")
        .Double(1234.6)
        .Bool(true)
        .Block("abc")
        .Int(42)
        .Text("Low")
        .Double(-3.7)
        .Bool(false)
        .Block("")
        .Int(-7)
        .Text("Far")
        .Double(3e9)
        .Bool(true)
        .Block("z")
        .Int(0)
        .LoadInto(table, "name,Id");
    // Three records of five values each: the Gap and Unused fields consume nothing, so the fifteen
    // values fill exactly three records.
    ASSERT_EQ(table.Count(), 3);
    EXPECT_TRUE(table.FieldVisible(table.FieldIndexOf("NAME")));
    EXPECT_FALSE(table.FieldVisible(table.FieldIndexOf("Height")));

    // A double reads as a rounded string but a truncated integer (1234.6 gives "1235" and 1234,
    // -3.7 gives "-4" and -3), and 3e9 is clamped to INT_MAX; record 3 is past the end and, like
    // an unknown field, reads as "" and 0.
    struct SCase {
        int m_iRecord;
        char const* m_szField;
        char const* m_szString;
        int m_nInt;
    } aCases[] = {
        {0, "Name", "Mt Cook", 0},   {0, "Gap", "", 0},        {0, "Height", "1235", 1234},
        {0, "Hut", "True", 0},       {0, "Id", "42", 42},      {0, "Unused", "", 0},
        {1, "Height", "-4", -3},     {1, "Hut", "False", 0},   {1, "Id", "-7", -7},
        {2, "Height", "3000000000", INT_MAX},
        {3, "Name", "", 0},          {3, "Id", "", 0},         {0, "NoSuchField", "", 0},
    };
    for (SCase const& c : aCases) {
        EXPECT_STREQ(table.AsString(c.m_iRecord, c.m_szField), c.m_szString) << c.m_iRecord << c.m_szField;
        EXPECT_EQ(table.AsInt(c.m_iRecord, c.m_szField), c.m_nInt) << c.m_iRecord << c.m_szField;
    }
    EXPECT_DOUBLE_EQ(table.AsDouble(0, "Height"), 1234.6);
    EXPECT_TRUE(table.AsBool(0, "Hut"));
    EXPECT_FALSE(table.AsBool(3, "Hut"));
    EXPECT_STREQ(table.AsConstString(0, 0), "Mt Cook");
    // AsConstString gives a pointer only for a text field of an existing record: the integer Id
    // and record 3 give null.
    EXPECT_EQ(table.AsConstString(0, "Id"), nullptr);
    EXPECT_EQ(table.AsConstString(3, "Name"), nullptr);

    // AsByteStream returns a new stream the caller owns, positioned at 0; an empty block still
    // gives a stream of size 0, and only an unknown field gives null.
    std::unique_ptr<CByteStream> pBlock(table.AsByteStream(0, "Blob"));
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(pBlock->GetSize(), 3);
    EXPECT_EQ(pBlock->Position(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(pBlock->GetData()), 3), "abc");
    pBlock.reset();
    EXPECT_STREQ(table.AsString(0, "Name"), "Mt Cook");
    EXPECT_EQ(std::unique_ptr<CByteStream>(table.AsByteStream(3, "Blob"))->GetSize(), 0);
    EXPECT_EQ(table.AsByteStream(0, "NoSuchField"), nullptr);

    CAsciiStringVector list;
    // GetStringFields collects the values of text fields only, so record 1 yields just "Low".
    table.GetStringFields(1, &list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_STREQ(list.GetAtConst(0), "Low");

    table.SetInt(1, table.FieldIndexOf("Id"), 9);
    // SetInt on a text field leaves the cell as it was.
    table.SetInt(1, table.FieldIndexOf("Name"), 9);
    EXPECT_EQ(table.AsInt(1, "Id"), 9);
    EXPECT_STREQ(table.AsString(1, "Name"), "Low");
}

TEST(MemoryTable, RecordsChangeAndDeleteInPlace)
{
    CMemoryTable table("Changes");
    CTableImage(2).Field(1, "Name").Field(3, "Id").Text("a").Int(1).Text("b").Int(2).Text("c").Int(3).LoadInto(table);
    // Every change of the records gives a version no table had before;
    // the same records loaded into another table give another.
    std::set<uint64_t> setVersions = {table.Version()};
    {
        CMemoryTable twin("Changes");
        CTableImage(2).Field(1, "Name").Field(3, "Id").Text("a").Int(1).Text("b").Int(2).Text("c").Int(3).LoadInto(twin);
        EXPECT_TRUE(setVersions.insert(twin.Version()).second);
    }
    // changed() is true only when the table's current version has not been seen before, in this
    // table or in the twin.
    const auto changed = [&] { return setVersions.insert(table.Version()).second; };

    CByteStream record;
    record.WriteRawMBSString("d");
    record.WriteInteger(4);
    record.SetPosition(0);
    // AddRecord reads one value per field in field order from the stream's current position, which
    // is why the stream is rewound before each use.
    table.AddRecord(&record);
    ASSERT_EQ(table.Count(), 4);
    EXPECT_STREQ(table.AsString(3, "Name"), "d");
    EXPECT_TRUE(changed());

    record.SetPosition(0);
    table.ChangeRecord(0, &record);
    EXPECT_TRUE(changed());
    EXPECT_STREQ(table.AsString(0, "Name"), "d");
    EXPECT_EQ(table.AsInt(0, "Id"), 4);

    // New records come only through AddRecord.
    record.SetPosition(0);
    // Index 4 equals Count, so nothing is changed or added and reading that record gives "".
    table.ChangeRecord(4, &record);
    EXPECT_EQ(table.Count(), 4);
    EXPECT_STREQ(table.AsString(4, "Name"), "");

    // Deleting shifts later records down: "b" becomes record 0 and the added "d", with Id 4,
    // becomes record 2; deleting index 3 when Count is 3 does nothing.
    table.DeleteRecord(0);
    EXPECT_TRUE(changed());
    ASSERT_EQ(table.Count(), 3);
    EXPECT_STREQ(table.AsString(0, "Name"), "b");
    EXPECT_EQ(table.AsInt(2, "Id"), 4);
    table.DeleteRecord(3);
    EXPECT_EQ(table.Count(), 3);
}

TEST(MemoryTable, MissingFileLeavesTheTableAndEmptyFileEmptiesIt)
{
    testsupport::CTempFolder folder;
    CMemoryTable table("Example");
    ASSERT_TRUE(table.LoadFromBinFile(Fixture("two_records.dat").c_str(), nullptr));
    // A missing file returns false and keeps the two records; an empty file loads successfully and
    // clears both fields and records.
    EXPECT_FALSE(table.LoadFromBinFile(folder.File("missing.dat").c_str(), nullptr));
    EXPECT_EQ(table.Count(), 2);

    ASSERT_TRUE(testsupport::WriteWholeFile(folder.File("empty.dat"), ""));
    EXPECT_TRUE(table.LoadFromBinFile(folder.File("empty.dat").c_str(), nullptr));
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_EQ(table.Count(), 0);
}

TEST(MemoryTable, DamagedFilesLoadWhatTheyHoldAndEnd)
{
    struct SCase {
        char const* m_szFile;
        int m_nFields;
        int m_nRecords;
    } aCases[] = {
        {"zero_width_layout.dat", 1, 0},
        {"block_past_end.dat", 2, 1},
        {"huge_field_count.dat", 1, 0},
    };
    for (SCase const& c : aCases) {
        CMemoryTable table("Damaged");
        // Each damaged file still loads successfully, keeping the fields and whole records it
        // holds.
        ASSERT_TRUE(table.LoadFromBinFile(Fixture(c.m_szFile).c_str(), nullptr)) << c.m_szFile;
        EXPECT_EQ(table.FieldCount(), c.m_nFields) << c.m_szFile;
        EXPECT_EQ(table.Count(), c.m_nRecords) << c.m_szFile;
    }

    // The block keeps the count of the bytes that were there.
    CMemoryTable table("Damaged");
    ASSERT_TRUE(table.LoadFromBinFile(Fixture("block_past_end.dat").c_str(), nullptr));
    std::unique_ptr<CByteStream> pBlock(table.AsByteStream(0, "Blob"));
    // The block's declared length runs past the end of the file, so only the 3 bytes present are
    // kept, and the last of them has the value 3.
    ASSERT_EQ(pBlock->GetSize(), 3);
    EXPECT_EQ(pBlock->GetData()[2], 3);
}

TEST(MemoryTable, TruncatedRecordKeepsZerosAndTextStopsAtTheReaderEnd)
{
    CMemoryTable table("Short");
    // Values 1, "a", 2, 3 fill one record and start a second whose Id is 3; its Name and Other get
    // no bytes and read as "" and 0.
    CTableImage(3).Field(3, "Id").Field(1, "Name").Field(3, "Other").Int(1).Text("a").Int(2).Int(3).LoadInto(table);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.AsInt(1, "Id"), 3);
    EXPECT_STREQ(table.AsString(1, "Name"), "");
    EXPECT_EQ(table.AsInt(1, "Other"), 0);

    // A stream reader has no 0 byte after its end.
    CByteStream stream;
    stream.WriteInteger(1);
    stream.WriteShort(1);
    stream.WriteRawMBSString("Name");
    stream.Write("abc", 3);
    stream.SetPosition(0);
    // The last text has no terminating byte, so it is read up to the reader's end and gives "abc".
    table.LoadFromStreamReader(&stream, nullptr);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_STREQ(table.AsString(0, "Name"), "abc");
}

TEST(MemoryTable, ManyRecordsLoadPastTheSizeEstimate)
{
    CTableImage image(2);
    image.Field(3, "Id").Field(1, "Name");
    // 5000 records, so loading must keep growing its storage past any first estimate of the record
    // count.
    for (int i = 0; i < 5000; ++i)
        image.Int(i).Text(i % 2 ? "odd" : "even");
    CMemoryTable table("Many");
    image.LoadInto(table);
    ASSERT_EQ(table.Count(), 5000);
    EXPECT_EQ(table.AsInt(4999, "Id"), 4999);
    EXPECT_STREQ(table.AsString(4999, "Name"), "odd");
    EXPECT_STREQ(table.AsString(1000, "Name"), "even");
}

// Deleting many records at once leaves the cells, the query of all records
// and a pooled query exactly as deleting them one by one (from the highest
// down) does.
TEST(MemoryTable, DeletingManyRecordsMatchesDeletingThemOneByOne)
{
    auto Load = [](CMemoryTable& p_table) {
        CTableImage image(2);
        image.Field(1, "Name").Field(3, "Id");
        for (int i = 0; i < 40; ++i)
            image.Text(("n" + std::to_string(i)).c_str()).Int(i);
        image.LoadInto(p_table);
    };
    auto Rows = [](CMemoryTable& p_table) {
        std::vector<std::string> as;
        for (int i = 0; i < p_table.Count(); ++i)
            as.push_back(std::string(p_table.AsString(i, "Name")) + "|" + std::to_string(p_table.AsInt(i, "Id")));
        return as;
    };
    auto Ids = [](CQuery* p_pQuery) {
        std::vector<int> an;
        for (int i = 0; i < p_pQuery->Count(); ++i)
            an.push_back(p_pQuery->AsInt(i, "Id"));
        return an;
    };
    // The fixed seed makes the random cases repeatable; the listed cases cover an empty list, both
    // ends, duplicates, out-of-range indexes -1 and 40, and unsorted order.
    std::mt19937 random(48);
    const std::vector<std::vector<int>> aaCases = {
        {}, {0}, {39}, {0, 39}, {5, 5, 6}, {-1, 40, 3}, {39, 12, 0, 13, 14}};
    std::vector<std::vector<int>> aai = aaCases;
    for (int k = 0; k < 20; ++k) {
        std::vector<int> ai;
        for (int j = 0; j < 1 + static_cast<int>(random() % 30); ++j)
            ai.push_back(static_cast<int>(random() % 40));
        aai.push_back(ai);
    }
    for (const std::vector<int>& ai : aai) {
        CMemoryTable batch("Batch"), single("Single");
        Load(batch);
        Load(single);
        CQuery* pAllBatch = batch.QueryAll();
        CQuery* pAllSingle = single.QueryAll();
        CQuery* pOddBatch = pAllBatch->Clone();
        CQuery* pOddSingle = pAllSingle->Clone();
        // Both clones drop the even Ids, walking from the end so each RemoveAt leaves lower
        // indexes valid, and are pooled so record deletions must also update them.
        for (CQuery* p : {pOddBatch, pOddSingle})
            for (int i = p->Count() - 1; i >= 0; --i)
                if (p->AsInt(i, "Id") % 2 == 0)
                    p->RemoveAt(i);
        batch.AddQueryToPool(pOddBatch);
        single.AddQueryToPool(pOddSingle);
        // The reference path sorts, removes duplicates and deletes from the highest index down, so
        // no deletion shifts an index still to be deleted; out-of-range indexes are skipped by
        // DeleteRecord.
        std::vector<int> aiSorted = ai;
        std::sort(aiSorted.begin(), aiSorted.end());
        aiSorted.erase(std::unique(aiSorted.begin(), aiSorted.end()), aiSorted.end());
        for (auto it = aiSorted.rbegin(); it != aiSorted.rend(); ++it)
            single.DeleteRecord(*it);
        // DeleteRecords gets the raw list, unsorted and with duplicates and bad indexes, and must
        // give the same result.
        batch.DeleteRecords(ai);
        EXPECT_EQ(Rows(batch), Rows(single));
        EXPECT_EQ(Ids(pAllBatch), Ids(pAllSingle));
        EXPECT_EQ(Ids(pOddBatch), Ids(pOddSingle));
    }
}

// A table kept current record by record, as the feature summary is: rounds
// of adding many records, changing the kept ones and deleting the added
// ones again (half at once, half one by one). The bytes of values no record
// holds are given back: the heap stays within twice its live bytes plus the
// slack, and every value and search reads right after the values have moved.
TEST(MemoryTable, HeapOfRecordsAddedAndDeletedAgainStaysBounded)
{
    constexpr int kKept = 20;
    constexpr int kAdded = 2000;
    const auto Name = [](int p_nRound, int p_i) {
        return "Kept " + std::to_string(p_i) + " round " + std::to_string(p_nRound);
    };
    const auto Blob = [](int p_i) { return std::string(static_cast<size_t>(p_i % 7), static_cast<char>('a' + p_i % 26)); };
    // Writes one record in the field order Id, Name, Height, Blob, Group, leaving Group as empty
    // text, and rewinds the stream for reading.
    const auto Record = [](CByteStream& p_stream, int p_nId, std::string const& p_strName, std::string const& p_strBlob) {
        p_stream.WriteInteger(p_nId);
        p_stream.WriteRawMBSString(p_strName.c_str());
        p_stream.WriteDouble(p_nId + 0.25);
        p_stream.WriteInteger(static_cast<int>(p_strBlob.size()));
        p_stream.Write(p_strBlob.data(), static_cast<int>(p_strBlob.size()));
        p_stream.WriteRawMBSString("");
        p_stream.SetPosition(0);
    };
    CMemoryTable table("Summary");
    CTableImage image(5);
    image.Field(3, "Id").Field(1, "Name").Field(6, "Height").Field(8, "Blob").Field(1, "Group");
    for (int i = 0; i < kKept; ++i)
        image.Int(i).Text(Name(0, i).c_str()).Double(i + 0.25).Block(Blob(i)).Text("");
    image.LoadInto(table);

    for (int nRound = 1; nRound <= 10; ++nRound) {
        std::vector<std::unique_ptr<CByteStream>> apStreams;
        std::vector<IStreamReader*> apAdded;
        for (int k = 0; k < kAdded; ++k) {
            apStreams.push_back(std::make_unique<CByteStream>());
            Record(*apStreams.back(), 1000 + k, "Added waypoint " + std::to_string(k), Blob(k));
            apAdded.push_back(apStreams.back().get());
        }
        // AddRecords reads each stream in turn; apStreams owns the streams until the end of the
        // round.
        table.AddRecords(apAdded);
        // A search over the names before the kept records change and move.
        CQuery* pKept = table.GetQuery(new CSelectCriteria("Name", "kept", ecContains));
        ASSERT_EQ(pKept->Count(), kKept);
        for (int i = 0; i < kKept; ++i) {
            CByteStream stream;
            Record(stream, i, Name(nRound, i), Blob(i));
            table.ChangeRecord(i, &stream);
        }
        std::vector<int> aiHalf;
        // Deletes every second added record at once (indexes 20, 22, 24 and so on), then the rest
        // one by one from the end.
        for (int k = 0; k < kAdded / 2; ++k)
            aiHalf.push_back(kKept + 2 * k);
        table.DeleteRecords(aiHalf);
        while (table.Count() > kKept)
            table.DeleteRecord(table.Count() - 1);

        ASSERT_EQ(table.Count(), kKept);
        int64_t nLive = 0;
        for (int i = 0; i < kKept; ++i) {
            const std::string strName = Name(nRound, i);
            EXPECT_STREQ(table.AsString(i, "Name"), strName.c_str()) << nRound;
            EXPECT_EQ(table.AsDouble(i, "Height"), i + 0.25) << nRound;
            std::unique_ptr<CByteStream> pBlob(table.AsByteStream(i, "Blob"));
            EXPECT_EQ(std::string(reinterpret_cast<char const*>(pBlob->GetData()), static_cast<size_t>(pBlob->GetSize())),
                      Blob(i));
            EXPECT_STREQ(table.AsString(i, "Group"), "");
            // LocateRecord gives the index of the record whose name equals strName, which must
            // still be found after the values have moved.
            EXPECT_EQ(table.LocateRecord(new CSelectCriteria("Name", strName.c_str(), ecEqual)), i);
            // Live bytes per record: name plus terminator, 8 for the double, a 4-byte block length
            // plus the block, and 1 for the empty Group; for round 1, record 0 "Kept 0 round 1"
            // gives 15 + 8 + 4 + 0 + 1 = 28.
            nLive += static_cast<int64_t>(strName.size()) + 1 + 8 + 4 + static_cast<int64_t>(Blob(i).size()) + 1;
        }
        EXPECT_EQ(table.GetQuery(new CSelectCriteria("Name", ("round " + std::to_string(nRound)).c_str(), ecContains))
                      ->Count(),
                  kKept);
        // Each round leaves about 120 KB behind, which a heap that is never
        // compacted would keep.
        EXPECT_LE(table.HeapSize(), 1 + 2 * nLive + CMemoryTable::kHeapSlack) << nRound;
    }
}
