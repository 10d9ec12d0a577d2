// The options dialog through the scripted window system: an untouched OK
// keeps every stored byte, the range checks in their order, printers and
// papers, the GPS limits, folder panels and the corrections after OK.

#include "app/OptionsDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/StringLists.h"
#include "gps/records/GarminGPS.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include "TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using platform::fake::CDialogWindow;
using platform::fake::CFakeWindowSystem;

namespace {

// Serialises the options into a byte stream and returns those bytes as a string, so two snapshots
// compare with ==. Tests take one before the dialog and one after to show that a run changed
// nothing, including fields that no control can show. Passing the length explicitly keeps any zero
// bytes in the copy.
std::string Bytes(COrografOptions& p_options)
{
    CByteStream stream;
    p_options.SaveToByteStream(&stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// The receiver search: answers from the test's script and notes what it was
// asked with.
class CFakeGPS : public IOptionsGPS {
public:
    // Always lists the same two device paths. The dialog's port combo shows them after its own
    // fixed entries, as the untouched-OK test expects: AUTO, USB, MASS, then these two.
    void FindPorts(CAsciiStringVector* p_plist) override
    {
        p_plist->AddString("/dev/ttyS0");
        p_plist->AddString("/dev/ttyUSB0");
    }
    // Notes the port and receiver name found in the options it is handed. The SetFromGPS test
    // shows these are the values being edited, not the stored ones. It fails when no model file is
    // set. Otherwise it gives the unit ID 4242, which matches the <ID> in the test's model XML,
    // and loads that unit's protocols from the file.
    bool FindGPS(CGarminGPS* p_pGPS, COrografOptions* p_popt, platform::IWindow*) override
    {
        strAskedPort = p_popt->GPSPort();
        strAskedGPS = p_popt->GPS();
        if (strModelFile.empty())
            return false;
        p_pGPS->SetID(4242);
        p_pGPS->GetProtocolsFromXML(strModelFile.c_str());
        return true;
    }
    std::string strModelFile;  // empty: nothing answers
    // These are never reset between runs, so a check reads whatever the most recent search was
    // asked with.
    std::string strAskedPort;
    std::string strAskedGPS;
};

// Each test gets a fresh temporary folder, a scripted window system whose frames are kept in a
// file in that folder, and the fake receiver search.
class OptionsTest : public testing::Test {
protected:
    // m_tmp is declared before m_system, so it already exists when its File() is called here.
    // Reordering those members would pass a path from an unbuilt folder.
    OptionsTest() : m_system(m_tmp.File("Frames"))
    {
        m_system.Install();
        // The two printers share Letter, but only Office has A4 and only Plotter has A0 and A1.
        // The printer-change cases rely on exactly these differences. The lowercase "a3" also
        // checks the ordering of the paper list.
        m_system.printers.mapPapers = {{"Office", {"Letter", "A4", "a3"}}, {"Plotter", {"A1", "Letter", "A0"}}};
    }

    // Runs the dialog on the options; p_act works the window (it may press
    // OK, Cancel or anything). Answers whether it ended with OK.
    bool Run(COrografOptions& p_options, const std::function<void(CDialogWindow&)>& p_act)
    {
        // The handler is queued before DoModal, so it answers the options window when that window
        // opens. After p_act returns, Cancel is pressed if the window is still up, as it is after
        // a refused OK. Every run therefore ends, and a refusal reports false.
        m_system.ExpectModal(OptionsDialog::kLayout, [&](CDialogWindow& p_window) {
            p_act(p_window);
            if (p_window.IsVisible())
                p_window.Press("OnCancel");
            return 0;
        });
        // A fresh dialog is built for each run. The options go in by pointer, so OK writes
        // straight into the caller's object, and tests read the results from it after Run.
        OptionsDialog dialog;
        dialog.SetOptions(&p_options);
        dialog.SetGPS(&m_gps);
        return dialog.DoModal(OptionsDialog::kLayout, nullptr);
    }
    // Expects one range message; records its text.
    void ExpectMessage()
    {
        // This must be called before Run, because the expectation is queued ahead of the modal
        // that shows the message. Each call covers one message. Its label text is kept so the test
        // can compare the exact wording and count.
        m_system.ExpectModal("MessageDialog", [this](CDialogWindow& p_window) {
            m_astrMessages.push_back(p_window.Label("m_tfMessage")->Text());
            return 0;
        });
    }

    testsupport::CTempFolder m_tmp;
    CFakeWindowSystem m_system;
    CFakeGPS m_gps;
    std::vector<std::string> m_astrMessages;
};

TEST_F(OptionsTest, AnUntouchedOkKeepsEveryStoredByteEvenWhereNoControlCanShowIt)
{
    COrografOptions options;
    // The values below are chosen so that no control can show them faithfully. A dialog that
    // rewrote each field from its control on OK would change the stored bytes.
    options.SetFeatureFontColor(0x80FF8040);  // half transparent
    options.SetTrackColor(0xFF000000);        // fully transparent black
    options.SetRouteColor(0x01020304);
    options.SetPointColor(0x00FFFFFF);
    options.SetCapturePointerColor(0x7F7F7F7F);
    options.SetFeatureFontName("Arial");  // not installed here
    options.SetMapPrinterName("Gone Printer");
    options.SetMapPrinterPaperSize("Tabloid");
    options.SetScaleMethod(static_cast<EScaleMethod>(0));  // no cell has it
    options.SetAgeMargin(0.125);                            // "%1.2f" shows 0.12
    options.SetGPS("Magellan");
    options.SetGPSPort("/dev/ttyACM3");
    options.SetMapPath("/home/me/my maps/\xe9t\xe9");  // Latin-1, not UTF-8
    // -12 lies inside gamma's range of -255 to 255, so the field shows it unchanged. The case
    // checks that a negative number survives the round trip.
    options.SetGamma(-12);
    options.SetLineStyle(eLineStyleThickDashed);
    options.SetDistanceUnits(eDistanceStatuteMiles);
    options.SetUserScaling(eScaling1200);
    options.SetShowDubiousSpacing(true);
    options.SetMapPrinterOrientation(eOrientationLandscape);
    options.SetGPSColor(eGPSColorTransparent);
    // 10000 is the top of the fly speed range of 100 to 10000, an edge value that must pass
    // through unaltered.
    options.SetFlySpeed(10000);
    const std::string strBefore = Bytes(options);

    EXPECT_TRUE(Run(options, [](CDialogWindow& p_window) {
        // A font that is not installed is appended at the end of the list so it can stay selected.
        EXPECT_EQ(p_window.Choices("m_popupFeatureFontName").Titles().back(), "Arial");
        // The stored printer, absent from the installed ones, is appended after them rather than
        // dropped.
        EXPECT_EQ(p_window.Choices("m_popupMapPrinterName").Titles(),
                  (std::vector<std::string>{"Office", "Plotter", "Gone Printer"}));
        // No cell stands for scale method 0, so nothing is selected. OK must then keep the stored
        // method rather than write a default.
        EXPECT_EQ(p_window.Choices("m_matrixScalingOptions").SelectedIndex(), -1);
        // The field shows the rounded 0.12, yet the byte check below finds 0.125 still stored. An
        // unedited field is not read back.
        EXPECT_EQ(p_window.Text("m_tfAgeMargin").strText, "0.12");
        EXPECT_EQ(p_window.Combo("m_combGPSPort").astrItems,
                  (std::vector<std::string>{"AUTO", "USB", "MASS", "/dev/ttyS0", "/dev/ttyUSB0"}));
        EXPECT_EQ(p_window.Text("m_tfScreenGamma").strText, "-12");
        p_window.Press("OnOk");
    }));
    // Byte equality covers every field at once, including the colours' transparency and the
    // Latin-1 path.
    EXPECT_EQ(Bytes(options), strBefore);
}

TEST_F(OptionsTest, ChangedControlsAreStoredAsTheyRead)
{
    COrografOptions options;
    options.SetMapPrinterPaperSize("");
    EXPECT_TRUE(Run(options, [](CDialogWindow& p_window) {
        // An empty paper opens with A4 of the first printer.
        EXPECT_EQ(p_window.Choices("m_popupMapPrinterName").SelectedIndex(), 0);
        auto& paper = p_window.Choices("m_popupMapPrinterPaperSize");
        // The papers are ordered neither as the printer lists them (Letter, A4, a3) nor by plain
        // byte order, which would put "a3" last. Here "a3" comes first and "Letter" last.
        EXPECT_EQ(paper.Titles(), (std::vector<std::string>{"a3", "A4", "Letter"}));
        EXPECT_EQ(paper.ItemTitle(paper.SelectedIndex()), "A4");
        p_window.Text("m_tfAgeMargin").strText = "0.5";
        p_window.Text("m_tfFlySpeed").strText = "250";
        p_window.Combo("m_combGPSPort").strText = "/dev/my gps";  // typed, not listed
        // The colour well takes red, green, blue and alpha as fractions. The expectation below
        // shows alpha 0.5 stored as 0x7F in the top byte and red 1 as 0xFF in the low byte.
        p_window.Well("m_cwDefaultTrackColor").Pick({1, 0, 0, 0.5});
        // Choose answers whether a cell with that title exists, so a renamed cell fails here
        // rather than silently choosing nothing.
        EXPECT_TRUE(p_window.Choices("m_matrixScalingOptions").Choose("Use each series' saved scale"));
        EXPECT_TRUE(p_window.Choices("m_popupDistanceUnits").Choose("Nautical (nm, ft, acres)"));
        p_window.CheckBox("m_btnShowUserFeaturesOnScreen").bChecked = false;
        p_window.Press("OnOk");
    }));
    EXPECT_EQ(options.AgeMargin(), 0.5);
    EXPECT_EQ(options.FlySpeed(), 250);
    EXPECT_STREQ(options.GPSPort(), "/dev/my gps");
    EXPECT_EQ(options.TrackColor(), 0x7F0000FFu);
    EXPECT_EQ(options.ScaleMethod(), eScaleSavedPerSeries);
    EXPECT_EQ(options.DistanceUnits(), eDistanceNauticalMiles);
    EXPECT_FALSE(options.ShowUserFeaturesOnScreen());
    // The printer and paper were never touched, yet the selection the dialog opened with (Office,
    // A4) is what OK stores.
    EXPECT_STREQ(options.MapPrinterName(), "Office");
    EXPECT_STREQ(options.MapPrinterPaperSize(), "A4");
}

TEST_F(OptionsTest, RangeChecksRunInTheirOrderAndTheFirstFailureKeepsTheDialogOpen)
{
    // Fields are typed in their listed order before OK is pressed. Where a case sets two bad
    // fields, the one message shows which check runs first. Max track name 300 is reported before
    // fly speed 50, and dubious spacing 1001 before age margin "x". An empty max point name gets
    // the range message, while "abc" gets "Integer value required".
    struct Case {
        std::vector<std::pair<const char*, const char*>> aFields;
        const char* szMessage;  // null: OK passes
    } const aCases[] = {
        {{{"m_tfMaxPointName", "5"}}, "Integer value between 6 and 255 is required"},
        {{{"m_tfMaxPointName", "6"}}, nullptr},
        {{{"m_tfMaxPointName", "255"}}, nullptr},
        {{{"m_tfMaxPointName", ""}}, "Integer value between 6 and 255 is required"},
        {{{"m_tfMaxPointName", "abc"}}, "Integer value required"},
        {{{"m_tfScreenGamma", "-255"}}, nullptr},
        {{{"m_tfScreenGamma", "-256"}}, "Integer value between -255 and 255 is required"},
        {{{"m_tfAgeMargin", "-0.5"}}, "Decimal value required"},
        {{{"m_tfFlySpeed", "50"}, {"m_tfMaxTrackName", "300"}}, "Integer value between 6 and 255 is required"},
        {{{"m_tfDubiousTrackSpacing", "1001"}, {"m_tfAgeMargin", "x"}},
         "Integer value between 0 and 1000 is required"},
        {{{"m_tfFlyAltitude", "699"}}, "Integer value between 700 and 10000 is required"},
        {{{"m_tfDefaultFontHeight", "1001"}}, "Integer value between 20 and 1000 is required"},
    };
    // Each case starts from default options, so a refusal can be compared against an untouched
    // snapshot.
    for (const Case& c : aCases) {
        COrografOptions options;
        const std::string strBefore = Bytes(options);
        m_astrMessages.clear();
        if (c.szMessage)
            ExpectMessage();
        const bool bOk = Run(options, [&](CDialogWindow& p_window) {
            for (const auto& [szField, szText] : c.aFields)
                p_window.Text(szField).strText = szText;
            p_window.Press("OnOk");
        });
        // Only the first field names the case in failure output, which is enough to tell the cases
        // apart.
        const std::string strCase = c.aFields.front().first + std::string("=") + c.aFields.front().second;
        // OK succeeds exactly when no message is expected. A message keeps the dialog open until
        // Run presses Cancel.
        EXPECT_EQ(bOk, c.szMessage == nullptr) << strCase;
        if (c.szMessage) {
            EXPECT_EQ(m_astrMessages, (std::vector<std::string>{c.szMessage})) << strCase;
            // A refused OK leaves every byte as it was, even when fields checked before the
            // failing one held valid values.
            EXPECT_EQ(Bytes(options), strBefore) << strCase;
        }
    }
}

TEST_F(OptionsTest, IntegersReadTheirPrefix)
{
    COrografOptions options;
    EXPECT_TRUE(Run(options, [](CDialogWindow& p_window) {
        // "30-3" is read as its leading 30, which is within the pitch range of 25 to 90, so OK
        // passes. Likewise "1.5.7" is read as 1.5.
        p_window.Text("m_tfFlyPitchAngle").strText = "30-3";
        p_window.Text("m_tfAgeMargin").strText = "1.5.7";
        p_window.Press("OnOk");
    }));
    EXPECT_EQ(options.FlyPitchAngle(), 30);
    EXPECT_EQ(options.AgeMargin(), 1.5);
}

// Every ranged number field takes only a number within its range: 0 passes
// where the range holds it, and a field without a digit never does.
TEST_F(OptionsTest, EachRangedFieldTakesOnlyANumberInItsRange)
{
    // Each field has its inclusive range and a pointer to the getter that reads the stored value
    // back.
    struct SField {
        const char* szField;
        int nMin;
        int nMax;
        int (COrografOptions::*pfnGet)() const;
    } const aFields[] = {
        {"m_tfMaxPointName", 6, 255, &COrografOptions::MaxPointName},
        {"m_tfMaxTrackName", 6, 255, &COrografOptions::MaxTrackName},
        {"m_tfMaxRouteName", 6, 255, &COrografOptions::MaxRouteName},
        {"m_tfDubiousTrackSpacing", 0, 1000, &COrografOptions::DubiousTrackSpacing},
        {"m_tfScreenGamma", -255, 255, &COrografOptions::Gamma},
        {"m_tfTrackConvertMaxPoints", 3, 512, &COrografOptions::TrackConvertMaxPoints},
        {"m_tfTrackConvertTargetDeviation", 5, 10000, &COrografOptions::TrackConvertTargetDeviation},
        {"m_tfDefaultFontHeight", 20, 1000, &COrografOptions::FeatureFontHeight},
        {"m_tfFlyPitchAngle", 25, 90, &COrografOptions::FlyPitchAngle},
        {"m_tfFlyAltitude", 700, 10000, &COrografOptions::FlyClearance},
        {"m_tfFlySpeed", 100, 10000, &COrografOptions::FlySpeed},
    };
    struct SText {
        const char* szText;
        bool bZero;  // reads as 0 (and passes where 0 is in range)
    } const aTexts[] = {{"", false}, {"--", false}, {"-0", true}, {"0", true}, {"abc", false}, {"99999999999", false}};
    for (const SField& field : aFields) {
        for (const SText& text : aTexts) {
            SCOPED_TRACE(std::string(field.szField) + "=\"" + text.szText + "\"");
            COrografOptions options;
            const std::string strBefore = Bytes(options);
            // Only a zero reading inside the range is accepted. Among these fields, that means
            // dubious spacing (0 to 1000) and gamma (-255 to 255). Max point name, for example,
            // starts at 6, so 0 is refused there.
            const bool bAccepted = text.bZero && field.nMin <= 0 && 0 <= field.nMax;
            m_astrMessages.clear();
            if (!bAccepted)
                ExpectMessage();
            const bool bOk = Run(options, [&](CDialogWindow& p_window) {
                p_window.Text(field.szField).strText = text.szText;
                p_window.Press("OnOk");
            });
            EXPECT_EQ(bOk, bAccepted);
            if (bAccepted) {
                // The getter is called through the member pointer on these options, so the same
                // loop checks every field's stored value.
                EXPECT_EQ((options.*field.pfnGet)(), 0);
                continue;
            }
            const std::string strRange = "Integer value between " + std::to_string(field.nMin) + " and " +
                                         std::to_string(field.nMax) + " is required";
            // Only "abc" draws "Integer value required". Empty, "--", and the oversized number all
            // draw the range message.
            EXPECT_EQ(m_astrMessages, (std::vector<std::string>{std::string(text.szText) == "abc"
                                                                    ? "Integer value required"
                                                                    : strRange}));
            EXPECT_EQ(Bytes(options), strBefore);
        }
    }
}

TEST_F(OptionsTest, ChangingThePrinterKeepsThePaperWhenOfferedElseA4)
{
    struct Case {
        const char* szPrinter;
        const char* szPaper;
        const char* szNewPrinter;
        const char* szStored;  // the paper after OK
    } const aCases[] = {
        {"Office", "Letter", "Plotter", "Letter"},
        {"Plotter", "A0", "Office", "A4"},
        // Neither the paper nor A4 on the new printer: A4 all the same.
        {"Office", "a3", "Plotter", "A4"},
        {"Gone Printer", "Tabloid", "Office", "A4"},
    };
    for (const Case& c : aCases) {
        COrografOptions options;
        options.SetMapPrinterName(c.szPrinter);
        options.SetMapPrinterPaperSize(c.szPaper);
        EXPECT_TRUE(Run(options, [&](CDialogWindow& p_window) {
            ASSERT_TRUE(p_window.Choices("m_popupMapPrinterName").Choose(c.szNewPrinter));
            // The printer's action is pressed after choosing, as a user's pick would fire it, so
            // the paper list follows the new printer before OK.
            p_window.Press("PrinterChanged");
            p_window.Press("OnOk");
        }));
        EXPECT_STREQ(options.MapPrinterName(), c.szNewPrinter);
        EXPECT_STREQ(options.MapPrinterPaperSize(), c.szStored) << c.szPrinter << " " << c.szPaper;
    }
}

// No printer installed: the common papers are offered; an empty paper shows
// the one a PDF then takes (the locale's) and stays empty through an
// untouched OK, a chosen one is stored.
TEST_F(OptionsTest, WithoutAPrinterTheCommonPapersAreOffered)
{
    m_system.printers.mapPapers.clear();
    // setDefault changes the locale for the whole process. The locale is kept here and restored at
    // the end, so later tests do not see the last case's locale.
    const QLocale localeBefore;
    struct SCase {
        const char* szLocale;
        const char* szStored;
        const char* szShown;
        const char* szChosen;  // null: untouched
        const char* szAfter;
    } const aCases[] = {
        {"en_NZ", "", "A4", nullptr, ""},
        {"en_US", "", "Letter", nullptr, ""},
        {"en_NZ", "", "A4", "A3", "A3"},
        {"en_US", "Legal", "Legal", "A4", "A4"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::string(c.szLocale) + " " + c.szStored);
        QLocale::setDefault(QLocale(QString::fromUtf8(c.szLocale)));
        COrografOptions options;
        options.SetMapPrinterPaperSize(c.szStored);
        EXPECT_TRUE(Run(options, [&](CDialogWindow& p_window) {
            auto& paper = p_window.Choices("m_popupMapPrinterPaperSize");
            EXPECT_EQ(paper.Titles(), (std::vector<std::string>{"A3", "A4", "A5", "Legal", "Letter"}));
            // A negative index means nothing is selected, which maps to "" for comparison.
            EXPECT_EQ(paper.SelectedIndex() < 0 ? "" : paper.ItemTitle(paper.SelectedIndex()), c.szShown);
            if (c.szChosen)
                EXPECT_TRUE(paper.Choose(c.szChosen));
            p_window.Press("OnOk");
        }));
        // No printer is installed, so the stored printer name stays empty whatever paper is
        // chosen.
        EXPECT_STREQ(options.MapPrinterName(), "");
        EXPECT_STREQ(options.MapPrinterPaperSize(), c.szAfter);
    }
    QLocale::setDefault(localeBefore);
}

TEST_F(OptionsTest, SetFromGPSFillsTheLimitsOnlyForASupportedUnitAndCancelDiscardsThem)
{
    // The model's ID, 4242, is the one the fake receiver reports. Its MaxRoutePoints of 125 is
    // expected in the track-conversion field.
    const std::string strModels = m_tmp.File("Models.xml");
    testsupport::WriteWholeFile(strModels,
                                "<?xml version=\"1.0\" ?>\n<GPSProtocols><GarminProtocols><Model>"
                                "<ID>4242</ID><Description>Trail 9</Description><MaxRoutePoints>125</MaxRoutePoints>"
                                "<MaxPointName>14</MaxPointName><MaxTrackName>21</MaxTrackName>"
                                "<MaxRouteName>17</MaxRouteName><ExtendedCharSet>T</ExtendedCharSet>"
                                "<ImportProtocols><Protocol><ID>A100</ID></Protocol></ImportProtocols>"
                                "<ExportProtocols><Protocol><ID>A100</ID></Protocol></ExportProtocols>"
                                "</Model></GarminProtocols></GPSProtocols>\n");
    // This file lists no models, so the found unit is unknown and gets the not-supported alert.
    const std::string strUnknown = m_tmp.File("None.xml");
    testsupport::WriteWholeFile(strUnknown, "<?xml version=\"1.0\" ?>\n<GPSProtocols><GarminProtocols/></GPSProtocols>\n");

    // No printers: an untouched OK then changes nothing at all.
    m_system.printers.mapPapers.clear();
    COrografOptions options;
    const std::string strBefore = Bytes(options);
    struct Case {
        std::string strModels;
        const char* szAlert;
    } const aCases[] = {{"", OptionsDialog::kNotFound}, {strUnknown, OptionsDialog::kNotSupported}};
    for (const Case& c : aCases) {
        m_gps.strModelFile = c.strModels;
        // This queues the answer to the one error alert the failed search shows.
        m_system.alerts.Expect(0);
        EXPECT_TRUE(Run(options, [](CDialogWindow& p_window) {
            p_window.Press("SetFromGPS");
            // The field still reads 30 after the failed search. The limits are filled only when a
            // known unit answers.
            EXPECT_EQ(p_window.Text("m_tfMaxPointName").strText, "30");
            p_window.Press("OnOk");
        }));
        ASSERT_FALSE(m_system.alerts.aShown.empty());
        EXPECT_EQ(m_system.alerts.aShown.back().strTitle, "Error");
        EXPECT_EQ(m_system.alerts.aShown.back().strMessage, c.szAlert);
    }
    // Both runs ended with OK. Because there are no printers and the search failed, the stored
    // bytes are unchanged.
    EXPECT_EQ(Bytes(options), strBefore);

    m_gps.strModelFile = strModels;
    EXPECT_FALSE(Run(options, [](CDialogWindow& p_window) {
        // The port is typed but not stored. The check after the run shows the search receives this
        // edited value.
        p_window.Combo("m_combGPSPort").strText = "USB";
        p_window.Press("SetFromGPS");
        EXPECT_EQ(p_window.Text("m_tfMaxPointName").strText, "14");
        EXPECT_EQ(p_window.Text("m_tfMaxTrackName").strText, "21");
        EXPECT_EQ(p_window.Text("m_tfMaxRouteName").strText, "17");
        // The model's MaxRoutePoints fills the track-conversion field. The ExtendedCharSet value
        // "T" ticks the box below it.
        EXPECT_EQ(p_window.Text("m_tfTrackConvertMaxPoints").strText, "125");
        EXPECT_TRUE(p_window.CheckBox("m_btnGPSExtendedCharSet").bChecked);
        p_window.Press("OnCancel");
    }));
    EXPECT_EQ(m_gps.strAskedPort, "USB") << "the port being edited is searched";
    // Cancel discards everything the search filled in.
    EXPECT_EQ(Bytes(options), strBefore);

    EXPECT_TRUE(Run(options, [](CDialogWindow& p_window) {
        p_window.Press("SetFromGPS");
        p_window.Press("OnOk");
    }));
    // With OK, the filled limits are stored, read from the model file.
    EXPECT_EQ(options.MaxPointName(), 14);
    EXPECT_EQ(options.TrackConvertMaxPoints(), 125);
    EXPECT_TRUE(options.GPSExtendedCharSet());
}

TEST_F(OptionsTest, FolderPanelsFillTheirFieldAndCancelLeavesIt)
{
    COrografOptions options;
    options.SetMapPath("/old/maps");
    // The panel expectations are answered in the order the buttons are pressed. The empty answer
    // cancels the map folder panel. The second returns the new folder, made beforehand so that
    // OK's folder check accepts it without an alert.
    m_system.panels.ExpectOpen({});
    const std::string strNewDb = m_tmp.File("new-db");
    std::filesystem::create_directories(strNewDb);
    m_system.panels.ExpectOpen({strNewDb});
    EXPECT_TRUE(Run(options, [](CDialogWindow& p_window) {
        p_window.Press("ChangeMapPath");
        p_window.Press("ChangeDatabasePath");
        p_window.Press("OnOk");
    }));
    ASSERT_EQ(m_system.panels.aShown.size(), 2u);
    EXPECT_EQ(m_system.panels.aShown[0].strTitle, "Choose map folder");
    EXPECT_TRUE(m_system.panels.aShown[0].bFolders);
    EXPECT_TRUE(m_system.panels.aShown[0].bCanCreateFolders);
    EXPECT_EQ(m_system.panels.aShown[1].strTitle, "Choose database folder");
    // The cancelled panel leaves the map path as it was.
    EXPECT_STREQ(options.MapPath(), "/old/maps");
    EXPECT_STREQ(options.DatabasePath(), strNewDb.c_str());
}

TEST_F(OptionsTest, HelpOpensTheOptionsPage)
{
    COrografOptions options;
    // Help leaves the window open, so Run's own Cancel ends it. Only the recorded page name is
    // checked.
    Run(options, [](CDialogWindow& p_window) { p_window.Press("OnHelp"); });
    EXPECT_EQ(m_system.desktop.astrHelp, (std::vector<std::string>{"Options"}));
}

}  // namespace

// A changed database folder on OK: a missing one is made only when the user
// agrees, a file or a folder that cannot be written is refused by name, and
// a folder without a store while the old one holds features says where they
// stay. A refusal keeps the dialog open and the options as they were.
TEST_F(OptionsTest, ANewDatabaseFolderIsCheckedOnOk)
{
    namespace fs = std::filesystem;
    const std::string strOld = m_tmp.File("old-db");
    fs::create_directories(strOld);
    // A store file in the old folder means a move away from it must say where the features stay.
    testsupport::WriteWholeFile(strOld + "/UserFeatures.sqlite", "features");
    const std::string strFile = m_tmp.File("plain-file");
    testsupport::WriteWholeFile(strFile, "x");
    const std::string strLocked = m_tmp.File("locked");
    fs::create_directories(strLocked);
    // With permissions set to read and execute only, writing into the folder is refused unless the
    // test runs with more rights.
    chmod(strLocked.c_str(), 0500);
    // Root writes anywhere: the folder is then writable, as the code finds too.
    const bool bLockedWritable = access(strLocked.c_str(), W_OK | X_OK) == 0;
    const std::string strEmpty = m_tmp.File("empty-db");
    fs::create_directories(strEmpty);
    const std::string strHasStore = m_tmp.File("other-db");
    fs::create_directories(strHasStore);
    testsupport::WriteWholeFile(strHasStore + "/UserFeatures.sqlite", "other");

    struct SCase {
        const char* szName;
        std::string strFolder;
        // One answer is given per alert, in the order the alerts are expected to appear.
        std::vector<int> anAnswers;  // of the alerts, in order
        // Each alert: its title and a text it holds.
        std::vector<std::pair<std::string, std::string>> aAlerts;
        bool bOk;
        // For the plain-file case, the check below also requires the path to be no directory, so
        // this value only notes that the path still exists.
        bool bFolderAfter;  // the folder exists afterwards
    };
    // The parent folder is missing too. The first case expects the whole path to be made when the
    // user agrees.
    const std::string strMissing = m_tmp.File("missing/db");
    const std::string strNote = "Your features stay in the old folder \"" + strOld + "\"";
    std::vector<SCase> aCases = {
        {"missing, created", strMissing, {0}, {{"Database folder", "Create the folder \"" + strMissing + "\"?"}}, true,
         true},
        {"missing, not created", strMissing + "2", {1}, {{"Database folder", strNote}}, false, false},
        {"a file", strFile, {0}, {{"Error", "The database folder \"" + strFile + "\" is a file, not a folder."}}, false,
         true},
        {"not a full path", "db", {0}, {{"Error", "is not a full path"}}, false, false},
        {"empty folder, said", strEmpty, {0}, {{"Database folder", strNote}}, true, true},
        {"empty folder, cancelled", strEmpty, {1}, {{"Database folder", strNote}}, false, true},
        {"a folder with its own store", strHasStore, {}, {}, true, true},
        {"the old folder", strOld, {}, {}, true, true},
    };
    // Which outcome the locked folder gets depends on the access test above, so the expectations
    // follow what the process can actually write.
    if (bLockedWritable)
        aCases.push_back({"a folder that cannot be written (writable here)", strLocked, {0},
                          {{"Database folder", strNote}}, true, true});
    else
        aCases.push_back({"a folder that cannot be written", strLocked, {0},
                          {{"Error", "The database folder \"" + strLocked +
                                         "\" cannot be written: Permission denied."}},
                          false, true});
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        COrografOptions options;
        options.SetDatabasePath(strOld.c_str());
        const std::string strBefore = Bytes(options);
        // Alerts from the previous case are cleared and this case's answers queued before the run,
        // so counts and order are per case.
        m_system.alerts.aShown.clear();
        for (int n : c.anAnswers)
            m_system.alerts.Expect(n);
        const bool bOk = Run(options, [&](CDialogWindow& p_window) {
            p_window.Text("m_tfDatabasePath").strText = c.strFolder;
            p_window.Press("OnOk");
        });
        EXPECT_EQ(bOk, c.bOk);
        // The alert count must match exactly, so an extra or missing question fails here before
        // the texts are checked.
        ASSERT_EQ(m_system.alerts.aShown.size(), c.aAlerts.size());
        for (size_t i = 0; i < c.aAlerts.size(); ++i) {
            EXPECT_EQ(m_system.alerts.aShown[i].strTitle, c.aAlerts[i].first);
            // Each alert need only contain the expected text. Longer wording around it, such as
            // the note following a question, still passes.
            EXPECT_NE(m_system.alerts.aShown[i].strMessage.find(c.aAlerts[i].second), std::string::npos)
                << m_system.alerts.aShown[i].strMessage;
        }
        // The relative "db" is expected not to exist as a directory, so it was neither created nor
        // found.
        EXPECT_EQ(fs::is_directory(c.strFolder), c.bFolderAfter && c.strFolder != strFile);
        // An accepted folder is stored as typed. A refused one leaves the options byte for byte as
        // before.
        if (c.bOk)
            EXPECT_EQ(options.DatabasePath(), c.strFolder);
        else
            EXPECT_EQ(Bytes(options), strBefore);
    }
    // Write permission is restored so the locked folder does not stay unwritable after the test.
    chmod(strLocked.c_str(), 0700);
}
