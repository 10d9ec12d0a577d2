// A hut's property dialog in the orograf program itself, on a private X
// server: the map centred on a hut of the demo area, the pointer on it, its
// context menu's properties item chosen with the keyboard; the dialog is
// grabbed, its name edited as a user types, and OK stores the new row.

#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ProgramUnderXvfb.h"
#include "ViewFeatures.h"

#include "app/UserFeatureClass.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <set>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::WaitForWindow;
using apptest::Xdotool;

namespace {

std::string Row(const CAppHome& p_home, uint32_t p_nId)
{
    return featuretest::Sqlite3(p_home.StoreFile(), "SELECT Name, hex(Attributes) FROM UserFeatures WHERE Id = " +
                                                        std::to_string(p_nId));
}

}  // namespace

TEST(FeatureDialogsProgram, AHutsPropertiesOpenFromItsContextMenuAndOkStoresTheEdit)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    CWorldPoint wpt = apptest::DemoPoint(0, 0);
    wpt.SetAltitude(1012);
    uint32_t nId = 0;
    {
        COrografObjectManager manager(UserFeatureClass());
        ASSERT_TRUE(manager.InitDatabase(home.DatabaseFolder().c_str()));
        auto* pHut = dynamic_cast<CUserFeature*>(UserFeatureClass().CreateObject());
        pHut->SetType(eFeatureHut);
        pHut->SetName("Powell Hut");
        pHut->SetShortName("POWELL HUT");
        pHut->SetGroup1("Tararua");
        pHut->SetDescription("Bunks: 28\nGas cookers in summer");
        pHut->SetGPSProximity(50);
        pHut->SetRoot(wpt);
        nId = apptest::SaveNewFeature(manager, pHut);
        ASSERT_NE(nId, 0u);
    }
    home.WriteState("MapCenterDemo",
                    {{"WLatitude", std::to_string(wpt.Latitude())}, {"WLongitude", std::to_string(wpt.Longitude())}});
    const std::string strBefore = Row(home, nId);

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    // The hut's context menu: Export, Delete, then the properties.
    ASSERT_TRUE(apptest::OpenContextMenuAtMapCentre("orograf-hut-context-menu"));
    ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down", "Return"}));

    const QString strDialog = WaitForWindow("^Point feature$");
    ASSERT_FALSE(strDialog.isEmpty()) << program.Errors();
    QThread::msleep(500);
    const QImage dialog = Grab("orograf-hut-properties");
    ASSERT_FALSE(dialog.isNull());
    // A dialog drawn over the map: light, mostly one colour, with text.
    std::set<QRgb> setColours;
    for (int y = 0; y < dialog.height(); y += 2)
        for (int x = 0; x < dialog.width(); x += 2)
            setColours.insert(dialog.pixel(x, y));
    EXPECT_GT(setColours.size(), 50u);

    // The name field has the focus: its text selected, typing replaces it.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strDialog}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "Powell Hut new"}));
    QThread::msleep(300);
    Grab("orograf-hut-properties-edited");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    // Stored once the program has taken the key.
    testsupport::WaitUntil([&] { return Row(home, nId) != strBefore; });
    const std::string strAfter = Row(home, nId);
    EXPECT_NE(strAfter, strBefore);
    EXPECT_EQ(strAfter.substr(0, strAfter.find('|')), "Powell Hut new");
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}
