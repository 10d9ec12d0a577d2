// The presentation and photo modes on the real view over a real store: a
// track walked stop by stop with a hut's three photos (made here), the
// Command key, photos outside a presentation, paths that are missing, not
// regular files or not pictures at all (the photo window decodes within a
// bounded size), navigation routes of 0, 1 and 3 route points, the 3D
// view's flights, and margins that overflow 32 bits.

#include "AppTestSupport.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/PictureDialog.h"
#include "app/UserFeatureClass.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/TrackPresentation.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "display/BaseOrografViewPort.h"
#include "PictureFiles.h"
#include "TestSupport.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;

namespace {

// The demo area, in NZTM metres.
constexpr int kEast = 1691234;
constexpr int kNorth = 5651234;
constexpr const char* kszNoPoints = "Track must have one or more nearby presentation points.";

CWorldPoint Nztm(int p_nEast, int p_nNorth)
{
    CWorldPoint wpt;
    EXPECT_TRUE(wpt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, 0, eProjNZTM));
    return wpt;
}

CProjectedPoint At(int p_nEast, int p_nNorth)
{
    return CProjectedPoint(kEast + p_nEast, kNorth + p_nNorth);
}

std::string FileName(const std::string& p_strPath)
{
    return std::filesystem::path(p_strPath).filename().string();
}

using testsupport::PictureBytes;
using testsupport::PngClaiming;

long MaxResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Where Goto sends the map (the position history records it).
struct CGotos {
    std::vector<CProjectedPoint> apt;
};

// A 3D view that runs and records its flights.
struct C3DView : I3DViewCompanion {
    bool Running() const override { return true; }
    bool CanDo3D() const override { return true; }
    bool Flying() const override { return false; }
    void InvalidateFeatureRect(const CProjectedRect&) override {}
    void RefreshAllSegments() override {}
    void Cancel() override { ++nCancels; }
    void FlyFeature(CUserFeature*, int p_nFrom, int p_nTo) override { aFlights.emplace_back(p_nFrom, p_nTo); }
    void FlyToPoint(CProjectedPoint p_pt) override { aptFlyTo.push_back(p_pt); }
    int nCancels = 0;
    std::vector<std::pair<int, int>> aFlights;
    std::vector<CProjectedPoint> aptFlyTo;
};

// A photo window that cannot be made, recording what it was told.
struct CUnmadePicture : DialogController, IPictureDialog {
    explicit CUnmadePicture(std::vector<std::string>& p_astrLog) : m_astrLog(p_astrLog) {}
    void SetPicturePath(const std::string& p_str) override { m_astrLog.push_back("path " + FileName(p_str)); }
    void SetView(OrografView*) override { m_astrLog.push_back("view"); }
    void SetDontAutoRelease(bool p_b) override { m_astrLog.push_back(p_b ? "kept" : "freed"); }
    bool Create(const std::string& p_strNib, platform::IWindow*) override
    {
        m_astrLog.push_back("create " + p_strNib);
        return false;
    }
    void Show(bool) override { m_astrLog.push_back("show"); }
    DialogController* Controller() override { return this; }
    std::vector<std::string>& m_astrLog;
};

struct SStored {
    const char* szName;
    TFeatureType type;
    std::vector<CWorldPoint> awpt;  // the root, then the path of a line
    bool bPresentPoint = false;
    std::vector<std::string> astrPhotos = {};
    std::vector<const char*> aszRoutePoints = {};  // names stored before
};

