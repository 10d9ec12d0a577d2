#pragma once
// What the feature-store tests share: a small persistent class stored in the
// user-feature table (it stands in for the real feature class), a count of
// live instances to see what was freed, a settable clock and the sqlite3
// command-line tool.

#include "features/DatabaseObject.h"
#include "features/DatabaseObjectCollection.h"
#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"
#include "TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace featuretest {

// Objects of the test class alive right now.
inline std::atomic<int> g_nLive{0};

// A row of "UserFeatures": id, name, description and the two blobs. Hooks
// let a test act while a row is built or an object drops its references.
class CTestFeature : public CDatabaseObject {
public:
    CTestFeature()
    {
        m_runtimeClass = Class();
        ++g_nLive;
    }
    CTestFeature(uint32_t p_nId, char const* p_szName) : CTestFeature()
    {
        SetId(p_nId);
        SetName(p_szName);
    }
    ~CTestFeature() override
    {
        ReleaseInternalObjects();
        --g_nLive;
    }
    static CDatabaseObject* Create() { return new CTestFeature(); }
    static CRuntimeClass const& Class()
    {
        static const CRuntimeClass s_class("CUserFeature", &CTestFeature::Create);
        return s_class;
    }

    void LoadFromByteStream(CByteStream* p_pStream) override
    {
        CDatabaseObject::LoadFromByteStream(p_pStream);
        CAsciiString* pstrName = p_pStream->ReadString();
        SetName(*pstrName);
        delete pstrName;
    }
    void SaveToByteStream(CByteStream* p_pStream) override
    {
        CDatabaseObject::SaveToByteStream(p_pStream);
        p_pStream->WriteString(Name());
    }
    int StreamLength() override { return 8 + static_cast<int>(strlen(Name())); }
    void Assign(CDatabaseObject const& p_object) override
    {
        CDatabaseObject::Assign(p_object);
        if (auto* p = dynamic_cast<CTestFeature const*>(&p_object)) {
            m_strDescription = p->m_strDescription;
            m_strAttributes = p->m_strAttributes;
            m_strPath = p->m_strPath;
        }
    }
    void LoadFromDatabase(CSQLiteRecord* p_pRecord) override
    {
        CDatabaseObject::LoadFromDatabase(p_pRecord);
        SetName(p_pRecord->Field(1)->AsAsciiString());
        m_strDescription = p_pRecord->Field(2)->AsAsciiString();
        m_strAttributes = Bytes(p_pRecord->Field(3)->AsByteStream());
        m_strPath = Bytes(p_pRecord->Field(4)->AsByteStream());
    }
    void SaveToDatabase(CSQLiteRecord* p_pRecord) override
    {
        if (m_onSave)
            m_onSave(this);
        CDatabaseObject::SaveToDatabase(p_pRecord);
        p_pRecord->Field(1)->SetAsString(Name());
        p_pRecord->Field(2)->SetAsString(m_strDescription.c_str());
        p_pRecord->Field(3)->SetAsByteStream(Stream(m_strAttributes));
        p_pRecord->Field(4)->SetAsByteStream(Stream(m_strPath));
    }
    void ReleaseInternalObjects() override
    {
        ++m_nInternalReleases;
        if (m_pHeld) {
            m_pHeld->Release();
            m_pHeld = nullptr;
        }
    }

    std::string m_strDescription;
    std::string m_strAttributes;
    std::string m_strPath;
    std::function<void(CTestFeature*)> m_onSave;
    // A reference to another object, dropped by ReleaseInternalObjects.
    CDatabaseObject* m_pHeld = nullptr;
    std::atomic<int> m_nInternalReleases{0};

private:
    static std::string Bytes(CByteStream* p_pStream)
    {
        return p_pStream ? std::string(reinterpret_cast<char const*>(p_pStream->GetData()),
                                       static_cast<size_t>(p_pStream->GetSize()))
                         : std::string();
    }
    static CByteStream* Stream(std::string const& p_str)
    {
        auto* pStream = new CByteStream();
        pStream->Write(p_str.data(), static_cast<int>(p_str.size()));
        return pStream;
    }
};

inline CTestFeature* AsTest(CDatabaseObject* p_pObject)
{
    return static_cast<CTestFeature*>(p_pObject);
}

// A clock the test moves by hand.
class CFakeClock {
public:
    std::function<double()> Function()
    {
        return [this] { return m_dNow.load(); };
    }
    void Set(double p_d) { m_dNow = p_d; }

private:
    std::atomic<double> m_dNow{1000};
};

// The sqlite3 tool's output for one command (argv, no shell); the exit code
// in p_pnExit when asked for, else expected to be 0. It waits while a
// program under test holds the database's write lock, as the program's own
// connections do.
inline std::string Sqlite3(std::string const& p_strPath, std::string const& p_strCommand, int* p_pnExit = nullptr)
{
    QProcess process;
    process.start("sqlite3", {"-cmd", ".timeout 20000", QString::fromStdString(p_strPath),
                              QString::fromStdString(p_strCommand)});
    EXPECT_TRUE(process.waitForFinished(30000));
    if (p_pnExit)
        *p_pnExit = process.exitCode();
    else
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// A folder on a RAM file system (/dev/shm when there is one, else below the
// test's temporary folder), for tests that save thousands of rows one
// transaction each: a disk's flushes would make them slow.
class CMemoryFolder {
public:
    CMemoryFolder()
    {
        std::string strTemplate = (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : m_fallback.Path())
                                  + "/orograf-XXXXXX";
        m_strPath = mkdtemp(strTemplate.data()) ? strTemplate : m_fallback.Path();
    }
    ~CMemoryFolder()
    {
        if (m_strPath != m_fallback.Path())
            std::filesystem::remove_all(m_strPath);
    }
    CMemoryFolder(CMemoryFolder const&) = delete;
    CMemoryFolder& operator=(CMemoryFolder const&) = delete;
    std::string const& Path() const { return m_strPath; }
    std::string File(char const* p_szName) const { return m_strPath + "/" + p_szName; }

private:
    testsupport::CTempFolder m_fallback;
    std::string m_strPath;
};

}  // namespace featuretest
