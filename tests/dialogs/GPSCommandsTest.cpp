// The main view's receiver commands over a real store and the real import
// review, against the receiver simulator on a pseudo-terminal, the fake USB
// unit and a folder standing for a mounted disk: what a receiver sends
// reaches the store only through the review, a failed transfer never looks
// done, and live fixes make the track, the pointer and the readout.
#include "FakeUsbUnit.h"
#include "FeatureStoreTestSupport.h"
#include "PtyPair.h"
#include "ReceiverSimulator.h"
#include "RoutesTestSupport.h"
#include "ViewRun.h"

#include "app/CommunicatorDialog.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/ImportUserFeaturesDialog.h"
#include "dialogs/ManageUserFeaturesDialog.h"
#include "dialogs/SelectUserFeaturesDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"
#include "gps/BaseGarminCommunicatorDialog.h"
#include "gps/records/CaptureData.h"
#include "gps/records/GarminGPS.h"
#include "gps/records/GarminPacket.h"
#include "platform/system/NumberText.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::fake::CDialogWindow;

namespace {

constexpr double kSemicirclesPerDegree = 2147483648.0 / 180.0;
constexpr const char* kD108 = "product 32108 310 Orograf simulator D108\n"
                              "protocols P000 L001 A010 A100 D108 A400 D108 A201 D202 D108 D210 A301 D310 D301 "
                              "A800 D800\n";

platform::SMenuItem Item(const char* p_szSelector)
{
    platform::SMenuItem item;
    item.strSelector = p_szSelector;
    return item;
}

class GPSCommands : public testing::Test {
protected:
    GPSCommands()
        : m_run(m_home, {}, nullptr, [this](OrografView::SEnvironment& p_env) {
              p_env.gpsSearch.volumes = {m_tmp.File("mountinfo"), {m_tmp.Path() + "/media"}};
              p_env.gpsSearch.fnFindPorts = [](CAsciiStringVector*) {};
              p_env.gpsSearch.fnUsbPipes = [this] {
                  return m_pUsb ? m_pUsb->Pipes() : std::unique_ptr<platform::IUsbPipes>();
              };
          })
    {
        testsupport::WriteWholeFile(m_tmp.File("mountinfo"), "");
        // The supported receivers with the simulator's models among them.
        fs::copy_file(OROGRAF_SIMULATOR_RESOURCES "/GPSProtocols.xml", m_home.ResourceFolder() + "/GPSProtocols.xml",
                      fs::copy_options::overwrite_existing);
        RegisterDialogLayouts();
        m_run.Start();
        SFeatureDialogs dialogs;
        FillFeatureDialogs(dialogs);
        View().SetFeatureDialogs(dialogs);
        View().Options()->SetGPS("Garmin");
    }
    OrografView& View() { return *m_run.pView; }

    std::unique_ptr<gpssim::CReceiverSimulator> Unit(const std::string& p_strData,
                                                     std::function<void(gpssim::SSwitches&)> p_fnSwitches = {})
    {
        auto pSim = std::make_unique<gpssim::CReceiverSimulator>();
        std::string strError;
        EXPECT_TRUE(pSim->LoadFixtureText(kD108 + p_strData, &strError)) << strError;
        if (p_fnSwitches)
            p_fnSwitches(pSim->Switches());
        EXPECT_TRUE(pSim->Start());
        View().Options()->SetGPSPort(pSim->SlavePath().c_str());
        return pSim;
    }
    // The unit of a fixture file of tests/fixtures/gps.
    std::unique_ptr<gpssim::CReceiverSimulator> UnitFromFile(const char* p_szFixture,
                                                             std::function<void(gpssim::SSwitches&)> p_fnSwitches)
    {
        auto pSim = std::make_unique<gpssim::CReceiverSimulator>();
        std::string strError;
        EXPECT_TRUE(pSim->LoadFixture((std::string(OROGRAF_SOURCE_DIR) + "/tests/fixtures/gps/" + p_szFixture).c_str(),
                                      &strError))
            << strError;
        p_fnSwitches(pSim->Switches());
        EXPECT_TRUE(pSim->Start());
        View().Options()->SetGPSPort(pSim->SlavePath().c_str());
        return pSim;
    }
    // From now on the store refuses that action on the feature table (0: allows all).
    void RefuseStore(int p_nAction)
    {
        sqlite3* pConnection = View().ObjectManager()->Store()->Database()->Handle();
        m_refusal.nAction = p_nAction;
        m_refusal.nLeft = -1;
        if (p_nAction)
            sqlite3_set_authorizer(pConnection, &routetest::RefuseOnFeatureTable, &m_refusal);
        else
            sqlite3_set_authorizer(pConnection, nullptr, nullptr);
    }
    // A copy of the first stored feature the condition picks, or null.
    std::unique_ptr<CDatabaseObject> StoredCopy(const std::string& p_strWhere = "1")
    {
        const std::string strId =
            featuretest::Sqlite3(m_home.StoreFile(), "SELECT Id FROM UserFeatures WHERE " + p_strWhere + " ORDER BY Id LIMIT 1");
        if (strId.empty())
            return nullptr;
        return std::unique_ptr<CDatabaseObject>(
            View().ObjectManager()->DatabaseObjectCopy(CUserFeature::Class(), static_cast<uint32_t>(std::stoul(strId))));
    }
    // The one stored feature is the point averaged from 100, 101 and 103 m.
    void ExpectAveragedAt101()
    {
        std::unique_ptr<CDatabaseObject> p = StoredCopy();
        auto* pPoint = dynamic_cast<CUserFeature*>(p.get());
        ASSERT_TRUE(pPoint);
        EXPECT_EQ(pPoint->Type(), eFeaturePlace);
        EXPECT_EQ(pPoint->Path()->Count(), 0);
        EXPECT_EQ(pPoint->Root().Altitude(), 101);
        EXPECT_EQ(pPoint->Root().Time(), 0);
    }
    // The alerts shown by the command, "title: text".
    std::vector<std::string> Run(const char* p_szSelector)
    {
        const size_t nBefore = m_run.Alerts().size();
        for (int i = 0; i < 4; ++i)
            m_run.System().alerts.Expect(0);
        View().DoCommand(Item(p_szSelector));
        std::vector<std::string> astr;
        for (size_t i = nBefore; i < m_run.Alerts().size(); ++i)
            astr.push_back(m_run.Alerts()[i].strTitle + ": " + m_run.Alerts()[i].strMessage);
        return astr;
    }
    std::vector<std::string> Export(CDatabaseObjectCollection* p_pFeatures)
    {
        const size_t nBefore = m_run.Alerts().size();
        for (int i = 0; i < 4; ++i)
            m_run.System().alerts.Expect(0);
        View().ExportFeaturesToGPS(nullptr, p_pFeatures);
        std::vector<std::string> astr;
        for (size_t i = nBefore; i < m_run.Alerts().size(); ++i)
            astr.push_back(m_run.Alerts()[i].strTitle + ": " + m_run.Alerts()[i].strMessage);
        return astr;
    }
    // Two places, "Biv" and "Tarn" 300 m east, and the track "Walk", stored.
    void StorePointsAndTrack()
    {
        for (const char* sz : {"Biv", "Tarn"}) {
            CUserFeature* p = NewFeature(eFeaturePlace, sz, sz[0] == 'B' ? 0 : 300);
            EXPECT_TRUE(View().MaintainUserFeature(p));
            p->Release();
        }
        CUserFeature* pTrack = NewTrack("Walk");
        EXPECT_TRUE(View().MaintainUserFeature(pTrack));
        pTrack->Release();
    }
    // The review: its rows' names and the note saying the list may be
    // partial, then p_bImport imports every row.
    void ExpectReview(std::vector<std::string>* p_pastrRows, bool p_bImport, std::string* p_pstrNote = nullptr)
    {
        m_run.System().ExpectModal(ImportUserFeaturesDialog::kLayout, [=, this](CDialogWindow& p_window) {
            platform::fake::CTable& table = p_window.Rows(ImportUserFeaturesDialog::kTable);
            *p_pastrRows = table.Column("Name");
            if (p_pstrNote)
                *p_pstrNote = p_window.Label(ImportUserFeaturesDialog::kPartialNote)->Text();
            if (!p_bImport) {
                p_window.Press("OnCancel");
                return 0;
            }
            std::vector<int> aiRows;
            for (size_t i = 0; i < p_pastrRows->size(); ++i)
                aiRows.push_back(static_cast<int>(i));
            table.UserSelects(aiRows);
            m_run.System().ExpectModal("MessageDialog", [](CDialogWindow&) { return 0; });
            p_window.Press("OnImport:");
            p_window.Press("OnCancel");
            return 0;
        });
    }
    std::string Stored(const char* p_szColumns)
    {
        return featuretest::Sqlite3(m_home.StoreFile(),
                                    std::string("SELECT ") + p_szColumns + " FROM UserFeatures ORDER BY Id");
    }
    CUserFeature* NewFeature(TFeatureType p_nType, const char* p_szName, double p_dNorthMetres = 0)
    {
        CWorldPoint wpt = View().ViewPort()->WorldCenter();
        wpt.Set(wpt.Latitude() + static_cast<int>(std::lround(p_dNorthMetres / 111320.0 * kSemicirclesPerDegree)),
                wpt.Longitude(), wpt.Altitude(), 0);
        auto* p = new CUserFeature;
        p->AddRef();
        p->SetType(p_nType);
        p->SetRoot(wpt);
        p->SetName(p_szName);
        p->SetShortName(p_szName);
        return p;
    }
    // A line of three points going north from the view's centre.
    CUserFeature* NewTrack(const char* p_szName)
    {
        CUserFeature* pTrack = NewFeature(eFeatureRoute, p_szName);
        for (int i = 0; i < 3; ++i) {
            CWorldPoint wpt = pTrack->Root();
            wpt.Set(wpt.Latitude() + 1000 * i, wpt.Longitude(), 100, 0);
            pTrack->AddPathPoint(wpt);
        }
        return pTrack;
    }
    // Cancels the exchange window at the first turn the condition holds.
    void CancelWhen(const char* p_szLayout, std::function<bool(CDialogWindow&)> p_fnWhen)
    {
        m_run.System().OnSessionTurn(p_szLayout, [p_fnWhen](CDialogWindow& p_window, int) {
            if (p_fnWhen(p_window))
                p_window.Press("OnCancel");
        });
    }