class OrografViewPresentation : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_strPhotos);
        Write("hut1.jpg", PictureBytes(40, 30, "JPG"));
        Write("hut2.png", PictureBytes(30, 40, "PNG"));
        Write("hut3.jpg", PictureBytes(20, 20, "JPG"));
    }
    void TearDown() override
    {
        // Closed photo windows are freed once the event is handled.
        m_run.System().RunDeferred();
        for (CUserFeature* p : m_apHeld)
            p->Release();
    }
    std::string Photo(const std::string& p_strName) const { return m_strPhotos + "/" + p_strName; }
    void Write(const std::string& p_strName, const std::string& p_strBytes)
    {
        ASSERT_TRUE(testsupport::WriteWholeFile(Photo(p_strName), p_strBytes));
    }

    // The store holds the features when the program starts.
    void Start(const std::vector<SStored>& p_aStored)
    {
        {
            COrografObjectManager manager(UserFeatureClass());
            ASSERT_TRUE(manager.InitDatabase(m_home.DatabaseFolder().c_str()));
            for (const SStored& stored : p_aStored) {
                auto* pFeature = dynamic_cast<CUserFeature*>(UserFeatureClass().CreateObject());
                pFeature->SetObjectManager(&manager);
                pFeature->SetType(stored.type);
                pFeature->SetName(stored.szName);
                pFeature->SetRoot(stored.awpt.front());
                for (size_t i = 1; i < stored.awpt.size(); ++i)
                    pFeature->AddPathPoint(stored.awpt[i]);
                for (const char* szPoint : stored.aszRoutePoints)
                    pFeature->NavigationPoints()->AddDefinition(m_mapIds.at(szPoint));
                for (const std::string& str : stored.astrPhotos)
                    pFeature->PhotoPaths()->AddString(str.c_str());
                pFeature->SetPresentPoint(stored.bPresentPoint);
                m_mapIds[stored.szName] = apptest::SaveNewFeature(manager, pFeature);
                EXPECT_NE(m_mapIds[stored.szName], 0u);
            }
        }
        m_run.Start();
        ASSERT_TRUE(m_pView->InitSucceeded());
        ASSERT_EQ(m_pView->Projection(), eProjNZTM);
        m_pView->SetGotoListener([this](CProjectedPoint p_pt) { m_gotos.apt.push_back(p_pt); });
        SFeatureDialogs dialogs;
        FillFeatureDialogs(dialogs);
        m_pView->SetFeatureDialogs(dialogs);
    }
    // The stored feature as the view's viewport holds it.
    CUserFeature* Feature(const char* p_szName)
    {
        CUserFeature* p = m_pView->ObjectManager()->UserFeatureFactory(m_mapIds.at(p_szName));
        EXPECT_NE(p, nullptr) << p_szName;
        if (p) {
            p->SetProjection(eProjNZTM);
            m_apHeld.push_back(p);
        }
        return p;
    }
    void Command(const char* p_szSelector)
    {
        platform::SMenuItem item;
        item.strSelector = p_szSelector;
        m_pView->DoCommand(item);
    }
    void PresentClosest(const char* p_szName)
    {
        m_pView->SetClosestFeature(Feature(p_szName));
        Command("OnPresentFeature:");
    }
    // The arrow keys as the map view reads them.
    void Arrow(bool p_bRight)
    {
        if (m_pView->PhotoPresentationMode())
            m_pView->NextPhoto(!p_bRight);
        else if (m_pView->PresentationMode())
            m_pView->NextPresentationPoint(!p_bRight);
    }
    PictureDialog* Picture() const
    {
        IPictureDialog* p = m_pView->PhotoWindow();
        return p ? dynamic_cast<PictureDialog*>(p->Controller()) : nullptr;
    }
    platform::fake::CDialogWindow* PictureWindow() { return m_run.System().Window(PictureDialog::kLayout); }
    // The photos: "off", "armed <index>", or the file shown.
    std::string Photos()
    {
        if (!m_pView->PhotoPresentationMode())
            return Picture() ? "off, window open" : "off";
        if (!Picture())
            return "armed " + std::to_string(m_pView->CurrentPhoto());
        EXPECT_TRUE(PictureWindow() && PictureWindow()->IsVisible());
        return FileName(Picture()->PicturePath());
    }
    // The track point of the stop and the photos.
    std::string State() { return std::to_string(m_pView->CurrentPresentationPoint()) + " " + Photos(); }
    CProjectedPoint LastGoto() const { return m_gotos.apt.empty() ? CProjectedPoint() : m_gotos.apt.back(); }
    void SetPresentMargin(int p_nMetres)
    {
        // Only the stored options carry the margin: a block with it changed.
        CByteStream stream;
        m_pView->Options()->SaveToByteStream(&stream);
        std::string str(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
        const std::string strKey = std::string("PresentMargin") + '\0';
        const size_t nValue = str.find(strKey) + strKey.size();
        ASSERT_NE(nValue, strKey.size() - 1);
        str.replace(nValue, str.find('\0', nValue) - nValue, std::to_string(p_nMetres));
        const auto nBlock = static_cast<uint32_t>(str.size() - 4);
        for (int i = 0; i < 4; ++i)
            str[static_cast<size_t>(i)] = static_cast<char>((nBlock >> (8 * i)) & 0xFF);
        CByteStream changed;
        changed.Write(str.data(), static_cast<int>(str.size()));
        changed.SetPosition(0);
        m_pView->Options()->LoadFromByteStream(&changed);
        ASSERT_EQ(m_pView->Options()->PresentMargin(), p_nMetres);
    }

    // A track east from the corner, a point every 100 m: the hut with photos
    // at point 10, a hut that is no presentation point at 20, a plain one at 30.
    std::vector<SStored> Walk(std::vector<std::string> p_astrPhotos)
    {
        std::vector<CWorldPoint> awpt{Nztm(kEast, kNorth)};
        for (int i = 0; i < 40; ++i)
            awpt.push_back(Nztm(kEast + 100 * i, kNorth));
        return {
            {"Hut A", eFeatureHut, {Nztm(kEast + 1000, kNorth + 10)}, true, std::move(p_astrPhotos)},
            {"Not shown", eFeatureHut, {Nztm(kEast + 2000, kNorth + 10)}, false},
            {"Hut B", eFeaturePlace, {Nztm(kEast + 3000, kNorth - 10)}, true},
            {"Walk", eFeatureTrack, awpt},
        };
    }
    std::vector<std::string> ThreePhotos() const
    {
        std::string strSecond = Photo("hut2.png");
        // Written on another system: the folder's separator a backslash.
        strSecond[strSecond.rfind('/')] = '\\';
        return {Photo("hut1.jpg"), strSecond, Photo("hut3.jpg")};
    }

    CAppHome m_home;
    CRun m_run{m_home};
    OrografView* const m_pView = m_run.pView.get();
    std::map<std::string, uint32_t> m_mapIds;
    std::vector<CUserFeature*> m_apHeld;
    CGotos m_gotos;
    testsupport::CTempFolder m_folder;
    const std::string m_strPhotos = m_folder.Path() + "/Photos";
};

