#include "foundation/StateManager.h"

#include "foundation/ByteStream.h"
#include "foundation/FilePrimitives.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string StateFile(CStateManager& p_store, char const* p_szName)
{
    return std::string(static_cast<char const*>(p_store.StatePath())) + "/" + p_szName + ".bs";
}

std::string Bytes(CByteStream* p_pStream)
{
    return std::string(reinterpret_cast<char const*>(p_pStream->GetData()), static_cast<size_t>(p_pStream->GetSize()));
}

int FailingRename(char const*, char const*)
{
    return -1;
}

}  // namespace

TEST(StateManager, OneStoreForTheProgram)
{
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
    EXPECT_EQ(pShared->Position(), 0);
    EXPECT_EQ(store.GetState("SHARED"), pShared);
    EXPECT_NE(store.GetState("Other"), pShared);
}

TEST(StateManager, SavesUnderTheFirstSpellingAndReadsBackNextRun)
{
    {
        CStateManager store;
        store.GetState("Options")->WriteInteger(42);
        // A later caller spelling the name differently must not split the state in two files.
        store.SaveState("options");
        EXPECT_TRUE(store.StateExists("OPTIONS"));
    }
    CStateManager store;
    EXPECT_TRUE(std::filesystem::exists(StateFile(store, "Options")));
    EXPECT_FALSE(std::filesystem::exists(StateFile(store, "options")));
    EXPECT_TRUE(store.StateExists("Options"));
    EXPECT_EQ(store.GetState("Options")->ReadInteger(), 42);
}

TEST(StateManager, NeverFetchedStatesAreNotWritten)
{
    CStateManager store;
    store.SaveState("NeverFetched");
    EXPECT_FALSE(store.StateExists("NeverFetched"));
    EXPECT_FALSE(std::filesystem::exists(StateFile(store, "NeverFetched")));
}

TEST(StateManager, StaleTailIsKeptAndDiskIsReadOncePerRun)
{
    CStateManager store;
    std::string const strPath = StateFile(store, "Layout");
    std::string strOld;
    for (int i = 0; i < 100; ++i)
        strOld += static_cast<char>('A' + i % 26);
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, strOld));
    EXPECT_TRUE(store.StateExists("Layout"));

    CByteStream* pStream = store.GetState("Layout");
    EXPECT_EQ(Bytes(pStream), strOld);
    std::string const strNew(60, 'n');
    pStream->Write(strNew.data(), 60);
    // Changes on disk after the first fetch are not seen in this run.
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, "changed"));
    EXPECT_EQ(store.GetState("Layout"), pStream);
    store.SaveState("Layout");
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), strNew + strOld.substr(60));
}

TEST(StateManager, EmptyNameIsAState)
{
    CStateManager store;
    store.GetState("")->WriteInteger(1);
    store.SaveState("");
    EXPECT_TRUE(std::filesystem::exists(std::string(static_cast<char const*>(store.StatePath())) + "/.bs"));
}

TEST(StateManager, FailedSaveKeepsTheOldFileAndTheStateInMemory)
{
    CStateManager store;
    std::string const strPath = StateFile(store, "Window");
    ASSERT_TRUE(testsupport::WriteWholeFile(strPath, "old!"));
    CByteStream* pStream = store.GetState("Window");
    pStream->WriteInteger(0x4E45574E);
    FileRenameFunction pfnOld = SetFileRenameFunction(FailingRename);
    store.SaveState("Window");
    SetFileRenameFunction(pfnOld);
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), "old!");
    EXPECT_EQ(store.GetState("Window")->ReadInteger(), 0x4E45574E);
    store.SaveState("Window");
    EXPECT_EQ(testsupport::ReadWholeFile(strPath), "NWEN");
}
