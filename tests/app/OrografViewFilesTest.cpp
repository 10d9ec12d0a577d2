// The main view's exchange-file methods on the demo installation with a real
// store: imports come back in the map's projection; a broken, hostile or
// unreadable file gives one "Error" alert naming it, an empty collection
// and an untouched store; failed exports say so once; the progress window
// gets percents.

#include "AppTestSupport.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/ProgressDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "platform/system/NumberText.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;

namespace {

// The view started on the demo installation (NZTM), its store open.
class OrografViewFiles : public ::testing::Test {
protected:
    OrografViewFiles() { m_run.Start(); }

    std::string File(const std::string& p_strName, const std::string& p_strBytes)
    {
        const std::string strPath = m_folder.File(p_strName);
        testsupport::WriteWholeFile(strPath, p_strBytes);
        return strPath;
    }
    std::vector<platform::SAlert>& Alerts() { return m_run.System().alerts.aShown; }

    CAppHome m_home;
    testsupport::CTempFolder m_folder;
    CRun m_run{m_home};
    OrografView* const m_pView = m_run.pView.get();
};

// While it lives, no file this process writes can grow beyond p_nBytes: a
// write past it fails with EFBIG ("File too large") as on a full disk, the
// signal that would end the process ignored meanwhile.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t p_nBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_pfnOld = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = p_nBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_pfnOld);
    }

private:
    rlimit m_old {};
    void (*m_pfnOld)(int) = nullptr;
};

const char kGpx[] =
    "<?xml version=\"1.0\"?><gpx><wpt lat=\"-41.2865\" lon=\"174.7762\"><name>HUT</name></wpt></gpx>";

}  // namespace

TEST_F(OrografViewFiles, ImportsComeBackInTheMapsProjection)
{
    ASSERT_TRUE(m_pView->InitSucceeded());
    std::unique_ptr<CDatabaseObjectCollection> pCollection(
        m_pView->ImportUserFeaturesFromGPXFile(File("a.gpx", kGpx).c_str(), false));
    ASSERT_EQ(pCollection->Count(), 1);
    auto* pFeature = dynamic_cast<CUserFeature*>(pCollection->Item(0));
    ASSERT_NE(pFeature, nullptr);
    EXPECT_EQ(pFeature->Projection(), eProjNZTM);
    EXPECT_STREQ(pFeature->Name(), "HUT");
    EXPECT_EQ(pFeature->Id(), 0u);
    // NZTM of 41.2865 S 174.7762 E as PROJ gives it (cs2cs EPSG:4167 EPSG:2193), to the metre.
    EXPECT_NEAR(pFeature->Root().East(), 1748736, 1);
    EXPECT_NEAR(pFeature->Root().North(), 5427916, 1);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(OrografViewFiles, ABadFileGivesOneAlertNamingItAndNothingElse)
{
    ASSERT_TRUE(m_pView->InitSucceeded());
    const std::string strStore = testsupport::ReadWholeFile(m_home.StoreFile());
    const std::string strCut(kGpx, sizeof kGpx - 10);
    struct SCase {
        const char* szName;
        std::string strPath;
        std::function<CDatabaseObjectCollection*(const char*)> fnImport;
        std::string strMessageStart;
    };
    OrografView* pView = m_pView;
    auto Gpx = [pView](const char* p) { return pView->ImportUserFeaturesFromGPXFile(p, false); };
    auto Tcx = [pView](const char* p) { return pView->ImportUserFeaturesFromTCXFile(p); };
    auto Fit = [pView](const char* p) { return pView->ImportUserFeaturesFromFITFile(p); };
    auto Xmlf = [pView](const char* p) { return pView->ImportUserFeaturesFromXMLFile(p); };
    const SCase aCases[] = {
        {"cut GPX", File("cut.gpx", strCut), Gpx, "Invalid xml document - "},
        {"cut TCX", File("cut.tcx", "<TrainingCenterDatabase><Activities>"), Tcx, "Invalid xml document - "},
        {"cut XMLF", File("cut.xmlf", "<Orograf><UserFeatures><UserFeature><Name>x"), Xmlf,
         "Invalid xml document - "},
        {"corrupt FIT", File("bad.fit", std::string(40, '\x0E')), Fit, "Corrupt file."},
        {"missing GPX", m_folder.File("missing.gpx"), Gpx, "Could not open."},
        {"folder as TCX", m_folder.Path(), Tcx, "Could not open."},
        {"missing XMLF", m_folder.File("missing.xmlf"), Xmlf, "Could not open."},
        {"missing FIT", m_folder.File("missing.fit"), Fit, "Could not open."},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        Alerts().clear();
        m_run.System().alerts.Expect(0);
        std::unique_ptr<CDatabaseObjectCollection> pCollection(c.fnImport(c.strPath.c_str()));
        // Nothing to review.
        EXPECT_EQ(pCollection, nullptr);
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0].strTitle, "Error");
        EXPECT_EQ(Alerts()[0].strMessage.substr(0, c.strMessageStart.size()), c.strMessageStart);
        const std::string strEnd = "\nFile: " + c.strPath;
        ASSERT_GE(Alerts()[0].strMessage.size(), strEnd.size());
        EXPECT_EQ(Alerts()[0].strMessage.substr(Alerts()[0].strMessage.size() - strEnd.size()), strEnd);
        EXPECT_EQ(Alerts()[0].astrButtons, std::vector<std::string>{"OK"});
    }
    EXPECT_EQ(testsupport::ReadWholeFile(m_home.StoreFile()), strStore);
}