TEST_F(OrografViewPresentation, AWalkStopsAtItsEndsAndPresentationPointsAndShowsTheHutsPhotos)
{
    Start(Walk(ThreePhotos()));
    PresentClosest("Walk");
    ASSERT_TRUE(m_pView->PresentationMode());
    ASSERT_EQ(m_pView->Presentation()->Count(), 4);
    // 100 m east of the start (the track runs east), then the start itself.
    ASSERT_EQ(m_gotos.apt.size(), 2u);
    EXPECT_EQ(m_gotos.apt[0], At(100, 0));
    EXPECT_EQ(m_gotos.apt[1], At(0, 0));
    EXPECT_EQ(State(), "0 off");

    const struct {
        bool bRight;
        const char* szState;
    } aSteps[] = {
        {true, "10 armed -1"},  {true, "10 hut1.jpg"},  {true, "10 hut2.png"}, {true, "10 hut3.jpg"},
        {true, "10 off"},       {true, "30 off"},       {false, "10 armed 3"}, {false, "10 hut3.jpg"},
        {false, "10 hut2.png"}, {false, "10 hut1.jpg"}, {false, "10 off"},     {false, "0 off"},
        {false, "0 off"},       {true, "10 armed -1"},  {true, "10 hut1.jpg"},
    };
    for (const auto& step : aSteps) {
        Arrow(step.bRight);
        EXPECT_EQ(State(), step.szState) << (step.bRight ? "right to " : "left to ") << step.szState;
    }
    // The hut's stop is centred on the hut.
    EXPECT_EQ(m_gotos.apt.back(), At(1000, 10));
    // The backslash became a separator.
    m_pView->NextPhoto(false);
    EXPECT_EQ(Picture()->PicturePath(), Photo("hut2.png"));

    // Stopping leaves the window open; closing it later changes nothing more.
    Command("OnStopPresentingFeature:");
    EXPECT_FALSE(m_pView->PresentationMode());
    EXPECT_FALSE(m_pView->PhotoPresentationMode());
    EXPECT_EQ(m_pView->Presentation(), nullptr);
    EXPECT_EQ(m_pView->PhotoFeature(), nullptr);
    ASSERT_NE(PictureWindow(), nullptr);
    PictureWindow()->Close();
    m_run.System().RunDeferred();
    EXPECT_EQ(m_pView->PhotoWindow(), nullptr);
    EXPECT_EQ(PictureWindow(), nullptr);
    EXPECT_FALSE(m_pView->PresentationMode());
}

