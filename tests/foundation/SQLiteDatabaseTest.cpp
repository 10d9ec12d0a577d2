// The SQLite layer against the sqlite3 command-line tool: the schema it writes,
// the rows and blob bytes it stores, bound conditions, and failures reported
// as failures.
#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"

#include "TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

char const* g_aszFeatureNames[] = {"Id", "Name", "Description", "Attributes", "Path"};
int g_anFeatureTypes[] = {1, 3, 3, 4, 4};
char const* g_aszCounterNames[] = {"Id", "NextId"};
int g_anCounterTypes[] = {1, 1};

// The sqlite3 tool's standard output for one command (argv, no shell).
std::string Sqlite3(std::string const& p_strPath, std::string const& p_strCommand)
{
    // The command goes to sqlite3 as its own argument with no shell between, so quotes such as
    // those in "O'Brien's Hut" reach SQLite unchanged. A timeout or nonzero exit is only recorded
    // with EXPECT, so the caller still gets whatever output was read, possibly empty, and the test
    // goes on.
    QProcess process;
    process.start("sqlite3", {QString::fromStdString(p_strPath), QString::fromStdString(p_strCommand)});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// ASSERT_TRUE inside this void helper returns only from the helper, so a failed declaration does
// not stop the calling test by itself.
void OpenFeatureTables(CSQLiteDatabase& p_db)
{
    ASSERT_TRUE(p_db.OpenRecordSet("UserFeatures", g_aszFeatureNames, g_anFeatureTypes, 5));
    ASSERT_TRUE(p_db.OpenRecordSet("UniqueId", g_aszCounterNames, g_anCounterTypes, 2));
}

CByteStream* Blob(std::string const& p_str)
{
    // The bytes are written with their explicit size, so embedded zero bytes such as the one in
    // the attribute string of the rows-and-blobs test are kept.
    CByteStream* pStream = new CByteStream();
    pStream->Write(p_str.data(), static_cast<int>(p_str.size()));
    return pStream;
}

void AddFeature(CSQLiteRecordSet* p_pSet, int p_nId, char const* p_szName, std::string const& p_strAttributes)
{
    // All five fields are set in declared column order. Description gets an empty string and Path
    // an empty blob, which is why the row read back has a Path of length 0.
    CSQLiteRecord* pRecord = p_pSet->NewRecord();
    pRecord->Field(0)->SetAsInt(p_nId);
    pRecord->Field(1)->SetAsString(p_szName);
    pRecord->Field(2)->SetAsString("");
    pRecord->Field(3)->SetAsByteStream(Blob(p_strAttributes));
    pRecord->Field(4)->SetAsByteStream(Blob(""));
}

// This is compared as exact text with the tool's ".schema" output, including column order, spacing
// and the trailing newline of each line.
const char* const kSchema =
    "CREATE TABLE UserFeatures (Id INTEGER PRIMARY KEY,Name CHAR,Description CHAR,Attributes BLOB,Path BLOB);\n"
    "CREATE TABLE UniqueId (Id INTEGER PRIMARY KEY,NextId INTEGER);\n";

}  // namespace

TEST(SQLiteDatabase, NewFileGetsExactlyTheDeclaredSchema)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("UserFeatures.sqlite");
    {
        // The connection lives in its own block, so it is closed before the tool reads the file.
        CSQLiteDatabase db(strPath.c_str());
        ASSERT_TRUE(db.IsConnected());
        EXPECT_TRUE(db.FileWasNew());
        EXPECT_STREQ(db.DatabasePath(), strPath.c_str());
        OpenFeatureTables(db);
    }
    EXPECT_EQ(Sqlite3(strPath, ".schema"), kSchema);

    // Reopening declares the same tables again and changes nothing.
    {
        // A second open of the same file must see an existing file and leave the schema text byte
        // for byte the same.
        CSQLiteDatabase db(strPath.c_str());
        EXPECT_FALSE(db.FileWasNew());
        OpenFeatureTables(db);
    }
    EXPECT_EQ(Sqlite3(strPath, ".schema"), kSchema);
}

