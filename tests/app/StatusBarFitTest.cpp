// How the status bar's two segments share a width: measured here in
// characters, so that each case shows which text is shortened and which
// fields go whole.

#include "app/StatusBarFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

namespace {

// Characters, not bytes: "°" and the ellipsis are one each.
double Characters(const std::string& p_str)
{
    double d = 0;
    for (unsigned char c : p_str)
        d += (c & 0xC0) != 0x80;
    return d;
}

std::string Shorten(const std::string& p_str, double p_dWidth)
{
    if (Characters(p_str) <= p_dWidth)
        return p_str;
    if (p_dWidth < 1)
        return {};
    std::string str;
    for (size_t i = 0; i < p_str.size(); ++i) {
        const bool bStart = (static_cast<unsigned char>(p_str[i]) & 0xC0) != 0x80;
        if (bStart && Characters(str) + 1 > p_dWidth - 1)
            break;
        str += p_str[i];
    }
    return str + kStatusOmitted;
}

// 22 + 35 + 7 characters; 50 + 15.
const std::string kGrid = "NZTM E1694523 N5652340";
const std::string kLatLon = "  NZGD2000 S39°18.702' E174°03.456'";
const std::string kAltitude = "(~512m)";
const std::string kSheet = "DM01 Egmont Demo Topo50 (synthetic) Edition 1 2009";
const std::string kScale = " 1:50,000(100%)";
const std::array<SStatusParts, 2> kParts = {SStatusParts{"", {kGrid, kLatLon, kAltitude}},
                                            SStatusParts{kSheet, {kScale}}};
constexpr double kGap = 2;

std::array<SStatusShown, 2> Fit(double p_dRoom)
{
    return FitStatusBar(kParts, p_dRoom, kGap, 0.5, Characters, Shorten);
}

}  // namespace

TEST(StatusBarFit, TheSheetIsShortenedFirstThenWholeFieldsGo)
{
    const std::string strPosition = kGrid + kLatLon + kAltitude;
    const struct {
        double dRoom;
        std::string strFirst;
        double dFirst;
        std::string strSecond;
    } aCases[] = {
        // Both fit their halves.
        {140, strPosition, 69, kSheet + kScale},
        // The position keeps its width; the sheet gives way.
        {130, strPosition, 64, kSheet.substr(0, 48) + "…" + kScale},
        {100, strPosition, 64, kSheet.substr(0, 18) + "…" + kScale},
        // No sheet left to shorten: the altitude goes, with a mark.
        {80, kGrid + kLatLon + "…", 58, "DM01…" + kScale},
        // Then the latitude and longitude.
        {40, kGrid + "…", 23, kScale},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.dRoom);
        const std::array<SStatusShown, 2> aShown = Fit(c.dRoom);
        EXPECT_EQ(aShown[0].strText, c.strFirst);
        EXPECT_EQ(aShown[0].dWidth, c.dFirst);
        EXPECT_EQ(aShown[1].strText, c.strSecond);
        EXPECT_EQ(aShown[1].dWidth, c.dRoom - kGap - c.dFirst);
    }
}

// At every width: nothing wider than its segment, the segments within the
// room, and the position only ever as whole fields (a cut "S39°18.70" would
// read as another place).
TEST(StatusBarFit, NoWidthCutsAField)
{
    const std::set<std::string> setWhole = {kGrid + kLatLon + kAltitude, kGrid + kLatLon + "…", kGrid + "…", "…",
                                            ""};
    for (double dRoom = 0; dRoom <= 200; ++dRoom) {
        SCOPED_TRACE(dRoom);
        const std::array<SStatusShown, 2> aShown = Fit(dRoom);
        EXPECT_LE(aShown[0].dWidth + aShown[1].dWidth, std::max(0.0, dRoom - kGap));
        for (const SStatusShown& shown : aShown)
            EXPECT_LE(Characters(shown.strText), shown.dWidth) << shown.strText;
        EXPECT_TRUE(setWhole.count(aShown[0].strText)) << aShown[0].strText;
        const std::string& strMap = aShown[1].strText;
        EXPECT_TRUE(strMap.empty() || strMap.ends_with(kScale) || strMap.ends_with("…")) << strMap;
    }
}

// A shortened text and its fields measured together may need more than
// measured apart (where the ellipsis meets the scale, here 0.6 more), and
// the room may fall between pixels: every segment is then a whole number of
// pixels wide and its text, measured whole, still fits it.
TEST(StatusBarFit, TextsFitTheirWholePixelsWhereLettersMeet)
{
    const auto joined = [](const std::string& p_str) {
        return Characters(p_str) + (p_str.find("\u2026 1:") != std::string::npos ? 0.6 : 0);
    };
    for (double dRoom = 0; dRoom <= 200; dRoom += 0.25) {
        SCOPED_TRACE(dRoom);
        const std::array<SStatusShown, 2> aShown = FitStatusBar(kParts, dRoom, kGap, 0.5, joined, Shorten);
        for (const SStatusShown& shown : aShown) {
            EXPECT_EQ(shown.dWidth, std::floor(shown.dWidth));
            EXPECT_LE(joined(shown.strText), shown.dWidth) << shown.strText;
        }
        EXPECT_LE(aShown[0].dWidth + aShown[1].dWidth, std::max(0.0, dRoom - kGap));
    }
}