    // GPSBabel plays the fixes ("lat|lon|ele", a second apart from p_nStart,
    // 3D) as the NMEA of p_szFormat into a pseudo-terminal that socat joins
    // to the one the view reads, from the capture window's first turn on;
    // Cancel once p_nPoints are recorded.
    void PlayNmea(const char* p_szSelector, const char* p_szFormat, qint64 p_nStart,
                  const std::vector<std::string>& p_astrFixes, int p_nPoints)
    {
        testsupport::CPtyPair line(m_tmp.Path());
        ASSERT_TRUE(line.Ready());
        const std::string strA = line.A(), strB = line.B();
        std::string strGpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                             "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>T</name><trkseg>\n";
        for (size_t i = 0; i < p_astrFixes.size(); ++i) {
            const QStringList astr = QString::fromStdString(p_astrFixes[i]).split('|');
            strGpx += "<trkpt lat=\"" + astr[0].toStdString() + "\" lon=\"" + astr[1].toStdString() + "\"><ele>" +
                      astr[2].toStdString() + "</ele><time>" +
                      QDateTime::fromSecsSinceEpoch(p_nStart + static_cast<qint64>(i), Qt::UTC)
                          .toString(Qt::ISODate)
                          .toStdString() +
                      "</time><fix>3d</fix></trkpt>\n";
        }
        strGpx += "</trkseg></trk></gpx>\n";
        testsupport::WriteWholeFile(m_tmp.File("fixes.gpx"), strGpx);
        View().Options()->SetGPS("NMEA");
        View().Options()->SetGPSPort(strA.c_str());
        View().Options()->SetGPSComPortSettings("4800,N,8,1");
        QProcess babel;
        QElapsedTimer timer;
        m_run.System().OnSessionTurn(CommunicatorDialog::kSerialLayout, [&](CDialogWindow& p_window, int) {
            if (babel.state() == QProcess::NotRunning && !timer.isValid()) {
                timer.start();
                babel.start("gpsbabel", {"-t", "-i", "gpx", "-f", QString::fromStdString(m_tmp.File("fixes.gpx")),
                                         "-o", p_szFormat, "-F", QString::fromStdString(strB)});
            }
            CUserFeature* pFeature = View().LiveCaptureFeature();
            if ((pFeature && pFeature->Path()->Count() >= p_nPoints) || timer.elapsed() > 30000)
                p_window.Press("OnCancel");
        });
        EXPECT_EQ(Run(p_szSelector), std::vector<std::string>{});
        babel.waitForFinished(20000);
    }

    testsupport::CTempFolder m_tmp;
    apptest::CAppHome m_home;
    std::unique_ptr<gpstest::CFakeUsbUnit> m_pUsb;
    routetest::SRefusal m_refusal;
    apptest::CRun m_run;
};

const char* kRidge = "waypoint Hut|-41.123456|174.654321|812|178|Bunks 12\n"
                     "waypoint Saddle|-41.25|174.72|1200|18|\n"
                     "waypoint Summit|-41.2|174.7|1530|8246|Trig\n"
                     "waypoint Spring|-41.26|174.73|1100|8246|Water\n"
                     "waypoint Ford|-41.3|174.8|400|18|Deep after rain\n"
                     "route Ridge\n"
                     "point Hut|-41.123456|174.654321|812|178|Bunks 12\n"
                     "point Saddle|-41.25|174.72|1200|18|\n"
                     "point Summit|-41.2|174.7|1530|8246|Trig\n";

}  // namespace

TEST_F(GPSCommands, ARouteAndTwoLoosePointsReachTheStoreOnlyThroughTheReview)
{
    auto pSim = Unit(kRidge);
    std::vector<std::string> astrRows;
    ExpectReview(&astrRows, false);
    EXPECT_EQ(Run("OnUserFeaturesImportFromGPS:"), std::vector<std::string>{});
    EXPECT_EQ(astrRows.size(), 3u);
    EXPECT_EQ(Stored("Name"), "") << "nothing stored before Import";

    ExpectReview(&astrRows, true);
    EXPECT_EQ(Run("OnUserFeaturesImportFromGPS:"), std::vector<std::string>{});
    ASSERT_EQ(astrRows.size(), 3u);
    const std::string strStored = Stored("Name");
    for (const char* sz : {"Ridge", "Spring", "Ford", "Hut", "Saddle", "Summit"})
        EXPECT_NE(strStored.find(sz), std::string::npos) << sz << " in\n" << strStored;
    // The route's points in order, hidden names; the loose point's comment.
    COrografObjectManager* pom = View().ObjectManager();
    std::unique_ptr<CDatabaseObjectCollection> pAll(pom->NewUserFeatureCollection());
    for (const std::string& strId : {std::string("1"), std::string("2"), std::string("3"), std::string("4"),
                                     std::string("5"), std::string("6")})
        pAll->AddDefinition(static_cast<uint32_t>(std::stoul(strId)));
    pom->LoadCollection(pAll.get(), 0, -1);
    CUserFeature* pRoute = nullptr;
    CUserFeature* pSpring = nullptr;
    for (int i = 0; i < pAll->Count(); ++i)
        if (auto* p = dynamic_cast<CUserFeature*>(pAll->Item(i))) {
            if (std::string(p->Name()) == "Ridge")
                pRoute = p;
            if (std::string(p->Name()) == "Spring")
                pSpring = p;
        }
    ASSERT_TRUE(pRoute && pSpring);
    EXPECT_EQ(pRoute->Type(), eFeatureNavigationRoute);
    ASSERT_EQ(pRoute->NavigationPoints()->Count(), 3);
    auto* pFirst = dynamic_cast<CUserFeature*>(pRoute->NavigationPoints()->Item(0));
    ASSERT_TRUE(pFirst);
    EXPECT_STREQ(pFirst->Name(), "Hut");
    EXPECT_TRUE(pFirst->DontShowNameOnMap());
    EXPECT_EQ(pFirst->Type(), eFeaturePlace);
    EXPECT_EQ(pSpring->Type(), eFeaturePlace);
    EXPECT_STREQ(pSpring->Description(), "Water");
    EXPECT_EQ(pSpring->Symbol(), 8246);
}