TEST_F(OrografViewPresentation, CommandHeldWhileArrivingSkipsTheStopsPhotos)
{
    Start(Walk(ThreePhotos()));
    PresentClosest("Walk");
    m_pView->FlagsChanged(platform::kModCommand);
    Arrow(true);
    EXPECT_EQ(State(), "10 off");
    m_pView->FlagsChanged(0);
    Arrow(true);
    EXPECT_EQ(State(), "30 off");
    Arrow(false);
    EXPECT_EQ(State(), "10 armed 3");
    Command("OnStopPresentingFeature:");
    EXPECT_EQ(m_pView->PhotoFeature(), nullptr);
}

TEST_F(OrografViewPresentation, OutsideAPresentationThePhotosWrapAndStopPhotosClosesTheWindow)
{
    Start(Walk(ThreePhotos()));
    m_pView->SetClosestFeature(Feature("Hut A"));
    Command("OnPhotos:");
    EXPECT_EQ(Photos(), "hut1.jpg");
    EXPECT_EQ(PictureWindow()->Parent(), m_run.window.Window());
    for (const char* sz : {"hut2.png", "hut3.jpg", "hut1.jpg"}) {
        Arrow(true);
        EXPECT_EQ(Photos(), sz);
    }
    Arrow(false);
    EXPECT_EQ(Photos(), "hut3.jpg");
    // Each photo had a window of its own; the closed ones are freed.
    m_run.System().RunDeferred();
    EXPECT_EQ(PictureWindow()->CloseCount(), 0);

    Command("OnStopPresentingPhotos:");
    m_run.System().RunDeferred();
    EXPECT_EQ(Photos(), "off");
    EXPECT_EQ(PictureWindow(), nullptr);
    EXPECT_EQ(m_pView->PhotoFeature(), nullptr);

    // The window's close box ends the photos too.
    Command("OnPhotos:");
    PictureWindow()->Close();
    m_run.System().RunDeferred();
    EXPECT_EQ(Photos(), "off");
    EXPECT_EQ(m_pView->PhotoFeature(), nullptr);
    EXPECT_TRUE(m_run.Alerts().empty());
}

TEST_F(OrografViewPresentation, OnlyRegularFilesAreShownAndAllMissingEndsThePhotosAtOnce)
{
    Start(Walk({}));
    ASSERT_EQ(mkfifo(Photo("fifo.jpg").c_str(), 0600), 0);
    std::filesystem::create_directories(Photo("folder.jpg"));
    CUserFeature* pFeature = new CUserFeature();
    pFeature->AddRef();
    for (const char* sz : {"missing.jpg", "fifo.jpg", "folder.jpg", "hut3.jpg"})
        pFeature->PhotoPaths()->AddString(Photo(sz).c_str());
    m_pView->PresentPhotos(pFeature, 0);
    EXPECT_EQ(Photos(), "hut3.jpg");
    EXPECT_EQ(m_pView->CurrentPhoto(), 3);
    // Forwards from the last: round to the first that exists.
    Arrow(true);
    EXPECT_EQ(Photos(), "hut3.jpg");
    m_pView->OnStopPresentingPhotos();
    EXPECT_TRUE(m_run.Alerts().empty());

    // None exists: no mode, and the first missing file is named.
    pFeature->PhotoPaths()->DeleteAt(3);
    m_run.System().alerts.Expect(0);
    m_pView->PresentPhotos(pFeature, 0);
    EXPECT_EQ(Photos(), "off");
    EXPECT_EQ(m_pView->PhotoFeature(), nullptr);
    ASSERT_EQ(m_run.Alerts().size(), 1u);
    EXPECT_EQ(m_run.Alerts()[0].strTitle, "Error");
    EXPECT_NE(m_run.Alerts()[0].strMessage.find(Photo("missing.jpg")), std::string::npos);
    // Stop photos with no window open is harmless.
    Command("OnStopPresentingPhotos:");
    EXPECT_EQ(Photos(), "off");

    // A window that cannot be made counts as not shown.
    std::vector<std::string> astrLog;
    SFeatureDialogs dialogs;
    dialogs.newPicture = [&astrLog] { return std::unique_ptr<IPictureDialog>(new CUnmadePicture(astrLog)); };
    m_pView->SetFeatureDialogs(dialogs);
    pFeature->PhotoPaths()->AddString(Photo("hut1.jpg").c_str());
    m_run.System().alerts.Expect(0);
    m_pView->PresentPhotos(pFeature, 3);
    EXPECT_EQ(astrLog, (std::vector<std::string>{"path hut1.jpg", "view", "kept", "create PictureDialog"}));
    EXPECT_EQ(Photos(), "off");
    EXPECT_EQ(m_run.Alerts().size(), 2u);
    pFeature->Release();
}