TEST_F(OrografViewFiles, AFailedExportSaysSoOnceAndReturnsFalse)
{
    std::unique_ptr<CDatabaseObjectCollection> pFeatures(
        m_pView->ImportUserFeaturesFromGPXFile(File("a.gpx", kGpx).c_str(), false));
    ASSERT_EQ(pFeatures->Count(), 1);
    testsupport::WriteWholeFile(m_folder.File("plain"), "x");
    const std::string strBad = m_folder.File("plain/out");
    for (bool bGpx : {true, false}) {
        SCOPED_TRACE(bGpx ? "GPX" : "XMLF");
        Alerts().clear();
        m_run.System().alerts.Expect(0);
        const bool bWritten =
            bGpx ? m_pView->ExportUserFeaturesToGpxFile(nullptr, pFeatures.get(), strBad.c_str(), nullptr, false)
                 : m_pView->ExportUserFeaturesToXmlFile(nullptr, pFeatures.get(), strBad.c_str());
        EXPECT_FALSE(bWritten);
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0].strTitle, "Error");
        EXPECT_EQ(Alerts()[0].strMessage, "Export failed: Not a directory\nFile: " + strBad);
    }
    Alerts().clear();
    EXPECT_TRUE(m_pView->ExportUserFeaturesToGpxFile(nullptr, pFeatures.get(), m_folder.File("ok.gpx").c_str(),
                                                     nullptr, false));
    EXPECT_TRUE(Alerts().empty());
}