TEST_F(GPSCommands, NoReceiverAndCancelBeforeAnyRead)
{
    View().Options()->SetGPSPort("/dev/no-such-port");
    EXPECT_EQ(Run("OnUserFeaturesImportFromGPS:"),
              std::vector<std::string>{"Error: Could not find GPS\nCheck GPS connected and turned on"});
    // Cancelled during the waypoints: the routes read so far are reviewed,
    // with a note that the list may lack what did not come.
    auto pSim = Unit(kRidge, [](gpssim::SSwitches& p_sw) {
        p_sw.nSilenceAfter = 8;
    });
    CancelWhen(CommunicatorDialog::kSerialLayout, [](CDialogWindow& p_window) {
        return p_window.Label("m_lblPackets")->Text().find("GPS not responding") != std::string::npos;
    });
    std::vector<std::string> astrRows;
    std::string strNote;
    ExpectReview(&astrRows, false, &strNote);
    EXPECT_EQ(Run("OnUserFeaturesImportFromGPS:"), std::vector<std::string>{});
    EXPECT_EQ(astrRows, std::vector<std::string>{"Ridge"});
    EXPECT_EQ(strNote, "The transfer of waypoints from the GPS was cancelled: none of them was kept.\n"
                       "Tracks were not read.\nKept for review: 1 route.");
    EXPECT_EQ(Stored("Name"), "") << "nothing stored before Import";
}

TEST_F(GPSCommands, AReceiveCutByTheLinkEndsOnItsOwnAndReviewsWhatCame)
{
    // The unit falls silent for good inside one kind's transfer, after the
    // kinds before it came whole. Nobody presses Cancel: a press after many
    // silent turns only keeps a host that waits on from hanging the test.
    // One text says what was kept and what was not, as the alert and as the
    // review's note.
    struct SCase {
        int nSilenceAfter;
        std::vector<std::string> astrRows;
        const char* szReport;
    };
    // Records before the tracks: the route (header, three points, two
    // links) read alone and again inside the waypoints' read, then the five
    // waypoints.
    const SCase kCases[] = {
        {8, {"Ridge"},
         "The transfer of waypoints from the GPS did not complete: none of them was kept.\n"
         "Tracks were not read.\nKept for review: 1 route."},
        {20, {"Ford", "Ridge", "Spring"},
         "The transfer of tracks from the GPS did not complete: none of them was kept.\n"
         "Kept for review: 1 route and 2 waypoints."},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.nSilenceAfter);
        auto pSim = Unit(std::string(kRidge) +
                             "track Walk|0\n"
                             "trackpoint -41.1|174.6|500|2026-11-01T20:00:00Z\n"
                             "trackpoint -41.101|174.601|510|2026-11-01T20:01:00Z\n"
                             "trackpoint -41.102|174.603|530|2026-11-01T20:02:00Z\n"
                             "trackpoint -41.104|174.604|550|2026-11-01T20:03:00Z\n"
                             "trackpoint -41.105|174.605|560|2026-11-01T20:04:00Z\n",
                         [&c](gpssim::SSwitches& p_sw) { p_sw.nSilenceAfter = c.nSilenceAfter; });
        int nSilentTurns = 0;
        CancelWhen(CommunicatorDialog::kSerialLayout, [&nSilentTurns](CDialogWindow& p_window) {
            return p_window.Label("m_lblPackets")->Text().find("GPS not responding") != std::string::npos &&
                   ++nSilentTurns > 30;
        });
        std::vector<std::string> astrRows;
        std::string strNote;
        ExpectReview(&astrRows, false, &strNote);
        EXPECT_EQ(Run("OnUserFeaturesImportFromGPS:"), std::vector<std::string>{std::string("Error: ") + c.szReport});
        std::sort(astrRows.begin(), astrRows.end());
        EXPECT_EQ(astrRows, c.astrRows);
        EXPECT_EQ(strNote, c.szReport);
        EXPECT_EQ(Stored("Name"), "") << "nothing stored before Import";
    }
}

// Every byte of a sent name is one the unit shows: without the extended
// set A to Z, digits, blank, minus and plus, marked letters as their plain
// letters. Features without a name get idents that differ even where the
// unit's limit would cut "Z" and their ids to the same six letters.
TEST_F(GPSCommands, NamesReachTheUnitInItsCharacterSetAndNamelessOnesApart)
{
    auto InSet = [](const std::string& p_str) {
        return std::all_of(p_str.begin(), p_str.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '+';
        });
    };
    auto Text = [](const gpssim::SPacket& p_packet, size_t p_nAt) {
        return std::string(reinterpret_cast<const char*>(p_packet.vbData.data()) + p_nAt);
    };
    {
        SCOPED_TRACE("D108: 10 letters for points, 15 for tracks");
        auto pSim = Unit("");
        CDatabaseObjectCollection collection(CUserFeature::Class(), View().ObjectManager());
        CUserFeature* pPatea = NewFeature(eFeaturePlace, "P\xC4\x81tea Hut");
        CUserFeature* pCafe = NewFeature(eFeaturePlace, "T\xC4\x81huna \xC5\x8Ckahu caf\xC3\xA9", 300);
        pCafe->SetShortName("");
        CUserFeature* pWalk = NewTrack("\xC5\x8Chakune walk");
        pWalk->SetShortName("");
        for (CUserFeature* p : {pPatea, pCafe, pWalk}) {
            collection.Add(p);
            p->Release();
        }
        EXPECT_EQ(Export(&collection), std::vector<std::string>{});
        const std::vector<gpssim::Transfer> aWaypoints = pSim->Waypoints(), aTracks = pSim->Tracks();
        ASSERT_EQ(aWaypoints.size(), 1u);
        std::vector<std::string> astrNames;
        // A D108 record's ident follows its 48 fixed bytes.
        for (const gpssim::SPacket& packet : aWaypoints[0])
            astrNames.push_back(Text(packet, 48));
        // A D310 track header: display flag, colour, ident.
        ASSERT_EQ(aTracks.size(), 1u);
        astrNames.push_back(Text(aTracks[0][0], 2));
        EXPECT_EQ(astrNames, (std::vector<std::string>{"PATEA HUT", "TAHN KH CF", "OHAKUNE WALK"}));
        for (const std::string& str : astrNames)
            EXPECT_TRUE(InSet(str)) << str;
    }
    {
        SCOPED_TRACE("D103: 6-letter idents, ten nameless points of neighbouring ids");
        auto pSim = UnitFromFile("unit-d103.txt", [](gpssim::SSwitches&) {});
        CDatabaseObjectCollection collection(CUserFeature::Class(), View().ObjectManager());
        for (uint32_t i = 0; i < 10; ++i) {
            CUserFeature* p = NewFeature(eFeaturePlace, "", 50.0 * i);
            p->SetId(123450 + i);
            collection.Add(p);
            p->Release();
        }
        // No warning of names that collide either.
        EXPECT_EQ(Export(&collection), std::vector<std::string>{});
        const std::vector<gpssim::Transfer> aWaypoints = pSim->Waypoints();
        ASSERT_EQ(aWaypoints.size(), 1u);
        const gpssim::Transfer& aRecords = aWaypoints[0];
        ASSERT_GE(aRecords.size(), 10u);
        std::set<std::string> setIdents;
        // The unit's own waypoints first, then the ten sent; a D103 ident is
        // the record's first six bytes.
        for (size_t i = aRecords.size() - 10; i < aRecords.size(); ++i) {
            const std::string str(reinterpret_cast<const char*>(aRecords[i].vbData.data()), 6);
            EXPECT_TRUE(InSet(str)) << str;
            setIdents.insert(str);
        }
        EXPECT_EQ(setIdents.size(), 10u);
    }
}

// Sent, then received again: what the unit gives back is the stored
// feature it was sent for, whether its name went folded ("PATEA HUT"), made
// short to the unit's limit, cut to six letters by a D103 unit, or as the
// ident of a feature without a name. Nothing of it is new to the review.
TEST_F(GPSCommands, WhatAUnitGivesBackIsTheStoredFeatureItWasSentFor)
{
    std::vector<CUserFeature*> apPoints;
    auto Store = [&](CUserFeature* p_p) {
        EXPECT_TRUE(View().MaintainUserFeature(p_p));
        return p_p;
    };
    apPoints.push_back(Store(NewFeature(eFeaturePlace, "P\xC4\x81tea Hut")));
    CUserFeature* pCafe = NewFeature(eFeaturePlace, "Caf\xC3\xA9 Okato Lodge", 300);
    pCafe->SetShortName("");
    apPoints.push_back(Store(pCafe));
    // Nameless points 40 m apart: each is found as itself.
    for (int i = 0; i < 3; ++i)
        apPoints.push_back(Store(NewFeature(eFeaturePlace, "", 600 + 40.0 * i)));
    CUserFeature* pWalk = NewTrack("\xC5\x8Chakune walk");
    pWalk->SetShortName("");
    Store(pWalk);
    struct SUnit {
        const char* szFixture;
        bool bTrack;
    };
    for (const SUnit& unit : {SUnit{nullptr, true}, SUnit{"unit-d103.txt", false}}) {
        SCOPED_TRACE(unit.szFixture ? unit.szFixture : "D108");
        auto pSim = unit.szFixture ? UnitFromFile(unit.szFixture, [](gpssim::SSwitches&) {}) : Unit("");
        CDatabaseObjectCollection collection(CUserFeature::Class(), View().ObjectManager());
        for (CUserFeature* p : apPoints)
            collection.Add(p);
        if (unit.bTrack)
            collection.Add(pWalk);
        EXPECT_EQ(Export(&collection), std::vector<std::string>{});
        std::vector<std::string> astrRows;
        ExpectReview(&astrRows, false);
        EXPECT_EQ(Run("OnUserFeaturesImportFromGPS:"), std::vector<std::string>{});
        // The unit's own features are new; the ones sent are all marked.
        std::vector<std::string> astrKnown;
        for (const std::string& str : astrRows)
            if (str.rfind("**", 0) == 0)
                astrKnown.push_back(str);
        EXPECT_EQ(astrKnown.size(), apPoints.size() + (unit.bTrack ? 1 : 0)) << testing::PrintToString(astrRows);
    }
    for (CUserFeature* p : apPoints)
        p->Release();
    pWalk->Release();
}

