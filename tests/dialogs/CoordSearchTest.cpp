// The coordinate search on the demo installation through the scripted window
// system: the formats the series offers, conversions between them when the
// user switches, typed degree, minute and second signs, what is remembered,
// and Search > Coordinates... going there.
#include "ViewRun.h"
#include "app/FeatureDialogs.h"
#include "dialogs/CoordSearchDialog.h"
#include "dialogs/DialogsWiring.h"
#include "display/BaseOrografViewPort.h"

#include "TestSupport.h"

#include <cmath>
#include <cstring>
#include <charconv>
#include <optional>
#include <gtest/gtest.h>

using apptest::CAppHome;
using apptest::CRun;
using platform::fake::CDialogWindow;

namespace {

constexpr const char* kszEast = "m_tfEast";
constexpr const char* kszNorth = "m_tfNorth";
constexpr const char* kszPopup = "m_popupProjection";

// The constructor checks that the view started in NZTM, because the tests treat
// ViewPort()->Center() as NZTM metres and compare WorldPoint() against eProjNZTM.
class CoordSearch : public testing::Test {
protected:
    CoordSearch()
    {
        m_run.Start();
        EXPECT_TRUE(m_run.pView->InitSucceeded());
        EXPECT_EQ(m_run.pView->Projection(), eProjNZTM);
    }

    // Runs the dialog; p_act plays the user. Answers whether it ended with OK.
    bool Run(CoordSearchDialog& p_dialog, std::function<void(CDialogWindow&)> p_act)
    {
        // The expectation must be registered before DoModal, because the scripted system runs
        // p_act when the layout opens. The result then depends only on which button p_act pressed.
        m_run.System().ExpectModal(CoordSearchDialog::kLayout, [&](CDialogWindow& p_window) {
            p_act(p_window);
            return 0;
        });
        // The state manager is shared by every dialog in one run, so whatever one dialog remembers
        // is what the next one opens with.
        p_dialog.SetStateManager(&m_run.states);
        p_dialog.SetView(m_run.pView.get());
        return p_dialog.DoModal(CoordSearchDialog::kLayout, nullptr);
    }

    // The next message the dialog shows, as "title: text", answered with OK.
    void ExpectMessage(std::vector<std::string>& p_astrMessages)
    {
        // Register this before the press that raises the message. Answering OnOk closes only the
        // message, so control returns to the still-open dialog.
        m_run.System().ExpectModal("MessageDialog", [&p_astrMessages](CDialogWindow& p_message) {
            p_astrMessages.push_back(p_message.Title() + ": " + p_message.Label("m_tfMessage")->Text());
            p_message.Press("OnOk");
            return 0;
        });
    }
    // Chooses a format as the user does.
    static void Switch(CDialogWindow& p_window, const std::string& p_strTitle)
    {
        // Choose only moves the selection; pressing OnProjectionChanged is what makes the dialog
        // convert the fields. A failing ASSERT here returns from Switch, not from the whole test.
        ASSERT_TRUE(p_window.Choices(kszPopup).Choose(p_strTitle)) << p_strTitle;
        p_window.Press("OnProjectionChanged");
    }
    static std::string Texts(CDialogWindow& p_window)
    {
        // Two empty fields give " | ". The tests compare against that string to mean "nothing
        // shown".
        return p_window.Text(kszEast).strText + " | " + p_window.Text(kszNorth).strText;
    }
    static void Type(CDialogWindow& p_window, const std::string& p_strFirst, const std::string& p_strSecond)
    {
        // Writes the field texts directly, with no change handler, as if the user had typed them.
        p_window.Text(kszEast).strText = p_strFirst;
        p_window.Text(kszNorth).strText = p_strSecond;
    }