TEST_F(OrografViewPresentation, InAPresentationMissingPhotosLetTheNextArrowMoveOn)
{
    Start(Walk({"/nowhere/a.jpg", "/dev/null", "/dev/zero"}));
    PresentClosest("Walk");
    Arrow(true);
    EXPECT_EQ(State(), "10 armed -1");
    Arrow(true);
    EXPECT_EQ(State(), "10 off");
    Arrow(true);
    EXPECT_EQ(State(), "30 off");
    // In a presentation nothing is alerted.
    EXPECT_TRUE(m_run.Alerts().empty());
}

TEST_F(OrografViewPresentation, PicturesThatDoNotDecodeGiveASmallEmptyWindow)
{
    Start(Walk({}));
    const std::string strJpeg = PictureBytes(64, 48, "JPG");
    const struct {
        const char* szFile;
        std::string strBytes;
        int nWidth, nHeight;  // the picture's own size
        bool bPicture;
    } aCases[] = {
        {"small.jpg", strJpeg, 64, 48, true},
        // Decoded at the window's size, not the file's.
        {"large.png", PictureBytes(3000, 1500, "PNG"), 3000, 1500, true},
        {"portrait.jpg", PictureBytes(900, 1800, "JPG"), 900, 1800, true},
        // Missing rows come out grey.
        {"truncated.jpg", strJpeg.substr(0, strJpeg.size() / 2), 64, 48, true},
        {"header.jpg", strJpeg.substr(0, 20), 320, 240, false},
        {"huge.png", PngClaiming(60000, 60000), 320, 240, false},
        {"huge-as.jpg", PngClaiming(60000, 60000), 320, 240, false},
        {"garbage.jpg", testsupport::RandomBytes(2000, 7), 320, 240, false},
        {"empty.png", "", 320, 240, false},
    };
    const long nKbBefore = MaxResidentKb();
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szFile);
        Write(c.szFile, c.strBytes);
        CUserFeature* pFeature = new CUserFeature();
        pFeature->AddRef();
        pFeature->PhotoPaths()->AddString(Photo(c.szFile).c_str());
        m_pView->PresentPhotos(pFeature, 0);
        pFeature->Release();
        ASSERT_NE(Picture(), nullptr);
        EXPECT_EQ(Picture()->Picture().isNull(), !c.bPicture);
        EXPECT_LE(Picture()->Picture().width(), PictureView::kMaxSide);
        EXPECT_LE(Picture()->Picture().height(), PictureView::kMaxSide);
        const platform::SFrame frame = PictureWindow()->Frame();
        if (c.bPicture) {
            EXPECT_EQ(Picture()->PictureSize(), QSize(c.nWidth, c.nHeight));
            // The window has the picture's shape.
            EXPECT_EQ(frame.height, frame.width * c.nHeight / c.nWidth);
        } else {
            EXPECT_EQ(frame.width, PictureDialog::kEmptyWidth);
            EXPECT_EQ(frame.height, PictureDialog::kEmptyHeight);
        }
        EXPECT_EQ(PictureWindow()->Title(), c.szFile);
        m_pView->OnStopPresentingPhotos();
        m_run.System().RunDeferred();
    }
    // A header's claim allocates nothing like its 14 GB.
    EXPECT_LT(MaxResidentKb() - nKbBefore, 300 * 1024);
}