// A stored waypoint without a name keeps one ident within an export: sent
// alone and inside a route that passes it twice, the unit holds it once
// and the route points at it.
TEST_F(GPSCommands, OneNamelessWaypointSentThreeTimesGoesAsOneIdent)
{
    auto pSim = Unit("");
    CUserFeature* pSpring = NewFeature(eFeaturePlace, "");
    CUserFeature* pHut = NewFeature(eFeaturePlace, "Hut", 300);
    for (CUserFeature* p : {pSpring, pHut})
        EXPECT_TRUE(View().MaintainUserFeature(p));
    // The route as the view holds it while the user builds it: the same
    // stored point twice.
    CUserFeature* pRoute = NewFeature(eFeatureNavigationRoute, "Loop");
    for (CUserFeature* p : {pSpring, pHut, pSpring})
        pRoute->NavigationPoints()->Add(p);
    pRoute->BuildNavigationPath();
    CDatabaseObjectCollection collection(CUserFeature::Class(), View().ObjectManager());
    for (CUserFeature* p : {pSpring, pRoute})
        collection.Add(p);
    EXPECT_EQ(Export(&collection), std::vector<std::string>{});
    auto Ident = [](const gpssim::SPacket& p_packet) {
        return std::string(reinterpret_cast<const char*>(p_packet.vbData.data()) + 48);
    };
    const std::vector<gpssim::Transfer> aWaypoints = pSim->Waypoints(), aRoutes = pSim->Routes();
    ASSERT_EQ(aWaypoints.size(), 1u);
    ASSERT_EQ(aRoutes.size(), 1u);
    ASSERT_EQ(aWaypoints[0].size(), 1u);
    std::vector<std::string> astrRoute;
    for (const gpssim::SPacket& packet : aRoutes[0])
        if (packet.nID == kPidRteWpt)
            astrRoute.push_back(Ident(packet));
    const std::string strSpring = Ident(aWaypoints[0][0]);
    EXPECT_EQ(strSpring, "Z" + std::to_string(pSpring->Id()));
    EXPECT_EQ(astrRoute, (std::vector<std::string>{strSpring, "HUT", strSpring}));
    for (CUserFeature* p : {pSpring, pHut, pRoute})
        p->Release();
}

TEST_F(GPSCommands, ExportSendsEachKindAndStopsAtTheFirstFailure)
{
    auto MakeCollection = [this](CDatabaseObjectCollection& p_collection) {
        CUserFeature* pPoint = NewFeature(eFeaturePlace, "Biv");
        CUserFeature* pNear = NewFeature(eFeaturePlace, "Ford", 200);
        pNear->SetGPSProximity(50);
        CUserFeature* pTrack = NewTrack("Walk");
        CUserFeature* pStub = NewFeature(eFeatureRoute, "Stub");
        pStub->AddPathPoint(pStub->Root());
        for (CUserFeature* p : {pPoint, pNear, pTrack, pStub}) {
            p_collection.Add(p);
            p->Release();
        }
    };
    {
        SCOPED_TRACE("everything sent");
        auto pSim = Unit("");
        CDatabaseObjectCollection collection(CUserFeature::Class(), View().ObjectManager());
        MakeCollection(collection);
        EXPECT_EQ(Export(&collection), std::vector<std::string>{});
        EXPECT_EQ(pSim->Waypoints().size(), 1u);
        EXPECT_EQ(pSim->Tracks().size(), 1u) << "the one-point line is not sent";
    }
    {
        SCOPED_TRACE("the unit stops acknowledging; the user cancels");
        auto pSim = Unit("", [](gpssim::SSwitches& p_sw) {
            p_sw.nNoAckFrom = 4;
        });
        CancelWhen(CommunicatorDialog::kSerialLayout, [](CDialogWindow& p_window) {
            return p_window.Label("m_lblPackets")->Text().find("GPS not responding") != std::string::npos;
        });
        CDatabaseObjectCollection collection(CUserFeature::Class(), View().ObjectManager());
        MakeCollection(collection);
        // Cut inside the first transfer: nothing went whole.
        EXPECT_EQ(Export(&collection),
                  std::vector<std::string>{
                      "Export cancelled: 0 of 3 features sent\nThe GPS may hold only part of the others"});
        EXPECT_EQ(pSim->Tracks().size(), 0u);
    }
}

TEST_F(GPSCommands, AnExportCutByTheLinkStopsCountingAndSaysHowFarItCame)
{
    // Host packets: two product requests, then the waypoints (Records, two
    // records, complete), then the first track's Records and header: its
    // first point is the first packet left unanswered.
    auto pSim = Unit("", [](gpssim::SSwitches& p_sw) {
        p_sw.nNoAckFrom = 8;
    });
    CDatabaseObjectCollection collection(CUserFeature::Class(), View().ObjectManager());
    for (CUserFeature* p : {NewFeature(eFeaturePlace, "Biv"), NewFeature(eFeaturePlace, "Tarn", 300), NewTrack("Walk"),
                            NewTrack("Ridge")}) {
        collection.Add(p);
        p->Release();
    }
    int nSentWhenSilent = -1;
    int nMostSent = 0;
    m_run.System().OnSessionTurn(CommunicatorDialog::kSerialLayout, [&](CDialogWindow& p_window, int) {
        const std::string strText = p_window.Label("m_lblPackets")->Text();
        const int nSent = std::atoi(strText.c_str());
        nMostSent = std::max(nMostSent, nSent);
        if (nSentWhenSilent < 0 && strText.find("GPS not responding") != std::string::npos)
            nSentWhenSilent = nSent;
        // Sending on into a silent link: stop it here.
        if (nSentWhenSilent >= 0 && nSent > nSentWhenSilent + 3)
            p_window.Press("OnCancel");
    });
    EXPECT_EQ(Export(&collection),
              std::vector<std::string>{"Error: Could not send tracks to GPS\nCheck GPS connected and turned on\n"
                                       "2 of 4 features sent\nThe GPS may hold only part of the others"});
    ASSERT_GE(nSentWhenSilent, 0);
    EXPECT_EQ(nMostSent, nSentWhenSilent) << "the count stops with the link";
    EXPECT_EQ(pSim->Waypoints().size(), 1u);
    EXPECT_EQ(pSim->Tracks().size(), 0u);
}

TEST_F(GPSCommands, FeaturesWithoutAShortNameReachTheUnitNamed)
{
    // The simulated D108 unit: 10 letters for points, 15 for tracks and
    // routes, no extended character set.
    auto pSim = Unit("");
    CDatabaseObjectCollection collection(CUserFeature::Class(), View().ObjectManager());
    CUserFeature* pWalk = NewTrack("Demo walk");
    CUserFeature* pCamp = NewFeature(eFeaturePlace, "Demo lookout");
    for (CUserFeature* p : {pWalk, pCamp}) {
        p->SetShortName("");
        ASSERT_TRUE(View().MaintainUserFeature(p));
        collection.Add(p);
        p->Release();
    }
    EXPECT_EQ(Export(&collection), std::vector<std::string>{});
    // Read back from the unit: the names it was given.
    std::vector<std::string> astrRows;
    ExpectReview(&astrRows, false);
    EXPECT_EQ(Run("OnUserFeaturesImportFromGPS:"), std::vector<std::string>{});
    std::sort(astrRows.begin(), astrRows.end());
    // Both come back as the stored ones: the walk by its name, differing in
    // case only, the lookout by the name it was sent as.
    EXPECT_EQ(astrRows, (std::vector<std::string>{"**DEMO LOOKT", "**DEMO WALK"}));
}