// A point and a 300-point track: every export of them is larger than 4 KB
// except the points file of the spreadsheet export.
TEST_F(OrografViewFiles, AnExportCutShortNamesTheFileAndTheReasonAndKeepsTheOldFiles)
{
    std::string strGpx = "<?xml version=\"1.0\"?><gpx><wpt lat=\"-39.3\" lon=\"174.06\"><name>HUT</name></wpt>"
                         "<trk><name>Walk</name><trkseg>";
    for (int i = 0; i < 300; ++i)
        strGpx += platform::FormatNumber("<trkpt lat=\"%.5f\" lon=\"%.5f\"><ele>%d</ele></trkpt>", -39.3 + i * 1e-4,
                                         174.06 + i * 1e-4, 500 + i);
    strGpx += "</trkseg></trk></gpx>";
    std::unique_ptr<CDatabaseObjectCollection> pFeatures(
        m_pView->ImportUserFeaturesFromGPXFile(File("in.gpx", strGpx).c_str(), false));
    ASSERT_EQ(pFeatures->Count(), 2);
    testsupport::CTempFolder out;
    struct SCase {
        const char* szFile;
        const char* szTrackPoints;  // the second file of a spreadsheet export
    } const aCases[] = {
        {"out.gpx", nullptr}, {"out.xmlf", nullptr}, {"out.csv", "out-points.csv"}, {"new.csv", "new-points.csv"}};
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szFile);
        const std::string strPath = out.File(c.szFile);
        const bool bOld = std::string(c.szFile).rfind("out", 0) == 0;
        if (bOld)
            testsupport::WriteWholeFile(strPath, "the old file");
        const std::string strTrackPoints = c.szTrackPoints ? out.File(c.szTrackPoints) : "";
        if (c.szTrackPoints)
            m_run.System().panels.ExpectSave(strTrackPoints);
        Alerts().clear();
        m_run.System().alerts.Expect(0);
        bool bWritten = true;
        {
            CFileSizeLimit limit(4096);
            const std::string strType = strPath.substr(strPath.rfind('.') + 1);
            CDatabaseObjectCollection* pAll = pFeatures.get();
            if (strType == "gpx")
                bWritten = m_pView->ExportUserFeaturesToGpxFile(nullptr, pAll, strPath.c_str(), nullptr, false);
            else if (strType == "xmlf")
                bWritten = m_pView->ExportUserFeaturesToXmlFile(nullptr, pAll, strPath.c_str());
            else
                bWritten = m_pView->ExportUserFeaturesToCsvFile(nullptr, pAll, strPath.c_str());
        }
        EXPECT_FALSE(bWritten);
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0].strTitle, "Error");
        EXPECT_EQ(Alerts()[0].strMessage,
                  "Export failed: File too large\nFile: " + (c.szTrackPoints ? strTrackPoints : strPath));
        // Both files or neither: the old one as it was, or none.
        if (bOld)
            EXPECT_EQ(testsupport::ReadWholeFile(strPath), "the old file");
        EXPECT_EQ(apptest::FolderListing(out.Path()),
                  bOld ? std::vector<std::string>{c.szFile} : std::vector<std::string>{});
        std::filesystem::remove(strPath);
    }
}

TEST_F(OrografViewFiles, TheProgressWindowGetsPercents)
{
    auto pFeatures = std::unique_ptr<CDatabaseObjectCollection>(m_pView->ObjectManager()->NewUserFeatureCollection());
    for (int i = 0; i < 4; ++i)
        pFeatures->Add(new CUserFeature());
    ProgressDialog progress;
    ASSERT_TRUE(progress.Create("ProgressDialog", nullptr));
    std::vector<double> adValues;
    m_run.System().OnSessionTurn("ProgressDialog", [&adValues](platform::fake::CDialogWindow& p_window, int) {
        platform::IProgressIndicator* pBar = p_window.ProgressIndicator("m_prog");
        adValues.push_back(pBar->IsIndeterminate() ? -1 : pBar->Value());
    });
    progress.DoShow(true, "Export features");
    adValues.clear();
    m_pView->SetProgressDialog(&progress);
    EXPECT_TRUE(m_pView->ExportUserFeaturesToXmlFile(nullptr, pFeatures.get(), m_folder.File("p.xmlf").c_str()));
    m_pView->SetProgressDialog(nullptr);
    progress.Close();
    // Full once the last feature is serialised, then busy while the file is written.
    EXPECT_EQ(adValues, (std::vector<double>{25, 50, 75, 100, -1}));
}