TEST(SQLiteDatabase, EmptyFileLeftByAnInterruptedFirstRunGetsItsTables)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("UserFeatures.sqlite");
    // A zero-byte file already exists, so FileWasNew is false even though no table exists yet;
    // declaring the record sets must still create both tables.
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, ""));
    CSQLiteDatabase db(strPath.c_str());
    EXPECT_FALSE(db.FileWasNew());
    OpenFeatureTables(db);
    EXPECT_EQ(db.RecordCount("UserFeatures", ""), 0);
    EXPECT_EQ(Sqlite3(strPath, ".schema"), kSchema);
}

TEST(SQLiteDatabase, RowsAndBlobsAgreeWithTheCommandLineTool)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("UserFeatures.sqlite");
    // The length 4 is given explicitly because the literal contains a zero byte; the tool later
    // shows these bytes as hex 0100FF7F.
    const std::string strAttributes("\x01\x00\xff\x7f", 4);
    {
        CSQLiteDatabase db(strPath.c_str());
        OpenFeatureTables(db);
        // The name is given in lower case, and the lookup is expected to find the set declared as
        // "UserFeatures".
        CSQLiteRecordSet* pSet = db.RecordSet("userfeatures");
        ASSERT_NE(pSet, nullptr);
        for (int i = 1; i <= 120; ++i)
            AddFeature(pSet, i, i == 17 ? "O'Brien's Hut" : "Track", i == 17 ? strAttributes : std::string("ab"));
        ASSERT_TRUE(db.UpdateRecordSet(pSet));
        // The written records are cleared so that the set is empty before it is used again for
        // loading.
        pSet->Clear();
        EXPECT_EQ(db.RecordCount("UserFeatures", ""), 120);
        // Ids run from 1 to 120, so "Id > 100" matches 101 through 120, which is 20 rows.
        EXPECT_EQ(db.RecordCount("UserFeatures", "Id > ?", &CSQLiteValues().AddInt(100)), 20);

        ASSERT_TRUE(db.LoadRecordSet(pSet, "Id = ?", &CSQLiteValues().AddInt(17)));
        ASSERT_EQ(pSet->Count(), 1);
        EXPECT_STREQ(pSet->Record(0)->Field(1)->AsAsciiString(), "O'Brien's Hut");
        CByteStream* pBlob = pSet->Record(0)->Field(3)->AsByteStream();
        ASSERT_NE(pBlob, nullptr);
        // The stream read from the column must be positioned at its start, ready to be read.
        EXPECT_EQ(pBlob->Position(), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char const*>(pBlob->GetData()), 4), strAttributes);
        EXPECT_EQ(pSet->Record(0)->Field(4)->AsByteStream()->GetSize(), 0);
    }
    // These checks run after the block has closed the connection, so they see only what reached
    // the file.
    EXPECT_EQ(Sqlite3(strPath, "SELECT COUNT(*) FROM UserFeatures"), "120\n");
    EXPECT_EQ(Sqlite3(strPath, "SELECT Name, hex(Attributes), length(Path) FROM UserFeatures WHERE Id = 17"),
              "O'Brien's Hut|0100FF7F|0\n");
}