// Live tracking and capture against a unit that falls silent and speaks
// again: the silence is said within the transfers' wait, speed and bearing
// go from the readout, the pointer stays as the last position, and the fixes
// that come again are taken.
TEST_F(GPSCommands, ALiveCaptureSaysTheUnitFellSilentAndResumes)
{
    // North-east at 1.41 m/s, near the view's centre.
    const CWorldPoint wptCentre = View().ViewPort()->WorldCenter();
    const double dLatitude = wptCentre.Latitude() / kSemicirclesPerDegree;
    const double dLongitude = wptCentre.Longitude() / kSemicirclesPerDegree;
    // An NMEA RMC sentence for the same place, with its checksum.
    auto Rmc = [&](int p_i) {
        auto Minutes = [p_i](double p_d, int p_nDegreeDigits) {
            const double dAbs = std::abs(p_d);
            return platform::FormatNumber("%0*d%06.3f", p_nDegreeDigits, static_cast<int>(dAbs),
                                          (dAbs - static_cast<int>(dAbs)) * 60 + p_i * 0.001);
        };
        const std::string strBody = "GPRMC,1200" + std::to_string(10 + p_i % 50) + ",A," + Minutes(dLatitude, 2) +
                                    ",S," + Minutes(dLongitude, 3) + ",E,2.7,45.0,230394,,";
        int nSum = 0;
        for (char ch : strBody)
            nSum ^= static_cast<unsigned char>(ch);
        char szSum[8];
        std::snprintf(szSum, sizeof szSum, "*%02X\r\n", nSum);
        return "$" + strBody + szSum;
    };
    struct SCase {
        const char* szName;
        const char* szCommand;
        bool bNmea;
    };
    const SCase kCases[] = {
        {"tracking a Garmin unit", "OnCaptureTrackPosition:", false},
        {"capturing a track from a Garmin unit", "OnCaptureCaptureTrack:", false},
        {"capturing a track from an NMEA unit", "OnCaptureCaptureTrack:", true},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.szName);
        std::unique_ptr<gpssim::CReceiverSimulator> pSim;
        if (c.bNmea) {
            pSim = std::make_unique<gpssim::CReceiverSimulator>();
            pSim->SetNmea(true);
            ASSERT_TRUE(pSim->Start());
            View().Options()->SetGPS("NMEA");
            View().Options()->SetGPSPort(pSim->SlavePath().c_str());
        } else {
            pSim = Unit("pvt " + std::to_string(dLatitude) + "|" + std::to_string(dLongitude) + "|300|1|1|0\n");
            View().Options()->SetGPS("Garmin");
        }
        enum EPhase { eFixes, eSilent, eAgain, eDone };
        EPhase phase = eFixes;
        const auto tStart = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point tMuted, tLastLine;
        double dSilentAfter = -1;
        int nLines = 0;
        int nPointsWhenSilent = -1;
        std::string strSilentReadout;
        m_run.System().OnSessionTurn(CommunicatorDialog::kSerialLayout, [&](CDialogWindow& p_window, int) {
            const auto tNow = std::chrono::steady_clock::now();
            const bool bTalking = phase == eFixes || phase == eAgain;
            if (c.bNmea && bTalking && tNow - tLastLine > std::chrono::milliseconds(200)) {
                pSim->WriteRaw(Rmc(nLines++));
                tLastLine = tNow;
            }
            const std::string strLabel = p_window.Label("m_lblPackets")->Text();
            const std::string strReadout = View().FeatureStatisticsToolTip()->ToolTipText();
            const bool bSaysSilent = strLabel.find("GPS not responding") != std::string::npos &&
                                     strReadout.find("GPS not responding") != std::string::npos;
            CUserFeature* pTrack = View().LiveCaptureFeature();
            // Whatever does not come ends the capture, and the test fails.
            if (tNow - tStart > std::chrono::seconds(30))
                p_window.Press("OnCancel");
            switch (phase) {
            case eFixes:
                if (strReadout.find("Speed") != std::string::npos && (!pTrack || pTrack->Path()->Count() > 0)) {
                    if (!c.bNmea)
                        pSim->SetMuted(true);
                    tMuted = tNow;
                    phase = eSilent;
                }
                break;
            case eSilent:
                if (bSaysSilent) {
                    dSilentAfter = std::chrono::duration<double>(tNow - tMuted).count();
                    strSilentReadout = strReadout;
                    EXPECT_TRUE(View().CaptureSilent());
                    EXPECT_NE(View().CapturePoint().East(), 0) << "the last position stays marked";
                    nPointsWhenSilent = pTrack ? pTrack->Path()->Count() : 0;
                    if (!c.bNmea)
                        pSim->SetMuted(false);
                    phase = eAgain;
                }
                break;
            case eAgain:
                if (!View().CaptureSilent() && strLabel.find("GPS not responding") == std::string::npos &&
                    strReadout.find("Speed") != std::string::npos) {
                    phase = eDone;
                    p_window.Press("OnCancel");
                }
                break;
            case eDone: break;
            }
        });
        EXPECT_EQ(Run(c.szCommand), std::vector<std::string>{});
        ASSERT_EQ(phase, eDone) << "silence said after " << dSilentAfter << " s";
        EXPECT_GE(dSilentAfter, BaseGarminCommunicatorDialog::kLiveSilenceSeconds - 0.5);
        EXPECT_LE(dSilentAfter,
                  BaseGarminCommunicatorDialog::kLiveSilenceSeconds + BaseGarminCommunicatorDialog::kPacketWait + 1.0);
        EXPECT_EQ(strSilentReadout.find("Speed"), std::string::npos) << strSilentReadout;
        EXPECT_EQ(strSilentReadout.find("Bearing"), std::string::npos) << strSilentReadout;
        EXPECT_EQ(strSilentReadout.rfind("Tot ", 0), 0u) << strSilentReadout;
        EXPECT_GE(nPointsWhenSilent, c.szCommand == std::string("OnCaptureTrackPosition:") ? 0 : 1);
        EXPECT_FALSE(View().CaptureSilent());
        featuretest::Sqlite3(m_home.StoreFile(), "DELETE FROM UserFeatures");
    }
}

TEST_F(GPSCommands, AUsbUnitThatStopsAnsweringNamesWhatWasNotSent)
{
    gpssim::CReceiverSimulator sim;
    std::string strError;
    ASSERT_TRUE(sim.LoadFixtureText(kD108, &strError)) << strError;
    m_pUsb = std::make_unique<gpstest::CFakeUsbUnit>(sim);
    View().Options()->SetGPSPort("USB");
    // Once the waypoint record went out (the only write longer than a
    // header and a count), the unit answers no session start.
    m_run.System().OnSessionTurn(CommunicatorDialog::kUSBLayout, [&](CDialogWindow&, int) {
        for (int nSize : m_pUsb->BulkWrites())
            if (nSize > 40)
                m_pUsb->Switches().bNoSessionAnswer = true;
    });
    CDatabaseObjectCollection collection(CUserFeature::Class(), View().ObjectManager());
    // A hundred points: the upload shows its progress (and turns the
    // window) once on the way.
    for (int i = 0; i < 100; ++i) {
        CUserFeature* pPoint = NewFeature(eFeaturePlace, ("P" + std::to_string(i)).c_str(), 10.0 * i);
        collection.Add(pPoint);
        pPoint->Release();
    }
    CUserFeature* pTrack = NewTrack("Walk");
    collection.Add(pTrack);
    pTrack->Release();
    EXPECT_EQ(Export(&collection),
              std::vector<std::string>{"Error: Could not send tracks to GPS\nCheck GPS connected and turned on\n"
                                       "100 of 101 features sent\nThe GPS may hold only part of the others"});
    EXPECT_FALSE(sim.Waypoints().empty());
    EXPECT_EQ(sim.Tracks().size(), 0u);
    m_pUsb.reset();
}

