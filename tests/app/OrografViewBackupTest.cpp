// Backing up every stored feature: a failed or cancelled backup leaves the
// previous file byte-identical and no temporary file beside it; a backup as
// XMLF or GPX imported into an empty store gives the features back field by
// field, routes on the right points, and gpsbabel reads the GPX backup with
// the same counts.

#include "AppTestSupport.h"
#include "ExchangeTestSupport.h"
#include "ViewRun.h"

#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/FilePrimitives.h"
#include "foundation/MemoryTable.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;
using apptest::FailingRename;
using apptest::FolderListing;
using namespace exchangetest;

namespace {



// Counts overlapping matches, because each search restarts one character after the previous hit:
// "aaa" holds "aa" twice. The GPX test compares counts of element openings in two texts.
size_t Occurrences(const std::string& p_strText, const std::string& p_strPart)
{
    size_t n = 0;
    for (size_t i = p_strText.find(p_strPart); i != std::string::npos; i = p_strText.find(p_strPart, i + 1))
        ++n;
    return n;
}

// The stored features by name (one reference each, released by the map's owner).
class CStoredFeatures {
public:
    // Loads the ID of every stored object into a fresh collection from the view's object manager.
    // Only the items that are CUserFeature are indexed, by Name(). The map's pointers point into
    // m_pAll, so they are valid only while this object lives.
    explicit CStoredFeatures(OrografView& p_view) : m_pAll(p_view.ObjectManager()->NewUserFeatureCollection())
    {
        EXPECT_TRUE(p_view.ObjectManager()->GetAllDatabaseObjectIDs(m_pAll.get()));
        for (int i = 0; i < m_pAll->Count(); ++i)
            if (auto* p = dynamic_cast<CUserFeature*>(m_pAll->Item(i)))
                mapByName[p->Name()] = p;
    }
    // When two features share a name, the later one in the collection wins. Looking up a missing
    // name with operator[] inserts a null pointer, which the restore test's assertion then
    // catches.
    std::map<std::string, CUserFeature*> mapByName;

private:
    std::unique_ptr<CDatabaseObjectCollection> m_pAll;
};

// The program with a point (photos, groups, hidden), a timed track and a
// navigation route on three points in its store.
class OrografViewBackup : public testing::Test {
protected:
    // m_home is declared before m_run, so it is built first and m_run can take it. Reordering
    // these members would hand CRun an unbuilt home. The welcome alert is cleared so that each
    // test counts only its own alerts.
    OrografViewBackup() : m_run(m_home)
    {
        m_run.Start(1);  // the first start's welcome
        m_run.Alerts().clear();
        m_pPoint.reset(NewFullPoint());
        m_pTrack.reset(NewTimedTrack());
        m_pRoute.reset(NewNavigationRoute());
        // Each feature gets one more reference before it is handed to the view; the fixture's
        // deleters release one each at teardown. The projection is set to the view's before the
        // bounds are calculated, so the bounds are saved in the view's projection.
        for (CUserFeature* p : {m_pPoint.get(), m_pTrack.get(), m_pRoute.get()}) {
            p->AddRef();
            p->SetProjection(static_cast<EProjection>(m_run.pView->Projection()));
            p->CalcFeatureBounds();
            EXPECT_TRUE(m_run.pView->MaintainUserFeature(p));
        }
    }
    // Puts the default rename back, so a FailingRename left by a failed assertion cannot reach the
    // next test.
    ~OrografViewBackup() override { SetFileRenameFunction(nullptr); }

    // Queues one answer for the save panel, where nullopt is a cancel, then runs the backup and
    // returns its result. A .csv name makes the view show a second save panel for the track
    // points, and this one is answered with a cancel.
    bool Backup(std::optional<std::string> p_strTyped)
    {
        // A spreadsheet asks for a track-points file too: none.
        const bool bCsv = p_strTyped && p_strTyped->ends_with(".csv");
        m_run.System().panels.ExpectSave(std::move(p_strTyped));
        if (bCsv)
            m_run.System().panels.ExpectSave(std::nullopt);
        return m_run.pView->OnBackupAllFeatures();
    }