TEST_F(OrografViewPresentation, AJpegClaimingGigabytesIsRefusedUnreadAndACameraPhotoIsShown)
{
    // A user's report: 119 bytes claiming 60000 x 30000 grey pixels,
    // progressive, took 3.6 GB and 12 s before showing nothing.
    const std::string strClaims =
        testsupport::ReadWholeFile(OROGRAF_SOURCE_DIR "/fuzz/corpus/picture_file/progressive_claims_60000x30000.jpg");
    ASSERT_EQ(strClaims.size(), 119u);
    Write("claims.jpg", strClaims);
    Write("camera.jpg", testsupport::CameraJpeg(4000, 3000, true));
    Start(Walk({Photo("claims.jpg"), Photo("camera.jpg")}));
    m_pView->SetClosestFeature(Feature("Hut A"));

    const long nKbBefore = MaxResidentKb();
    Command("OnPhotos:");
    EXPECT_LT(MaxResidentKb() - nKbBefore, 50 * 1024) << "the claim was believed";
    ASSERT_EQ(Photos(), "claims.jpg");
    EXPECT_TRUE(Picture()->Picture().isNull());
    EXPECT_NE(Picture()->Message().find("cannot be shown: it claims 60000 x 30000 pixels"), std::string::npos)
        << Picture()->Message();
    EXPECT_EQ(PictureWindow()->Frame().width, PictureDialog::kEmptyWidth);

    // The next photo, 12 megapixels from a camera, is shown as ever.
    Arrow(true);
    ASSERT_EQ(Photos(), "camera.jpg");
    EXPECT_EQ(Picture()->PictureSize(), QSize(4000, 3000));
    EXPECT_FALSE(Picture()->Picture().isNull());
    EXPECT_TRUE(Picture()->Message().empty());
    EXPECT_EQ(PictureWindow()->ContentAspectRatio(), (platform::SFrame{0, 0, 4000, 3000}));
    m_pView->OnStopPresentingPhotos();
}

TEST_F(OrografViewPresentation, NavigationRoutesOfNoneOneAndThreeRoutePoints)
{
    std::vector<SStored> aStored = Walk({});
    aStored.push_back({"R0", eFeaturePlace, {Nztm(kEast, kNorth + 2000)}});
    aStored.push_back({"R1", eFeaturePlace, {Nztm(kEast + 1000, kNorth + 2000)}});
    aStored.push_back({"R2", eFeatureHut, {Nztm(kEast + 1000, kNorth + 3000)}, false, {}});
    aStored.push_back({"Nav0", eFeatureNavigationRoute, {Nztm(kEast, kNorth + 2000)}});
    aStored.push_back({"Nav1", eFeatureNavigationRoute, {Nztm(kEast, kNorth + 2000)}, false, {}, {"R1"}});
    aStored.push_back({"Nav3", eFeatureNavigationRoute, {Nztm(kEast, kNorth + 2000)}, false, {}, {"R0", "R1", "R2"}});
    Start(aStored);

    m_run.System().alerts.Expect(0);
    PresentClosest("Nav0");
    ASSERT_EQ(m_run.Alerts().size(), 1u);
    EXPECT_EQ(m_run.Alerts()[0].strTitle, "Error");
    EXPECT_EQ(m_run.Alerts()[0].strMessage, kszNoPoints);
    EXPECT_FALSE(m_pView->PresentationMode());
    EXPECT_TRUE(m_gotos.apt.empty());

    // One route point: approached from 100 m east; the arrows stay on it.
    PresentClosest("Nav1");
    ASSERT_TRUE(m_pView->PresentationMode());
    EXPECT_EQ(m_pView->Presentation(), nullptr);
    ASSERT_EQ(m_gotos.apt.size(), 2u);
    EXPECT_EQ(m_gotos.apt[0], At(1100, 2000));
    EXPECT_EQ(m_gotos.apt[1], At(1000, 2000));
    Arrow(true);
    Arrow(false);
    EXPECT_EQ(m_pView->CurrentPresentationPoint(), 0);
    EXPECT_EQ(LastGoto(), At(1000, 2000));
    Command("OnStopPresentingFeature:");

    // Three: behind the first leg, then each route point, wrapping both ways.
    m_gotos.apt.clear();
    PresentClosest("Nav3");
    ASSERT_EQ(m_gotos.apt.size(), 2u);
    EXPECT_EQ(m_gotos.apt[0], At(-100, 2000));
    EXPECT_EQ(m_gotos.apt[1], At(0, 2000));
    const struct {
        bool bRight;
        int nCurrent, nPrevious;
        CProjectedPoint pt;
    } aSteps[] = {
        {true, 1, 0, At(1000, 2000)}, {true, 2, 1, At(1000, 3000)}, {true, 0, 0, At(0, 2000)},
        {false, 2, 2, At(1000, 3000)}, {false, 1, 1, At(1000, 2000)}, {false, 0, 0, At(0, 2000)},
    };
    for (const auto& step : aSteps) {
        Arrow(step.bRight);
        EXPECT_EQ(m_pView->CurrentPresentationPoint(), step.nCurrent);
        EXPECT_EQ(m_pView->PreviousPresentationPoint(), step.nPrevious);
        EXPECT_EQ(LastGoto(), step.pt) << step.nCurrent;
    }
    // Started at another route point: the map goes there.
    m_pView->PresentFeature(Feature("Nav3"), 2, true);
    EXPECT_EQ(LastGoto(), At(1000, 3000));
    Command("OnStopPresentingFeature:");
    EXPECT_EQ(m_pView->PresentedFeature(), nullptr);
}