TEST_F(GPSCommands, ADiskUnitsExportNeedsAWrittenFile)
{
    const std::string strVolume = m_tmp.Path() + "/media/GARMIN";
    fs::create_directories(strVolume + "/Orograf");
    testsupport::WriteWholeFile(m_tmp.File("mountinfo"), "40 22 8:17 / " + strVolume + " rw - vfat x rw\n");
    View().Options()->SetGPSPort("MASS");
    CDatabaseObjectCollection collection(CUserFeature::Class(), View().ObjectManager());
    CUserFeature* pPoint = NewFeature(eFeaturePlace, "Biv");
    collection.Add(pPoint);
    pPoint->Release();
    struct SCase {
        const char* szName;
        const char* szInputFolder;
        const char* szAlert;
    };
    const SCase kCases[] = {
        {"a folder on the unit", "GPX", "Export complete: One feature exported to Disk unit"},
        {"a link to a folder off the volume", "Out", "Error: Export failed\nDevice: Disk unit\nFolder: VOLUME/Out/"},
        {"a file where the folder should be", "Blocked",
         "Error: Export failed: Not a directory\nFile: VOLUME/Blocked/Z1.gpx\nDevice: Disk unit\n"
         "Folder: VOLUME/Blocked/"},
    };
    fs::create_directories(m_tmp.Path() + "/elsewhere");
    fs::create_directory_symlink(m_tmp.Path() + "/elsewhere", strVolume + "/Out");
    testsupport::WriteWholeFile(strVolume + "/Blocked", "not a folder");
    for (const SCase& c : kCases) {
        fs::create_directories(strVolume + "/GPX");
        testsupport::WriteWholeFile(strVolume + "/Orograf/Orograf.xml",
                                    std::string("<Unit><Description>Disk unit</Description><UserData><InputToDevice>"
                                                "<Path>") +
                                        c.szInputFolder + "</Path></InputToDevice></UserData></Unit>");
        const std::vector<std::string> astr = Export(&collection);
        ASSERT_FALSE(astr.empty()) << c.szName;
        std::string strAlert = c.szAlert;
        for (size_t n = strAlert.find("VOLUME"); n != std::string::npos; n = strAlert.find("VOLUME"))
            strAlert.replace(n, 6, strVolume);
        EXPECT_EQ(astr.back(), strAlert) << c.szName;
        fs::remove_all(strVolume + "/GPX");
    }
    EXPECT_TRUE(fs::is_empty(m_tmp.Path() + "/elsewhere"));
}

TEST_F(GPSCommands, FixesMakeTheTrackThePointerAndTheReadout)
{
    View().SetCaptureMode(true, false);
    CUserFeature* pTrack = NewFeature(eFeatureRoute, "Live");
    ASSERT_TRUE(View().MaintainUserFeature(pTrack));
    View().SetLiveCaptureFeature(pTrack);
    const CWorldPoint wptCentre = View().ViewPort()->WorldCenter();
    auto Fix = [&](double p_dNorth, int p_nBearing, double p_dSpeed) {
        CWorldPoint wpt = wptCentre;
        wpt.Set(wpt.Latitude() + static_cast<int>(std::lround(p_dNorth / 111320.0 * kSemicirclesPerDegree)),
                wpt.Longitude(), 100, 0);
        View().OnDataCapture(CaptureData(wpt, p_dSpeed, p_nBearing));
    };
    // Fixes 11 m apart: the first and then every third (30 m or more on).
    for (int i = 0; i < 10; ++i)
        Fix(11.0 * i, 0, 10);
    EXPECT_EQ(pTrack->Path()->Count(), 4);
    // 10 m/s in each unit the options offer.
    const std::pair<EDistanceUnits, const char*> kSpeeds[] = {{eDistanceNauticalMiles, "Speed  19.4 kt"},
                                                              {eDistanceStatuteMiles, "Speed  22.4 mph"},
                                                              {eDistanceKilometres, "Speed  36.0 km/h"}};
    for (const auto& [eUnits, szSpeed] : kSpeeds) {
        View().Options()->SetDistanceUnits(eUnits);
        Fix(99, 0, 10);
        const std::string strReadout = View().FeatureStatisticsToolTip()->ToolTipText();
        EXPECT_NE(strReadout.find(szSpeed), std::string::npos) << strReadout;
    }
    // A bearing from 358 to 2 moves the pointer (no wrapping) without a point.
    Fix(99, 358, 0);
    const int nBefore = View().CapturePoint().Latitude();
    Fix(100, 2, 0);
    EXPECT_EQ(View().CaptureBearing(), 2);
    EXPECT_NE(View().CapturePoint().Latitude(), nBefore);
    EXPECT_EQ(pTrack->Path()->Count(), 4);
    // A fix the projection cannot take is skipped.
    CWorldPoint wptFar;
    wptFar.Set(static_cast<int>(60 * kSemicirclesPerDegree), static_cast<int>(-100 * kSemicirclesPerDegree), 0, 0);
    View().OnDataCapture(CaptureData(wptFar, 0, 90));
    EXPECT_EQ(View().CaptureBearing(), 2);
    View().SetLiveCaptureFeature(nullptr);
    pTrack->Release();
}

TEST_F(GPSCommands, QuittingDuringAPvtCaptureStoresTheTrackThenQuits)
{
    auto pSim = Unit("pvt -41.2|174.7|1500|-1|0|0\n");
    int nQuits = 0;
    View().SetQuitHandler([&] { ++nQuits; });
    bool bAsked = false;
    // What the window does on SIGTERM inside the exchange's pump.
    m_run.System().OnSessionTurn(CommunicatorDialog::kSerialLayout, [&](CDialogWindow&, int) {
        if (!bAsked && View().LiveCaptureFeature() && View().LiveCaptureFeature()->Path()->Count() > 0) {
            bAsked = true;
            EXPECT_TRUE(View().CancelExchange());
            EXPECT_EQ(nQuits, 0) << "not before the track is stored";
        }
    });
    EXPECT_EQ(Run("OnCaptureCaptureTrack:"), std::vector<std::string>{});
    EXPECT_EQ(nQuits, 1);
    EXPECT_EQ(View().LiveCaptureFeature(), nullptr);
    EXPECT_EQ(Stored("Name"), "Z1\n");
    EXPECT_EQ(Stored("length(Path) > 0"), "1\n");
    EXPECT_FALSE(View().CancelExchange()) << "no exchange runs any more";
}

TEST_F(GPSCommands, AnAveragedPointTruncatesItsMeansAndACaptureWithoutFixesLeavesNothing)
{
    {
        SCOPED_TRACE("cancelled before the first fix");
        auto pSim = Unit("");
        m_run.System().OnSessionTurn(CommunicatorDialog::kSerialLayout,
                                     [](CDialogWindow& p_window, int) { p_window.Press("OnCancel"); });
        EXPECT_EQ(Run("OnCaptureCaptureTrack:"), std::vector<std::string>{});
        EXPECT_EQ(Stored("Name"), "");
        EXPECT_EQ(View().LiveCaptureFeature(), nullptr);
    }
    // Three fixes at one place, 100, 101 and 103 m (played in a loop): the
    // first three or four make a mean of 101.33 or 101, stored as 101.
    auto pSim = Unit("pvt -41.2|174.7|100|0|0|0\npvt -41.2|174.7|101|0|0|0\npvt -41.2|174.7|103|0|0|0\n");
    m_run.System().OnSessionTurn(CommunicatorDialog::kSerialLayout, [this](CDialogWindow& p_window, int) {
        if (View().LiveCaptureFeature() && View().LiveCaptureFeature()->Path()->Count() >= 3)
            p_window.Press("OnCancel");
    });
    EXPECT_EQ(Run("OnCaptureCapturePointByAveraging:"), std::vector<std::string>{});
    ExpectAveragedAt101();
}

TEST_F(GPSCommands, WhatGpsBabelUploadsIsImportedEqual)
{
    if (QStandardPaths::findExecutable("gpsbabel").isEmpty())
        GTEST_SKIP() << "gpsbabel is not installed (scripts/setup installs it)";
    const std::string strGpx = m_tmp.File("trip.gpx");
    testsupport::WriteWholeFile(
        strGpx, "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                "<wpt lat=\"-41.2\" lon=\"174.7\"><ele>1530</ele><name>Summit</name><cmt>Trig</cmt></wpt>"
                "<wpt lat=\"-41.26\" lon=\"174.73\"><ele>1100</ele><name>Spring</name></wpt>"
                "<trk><name>Climb</name><trkseg>"
                "<trkpt lat=\"-41.1\" lon=\"174.6\"><ele>500</ele><time>2026-11-01T20:00:00Z</time></trkpt>"
                "<trkpt lat=\"-41.101\" lon=\"174.601\"><ele>510</ele><time>2026-11-01T20:01:00Z</time></trkpt>"
                "<trkpt lat=\"-41.102\" lon=\"174.603\"><ele>530</ele><time>2026-11-01T20:02:00Z</time></trkpt>"
                "</trkseg></trk></gpx>\n");
    auto pSim = Unit("");
    QProcess babel;
    babel.start("gpsbabel", {"-w", "-t", "-i", "gpx", "-f", QString::fromStdString(strGpx), "-o", "garmin", "-F",
                             QString::fromStdString(pSim->SlavePath())});
    ASSERT_TRUE(babel.waitForFinished(60000));
    ASSERT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
    std::vector<std::string> astrRows;
    ExpectReview(&astrRows, true);
    EXPECT_EQ(Run("OnUserFeaturesImportFromGPS:"), std::vector<std::string>{});
    std::sort(astrRows.begin(), astrRows.end());
    // GPSBabel sends waypoint names upper case (and a missing comment as the
    // name): what the unit holds is what is stored.
    EXPECT_EQ(astrRows, (std::vector<std::string>{"Climb", "SPRING", "SUMMIT"}));
    EXPECT_EQ(Stored("Name, Description"), "Climb|\nSPRING|Spring\nSUMMIT|Trig\n");
    std::unique_ptr<CDatabaseObject> p = StoredCopy("Name = 'Climb'");
    auto* pTrack = dynamic_cast<CUserFeature*>(p.get());
    ASSERT_TRUE(pTrack);
    ASSERT_EQ(pTrack->Path()->Count(), 3);
    EXPECT_EQ(pTrack->Path()->Item(2).Altitude(), 530);
}

