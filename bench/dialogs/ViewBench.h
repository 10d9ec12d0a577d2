#pragma once
// The real view over the demo installation for the benchmarks of the
// dialogs: offscreen, its home (and so its store) on a RAM file system when
// there is one, the feature dialogs wired, the scripted window system, and a
// copy of the store for the SQLite reference. One per benchmark program,
// made at its first use and gone with Destroy (the home's folder with it).

#include "ViewRun.h"

#include "app/FeatureDialogs.h"
#include "app/OrografView.h"
#include "dialogs/DialogsWiring.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "foundation/SQLiteDatabase.h"

#include <QGuiApplication>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace benchview {

using TClock = std::chrono::steady_clock;

inline double Ms(TClock::time_point p_start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - p_start).count();
}

// TDerived fills the store in its constructor, if it wants it filled, and
// then calls CopyStoreForReference.
template <class TDerived> class CViewBench {
public:
    static TDerived& Get()
    {
        if (!s_pInstance)
            s_pInstance = new TDerived;
        return *s_pInstance;
    }
    static void Destroy()
    {
        delete s_pInstance;
        s_pInstance = nullptr;
    }
    virtual ~CViewBench()
    {
        sqlite3_close(m_pReference);
        m_pRun.reset();
        m_pHome.reset();
    }

    OrografView& View() { return *m_pRun->pView; }
    platform::fake::CFakeWindowSystem& System() { return m_pRun->System(); }
    sqlite3* Reference() const { return m_pReference; }
    sqlite3* Store() { return View().ObjectManager()->Store()->Database()->Handle(); }
    std::string File(const char* p_szName) const { return m_pHome->Root() + "/" + p_szName; }

protected:
    explicit CViewBench(const char* p_szProgram)
    {
        static int s_nArgc = 1;
        static std::string s_strName = p_szProgram;
        static char* s_apsz[] = {s_strName.data(), nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Never destroyed: the window system's statics outlive main.
        static QGuiApplication* s_pApp = new QGuiApplication(s_nArgc, s_apsz);
        (void)s_pApp;
        if (access("/dev/shm", W_OK) == 0)
            setenv("TMPDIR", "/dev/shm", 1);
        m_pHome = std::make_unique<apptest::CAppHome>();
        m_pRun = std::make_unique<apptest::CRun>(*m_pHome);
        m_pRun->Start();
        SFeatureDialogs dialogs;
        FillFeatureDialogs(dialogs);
        View().SetFeatureDialogs(dialogs);
    }

    // The store as it stands now, copied through a connection of its own and
    // opened as the reference.
    void CopyStoreForReference()
    {
        const std::string strReference = File("reference.sqlite");
        sqlite3* pStore = nullptr;
        sqlite3_open_v2(m_pHome->StoreFile().c_str(), &pStore, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(pStore, ("VACUUM INTO '" + strReference + "'").c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(pStore);
        sqlite3_open(strReference.c_str(), &m_pReference);
    }

private:
    static inline TDerived* s_pInstance = nullptr;
    std::unique_ptr<apptest::CAppHome> m_pHome;
    std::unique_ptr<apptest::CRun> m_pRun;
    sqlite3* m_pReference = nullptr;
};

}  // namespace benchview