    CAppHome m_home;
    CRun m_run;
    testsupport::CTempFolder m_folder;
    // The deleters call Release rather than delete. The pointers stay null until the constructor
    // fills them.
    std::unique_ptr<CUserFeature, void (*)(CUserFeature*)> m_pPoint{nullptr, [](CUserFeature* p) { p->Release(); }};
    std::unique_ptr<CUserFeature, void (*)(CUserFeature*)> m_pTrack{nullptr, [](CUserFeature* p) { p->Release(); }};
    std::unique_ptr<CUserFeature, void (*)(CUserFeature*)> m_pRoute{nullptr, [](CUserFeature* p) { p->Release(); }};
};

}  // namespace

// For each format: a cancelled panel returns false; then, with the rename failing, there is
// exactly one alert carrying the error text and path; the old bytes survive; and the folder lists
// only the old file, so no temporary copy is left. The file is removed at the end of each pass, so
// the next listing holds only its own name.
TEST_F(OrografViewBackup, AFailedOrCancelledBackupLeavesTheOldFile)
{
    for (const char* sz : {"backup.xmlf", "backup.gpx", "backup.csv"}) {
        const std::string strOld = m_folder.File(sz);
        testsupport::WriteWholeFile(strOld, "the old backup");
        EXPECT_FALSE(Backup(std::nullopt));
        SetFileRenameFunction(FailingRename);
        m_run.System().alerts.Expect(0);
        EXPECT_FALSE(Backup(strOld)) << sz;
        SetFileRenameFunction(nullptr);
        ASSERT_EQ(m_run.Alerts().size(), 1u) << sz;
        EXPECT_EQ(m_run.Alerts()[0].strMessage, "Export failed: No space left on device\nFile: " + strOld);
        m_run.Alerts().clear();
        EXPECT_EQ(testsupport::ReadWholeFile(strOld), "the old backup") << sz;
        EXPECT_EQ(FolderListing(m_folder.Path()), std::vector<std::string>{sz}) << "a temporary file was left";
        std::filesystem::remove(strOld);
    }
    // A cancel while writing leaves it too.
    const std::string strOld = m_folder.File("backup.xmlf");
    testsupport::WriteWholeFile(strOld, "the old backup");
    // Each turn of the progress window's session presses Cancel, so the write stops while the file
    // is still being written. The rename itself works here.
    m_run.System().OnSessionTurn("ProgressDialog",
                                 [](platform::fake::CDialogWindow& p_window, int) { p_window.Press("OnCancel"); });
    EXPECT_FALSE(Backup(strOld));
    EXPECT_EQ(testsupport::ReadWholeFile(strOld), "the old backup");
    EXPECT_EQ(FolderListing(m_folder.Path()), std::vector<std::string>{"backup.xmlf"});
}