TEST_F(GPSCommands, GpsBabelReadsBackAnExportEqualToTheStore)
{
    if (QStandardPaths::findExecutable("gpsbabel").isEmpty())
        GTEST_SKIP() << "gpsbabel is not installed (scripts/setup installs it)";
    auto pSim = Unit("");
    // Names longer than the unit takes (10 for points, 15 for tracks).
    struct SPoint {
        const char* szName;
        const char* szComment;
        double dNorth;
        int nAltitude;
    };
    const SPoint kPoints[] = {{"Mangatepopo Hut", "Bunks 20", 0, 1180}, {"Tarn", "", 300, 1312}};
    for (const SPoint& point : kPoints) {
        CUserFeature* p = NewFeature(eFeaturePlace, point.szName, point.dNorth);
        CWorldPoint wpt = p->Root();
        wpt.SetAltitude(point.nAltitude);
        p->SetRoot(wpt);
        p->SetDescription(point.szComment);
        EXPECT_TRUE(View().MaintainUserFeature(p));
        p->Release();
    }
    CUserFeature* pTrack = NewTrack("Tongariro Crossing Walk");
    EXPECT_TRUE(View().MaintainUserFeature(pTrack));
    pTrack->Release();
    COrografObjectManager* pom = View().ObjectManager();
    // A navigation route through the two points, Tarn first.
    CUserFeature* pRoute = NewFeature(eFeatureNavigationRoute, "Northern Circuit Loop");
    for (uint32_t nId : {2u, 1u}) {
        std::unique_ptr<CDatabaseObject> pPoint(pom->DatabaseObjectCopy(CUserFeature::Class(), nId));
        pRoute->AddNavigationPoint(dynamic_cast<CUserFeature*>(pPoint.get()));
    }
    EXPECT_TRUE(View().MaintainUserFeature(pRoute));
    pRoute->Release();
    // What the store holds, sent as the manage window sends it.
    std::unique_ptr<CDatabaseObjectCollection> pStored(pom->NewUserFeatureCollection());
    for (uint32_t nId : {1u, 2u, 3u, 4u})
        pStored->AddDefinition(nId);
    pom->LoadCollection(pStored.get(), 0, -1);
    ASSERT_EQ(pStored->Count(), 4);
    EXPECT_EQ(Export(pStored.get()), std::vector<std::string>{});

    const std::string strGpx = m_tmp.File("readback.gpx");
    QProcess babel;
    babel.start("gpsbabel", {"-w", "-t", "-r", "-i", "garmin", "-f", QString::fromStdString(pSim->SlavePath()), "-o", "gpx",
                             "-F", QString::fromStdString(strGpx)});
    ASSERT_TRUE(babel.waitForFinished(60000));
    ASSERT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
    // The GPX as "name|lat|lon|ele|cmt" a waypoint and "name|lat|lon|ele" a
    // track point, in the file's order.
    QFile file(QString::fromStdString(strGpx));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::vector<std::string> astrRead;
    std::string strTrack;
    std::map<std::string, std::string> values;
    std::string strAt;
    while (!xml.atEnd()) {
        xml.readNext();
        const std::string strElement = xml.name().toString().toStdString();
        if (xml.isStartElement()) {
            if (strElement == "wpt" || strElement == "trkpt" || strElement == "rtept") {
                values = {{"lat", xml.attributes().value("lat").toString().toStdString()},
                          {"lon", xml.attributes().value("lon").toString().toStdString()}};
            } else if (strElement == "name" || strElement == "ele" || strElement == "cmt") {
                const std::string strText = xml.readElementText().toStdString();
                if (strElement == "name" && values.empty())
                    strTrack = strText;
                else
                    values[strElement] = strText;
            }
        } else if (xml.isEndElement() && (strElement == "wpt" || strElement == "trkpt" || strElement == "rtept")) {
            const std::string strRow = (strElement == "trkpt" ? strTrack : values["name"]) + "|" + values["lat"] +
                                       "|" + values["lon"] + "|" + values["ele"];
            if (strElement == "wpt")
                astrRead.push_back(strRow + "|" + values["cmt"]);
            else if (strElement == "trkpt")
                astrRead.push_back(strRow);
            else
                astrRead.push_back(strTrack + ": " + strRow);
            values.clear();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The same rows from the store, positions to the GPX's nine places.
    auto Degrees = [](int p_nSemicircles) {
        return QString::number(p_nSemicircles / kSemicirclesPerDegree, 'f', 9).toStdString();
    };
    auto Row = [&](const std::string& p_strName, const CWorldPoint& p_wpt) {
        return p_strName + "|" + Degrees(p_wpt.Latitude()) + "|" + Degrees(p_wpt.Longitude()) + "|" +
               QString::number(p_wpt.Altitude(), 'f', 3).toStdString();
    };
    // The unit has no lower case: a name goes in capitals, cut to its limit.
    auto UnitName = [](const char* p_sz, size_t p_nLimit) {
        std::string str = std::string(p_sz).substr(0, p_nLimit);
        for (char& c : str)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return str;
    };
    std::vector<std::string> astrStored;
    std::vector<std::string> astrRoute;
    for (int i = 0; i < pStored->Count(); ++i) {
        auto* p = dynamic_cast<CUserFeature*>(pStored->Item(i));
        ASSERT_TRUE(p);
        if (p->Path()->Count() == 0) {
            // GPSBabel writes an empty comment as the name.
            const std::string strName = UnitName(p->ShortName(), 10);
            astrStored.push_back(Row(strName, p->Root()) + "|" + (*p->Description() ? p->Description() : strName));
            continue;
        }
        const std::string strName = UnitName(p->ShortName(), 15);
        if (p->IsNavigationRoute()) {
            CDatabaseObjectCollection* pPoints = p->NavigationPoints();
            pom->LoadCollection(pPoints, 0, -1);
            for (int j = 0; j < pPoints->Count(); ++j) {
                auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(j));
                ASSERT_TRUE(pPoint);
                // GPSBabel gives a route's points no altitude (the unit got it).
                const std::string strRow = Row(UnitName(pPoint->ShortName(), 10), pPoint->Root());
                astrRoute.push_back(strName + ": " + strRow.substr(0, strRow.rfind('|') + 1));
            }
            continue;
        }
        for (int j = 0; j < p->Path()->Count(); ++j)
            astrStored.push_back(Row(strName, p->Path()->Item(j)));
    }
    // GPX puts the route between the waypoints and the track.
    astrStored.insert(astrStored.begin() + 2, astrRoute.begin(), astrRoute.end());
    EXPECT_EQ(astrRead, astrStored);
    EXPECT_EQ(astrRead.front().rfind("MANGATEPOP|", 0), 0u) << "cut to the unit's ten characters";
    EXPECT_EQ(astrRead.back().rfind("TONGARIRO CROSS|", 0), 0u) << "cut to the unit's fifteen characters";
}

TEST_F(GPSCommands, TheManageWindowSendsExactlyTheSelectedRows)
{
    auto pSim = Unit("");
    StorePointsAndTrack();
    m_run.System().ExpectModal(SelectUserFeaturesDialog::kLayout, [](CDialogWindow& p_window) {
        p_window.Press("OnOk");
        return 0;
    });
    auto* pManage = new ManageUserFeaturesDialog;
    pManage->SetView(&View());
    pManage->Show();
    CDialogWindow& window = *m_run.System().Window(ManageUserFeaturesDialog::kLayout);
    // Sorted by name: Biv, Tarn, Walk.
    window.Rows("m_tv").UserSelects({1, 2});
    const size_t nBefore = m_run.Alerts().size();
    pManage->Command("OnExportToGPS:");
    EXPECT_EQ(m_run.Alerts().size(), nBefore);
    ASSERT_EQ(pSim->Waypoints().size(), 1u);
    EXPECT_EQ(pSim->Tracks().size(), 1u);
    window.Close();
    m_run.System().RunDeferred();
}

TEST_F(GPSCommands, NearbyExportAsksTheSharedRadiusThenConfirmsWhatItSends)
{
    auto pSim = Unit("");
    StorePointsAndTrack();
    View().SetContextPoint(View().ViewPort()->WorldCenter().ProjectedPoint());
    struct SCase {
        const char* szRadius;
        int nAnswer;  // 0 Yes, 1 No
        const char* szAlert;
        bool bSent;
    };
    const SCase kCases[] = {
        {"5", 1, "Verify: Export 1 track 2 points ?", false},
        // Below 1: every feature shown.
        {"0", 0, "Verify: Export 1 track 2 points ?", true},
    };
    for (const SCase& c : kCases) {
        m_run.System().ExpectModal("ProximityDialog", [&](CDialogWindow& p_window) {
            p_window.Text("m_tfProximity").SetText(c.szRadius);
            p_window.Press("OnOk");
            return 0;
        });
        const size_t nBefore = m_run.Alerts().size();
        m_run.System().alerts.Expect(c.nAnswer);
        View().DoCommand(Item("OnNearbyFeaturesExportToGPS:"));
        ASSERT_GT(m_run.Alerts().size(), nBefore) << c.szRadius;
        EXPECT_EQ(m_run.Alerts()[nBefore].strTitle + ": " + m_run.Alerts()[nBefore].strMessage, c.szAlert);
        EXPECT_EQ(!pSim->Waypoints().empty(), c.bSent) << c.szRadius;
        EXPECT_EQ(!pSim->Tracks().empty(), c.bSent) << c.szRadius;
    }
    // The radius typed is kept where the export to a file keeps its own.
    EXPECT_TRUE(fs::exists(m_home.SettingsFile("NearbyFeaturesToFile")));
}

TEST_F(GPSCommands, AD103UnitsTracksWithABadCountAreOneErrorAndTheRestIsReviewed)
{
    struct SCase {
        const char* szName;
        int nTrackCountDelta;
        std::vector<std::string> astrRows;
        size_t nAlerts;
    };
    const SCase kCases[] = {
        {"every kind read", 0, {"ACTIVE LOG", "Ridge", "Spring"}, 0},
        {"the tracks' Records count one too many", 1, {"Ridge", "Spring"}, 1},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.szName);
        auto pSim = UnitFromFile("unit-d103.txt", [&](gpssim::SSwitches& p_sw) {
            p_sw.nRecordsCountDelta = c.nTrackCountDelta;
            p_sw.nRecordsCountCommand = 6;
        });
        std::vector<std::string> astrRows;
        std::string strNote;
        ExpectReview(&astrRows, false, &strNote);
        const std::vector<std::string> astrAlerts = Run("OnUserFeaturesImportFromGPS:");
        ASSERT_EQ(astrAlerts.size(), c.nAlerts) << (astrAlerts.empty() ? "" : astrAlerts[0]);
        if (c.nAlerts) {
            EXPECT_EQ(astrAlerts[0].rfind("Error: ", 0), 0u) << astrAlerts[0];
        }
        // The tracks that were not kept may be missing from the list.
        EXPECT_EQ(strNote.empty(), c.nAlerts == 0) << strNote;
        std::sort(astrRows.begin(), astrRows.end());
        EXPECT_EQ(astrRows, c.astrRows);
        EXPECT_EQ(Stored("Name"), "") << "nothing stored before Import";
    }
}