    CAppHome m_home;
    CRun m_run{m_home};
};

TEST_F(CoordSearch, TheSeriesFormatsThenWgs84RoundTripWithinAMetre)
{
    const CProjectedPoint start = m_run.pView->ViewPort()->Center();
    std::vector<std::string> astrTitles;
    std::vector<std::string> astrTexts;
    CoordSearchDialog dialog;
    const bool bOk = Run(dialog, [&](CDialogWindow& p_window) {
        astrTitles = p_window.Choices(kszPopup).Titles();
        EXPECT_EQ(p_window.Choices(kszPopup).SelectedIndex(), 0) << "the first usable name is preselected";
        EXPECT_EQ(Texts(p_window), " | ") << "nothing remembered yet";
        // The start point is typed in NZTM, then the format is cycled NZGD2000, WGS84, NZTM.
        // astrTexts therefore holds those three formats' texts in that order.
        Type(p_window, std::to_string(start.East()), std::to_string(start.North()));
        for (const char* sz : {"NZGD2000", "WGS84", "NZTM"}) {
            Switch(p_window, sz);
            astrTexts.push_back(Texts(p_window));
        }
        p_window.Press("OnOk");
    });
    ASSERT_TRUE(bOk);
    EXPECT_EQ(astrTitles, (std::vector<std::string>{"NZTM", "NZGD2000", "WGS84"}));
    ASSERT_EQ(astrTexts.size(), 3u);
    EXPECT_EQ(astrTexts[1].substr(0, 1), "E") << "longitude first: " << astrTexts[1];
    // NZGD2000 shows degrees and NZTM shows metres, so the two texts must differ.
    EXPECT_NE(astrTexts[0], astrTexts[2]);
    const CProjectedPoint end = dialog.WorldPoint().ProjectedPoint();
    EXPECT_EQ(dialog.WorldPoint().Projection(), eProjNZTM);
    // After two conversions the final NZTM value must land back within a metre of where it
    // started.
    EXPECT_LE(std::hypot(end.East() - start.East(), end.North() - start.North()), 1.0)
        << astrTexts[0] << " / " << astrTexts[1] << " / " << astrTexts[2];
    EXPECT_EQ(dialog.Format(), eDisplayNZTM);
}

// "E174 3.750" as the display writes it: the letter, degrees and minutes.
struct SAngleText {
    std::string strLetter, strDegrees, strMinutes;
    // Splits the minutes into whole minutes plus seconds to three decimals. For example,
    // strMinutes "3.750" gives dMinutes 3.75, whole part 3 and 0.75 × 60 = 45.000, which returns
    // "3", the same bytes as strPrime, then "45.000". If from_chars fails, dMinutes stays 0.
    std::string Seconds() const
    {
        // Locale-free: the tests run under a decimal-comma locale.
        double dMinutes = 0;
        std::from_chars(strMinutes.data(), strMinutes.data() + strMinutes.size(), dMinutes);
        char sz[32];
        const auto result = std::to_chars(sz, sz + sizeof sz, (dMinutes - static_cast<int>(dMinutes)) * 60,
                                          std::chars_format::fixed, 3);
        return std::to_string(static_cast<int>(dMinutes)) + "\xE2\x80\xB2" + std::string(sz, result.ptr);
    }
};

// The letter is the first character, the degrees run up to the first blank, and the minutes follow
// it. For example, "E174 3.750" splits into "E", "174" and "3.750". A missing blank is only
// reported by the EXPECT and does not stop the test.
SAngleText SplitAngle(const std::string& p_str)
{
    const size_t nBlank = p_str.find(' ');
    EXPECT_NE(nBlank, std::string::npos) << p_str;
    return {p_str.substr(0, 1), p_str.substr(1, nBlank - 1), p_str.substr(nBlank + 1)};
}

TEST_F(CoordSearch, TypedDegreeMinuteAndSecondSignsReadAsTheDisplaysOwn)
{
    // What the dialog itself shows for a position: longitude, latitude.
    const CProjectedPoint centre = m_run.pView->ViewPort()->Center();
    std::string strLon;
    std::string strLat;
    {
        CoordSearchDialog dialog;
        // The dialog converts the typed grid centre into WGS84 and is then cancelled, so nothing
        // is taken from this run except the two texts.
        Run(dialog, [&](CDialogWindow& p_window) {
            Type(p_window, std::to_string(centre.East()), std::to_string(centre.North()));
            Switch(p_window, "WGS84");
            strLon = p_window.Text(kszEast).strText;
            strLat = p_window.Text(kszNorth).strText;
            p_window.Press("OnCancel");
        });
    }
    const SAngleText lon = SplitAngle(strLon);
    const SAngleText lat = SplitAngle(strLat);
    // Every case below hard-codes E for the longitude and S for the latitude, so these asserts
    // guard that assumption about the demo's centre.
    ASSERT_EQ(lon.strLetter, "E");
    ASSERT_EQ(lat.strLetter, "S");
    const std::string strDegree = "\xC2\xB0";
    const std::string strPrime = "\xE2\x80\xB2";
    const std::string strDoublePrime = "\xE2\x80\xB3";
    const struct {
        const char* szName;
        std::string strLon, strLat;
    } aCases[] = {
        {"the display's own text", strLon, strLat},
        {"degree sign and prime", "E" + lon.strDegrees + strDegree + lon.strMinutes + strPrime,
         "S" + lat.strDegrees + strDegree + lat.strMinutes + strPrime},
        {"degree sign and ASCII minute sign", "E" + lon.strDegrees + strDegree + lon.strMinutes + "'",
         "S" + lat.strDegrees + strDegree + lat.strMinutes + "'"},
        {"degrees, minutes and seconds", "E " + lon.strDegrees + strDegree + lon.Seconds() + strDoublePrime,
         "S " + lat.strDegrees + strDegree + lat.Seconds() + strDoublePrime},
        {"masculine ordinal for degrees", "E" + lon.strDegrees + "\xC2\xBA " + lon.strMinutes,
         "S" + lat.strDegrees + "\xC2\xBA " + lat.strMinutes},
        {"hemisphere letters after the numbers", lon.strDegrees + " " + lon.strMinutes + " E",
         lat.strDegrees + strDegree + lat.strMinutes + "'S"},
        {"latitude in the first field", "S" + lat.strDegrees + " " + lat.strMinutes,
         lon.strDegrees + " " + lon.strMinutes + "E"},
        {"the whole position pasted into one field", "", strLat + " " + strLon},
    };
    // The first case, the display's own text, sets the reference. Every other spelling must then
    // read within half a metre of it, not merely near the centre.
    std::optional<CProjectedPoint> reference;
    for (const auto& c : aCases) {
        SCOPED_TRACE(std::string(c.szName) + ": " + c.strLon + " | " + c.strLat);
        CoordSearchDialog dialog;
        const bool bOk = Run(dialog, [&](CDialogWindow& p_window) {
            // The format is switched before typing, so the switch has nothing to convert and the
            // typed texts reach OK unchanged.
            Switch(p_window, "WGS84");
            Type(p_window, c.strLon, c.strLat);
            p_window.Press("OnOk");
        });
        ASSERT_TRUE(bOk);
        const CProjectedPoint pt = dialog.WorldPoint().ProjectedPoint();
        EXPECT_LE(std::hypot(pt.East() - centre.East(), pt.North() - centre.North()), 1.5);
        if (!reference)
            reference = pt;
        EXPECT_LE(std::hypot(pt.East() - reference->East(), pt.North() - reference->North()), 0.5)
            << "the same position as the display's own text";
    }
}

TEST_F(CoordSearch, RemembersThePositionAndFormatOnEveryCloseButNotForAMove)
{
    const CProjectedPoint centre = m_run.pView->ViewPort()->Center();
    std::vector<std::string> astrMessages;
    {
        CoordSearchDialog dialog;
        const bool bOk = Run(dialog, [&](CDialogWindow& p_window) {
            ExpectMessage(astrMessages);
            // Unreadable texts raise the one expected message. The dialog stays open and moves
            // focus to the east field.
            Type(p_window, "not", "here");
            p_window.Press("OnOk");
            EXPECT_TRUE(p_window.Text(kszEast).bFocused);
            Switch(p_window, "NZGD2000");
            EXPECT_EQ(Texts(p_window), "not | here") << "texts that do not read stay";
            // From NZTM, the centre is typed again and converted to WGS84 before OK. This is why
            // "WGS84" is the format that gets remembered.
            Switch(p_window, "NZTM");
            Type(p_window, std::to_string(centre.East()), std::to_string(centre.North()));
            Switch(p_window, "WGS84");
            p_window.Press("OnOk");
        });
        EXPECT_TRUE(bOk);
    }
    EXPECT_EQ(astrMessages, std::vector<std::string>{"Error: Invalid coordinates"});
    EXPECT_EQ(m_home.StateValue(CoordSearchDialog::kszFormatState, "Type"), "WGS84");
    const std::string strLatitude = m_home.StateValue(CoordSearchDialog::kszPointState, "Latitude");
    EXPECT_FALSE(strLatitude.empty());

    // A move by coordinates shows its own point and leaves the remembered one.
    std::string strShown;
    {
        CoordSearchDialog dialog;
        CWorldPoint wpt;
        ASSERT_TRUE(wpt.SetFromProjectedCoordinates(CProjectedPoint(centre.East() + 5000, centre.North()), 0, 0,
                                                    eProjNZTM));
        // With SetDontRemember the preset point, 5000 m east of the centre, is shown but never
        // stored. Closing still stores the format, which the expectations after this block check.
        dialog.SetDontRemember(true);
        dialog.SetWorldPoint(wpt);
        Run(dialog, [&](CDialogWindow& p_window) {
            // The preset opens in the remembered format, WGS84.
            EXPECT_EQ(p_window.Choices(kszPopup).ItemTitle(p_window.Choices(kszPopup).SelectedIndex()), "WGS84");
            strShown = Texts(p_window);
            Switch(p_window, "NZTM");
            p_window.Press("OnCancel");
        });
    }
    EXPECT_EQ(m_home.StateValue(CoordSearchDialog::kszPointState, "Latitude"), strLatitude);
    EXPECT_EQ(m_home.StateValue(CoordSearchDialog::kszFormatState, "Type"), "NZTM") << "every close keeps the format";

    // Reopened: the last position in the last format.
    CoordSearchDialog dialog;
    Run(dialog, [&](CDialogWindow& p_window) {
        // Kept as latitude and longitude: back in the grid within a metre.
        EXPECT_LE(std::abs(std::stoi(p_window.Text(kszEast).strText) - centre.East()), 1) << Texts(p_window);
        EXPECT_LE(std::abs(std::stoi(p_window.Text(kszNorth).strText) - centre.North()), 1) << Texts(p_window);
        p_window.Press("OnCancel");
    });
    // Checked last: the preset point was shown at all, not left as empty fields.
    EXPECT_NE(strShown, " | ");
}

// Decimal degrees with the hemisphere letter, as a user may type them.
std::string Degrees(char p_chPositive, char p_chNegative, double p_d)
{
    // Writes six decimals of the absolute value and chooses the letter by sign. For example, 'N',
    // 'S', -39.5 gives "S39.500000". to_chars ignores the locale.
    char sz[32];
    const auto result = std::to_chars(sz, sz + sizeof sz, std::abs(p_d), std::chars_format::fixed, 6);
    return (p_d < 0 ? p_chNegative : p_chPositive) + std::string(sz, result.ptr);
}

TEST_F(CoordSearch, EachFormatsCaptionsNameWhatItsFieldsHoldAndReadBack)
{
    CWorldPoint wptCentre;
    ASSERT_TRUE(wptCentre.SetFromProjectedCoordinates(m_run.pView->ViewPort()->Center(), 0, 0, eProjNZTM));
    struct SCase {
        const char* szFormat;
        bool bGrid;
        // A position inside the format's own window; those outside the
        // view's grid cannot be gone to, so they only read back.
        double dLatitude, dLongitude;
        bool bInView;
    } const aCases[] = {
        {"NZTM", true, wptCentre.LatitudeAsDegrees(), wptCentre.LongitudeAsDegrees(), true},
        {"NZMG", true, wptCentre.LatitudeAsDegrees(), wptCentre.LongitudeAsDegrees(), true},
        {"UTM4", true, -21.23, -159.78, false},
        {"CITM", true, -43.95, -176.56, false},
        {"NZGD49", false, wptCentre.LatitudeAsDegrees(), wptCentre.LongitudeAsDegrees(), true},
        {"NZGD2000", false, wptCentre.LatitudeAsDegrees(), wptCentre.LongitudeAsDegrees(), true},
        {"WGS84", false, wptCentre.LatitudeAsDegrees(), wptCentre.LongitudeAsDegrees(), true},
        // A series' name that is none of the formats: read as latitude and
        // longitude, shown as nothing.
        {"None", false, wptCentre.LatitudeAsDegrees(), wptCentre.LongitudeAsDegrees(), true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szFormat);
        const EDisplayFormat eFormat = StringToDisplayFormat(c.szFormat);
        const std::string strLon = Degrees('E', 'W', c.dLongitude);
        const std::string strLat = Degrees('N', 'S', c.dLatitude);
        CWorldPoint wpt;
        // Builds the same position directly from degrees into the world point's integer fields. It
        // is later reprojected to get the texts each grid format must show.
        wpt.Set(static_cast<int>(c.dLatitude * 11930464.711111112), static_cast<int>(c.dLongitude * 11930464.711111112),
                0, 0);
        std::string strEastCaption, strNorthCaption, strFirst, strSecond, strBackInWgs84;
        CoordSearchDialog dialog;
        const bool bOk = Run(dialog, [&](CDialogWindow& p_window) {
            // The demo's series offers NZTM, NZGD2000 and WGS84; others offer
            // the rest.
            if (!p_window.Choices(kszPopup).Choose(c.szFormat))
                p_window.Choices(kszPopup).AddItem(c.szFormat, eFormat);
            // The position is always entered in WGS84 and then converted into the format under
            // test.
            Switch(p_window, "WGS84");
            Type(p_window, strLon, strLat);
            Switch(p_window, c.szFormat);
            strEastCaption = p_window.Label("lbl_m_tfEast")->Text();
            strNorthCaption = p_window.Label("lbl_m_tfNorth")->Text();
            strFirst = p_window.Text(kszEast).strText;
            strSecond = p_window.Text(kszNorth).strText;
            // Switching to None leaves both fields empty, so the degrees are typed again to give
            // OK something to read.
            if (eFormat == eDisplayNone)
                Type(p_window, strLon, strLat);
            // Positions inside the view end with OK. Positions outside it cannot be gone to, so
            // they are converted back to WGS84 and cancelled instead.
            if (c.bInView) {
                p_window.Press("OnOk");
                return;
            }
            // What the fields hold reads back as the position.
            Switch(p_window, "WGS84");
            strBackInWgs84 = Texts(p_window);
            p_window.Press("OnCancel");
        });
        EXPECT_EQ(strEastCaption, c.bGrid ? "East:" : "Longitude:");
        EXPECT_EQ(strNorthCaption, c.bGrid ? "North:" : "Latitude:");
        if (c.bGrid) {
            // Reprojects wpt into the format's grid. The dialog must show exactly the integer East
            // and North that std::to_string prints.
            ASSERT_TRUE(wpt.SetProjection(DisplayFormatGrid(eFormat)));
            EXPECT_EQ(strFirst, std::to_string(wpt.East()));
            EXPECT_EQ(strSecond, std::to_string(wpt.North()));
        } else if (eFormat == eDisplayNone) {
            EXPECT_EQ(strFirst + " | " + strSecond, " | ") << "nothing to show it in";
        } else {
            EXPECT_EQ(strFirst.substr(0, 1), strLon.substr(0, 1)) << strFirst;
            EXPECT_EQ(strSecond.substr(0, 1), strLat.substr(0, 1)) << strSecond;
        }
        EXPECT_EQ(bOk, c.bInView);
        if (c.bInView) {
            const CProjectedPoint pt = dialog.WorldPoint().ProjectedPoint();
            ASSERT_TRUE(wpt.SetProjection(eProjNZTM));
            EXPECT_LE(std::hypot(pt.East() - wpt.East(), pt.North() - wpt.North()), 2.0);
        } else {
            EXPECT_EQ(strBackInWgs84.substr(0, 1), strLon.substr(0, 1)) << strBackInWgs84;
            // Checks that the second field begins with the latitude's hemisphere letter.
            EXPECT_NE(strBackInWgs84.find(" | " + strLat.substr(0, 1)), std::string::npos) << strBackInWgs84;
        }
    }
}

TEST_F(CoordSearch, ReopenedAfterTypingTheFieldsShowWhatWasTypedWhereItWasTyped)
{
    // The user's own texts, in the fields their captions name, in each
    // format the demo's series offers; then the dialog is opened again.
    CWorldPoint wpt;
    ASSERT_TRUE(wpt.SetFromProjectedCoordinates(m_run.pView->ViewPort()->Center(), 0, 0, eProjNZTM));
    const struct {
        const char* szFormat;
        std::string strFirst, strSecond;
    } aCases[] = {
        {"NZTM", std::to_string(wpt.East()), std::to_string(wpt.North())},
        // The display's own texts of the position: they read back as typed.
        {"WGS84", "E174 4.029", "S39 17.500"},
        {"NZGD2000", "E174 4.029", "S39 17.500"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szFormat);
        {
            CoordSearchDialog dialog;
            EXPECT_TRUE(Run(dialog, [&](CDialogWindow& p_window) {
                // The format is chosen before typing, so the texts are stored in the format their
                // captions name.
                Switch(p_window, c.szFormat);
                Type(p_window, c.strFirst, c.strSecond);
                p_window.Press("OnOk");
            }));
        }
        std::string strTexts, strCaptions;
        CoordSearchDialog dialog;
        // The second dialog is opened with nothing preset, so its fields come from what the first
        // one remembered.
        Run(dialog, [&](CDialogWindow& p_window) {
            strTexts = Texts(p_window);
            strCaptions = p_window.Label("lbl_m_tfEast")->Text() + " | " + p_window.Label("lbl_m_tfNorth")->Text();
            p_window.Press("OnCancel");
        });
        EXPECT_EQ(strTexts, c.strFirst + " | " + c.strSecond);
        EXPECT_EQ(strCaptions, std::string(c.szFormat) == "NZTM" ? "East: | North:" : "Longitude: | Latitude:");
    }
}

// A field left empty, blank or holding no number is refused in every format:
// the parser alone would read the other field's one number as a six-figure
// grid reference near the view's centre, or ignore the text.
TEST_F(CoordSearch, EmptyBlankOrUnreadableFieldsAreInvalidCoordinates)
{
    // What a user types into the other field: a value of the format, and
    // "174.05", six characters as a six-figure reference has.
    const struct {
        const char* szFormat;
        const char* szFilled;
    } aFormats[] = {
        {"NZTM", "1725676"},  {"NZMG", "2635695"},    {"UTM4", "500000"},       {"CITM", "3500000"},
        {"NZGD49", "E174 3"}, {"NZGD2000", "174.05"}, {"WGS84", "S39 17.500"}, {"None", "174.05"},
        {"NZTM", "174.05"},   {"NZMG", "174.05"},     {"UTM4", "174.05"},       {"CITM", "174.05"},
        {"NZGD49", "174.05"}, {"WGS84", "174.05"},
    };
    // Each of these is combined with a filled value in either field. Across 14 format rows, 5 left
    // texts and 2 sides, this makes 140 runs, and each must raise exactly one message.
    const char* const aszLeft[] = {"", "   ", "abc", "S", "-"};
    for (const auto& format : aFormats) {
        for (const char* szLeft : aszLeft) {
            for (bool bFirstLeft : {false, true}) {
                const std::string strFirst = bFirstLeft ? szLeft : format.szFilled;
                const std::string strSecond = bFirstLeft ? format.szFilled : szLeft;
                SCOPED_TRACE(std::string(format.szFormat) + ": \"" + strFirst + "\" | \"" + strSecond + "\"");
                std::vector<std::string> astrMessages;
                std::string strAfter;
                CoordSearchDialog dialog;
                const bool bOk = Run(dialog, [&](CDialogWindow& p_window) {
                    ExpectMessage(astrMessages);
                    if (!p_window.Choices(kszPopup).Choose(format.szFormat))
                        p_window.Choices(kszPopup).AddItem(format.szFormat, StringToDisplayFormat(format.szFormat));
                    Switch(p_window, format.szFormat);
                    Type(p_window, strFirst, strSecond);
                    p_window.Press("OnOk");
                    // Read after the message has been answered but before Cancel: the refused
                    // texts must still be in the fields.
                    strAfter = Texts(p_window);
                    p_window.Press("OnCancel");
                });
                EXPECT_FALSE(bOk);
                EXPECT_EQ(astrMessages, std::vector<std::string>{"Error: Invalid coordinates"});
                EXPECT_EQ(strAfter, strFirst + " | " + strSecond) << "the user's text stays";
            }
        }
    }
    // After all 140 refused runs no latitude was stored, so a failed OK remembers no position.
    EXPECT_EQ(m_home.StateValue(CoordSearchDialog::kszPointState, "Latitude"), "") << "no position was taken";
}

// A position that reads in its format but lies beyond the map's grid (the
// Chatham Islands and Paris over the demo's mainland map) is called what it
// is, as a mainland place outside the map is; a typo stays invalid. Either
// way the dialog stays open with the user's texts.
TEST_F(CoordSearch, APlaceTheMapCannotHoldIsNotInTheMapNotInvalid)
{
    const struct {
        const char* szFormat;
        const char* szFirst;
        const char* szSecond;
        const char* szMessage;
    } aCases[] = {
        {"NZGD2000", "176 30 W", "44 S", "Error: Coordinates not in currently selected map"},
        {"WGS84", "48.8584, 2.2945", "", "Error: Coordinates not in currently selected map"},
        {"WGS84", "2.2945", "48.8584", "Error: Coordinates not in currently selected map"},
        {"NZGD2000", "174.5", "-41..5", "Error: Invalid coordinates"},
        {"NZGD2000", "176 30 WW", "44 S", "Error: Invalid coordinates"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(std::string(c.szFormat) + ": " + c.szFirst + " | " + c.szSecond);
        std::vector<std::string> astrMessages;
        std::string strAfter;
        CoordSearchDialog dialog;
        const bool bOk = Run(dialog, [&](CDialogWindow& p_window) {
            ExpectMessage(astrMessages);
            Switch(p_window, c.szFormat);
            Type(p_window, c.szFirst, c.szSecond);
            p_window.Press("OnOk");
            strAfter = Texts(p_window);
            // Whether the message is "not in the map" or "invalid", focus returns to the east
            // field.
            EXPECT_TRUE(p_window.Text(kszEast).bFocused);
            p_window.Press("OnCancel");
        });
        EXPECT_FALSE(bOk);
        EXPECT_EQ(astrMessages, std::vector<std::string>{c.szMessage});
        EXPECT_EQ(strAfter, std::string(c.szFirst) + " | " + c.szSecond);
    }
}

// A position typed on the edge of the NZGD2000 window, opened again from a
// point's Properties (a preset point, nothing remembered), shows its texts:
// stored a step beyond the edge it would show nothing.
TEST_F(CoordSearch, AWindowEdgePositionShowsAgainWhenPreset)
{
    {
        CoordSearchDialog dialog;
        // Closing keeps the format, so this cancelled run makes the presets below open in
        // NZGD2000.
        Run(dialog, [&](CDialogWindow& p_window) {
            Switch(p_window, "NZGD2000");
            p_window.Press("OnCancel");
        });
    }
    for (auto [szLon, szLat] : {std::pair{"E164", "S40"}, std::pair{"E174 3", "S33"}, std::pair{"W174", "S44"},
                                std::pair{"E179", "S49"}, std::pair{"W178", "S43"}}) {
        SCOPED_TRACE(std::string(szLon) + " | " + szLat);
        CWorldPoint wpt;
        // Each pair is read the way the dialog reads NZGD2000 text, which gives a point on or near
        // that format's edge.
        ASSERT_TRUE(StrToWorldCoord(szLon, std::strlen(szLon), szLat, std::strlen(szLat), wpt, eDisplayNZGD2000,
                                    wpt, nullptr));
        std::string strFirst, strSecond;
        CoordSearchDialog dialog;
        dialog.SetDontRemember(true);
        dialog.SetWorldPoint(wpt);
        Run(dialog, [&](CDialogWindow& p_window) {
            strFirst = p_window.Text(kszEast).strText;
            strSecond = p_window.Text(kszNorth).strText;
            p_window.Press("OnCancel");
        });
        ASSERT_FALSE(strFirst.empty()) << "shows nothing";
        CWorldPoint wptBack;
        ASSERT_TRUE(StrToWorldCoord(strFirst.data(), strFirst.size(), strSecond.data(), strSecond.size(), wptBack,
                                    eDisplayNZGD2000, wpt, nullptr))
            << strFirst << " | " << strSecond;
        // The point read back must agree with the preset within 200 of the world point's own units
        // on each axis.
        EXPECT_LE(std::abs(wptBack.Latitude() - wpt.Latitude()), 200) << strSecond;
        EXPECT_LE(std::abs(wptBack.Longitude() - wpt.Longitude()), 200) << strFirst;
    }
}

// An abbreviated grid reference needs no second field: typed whole into
// either one, the other left empty, it reads near the view's centre.
TEST_F(CoordSearch, AGridReferenceMayStandAloneInEitherField)
{
    const CProjectedPoint centre = m_run.pView->ViewPort()->Center();
    // Three figures each of hundreds of metres.
    auto figures = [](int p_nMetres) { return std::to_string(p_nMetres / 100 % 1000 + 1000).substr(1); };
    const std::string strReference = figures(centre.East()) + figures(centre.North());
    for (bool bFirst : {true, false}) {
        SCOPED_TRACE(bFirst ? "in the first field" : "in the second field");
        CoordSearchDialog dialog;
        const bool bOk = Run(dialog, [&](CDialogWindow& p_window) {
            Switch(p_window, "NZTM");
            // When the reference is in the first field, the second holds a blank. When it is in
            // the second field, the first is empty, so both forms of "no text" are covered.
            Type(p_window, bFirst ? strReference : "", bFirst ? " " : strReference);
            p_window.Press("OnOk");
        });
        ASSERT_TRUE(bOk);
        const CProjectedPoint pt = dialog.WorldPoint().ProjectedPoint();
        // Three figures are only precise to a hundred metres, hence the 100 m tolerance on each
        // axis.
        EXPECT_LE(std::abs(pt.East() - centre.East()), 100);
        EXPECT_LE(std::abs(pt.North() - centre.North()), 100);
    }
}

TEST_F(CoordSearch, SearchCoordinatesGoesToTheTypedPosition)
{
    SFeatureDialogs dialogs;
    FillFeatureDialogs(dialogs);
    // The feature dialogs must be wired for the menu command to open the coordinate search. The
    // goto listener records each position the view is sent to.
    m_run.pView->SetFeatureDialogs(dialogs);
    std::vector<CProjectedPoint> apt;
    m_run.pView->SetGotoListener([&](CProjectedPoint p_pt) { apt.push_back(p_pt); });
    const CProjectedPoint centre = m_run.pView->ViewPort()->Center();
    const CProjectedPoint target(centre.East() + 1234, centre.North() - 2345);
    // Registered before the menu command, because choosing it opens the dialog modally.
    m_run.System().ExpectModal(CoordSearchDialog::kLayout, [&](CDialogWindow& p_window) {
        Type(p_window, std::to_string(target.East()), std::to_string(target.North()));
        p_window.Press("OnOk");
        return 0;
    });
    ASSERT_TRUE(m_run.System().menus.Choose("OnSearchCoords:"));
    // Exactly one goto to the typed point is expected, and the view must end up centred on it.
    ASSERT_EQ(apt.size(), 1u);
    EXPECT_EQ(apt[0], target);
    EXPECT_EQ(m_run.pView->ViewPort()->Center(), target);
}

}  // namespace
