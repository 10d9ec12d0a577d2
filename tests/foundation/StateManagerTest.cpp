/*
 * Checks a store that keeps one byte stream per state name, loads it from a ".bs" file under
 * StatePath on the first fetch and writes it back on SaveState. Names match regardless of case,
 * but the spelling of the first fetch fixes the file name. A file whose block cannot be read whole
 * is moved aside to ".damaged" and reported once, both through the damage listener and through
 * TakeDamagedStates. Swapping the rename hook with SetFileRenameFunction lets a test make a save
 * fail.
 */
#include "foundation/StateManager.h"

#include "foundation/ByteStream.h"
#include "foundation/FilePrimitives.h"
#include "foundation/ParameterStreamer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The name is used exactly as passed, so a test can tell which spelling reached the disk.
std::string StateFile(CStateManager& p_store, char const* p_szName)
{
    return std::string(static_cast<char const*>(p_store.StatePath())) + "/" + p_szName + ".bs";
}

// Copies the stream from offset 0 up to GetSize, whatever its current position, so whole contents
// can be compared.
std::string Bytes(CByteStream* p_pStream)
{
    return std::string(reinterpret_cast<char const*>(p_pStream->GetData()), static_cast<size_t>(p_pStream->GetSize()));
}

// Reports failure on every call; with it installed as the rename hook, the test below expects
// SaveState to leave the old file untouched.
int FailingRename(char const*, char const*)
{
    return -1;
}

// The bytes of one parameter block holding the pairs, as owners write them.
std::string Block(std::vector<std::pair<char const*, char const*>> const& p_aPairs)
{
    CByteStream stream;
    {
        // The bytes are taken only after this scope ends the streamer, the point at which the
        // block counts as finished.
        CParameterStreamer block(&stream, eParameterWrite);
        for (auto const& [szName, szValue] : p_aPairs)
            block.WriteAsString(szName, szValue);
    }
    return Bytes(&stream);
}

}  // namespace

TEST(StateManager, OneStoreForTheProgram)
{
    // Every call returns the same instance.
    EXPECT_EQ(CStateManager::StateManager(), CStateManager::StateManager());
    EXPECT_FALSE(CStateManager::StateManager()->StatePath().IsEmpty());
}

TEST(StateManager, StatesAreSharedAndStartAtZero)
{
    CStateManager store;
    CByteStream* pShared = store.GetState("Shared");
    EXPECT_EQ(pShared->GetSize(), 0);
    pShared->WriteInteger(7);
    EXPECT_EQ(store.GetState("Shared"), pShared);
    // Fetching again rewinds the shared stream to 0, while the 4 written bytes stay.
    EXPECT_EQ(pShared->Position(), 0);
    EXPECT_EQ(store.GetState("SHARED"), pShared);
    EXPECT_NE(store.GetState("Other"), pShared);
}

TEST(StateManager, SavesUnderTheFirstSpellingAndReadsBackNextRun)
{
    {
        CStateManager store;
        CByteStream* pStream = store.GetState("Options");
        {
            CParameterStreamer block(pStream, eParameterWrite);
            block.WriteAsInt("Answer", 42);
        }
        // A later caller spelling the name differently must not split the state in two files.
        store.SaveState("options");
        // StateExists ignores case as well.
        EXPECT_TRUE(store.StateExists("OPTIONS"));
    }
    CStateManager store;
    // The file carries the first fetch's spelling "Options", not SaveState's "options".
    EXPECT_TRUE(std::filesystem::exists(StateFile(store, "Options")));
    EXPECT_FALSE(std::filesystem::exists(StateFile(store, "options")));
    EXPECT_TRUE(store.StateExists("Options"));
    CParameterStreamer block(store.GetState("Options"), eParameterRead);
    EXPECT_EQ(block.AsInt("Answer"), 42);
}

TEST(StateManager, NeverFetchedStatesAreNotWritten)
{
    CStateManager store;
    // A name never passed to GetState has no stream, so saving it writes no file.
    store.SaveState("NeverFetched");
    EXPECT_FALSE(store.StateExists("NeverFetched"));
    EXPECT_FALSE(std::filesystem::exists(StateFile(store, "NeverFetched")));
}

TEST(StateManager, StaleTailIsKeptAndDiskIsReadOncePerRun)
{
    CStateManager store;
    std::string const strPath = StateFile(store, "Layout");
    // A block of 100 bytes: only its first 60 are written over.
    std::string const strOld = Block({{"Text", std::string(90, 'A').c_str()}});
    // 4 bytes of block length, "Text" with its terminator (5) and 90 'A' with its terminator (91)
    // make 100.
    ASSERT_EQ(strOld.size(), 100u);
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, strOld));
    EXPECT_TRUE(store.StateExists("Layout"));

    CByteStream* pStream = store.GetState("Layout");
    EXPECT_EQ(Bytes(pStream), strOld);
    std::string const strNew(60, 'n');
    // Overwrites bytes 0 to 59 of the loaded 100; the size stays 100, so the save keeps the old
    // last 40 bytes.
    pStream->Write(strNew.data(), 60);
    // Changes on disk after the first fetch are not seen in this run.
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, "changed"));
    // The second fetch returns the stream already held instead of reading "changed" from the file.
    EXPECT_EQ(store.GetState("Layout"), pStream);
    store.SaveState("Layout");
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), strNew + strOld.substr(60));
}