TEST_F(OrografViewPresentation, InThe3DViewTheCameraFliesForwardsAndJumpsBack)
{
    Start(Walk({}));
    C3DView view3D;
    SViewCompanions companions;
    companions.p3D = &view3D;
    m_pView->SetCompanions(companions);

    PresentClosest("Walk");
    EXPECT_EQ(view3D.aptFlyTo, std::vector<CProjectedPoint>{At(0, 0)});
    EXPECT_EQ(LastGoto(), At(0, 0));
    Arrow(true);
    EXPECT_EQ(view3D.aFlights, (std::vector<std::pair<int, int>>{{0, 10}}));
    EXPECT_EQ(m_pView->ViewPort()->Center(), At(1000, 0));
    Arrow(false);
    EXPECT_EQ(view3D.aFlights.size(), 1u);
    EXPECT_EQ(LastGoto(), At(0, 0));
    Command("OnStopPresentingFeature:");
    EXPECT_EQ(view3D.nCancels, 1);
}

TEST_F(OrografViewPresentation, TracksWithoutPointsLargeMarginsAndPresentingAgain)
{
    Start(Walk({}));
    // Nothing to walk along.
    CUserFeature* pEmpty = new CUserFeature();
    pEmpty->SetType(eFeatureTrack);
    pEmpty->AddRef();
    m_run.System().alerts.Expect(0);
    m_pView->PresentFeature(pEmpty, 0, false);
    ASSERT_EQ(m_run.Alerts().size(), 1u);
    EXPECT_EQ(m_run.Alerts()[0].strMessage, kszNoPoints);
    EXPECT_FALSE(m_pView->PresentationMode());
    pEmpty->Release();

    // 2000 km of margin: bounds and radius beyond 32 bits, every
    // presentation point reached at the start.
    SetPresentMargin(2000000);
    PresentClosest("Walk");
    ASSERT_NE(m_pView->Presentation(), nullptr);
    ASSERT_EQ(m_pView->Presentation()->Count(), 2);
    EXPECT_EQ(m_pView->Presentation()->StopFeatures(0)->Count(), 2);

    // A presentation replaces the one before; one kept by a series switch
    // goes with the view.
    SetPresentMargin(50);
    PresentClosest("Walk");
    EXPECT_EQ(m_pView->Presentation()->Count(), 4);
    m_pView->PartialCleanup();
    EXPECT_FALSE(m_pView->PresentationMode());
}

}  // namespace