TEST_F(GPSCommands, AStoreRefusingTheCaptureSaysSoOnce)
{
    // A walk north, a fix 40 m on each time: every fix is recorded.
    std::string strWalk;
    for (int i = 0; i < 12; ++i)
        strWalk += "pvt " + QString::number(-41.2 + i * 40.0 / 111320.0, 'f', 7).toStdString() + "|174.7|300|0|1.5|0\n";
    struct SCase {
        const char* szName;
        int nRefusedAtStart;  // SQLite action refused before the command
        bool bRefuseOnceRecording;
        const char* szStored;
    };
    const SCase kCases[] = {
        // The first store is refused: the command ends there.
        {"the new track refused", SQLITE_INSERT, false, ""},
        // Refused once points arrive: the saves every 5th point are silent,
        // the final one says what was not saved; the track stays as first stored.
        {"its points refused", 0, true, "Z1|0\n"},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.szName);
        auto pSim = Unit(strWalk);
        RefuseStore(c.nRefusedAtStart);
        bool bRefused = false;
        m_run.System().OnSessionTurn(CommunicatorDialog::kSerialLayout, [&](CDialogWindow& p_window, int) {
            CUserFeature* pTrack = View().LiveCaptureFeature();
            if (!pTrack)
                return;
            if (!bRefused && pTrack->Path()->Count() > 0) {
                bRefused = true;
                // The store writes a feature as INSERT OR REPLACE, an
                // insert to the authorizer.
                RefuseStore(SQLITE_INSERT);
            }
            if (pTrack->Path()->Count() >= 7)
                p_window.Press("OnCancel");
        });
        const std::vector<std::string> astrAlerts = Run("OnCaptureCaptureTrack:");
        RefuseStore(0);
        ASSERT_EQ(astrAlerts.size(), 1u);
        EXPECT_EQ(astrAlerts[0].rfind("Error: Could not save \"", 0), 0u) << astrAlerts[0];
        EXPECT_NE(astrAlerts[0].find("UserFeatures.sqlite"), std::string::npos) << astrAlerts[0];
        // The path: its count and 20 bytes a point.
        EXPECT_EQ(Stored("Name, (length(Path) - 4) / 20"), c.szStored);
        EXPECT_EQ(View().LiveCaptureFeature(), nullptr);
        featuretest::Sqlite3(m_home.StoreFile(), "DELETE FROM UserFeatures");
    }
}

TEST_F(GPSCommands, AnNmeaUnitSendingGgaOnlyAveragesItsAltitudes)
{
    if (QStandardPaths::findExecutable("gpsbabel").isEmpty() || QStandardPaths::findExecutable("socat").isEmpty())
        GTEST_SKIP() << "gpsbabel or socat is not installed (scripts/setup installs them)";
    // Three fixes at one place stamped around now, 100, 101 and 103 m.
    PlayNmea("OnCaptureCapturePointByAveraging:", "nmea,gprmc=0,gpvtg=0,gpgsa=0,pause=1",
                    QDateTime::currentSecsSinceEpoch(), {"-41.2|174.7|100", "-41.2|174.7|101", "-41.2|174.7|103"}, 3);
    ExpectAveragedAt101();
}

TEST_F(GPSCommands, AnNmeaTrackOfFixes11MetresApartKeepsEveryThirdWithItsTime)
{
    if (QStandardPaths::findExecutable("gpsbabel").isEmpty() || QStandardPaths::findExecutable("socat").isEmpty())
        GTEST_SKIP() << "gpsbabel or socat is not installed (scripts/setup installs them)";
    // Ten fixes 11 m apart going north, stamped from now (GGA has no date;
    // RMC, sent first, has).
    const qint64 nStart = QDateTime::currentSecsSinceEpoch();
    std::vector<std::string> astrFixes;
    for (int i = 0; i < 10; ++i)
        astrFixes.push_back(QString::number(-41.2 + i * 11.0 / 111320.0, 'f', 7).toStdString() + "|174.7|" +
                            std::to_string(200 + i));
    PlayNmea("OnCaptureCaptureTrack:", "nmea,gpvtg=0,gpgsa=0,pause=1", nStart, astrFixes, 4);
    std::unique_ptr<CDatabaseObject> p = StoredCopy();
    auto* pTrack = dynamic_cast<CUserFeature*>(p.get());
    ASSERT_TRUE(pTrack);
    ASSERT_EQ(pTrack->Path()->Count(), 4);
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const CWorldPoint& wpt = pTrack->Path()->Item(static_cast<unsigned long>(j));
        // The fixes 0, 3, 6 and 9, at their times (days since 1899-12-30).
        EXPECT_NEAR(wpt.Time(), (nStart + 3 * j) / 86400.0 + 25569, 0.1 / 86400);
        // To NMEA's thousandth of a minute.
        EXPECT_NEAR(wpt.Latitude() / kSemicirclesPerDegree, -41.2 + 3 * j * 11.0 / 111320.0, 0.001 / 60);
    }
}