// Each backup is read into a new home with an empty store. Six features are expected: the point,
// the track, the route and the route's three points. Positions must match within 1e-5, and track
// times must match as UTC text.
TEST_F(OrografViewBackup, ABackupRestoresIntoAnEmptyStore)
{
    for (const char* sz : {"backup.xmlf", "backup.gpx"}) {
        SCOPED_TRACE(sz);
        const std::string strBackup = m_folder.File(sz);
        ASSERT_TRUE(Backup(strBackup));
        EXPECT_TRUE(m_run.Alerts().empty());

        // Another installation with an empty store reads it and saves it all.
        CAppHome home;
        CRun run(home);
        run.Start(1);
        ASSERT_EQ(run.pView->UserFeatureMemoryTable()->Count(), 0);
        std::unique_ptr<CDatabaseObjectCollection> pRead(run.pView->ImportUserFeaturesFromFile(strBackup));
        ASSERT_TRUE(pRead);
        ASSERT_TRUE(run.pView->MaintainUserFeatures(pRead.get()));
        // Drops the imported collection, so the checks below see what the store gives back rather
        // than the objects read from the file.
        pRead.reset();

        CStoredFeatures stored(*run.pView);
        ASSERT_EQ(stored.mapByName.size(), 6u);  // the point, the track, the route and its three points
        CUserFeature* pPoint = stored.mapByName[m_pPoint->Name()];
        CUserFeature* pTrack = stored.mapByName[m_pTrack->Name()];
        CUserFeature* pRoute = stored.mapByName[m_pRoute->Name()];
        ASSERT_TRUE(pPoint && pTrack && pRoute);
        ExpectSameProperties(pPoint, m_pPoint.get());
        ExpectNear(pPoint->Root(), m_pPoint->Root(), 1e-5);
        ExpectSameProperties(pTrack, m_pTrack.get());
        ASSERT_EQ(pTrack->Path()->Count(), m_pTrack->Path()->Count());
        for (int i = 0; i < pTrack->Path()->Count(); ++i) {
            ExpectNear(pTrack->Path()->Item(static_cast<unsigned long>(i)), m_pTrack->Path()->Item(static_cast<unsigned long>(i)), 1e-5);
            EXPECT_EQ(UtcText(pTrack->Path()->Item(static_cast<unsigned long>(i)).Time()), UtcText(m_pTrack->Path()->Item(static_cast<unsigned long>(i)).Time()));
        }
        EXPECT_STREQ(pRoute->ShortName(), m_pRoute->ShortName());
        CDatabaseObjectCollection* pNav = pRoute->NavigationPoints();
        CDatabaseObjectCollection* pNavOriginal = m_pRoute->NavigationPoints();
        ASSERT_TRUE(pNav && pNavOriginal);
        ASSERT_EQ(pNav->Count(), pNavOriginal->Count());
        for (int i = 0; i < pNav->Count(); ++i) {
            auto* pAt = dynamic_cast<CUserFeature*>(pNav->Item(i));
            auto* pWas = dynamic_cast<CUserFeature*>(pNavOriginal->Item(i));
            ASSERT_TRUE(pAt && pWas);
            EXPECT_STREQ(pAt->Name(), pWas->Name());
            // The route stands on the stored point of that name.
            EXPECT_EQ(pNav->ItemId(i), stored.mapByName[pWas->Name()]->Id());
            ExpectNear(pAt->Root(), pWas->Root(), 1e-5);
        }
    }
}

// Skipped when gpsbabel is absent. The flags ask for waypoints, routes and tracks, read GPX from
// the backup and write GPX to standard output. The search strings "<trk>" and "<rte>" end in ">",
// so they do not also count "<trkpt " and "<rtept ".
TEST_F(OrografViewBackup, GpsbabelReadsTheGpxBackupWithTheSameCounts)
{
    if (QStandardPaths::findExecutable("gpsbabel").isEmpty())
        GTEST_SKIP() << "gpsbabel is not installed (scripts/setup installs it)";
    const std::string strBackup = m_folder.File("backup.gpx");
    ASSERT_TRUE(Backup(strBackup));
    QProcess process;
    process.start("gpsbabel", {"-w", "-r", "-t", "-i", "gpx", "-f", QString::fromStdString(strBackup), "-o", "gpx",
                               "-F", "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::string strTheirs = process.readAllStandardOutput().toStdString();
    const std::string strOurs = testsupport::ReadWholeFile(strBackup);
    for (const char* szElement : {"<wpt ", "<trk>", "<trkpt ", "<rte>", "<rtept "}) {
        EXPECT_GT(Occurrences(strOurs, szElement), 0u) << szElement;
        EXPECT_EQ(Occurrences(strTheirs, szElement), Occurrences(strOurs, szElement)) << szElement;
    }
}