TEST(SQLiteDatabase, OutsideValuesAreBoundNotPasted)
{
    // ":memory:" opens an SQLite in-memory database, which counts as a new file.
    CSQLiteDatabase db(":memory:");
    EXPECT_TRUE(db.FileWasNew());
    OpenFeatureTables(db);
    CSQLiteRecordSet* pSet = db.RecordSet("UserFeatures");
    AddFeature(pSet, 1, "O'Brien's Hut", "");
    AddFeature(pSet, 2, "Other", "");
    ASSERT_TRUE(db.UpdateRecordSet(pSet));

    // Each name is bound as one value. Only the exact first name matches. The quote-laden names
    // match nothing, and the total count of 2 afterwards shows the DROP text never ran. "other"
    // matches nothing because the default comparison is case-sensitive.
    struct SCase {
        char const* m_szName;
        int m_nCount;
    } aCases[] = {
        {"O'Brien's Hut", 1},
        {"x' OR '1'='1", 0},
        {"Other'; DROP TABLE UserFeatures; --", 0},
        {"other", 0},
    };
    for (SCase const& c : aCases) {
        EXPECT_EQ(db.RecordCount("UserFeatures", "Name = ?", &CSQLiteValues().AddText(c.m_szName)), c.m_nCount)
            << c.m_szName;
        ASSERT_TRUE(db.LoadRecordSet(pSet, "Name = ?", &CSQLiteValues().AddText(c.m_szName)));
        EXPECT_EQ(pSet->Count(), c.m_nCount);
    }
    EXPECT_EQ(db.RecordCount("UserFeatures", ""), 2);

    CIntegerArray ids;
    // Only row 1 has a name other than "Other", so exactly one id, 1, comes back.
    ASSERT_TRUE(db.SelectRecordIds("UserFeatures", "Name <> ?", &ids, &CSQLiteValues().AddText("Other")));
    ASSERT_EQ(ids.GetSize(), 1);
    EXPECT_EQ(ids.GetAt(0), 1);

    // A condition and its values must agree in number.
    EXPECT_EQ(db.RecordCount("UserFeatures", "Name = ?"), -1);
    // Two values for one placeholder is the opposite mismatch and must also give -1 rather than a
    // count.
    EXPECT_EQ(db.RecordCount("UserFeatures", "Id = ?", &CSQLiteValues().AddInt(1).AddInt(2)), -1);
}

TEST(SQLiteDatabase, FailedStatementsAreReportedAsFailures)
{
    CSQLiteDatabase db(":memory:");
    OpenFeatureTables(db);
    CSQLiteRecordSet* pSet = db.RecordSet("UserFeatures");
    // An empty condition loads every row; here the table is empty and the load still counts as a
    // success.
    EXPECT_TRUE(db.LoadRecordSet(pSet, ""));
    EXPECT_FALSE(db.LoadRecordSet(pSet, "NoSuchColumn = 1"));
    EXPECT_EQ(db.RecordCount("UserFeatures", "NoSuchColumn = 1"), -1);
    EXPECT_EQ(db.RecordCount("NotDeclared", ""), -1);

    // The table is dropped behind the declared record set. Writing to it and loading from it must
    // then both fail, and the failed load leaves the set empty.
    ASSERT_EQ(db.Execute("DROP TABLE UniqueId"), SQLITE_OK);
    CSQLiteRecordSet* pCounter = db.RecordSet("UniqueId");
    CSQLiteRecord* pRecord = pCounter->NewRecord();
    pRecord->Field(0)->SetAsInt(999999998);
    pRecord->Field(1)->SetAsInt(1);
    EXPECT_FALSE(db.UpdateRecordSet(pCounter));
    EXPECT_FALSE(db.LoadRecordSet(pCounter, ""));
    EXPECT_EQ(pCounter->Count(), 0);
}