TEST(StateManager, EmptyNameIsAState)
{
    CStateManager store;
    store.GetState("")->WriteInteger(1);
    store.SaveState("");
    // An empty name still gets a file, named just ".bs".
    EXPECT_TRUE(std::filesystem::exists(std::string(static_cast<char const*>(store.StatePath())) + "/.bs"));
}

TEST(StateManager, FailedSaveKeepsTheOldFileAndTheStateInMemory)
{
    CStateManager store;
    std::string const strPath = StateFile(store, "Window");
    const std::string strOld = Block({{"W", "old"}});
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, strOld));
    CByteStream* pStream = store.GetState("Window");
    pStream->WriteInteger(0x4E45574E);
    // The previous hook is kept so it can be put back straight after the failing save.
    FileRenameFunction pfnOld = SetFileRenameFunction(FailingRename);
    store.SaveState("Window");
    SetFileRenameFunction(pfnOld);
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), strOld);
    // The failed save keeps the written integer in memory, and the rewinding fetch reads it back.
    EXPECT_EQ(store.GetState("Window")->ReadInteger(), 0x4E45574E);
    // With the real rename back, the same state now reaches the file.
    store.SaveState("Window");
    EXPECT_EQ(testsupport::ReadWholeFile(strPath).substr(0, 4), "NWEN");
}

// A state file whose block cannot be read whole is a missing state: its
// owner gets an empty stream (its defaults), the file is kept aside under
// ".damaged", and the state is noted once. Whole blocks, with or without a
// stale tail, and empty files are states as they are.
TEST(StateManager, DamagedFilesAreMissingStatesKeptAside)
{
    const std::string strWhole = Block({{"Font", "Arial"}, {"Height", "90"}});
    struct SCase {
        const char* szName;
        std::string strFile;
        bool bDamaged;
    } const aCases[] = {
        {"random bytes", testsupport::RandomBytes(strWhole.size(), 7), true},
        {"cut in half", strWhole.substr(0, strWhole.size() / 2), true},
        {"count 0x7fffffff", std::string("\xff\xff\xff\x7f", 4) + strWhole.substr(4), true},
        {"negative count", std::string("\xfe\xff\xff\xff", 4) + strWhole.substr(4), true},
        {"value without its end", std::string("\x0b\0\0\0" "Font\0" "Arial", 14), true},
        {"name without a value", std::string("\x05\0\0\0" "Font\0", 9), true},
        {"three bytes", std::string("\x01\0\0", 3), true},
        {"whole", strWhole, false},
        {"whole with a stale tail", strWhole + "Tail\0", false},
        {"no pairs", std::string(4, '\0'), false},
        {"empty file", "", false},
    };
    // Each case uses a fresh store, and an earlier case's ".damaged" file is removed first so that
    // existence checks see only this case.
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        CStateManager store;
        const std::string strPath = StateFile(store, "Options");
        std::filesystem::remove(strPath + ".damaged");
        ASSERT_TRUE(testsupport::WriteWholeFile(strPath, c.strFile));
        int nHeard = 0;
        store.SetDamageListener([&nHeard] { ++nHeard; });
        CByteStream* pStream = store.GetState("Options");
        // A second fetch under another spelling must neither reread the file nor report the damage
        // again: one entry and one listener call.
        store.GetState("options");
        const std::vector<CStateManager::SDamagedState> aDamaged = store.TakeDamagedStates();
        if (c.bDamaged) {
            EXPECT_EQ(pStream->GetSize(), 0);
            EXPECT_FALSE(std::filesystem::exists(strPath));
            EXPECT_EQ(testsupport::ReadWholeFile(strPath + ".damaged"), c.strFile);
            ASSERT_EQ(aDamaged.size(), 1u);
            EXPECT_STREQ(aDamaged[0].strName, "Options");
            EXPECT_EQ(std::string(aDamaged[0].strKeptPath), strPath + ".damaged");
            EXPECT_EQ(nHeard, 1);
        } else {
            EXPECT_EQ(Bytes(pStream), c.strFile);
            EXPECT_TRUE(aDamaged.empty());
            EXPECT_FALSE(std::filesystem::exists(strPath + ".damaged"));
            EXPECT_EQ(nHeard, 0);
        }
        // TakeDamagedStates empties the list, so a second call returns nothing.
        EXPECT_TRUE(store.TakeDamagedStates().empty());
        std::filesystem::remove(strPath);
    }
}
