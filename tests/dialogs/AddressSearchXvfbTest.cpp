// The street-address search in the orograf program itself, on a private X
// server: opened from the Search menu with the mouse and keys, a demo
// address typed as a user types it, the window grabbed and looked at, and Go
// there leaves the map centred on the address (the centre the program keeps
// when it ends).

#include "AppTestSupport.h"
#include "ProgramUnderXvfb.h"

#include "dialogs/AddressSearch.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"

#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <set>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::WaitForWindow;
using apptest::Xdotool;

namespace {

// The stored position of one demo address, found by walking its road.
bool DemoAddress(const CAppHome& p_home, const char* p_szRoad, const char* p_szHouse, int& p_nLat, int& p_nLon)
{
    CMemoryTable table("Addresses");
    if (!table.LoadFromBinFile((p_home.ResourceFolder() + "/Addresses.dat").c_str(), nullptr))
        return false;
    for (int i = 0; i < table.Count(); ++i) {
        if (std::string(table.AsConstString(i, "Name")) != p_szRoad)
            continue;
        std::unique_ptr<CByteStream> pBlock(table.AsByteStream(i, "Addresses"));
        CAddressBlockWalk walk(pBlock->GetData(), pBlock->GetSize());
        SAddressEntry entry;
        while (walk.Next(entry))
            if (std::string(entry.szHouse) == p_szHouse) {
                p_nLat = entry.nLatitude;
                p_nLon = entry.nLongitude;
                return true;
            }
    }
    return false;
}

}  // namespace

TEST(AddressSearchProgram, ADemoAddressFoundFromTheSearchMenuIsGoneTo)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    int nLat = 0;
    int nLon = 0;
    ASSERT_TRUE(DemoAddress(home, "Queen Street, North Egmont", "4/12", nLat, nLon));

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    // Search, then its sixth item (places as the program lays them out on
    // this server's fonts).
    const QStringList astrMenus = apptest::ShownMenus();
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", "186", "8", "click", "1"}));
    ASSERT_TRUE(apptest::WaitForNewMenu(astrMenus));
    Grab("orograf-search-menu");
    ASSERT_TRUE(apptest::MovePointerTo(235, 119));
    ASSERT_TRUE(Xdotool({"click", "1"}));
    const QString strDialog = WaitForWindow("^Search for street address$");
    ASSERT_FALSE(strDialog.isEmpty()) << program.Errors();
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strDialog}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "4/12 Queen Street, North Egmont"}));
    // The pointer off the window, so that no tip comes and goes over the map.
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", "1250", "1000"}));
    const QImage found = apptest::GrabSettled("orograf-address-search", apptest::kMapArea);
    ASSERT_FALSE(found.isNull());
    // A window with text over the map: many colours.
    std::set<QRgb> setColours;
    for (int y = 0; y < found.height(); y += 2)
        for (int x = 0; x < found.width(); x += 2)
            setColours.insert(found.pixel(x, y));
    EXPECT_GT(setColours.size(), 50u);

    // The one row is selected: Go there, by Return in the table (past
    // "Within (km)"; Return in the search box only searches).
    const QRect rectDialog = apptest::WindowGeometry(strDialog);
    ASSERT_TRUE(Xdotool({"key", "Tab", "Tab", "Return"}));
    // The state is written as the program ends: only once the map has moved
    // has the program taken the keys.
    const QImage gone = apptest::GrabUntil(
        "orograf-address-gone-to", [&](const QImage& p) { return apptest::MapChangedOutside(found, p, rectDialog); });
    EXPECT_TRUE(apptest::MapChangedOutside(found, gone, rectDialog)) << "the map did not move";
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    const std::string strLat = home.StateValue("MapCenterDemo", "WLatitude");
    const std::string strLon = home.StateValue("MapCenterDemo", "WLongitude");
    ASSERT_FALSE(strLat.empty());
    EXPECT_LT(apptest::SemicircleDistance(std::stoi(strLat), std::stoi(strLon), nLat, nLon), 5.0);
    // The search's settings: the address typed is the history's first entry.
    EXPECT_NE(home.StateValue("AddressSearchDialogAddresses", "SearchList").find("4/12 Queen Street"), std::string::npos);
}