// The write statement is compiled once and kept: it must still follow the
// table it writes, and must not keep the connection from closing.
TEST(SQLiteDatabase, TheKeptWriteStatementFollowsItsTableAndLetsTheConnectionClose)
{
    CSQLiteDatabase db(":memory:");
    OpenFeatureTables(db);
    CSQLiteRecordSet* pSet = db.RecordSet("UserFeatures");
    // Each write clears the set first, so only the one new row is sent.
    auto write = [&](int p_nId) {
        pSet->Clear();
        AddFeature(pSet, p_nId, "Hut", "ab");
        return db.UpdateRecordSet(pSet);
    };
    ASSERT_TRUE(write(1));
    ASSERT_EQ(db.Execute("DROP TABLE UserFeatures"), SQLITE_OK);
    EXPECT_FALSE(write(2));
    // Another shape of the table: the statement is compiled again for it.
    ASSERT_EQ(db.Execute("CREATE TABLE UserFeatures (Id INTEGER PRIMARY KEY,Name CHAR,Description CHAR,"
                         "Attributes BLOB,Path BLOB,Extra INTEGER DEFAULT 7)"),
              SQLITE_OK);
    // The new table has an extra column with default 7. The row with Id 3 gets 7 from that
    // default, which the count at the next line checks.
    EXPECT_TRUE(write(3));
    EXPECT_EQ(db.RecordCount("UserFeatures", "Id = 3 AND Extra = 7"), 1);
    // A trigger refusing one row: that row alone is not written.
    ASSERT_EQ(db.Execute("CREATE TRIGGER refuse BEFORE INSERT ON UserFeatures WHEN NEW.Id = 5"
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              SQLITE_OK);
    pSet->Clear();
    for (int nId : {4, 5, 6})
        AddFeature(pSet, nId, "Hut", "ab");
    // Rows 4, 5 and 6 are sent and the trigger aborts only 5. The table then holds 3, 4 and 6,
    // which gives the count of 3, while the call as a whole reports failure.
    EXPECT_FALSE(db.UpdateRecordSet(pSet));
    EXPECT_EQ(db.RecordCount("UserFeatures", ""), 3);
    EXPECT_EQ(db.RecordCount("UserFeatures", "Id = 5"), 0);

    // At least one prepared statement still exists on the handle here, yet Close must succeed;
    // writing after the close must fail.
    ASSERT_NE(sqlite3_next_stmt(db.Handle(), nullptr), nullptr);
    EXPECT_TRUE(db.Close());
    EXPECT_FALSE(db.IsConnected());
    pSet->Clear();
    AddFeature(pSet, 7, "Hut", "ab");
    EXPECT_FALSE(db.UpdateRecordSet(pSet));
}

// The select by id is compiled once and kept too: it must read what is
// stored at each call, and hold no read open that would keep another
// connection from writing.
TEST(SQLiteDatabase, TheKeptSelectByIdReadsWhatIsStoredNowAndHoldsNoLock)
{
    testsupport::CTempFolder folder;
    const std::string strPath = folder.File("UserFeatures.sqlite");
    CSQLiteDatabase db(strPath.c_str());
    OpenFeatureTables(db);
    CSQLiteRecordSet* pSet = db.RecordSet("UserFeatures");
    for (int nId : {1, 2})
        AddFeature(pSet, nId, "Hut", "ab");
    ASSERT_TRUE(db.UpdateRecordSet(pSet));
    // Loading an id with no row still succeeds and leaves the set empty, so 9 yields "(none)".
    auto nameOf = [&](int p_nId) -> std::string {
        EXPECT_TRUE(db.LoadRecord(pSet, p_nId));
        return pSet->Count() == 1 ? std::string(pSet->Record(0)->Field(1)->AsAsciiString()) : "(none)";
    };
    EXPECT_EQ(nameOf(2), "Hut");
    EXPECT_EQ(nameOf(9), "(none)");

    sqlite3* pOther = nullptr;
    // A separate raw connection writes the row. Its UPDATE returns SQLITE_OK only if the first
    // connection holds no open read at that point.
    ASSERT_EQ(sqlite3_open(strPath.c_str(), &pOther), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(pOther, "UPDATE UserFeatures SET Name = 'Biv' WHERE Id = 2", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(pOther);
    EXPECT_EQ(nameOf(2), "Biv");

    // Another shape of the table: the statement is compiled again for it.
    ASSERT_EQ(db.Execute("ALTER TABLE UserFeatures ADD COLUMN Extra INTEGER DEFAULT 7"), SQLITE_OK);
    EXPECT_EQ(nameOf(1), "Hut");
    EXPECT_TRUE(db.Close());
    EXPECT_FALSE(db.LoadRecord(pSet, 1));
}

TEST(SQLiteDatabase, NullColumnsReadAsEmptyValues)
{
    CSQLiteDatabase db(":memory:");
    OpenFeatureTables(db);
    ASSERT_EQ(db.Execute("INSERT INTO UserFeatures VALUES (5, NULL, NULL, NULL, NULL)"), SQLITE_OK);
    CSQLiteRecordSet* pSet = db.RecordSet("UserFeatures");
    // A null condition is passed here and is expected to load every row, as the empty condition
    // does elsewhere.
    ASSERT_TRUE(db.LoadRecordSet(pSet, nullptr));
    ASSERT_EQ(pSet->Count(), 1);
    EXPECT_EQ(pSet->Record(0)->Field(0)->AsInt(), 5);
    EXPECT_STREQ(pSet->Record(0)->Field(1)->AsAsciiString(), "");
    ASSERT_NE(pSet->Record(0)->Field(3)->AsByteStream(), nullptr);
    EXPECT_EQ(pSet->Record(0)->Field(3)->AsByteStream()->GetSize(), 0);
    // With one record, index 1 is past the end; with five fields, numbered 0 to 4, field 5 is too.
    // Both throw out_of_range.
    EXPECT_THROW(pSet->Record(1), std::out_of_range);
    EXPECT_THROW(pSet->Record(0)->Field(5), std::out_of_range);
}

TEST(SQLiteDatabase, UpdateWritesRowsBeforeDeletingQueuedIds)
{
    CSQLiteDatabase db(":memory:");
    OpenFeatureTables(db);
    CSQLiteRecordSet* pSet = db.RecordSet("UserFeatures");
    AddFeature(pSet, 3, "a", "");
    AddFeature(pSet, 4, "b", "");
    // Record 3 is both added and queued for deletion. The count of 1 shows both rows were written
    // before id 3 was deleted; in the other order, row 3 would remain and the count would be 2.
    pSet->DeleteRecord(3);
    ASSERT_TRUE(db.UpdateRecordSet(pSet));
    pSet->Clear();
    EXPECT_EQ(db.RecordCount("UserFeatures", ""), 1);

    // With no records left to write, only the queued deletion of 4 runs, and the table ends empty.
    pSet->DeleteRecord(4);
    ASSERT_TRUE(db.UpdateRecordSet(pSet));
    EXPECT_EQ(db.RecordCount("UserFeatures", ""), 0);
}

TEST(SQLiteDatabase, UnopenablePathLeavesTheConnectionClosed)
{
    testsupport::CTempFolder folder;
    // The folders on this path do not exist, so the open fails. Declaring a record set then fails,
    // and closing the never-opened connection still reports success.
    const std::string strPath = folder.File("no/such/folder/x.sqlite");
    CSQLiteDatabase db(strPath.c_str());
    EXPECT_FALSE(db.IsConnected());
    EXPECT_FALSE(db.OpenRecordSet("UserFeatures", g_aszFeatureNames, g_anFeatureTypes, 5));
    EXPECT_EQ(db.RecordSet("UserFeatures"), nullptr);
    EXPECT_TRUE(db.Close());
}

TEST(SQLiteDatabase, LoaderThreadsShareOneConnection)
{
    CSQLiteDatabase db(":memory:");
    OpenFeatureTables(db);
    CSQLiteRecordSet* pSet = db.RecordSet("UserFeatures");
    for (int i = 1; i <= 50; ++i)
        AddFeature(pSet, i, "x", "abc");
    ASSERT_TRUE(db.UpdateRecordSet(pSet));
    pSet->Clear();

    // A nonzero value means the SQLite library was built with its mutexes, which sharing one
    // connection across threads relies on.
    EXPECT_NE(sqlite3_threadsafe(), 0);
    std::vector<std::thread> vThreads;
    std::vector<int> vFailures(4, 0);
    // Thread t expects 10*t rows: 0 for t = 0 up to 30 for t = 3. Each thread writes only its own
    // element of vFailures, so no two threads write the same element.
    for (int t = 0; t < 4; ++t)
        vThreads.emplace_back([&db, &vFailures, t] {
            for (int i = 0; i < 200; ++i)
                if (db.RecordCount("UserFeatures", "Id <= ?", &CSQLiteValues().AddInt(10 * t)) != 10 * t)
                    ++vFailures[static_cast<size_t>(t)];
        });
    for (std::thread& thread : vThreads)
        thread.join();
    EXPECT_EQ(vFailures, std::vector<int>(4, 0));
}