// The track points of a spreadsheet export may not go into the points file
// by any name that leads there, whether or not that file is written yet: a
// link to it (also one naming it through ".." or through another link, or
// lying in another folder) is refused as its own name is, the panel asks
// again, and Cancel leaves the points file holding the points, nothing else
// written. A file of the same name in another folder is taken.
TEST_F(OrografViewFiles, TrackPointsNamedToLeadToThePointsFileAreRefusedWrittenOrNot)
{
    std::unique_ptr<CDatabaseObjectCollection> pFeatures(m_pView->ImportUserFeaturesFromGPXFile(
        File("in.gpx", "<?xml version=\"1.0\"?><gpx><wpt lat=\"-39.3\" lon=\"174.06\"><name>HUT</name></wpt>"
                       "<trk><name>Walk</name><trkseg><trkpt lat=\"-39.3\" lon=\"174.06\"/>"
                       "<trkpt lat=\"-39.301\" lon=\"174.061\"/></trkseg></trk></gpx>")
            .c_str(),
        false));
    ASSERT_EQ(pFeatures->Count(), 2);
    namespace fs = std::filesystem;
    struct SCase {
        const char* szWhat;
        const char* szGiven;
        std::vector<std::pair<const char*, const char*>> aLinks;  // name, what it says
        bool bRefused;
    } const aCases[] = {
        {"a link", "newlink.csv", {{"newlink.csv", "new.csv"}}, true},
        {"a \"..\" spelling", "sub/../new.csv", {}, true},
        {"a link through \"..\"", "dotlink.csv", {{"dotlink.csv", "sub/../new.csv"}}, true},
        {"a link to a link", "link2.csv", {{"link2.csv", "link1.csv"}, {"link1.csv", "new.csv"}}, true},
        {"a link in a folder", "sub/up.csv", {{"sub/up.csv", "../new.csv"}}, true},
        {"a link to the folder", "here/new.csv", {{"here", "."}}, true},
        {"the same name in another folder", "sub/new.csv", {}, false},
    };
    for (const SCase& c : aCases)
        for (const bool bWritten : {false, true}) {
            SCOPED_TRACE(std::string(c.szWhat) + (bWritten ? ", points file written before" : ", no points file yet"));
            testsupport::CTempFolder out;
            ASSERT_TRUE(fs::create_directory(out.File("sub")));
            for (const auto& [szName, szTarget] : c.aLinks)
                fs::create_symlink(szTarget, out.File(szName));
            const std::string strPoints = out.File("new.csv");
            if (bWritten)
                testsupport::WriteWholeFile(strPoints, "the old points");
            const std::string strGiven = out.File(c.szGiven);
            Alerts().clear();
            m_run.System().panels.ExpectSave(strGiven);
            if (c.bRefused) {
                m_run.System().alerts.Expect(0);
                m_run.System().panels.ExpectSave(std::nullopt);
            }
            platform::fake::CFilePanels& panels = m_run.System().panels;
            const size_t nPanelsBefore = panels.aShown.size();
            EXPECT_TRUE(m_pView->ExportUserFeaturesToCsvFile(nullptr, pFeatures.get(), strPoints.c_str()));
            // Asked again after the refusal; what a failure left unasked does
            // not reach the next case.
            const size_t nAsked = panels.aShown.size() - nPanelsBefore;
            const size_t nToAsk = c.bRefused ? 2 : 1;
            EXPECT_EQ(nAsked, nToAsk);
            for (size_t i = nAsked; i < nToAsk; ++i)
                panels.RunSave({}, nullptr);
            if (c.bRefused && Alerts().empty())
                m_run.System().alerts.Run({}, nullptr);
            std::vector<std::string> astrAlerts;
            for (const platform::SAlert& alert : Alerts())
                astrAlerts.push_back(alert.strTitle + " / " + alert.strMessage);
            const std::string strRefusal =
                "Error / The track points cannot be written to the points file itself: choose another file.\nFile: " +
                strGiven;
            EXPECT_EQ(astrAlerts, c.bRefused ? std::vector<std::string>{strRefusal} : std::vector<std::string>{});
            // The links as they were, and no file written but the points (and
            // the track points where they were taken).
            for (const auto& [szName, szTarget] : c.aLinks)
                EXPECT_EQ(fs::read_symlink(out.File(szName)).string(), szTarget) << szName;
            std::vector<std::string> astrFiles;
            for (const auto& entry : fs::recursive_directory_iterator(out.Path()))
                if (!entry.is_symlink() && entry.is_regular_file())
                    astrFiles.push_back(entry.path().lexically_relative(out.Path()).string());
            std::sort(astrFiles.begin(), astrFiles.end());
            const std::vector<std::string> astrWritten =
                c.bRefused ? std::vector<std::string>{"new.csv"} : std::vector<std::string>{"new.csv", "sub/new.csv"};
            EXPECT_EQ(astrFiles, astrWritten);
            EXPECT_EQ(testsupport::ReadWholeFile(strPoints).substr(0, 8), "Id,Name,");
            if (!c.bRefused) {
                EXPECT_EQ(testsupport::ReadWholeFile(strGiven).substr(0, 12), "Id,Altitude,");
            }
        }
}
