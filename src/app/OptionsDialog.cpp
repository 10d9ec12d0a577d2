/*
 * Drives the options dialog over a COrografOptions. LoadDialogData fills the pop-ups, matrices and
 * port combo from fixed tables and from the system (fonts, printers, serial ports), shows each
 * stored value, and records in m_mapShown the text every field shows. ValidateDialogData checks
 * integer ranges, the age margin and the database folder; SaveDialogData then writes back through
 * SaveOptions, which saves a text field only when its text differs from the recorded one, so
 * untouched fields leave their options as they were. m_strPaperFallback and m_strPaperOfEmpty keep
 * an empty or unlisted paper choice stable through load, printer change and save. The actions
 * browse for folders, reload papers on a printer change and fill name limits from a found GPS.
 */
#include "app/OptionsDialog.h"

#include "app/HelpAnchors.h"
#include "app/OrografUtilities.h"
#include "app/OrografView.h"
#include "features/FeatureVocabulary.h"
#include "features/OrografObjectManager.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/StringLists.h"
#include "gps/records/GarminGPS.h"
#include "platform/system/Folders.h"
#include "platform/system/NumberText.h"
#include "platform/system/WholeFile.h"
#include "platform/text/Font.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::IChoice;
using platform::ITextField;

namespace {

// A title shown in a choice and the tag stored with it; the tag, not the item's position, is what
// SelectTag and SelectedTag use.
struct SItem {
    const char* szTitle;
    int nTag;
};

// The fixed items of the pop-ups and radio matrices; each tag is the option
// value the rest of the program uses.
constexpr SItem kScaleMethods[] = {
    {"Keep the real scale", eScaleKeepRealScale},
    {"Use the scale below", eScaleUserScaling},
    {"Use each series' saved scale", eScaleSavedPerSeries},
};
constexpr SItem kAltitudeUnits[] = {{"Metres", eAltitudeMetres}, {"Feet", eAltitudeFeet}};
constexpr SItem kDistanceUnits[] = {
    {"Metric (m, km, ha)", eDistanceKilometres},
    {"Nautical (nm, ft, acres)", eDistanceNauticalMiles},
    {"Statute (ft, mi, acres)", eDistanceStatuteMiles},
};
constexpr SItem kLatLonFormats[] = {
    {"Degrees and minutes", eLatLonDegreesMinutes},
    {"Decimal degrees", eLatLonDecimalDegrees},
};
constexpr SItem kOrientations[] = {{"Portrait", eOrientationPortrait}, {"Landscape", eOrientationLandscape}};
// Added with their position as tag; the GPS kind is selected and saved by title, not tag.
constexpr const char* kGPSKinds[] = {"Garmin", "NMEA"};
// Entry n is added with tag n, so the order has to follow the GPS colour values that SelectTag
// looks for.
constexpr const char* kGPSColors[kGPSColorCount] = {
    "Black",        "Dark red",  "Dark green", "Dark yellow", "Dark blue", "Dark magenta",
    "Dark cyan",    "Light grey", "Dark grey", "Red",         "Green",     "Yellow",
    "Blue",         "Magenta",   "Cyan",       "White",       "Transparent",
};
// Always listed first, so they are offered even when no GPS interface is given or its search finds
// no port.
constexpr const char* kFixedPorts[] = {"AUTO", "USB", "MASS"};
// Shown for an empty stored paper when a printer lists it, and the paper saved after a printer
// change when nothing else is chosen.
constexpr const char* kDefaultPaper = "A4";

// A text field and the bounds handed to the integer range check for it.
struct SRangeCheck {
    const char* szField;
    int nMin;
    int nMax;
};

// Removes every item first, so a second load does not list the items twice.
template <size_t N> void Fill(IChoice* p_pChoice, const SItem (&p_aItems)[N])
{
    p_pChoice->RemoveAllItems();
    for (const SItem& item : p_aItems)
        p_pChoice->AddItem(item.szTitle, item.nTag);
}

// Stable, so names equal but for case keep the order the system gave them.
void SortNoCase(std::vector<std::string>& p_astr)
{
    std::stable_sort(p_astr.begin(), p_astr.end(), [](const std::string& p_a, const std::string& p_b) {
        return strcasecmp(p_a.c_str(), p_b.c_str()) < 0;
    });
}

}  // namespace

std::string OptionsDialog::HelpPage()
{
    return help::kOptions;
}

// Looked up by name on each call; callers use the result without a null check, so the name has to
// exist in the layout.
ITextField* OptionsDialog::Field(const char* p_szName)
{
    return Window()->TextField(p_szName);
}

IChoice* OptionsDialog::Choice(const char* p_szName)
{
    return Window()->Choice(p_szName);
}

// ---- Showing ---------------------------------------------------------------

void OptionsDialog::ShowText(const char* p_szField, const std::string& p_str)
{
    ITextField* pField = Field(p_szField);
    pField->SetText(p_str);
    // What the field gives back may differ from what it was given (text
    // that is not UTF-8): compare with that.
    m_mapShown[p_szField] = pField->Text();
}

// Formatted the same way each time, so ChangedInteger sees no change until the user edits the
// text.
void OptionsDialog::ShowInteger(const char* p_szField, int p_n)
{
    ShowText(p_szField, platform::FormatNumber("%d", p_n));
}

void OptionsDialog::ShowCheck(const char* p_szBox, bool p_b)
{
    Window()->Button(p_szBox)->SetChecked(p_b);
}

void OptionsDialog::ShowColor(const char* p_szWell, unsigned p_nColor)
{
    Window()->ColorWell(p_szWell)->SetColor(OrografUtilities::ColorFromArgb(p_nColor));
}

// Takes the first item carrying the tag; a tag not listed passes -1 to SelectIndex. SelectedTag
// returns false for a negative index, and SaveOptions then keeps the stored option.
void OptionsDialog::SelectTag(const char* p_szChoice, int p_nTag)
{
    IChoice* pChoice = Choice(p_szChoice);
    int iFound = -1;
    for (int i = 0; i < pChoice->Count() && iFound < 0; ++i)
        if (pChoice->ItemTag(i) == p_nTag)
            iFound = i;
    pChoice->SelectIndex(iFound);
}

// Titles match exactly. With p_bAddMissing, a non-empty title not listed is appended and selected,
// so a stored font, GPS kind or printer that is no longer present survives an OK; an empty title
// is never added.
void OptionsDialog::SelectTitle(const char* p_szChoice, const std::string& p_strTitle, bool p_bAddMissing)
{
    IChoice* pChoice = Choice(p_szChoice);
    int iFound = -1;
    for (int i = 0; i < pChoice->Count() && iFound < 0; ++i)
        if (pChoice->ItemTitle(i) == p_strTitle)
            iFound = i;
    if (iFound < 0 && p_bAddMissing && !p_strTitle.empty()) {
        // Tagged with its position, as the loaders tag their items.
        pChoice->AddItem(p_strTitle, pChoice->Count());
        iFound = pChoice->Count() - 1;
    }
    pChoice->SelectIndex(iFound);
}

// Installed families, sorted without regard to case, each tagged with its position.
void OptionsDialog::LoadFontNames()
{
    IChoice* pChoice = Choice("m_popupFeatureFontName");
    pChoice->RemoveAllItems();
    std::vector<std::string> astr = platform::InstalledFontFamilies();
    SortNoCase(astr);
    for (const std::string& str : astr)
        pChoice->AddItem(str, pChoice->Count());
}

// Returns how many printers are listed; 0 means none is known, which decides the paper rules in
// LoadDialogData.
int OptionsDialog::LoadPrinterNames()
{
    IChoice* pChoice = Choice("m_popupMapPrinterName");
    pChoice->RemoveAllItems();
    for (const std::string& str : platform::WindowSystem()->Printers().PrinterNames())
        pChoice->AddItem(str, pChoice->Count());
    return pChoice->Count();
}

// Refills the paper pop-up for the named printer, or with the standard names when the name is
// empty.
void OptionsDialog::LoadPaperSizes(const std::string& p_strPrinterName)
{
    IChoice* pChoice = Choice("m_popupMapPrinterPaperSize");
    pChoice->RemoveAllItems();
    // Without a printer a PDF still takes the paper chosen here.
    std::vector<std::string> astr = p_strPrinterName.empty()
                                        ? platform::StandardPaperNames()
                                        : platform::WindowSystem()->Printers().PaperNames(p_strPrinterName);
    SortNoCase(astr);
    for (const std::string& str : astr)
        pChoice->AddItem(str, pChoice->Count());
}

// Empties the combo by removing item 0 until none remain, then lists the fixed ports and the ports
// the GPS interface finds.
void OptionsDialog::LoadSerialPorts()
{
    platform::IComboBox* pCombo = Window()->ComboBox("m_combGPSPort");
    while (pCombo->Count() > 0)
        pCombo->RemoveItem(0);
    for (const char* sz : kFixedPorts)
        pCombo->AddItem(sz);
    if (!m_pGPS)
        return;
    CAsciiStringVector ports;
    m_pGPS->FindPorts(&ports);
    for (int i = 0; i < ports.Count(); ++i)
        pCombo->AddItem(ports.GetAtConst(i));
}

// Does nothing without options or a window. Every list is filled before any value is selected in
// it, since SelectTag and SelectTitle search only the items present.
void OptionsDialog::LoadDialogData()
{
    if (!m_popt || !Window())
        return;
    COrografOptions& opt = *m_popt;
    LoadFontNames();
    LoadSerialPorts();
    // The printer pop-up has to be filled before a printer is chosen below; its count is asked
    // from the pop-up again there.
    LoadPrinterNames();
    Fill(Choice("m_matrixScalingOptions"), kScaleMethods);
    Fill(Choice("m_matrixOrientation"), kOrientations);
    Fill(Choice("m_popupAltitudeUnits"), kAltitudeUnits);
    Fill(Choice("m_popupDistanceUnits"), kDistanceUnits);
    Fill(Choice("m_popupLatLonFormat"), kLatLonFormats);
    {
        IChoice* pChoice = Choice("m_popupScalePercent");
        pChoice->RemoveAllItems();
        // Every EScaling from eScaling2 to eScaling1200, each tagged with its own value so the
        // stored user scaling selects directly.
        for (int n = eScaling2; n <= eScaling1200; ++n)
            pChoice->AddItem(OrografView::ZoomMenuItemText(n), n);
        pChoice = Choice("m_popupLineStyle");
        pChoice->RemoveAllItems();
        // Line style n is tagged n, so the stored ELineStyle selects directly.
        for (int n = 0; n < kLineStyleCount; ++n)
            pChoice->AddItem(LineStyleFriendlyName(static_cast<ELineStyle>(n)), n);
        pChoice = Choice("m_popupDefaultGPSColor");
        pChoice->RemoveAllItems();
        for (int n = 0; n < kGPSColorCount; ++n)
            pChoice->AddItem(kGPSColors[n], n);
        pChoice = Choice("m_popupGPS");
        pChoice->RemoveAllItems();
        for (const char* sz : kGPSKinds)
            pChoice->AddItem(sz, pChoice->Count());
    }

    // A stored printer that is gone stays listed, so that OK keeps it and
    // its paper.
    const std::string strPrinter = opt.MapPrinterName();
    // A stored printer is selected (added if gone) and its papers listed; with none stored the
    // first listed printer is chosen; with no printer at all the standard papers are loaded.
    if (!strPrinter.empty()) {
        SelectTitle("m_popupMapPrinterName", strPrinter, true);
        LoadPaperSizes(strPrinter);
    } else if (Choice("m_popupMapPrinterName")->Count() > 0) {
        Choice("m_popupMapPrinterName")->SelectIndex(0);
        LoadPaperSizes(Choice("m_popupMapPrinterName")->ItemTitle(0));
    } else {
        LoadPaperSizes("");
    }
    const std::string strPaper = opt.MapPrinterPaperSize();
    // What SaveOptions stores when the paper pop-up has no selection, or shows the paper picked
    // for an empty stored value.
    m_strPaperFallback = strPaper;
    // An empty paper shows A4 when the printer has it, else nothing (and
    // stays empty); a stored paper the printer lacks stays listed. Without
    // a printer it shows the paper a PDF then takes, and stays empty while
    // that is chosen.
    m_strPaperOfEmpty.clear();
    // Only with an empty stored paper and no printer: the system's default paper is shown, and
    // keeping it at OK still stores empty.
    if (strPaper.empty() && Choice("m_popupMapPrinterName")->Count() == 0)
        m_strPaperOfEmpty = platform::DefaultPaperName();
    // Example: stored "Letter" selects it, adding it if absent; stored empty with printers selects
    // A4 only if listed; stored empty without printers selects the default name, never adding it.
    SelectTitle("m_popupMapPrinterPaperSize",
                !strPaper.empty()           ? strPaper
                : m_strPaperOfEmpty.empty() ? std::string(kDefaultPaper)
                                            : m_strPaperOfEmpty,
                !strPaper.empty());

    ShowCheck("m_btnShowUserFeaturesOnPrintout", opt.ShowUserFeaturesOnPrintout());
    ShowCheck("m_btnShowUserFeaturesOnScreen", opt.ShowUserFeaturesOnScreen());
    ShowCheck("m_btnShowDescriptionOnPopups", opt.ShowDescriptionOnPopups());
    ShowCheck("m_btnDrawTickMarksOnPrintout", opt.TicksOnPrintout());
    ShowCheck("m_btnDontAlignPrintoutOnGrid", opt.DontAlignPrintoutOnGrid());
    ShowCheck("m_btnAddGridToOrthoPhotos", opt.AddGrid());
    ShowCheck("m_btnAddDetailOverlayToOrthoPhotos", opt.AddOverlay());
    SelectTag("m_matrixScalingOptions", opt.ScaleMethod());
    SelectTag("m_popupScalePercent", opt.UserScaling());
    ShowText("m_tfMapPath", opt.MapPath());
    ShowText("m_tfSecondaryMapPath", opt.SecondaryMapPath());
    ShowText("m_tfDatabasePath", opt.DatabasePath());
    ShowInteger("m_tfDefaultFontHeight", opt.FeatureFontHeight());
    ShowInteger("m_tfScreenGamma", opt.Gamma());
    SelectTitle("m_popupFeatureFontName", opt.FeatureFontName(), true);
    SelectTag("m_popupLineStyle", opt.LineStyle());
    SelectTag("m_popupAltitudeUnits", opt.AltitudeUnits());
    SelectTag("m_popupDistanceUnits", opt.DistanceUnits());
    SelectTag("m_popupLatLonFormat", opt.LatLonFormat());
    ShowColor("m_cwDefaultTextColor", opt.FeatureFontColor());
    ShowColor("m_cwDefaultTrackColor", opt.TrackColor());
    ShowColor("m_cwDefaultRouteColor", opt.RouteColor());
    ShowColor("m_cwDefaultPointColor", opt.PointColor());
    SelectTag("m_matrixOrientation", opt.MapPrinterOrientation());
    ShowText("m_tfGPSComPortSettings", opt.GPSComPortSettings());
    ShowInteger("m_tfMaxPointName", opt.MaxPointName());
    ShowInteger("m_tfMaxTrackName", opt.MaxTrackName());
    ShowInteger("m_tfMaxRouteName", opt.MaxRouteName());
    ShowCheck("m_btnGPSExtendedCharSet", opt.GPSExtendedCharSet());
    ShowInteger("m_tfTrackConvertMaxPoints", opt.TrackConvertMaxPoints());
    ShowInteger("m_tfTrackConvertTargetDeviation", opt.TrackConvertTargetDeviation());
    ShowInteger("m_tfDubiousTrackSpacing", opt.DubiousTrackSpacing());
    // Two decimals; ChangedText compares with this same string, so an unedited margin is neither
    // parsed nor saved back rounded.
    ShowText("m_tfAgeMargin", platform::FormatNumber("%1.2f", opt.AgeMargin()));
    ShowCheck("m_btnShowDubiousTrackSpacing", opt.ShowDubiousSpacing());
    ShowCheck("m_btnAutoRemoveExcessPoints", opt.AutoRemoveExcessPoints());
    // The GPS kind is matched by title and added if unknown, so OK keeps it.
    SelectTitle("m_popupGPS", opt.GPS(), true);
    {
        // Set as text, not as a selection, since the stored port may be none of the listed ones;
        // its shown text is recorded like a text field's for the change test in SaveOptions.
        platform::IComboBox* pCombo = Window()->ComboBox("m_combGPSPort");
        pCombo->SetText(opt.GPSPort());
        m_mapShown["m_combGPSPort"] = pCombo->Text();
    }
    SelectTag("m_popupDefaultGPSColor", opt.GPSColor());
    ShowColor("m_cwCapturePointerColor", opt.CapturePointerColor());
    ShowInteger("m_tfFlyPitchAngle", opt.FlyPitchAngle());
    ShowInteger("m_tfFlyAltitude", opt.FlyClearance());
    ShowInteger("m_tfFlySpeed", opt.FlySpeed());
    ShowCheck("m_btnRestoreStateAfterFly", opt.RestoreStateAfterFly());
    // The layout opens on its first tab with OK as the default button.
}

// ---- Validating and saving -------------------------------------------------

bool OptionsDialog::ValidateDialogData()
{
    // Checking stops at the first field that fails, so this order decides which invalid field ends
    // the check.
    static constexpr SRangeCheck kBefore[] = {
        {"m_tfMaxPointName", kLeastNameLength, kMostNameLength},
        {"m_tfMaxTrackName", kLeastNameLength, kMostNameLength},
        {"m_tfMaxRouteName", kLeastNameLength, kMostNameLength},
        {"m_tfDubiousTrackSpacing", kLeastDubiousSpacing, kMostDubiousSpacing},
    };
    static constexpr SRangeCheck kAfter[] = {
        {"m_tfScreenGamma", kLeastGamma, kMostGamma},
        {"m_tfTrackConvertMaxPoints", kLeastConvertPoints, kMostConvertPoints},
        {"m_tfTrackConvertTargetDeviation", kLeastConvertDeviation, kMostConvertDeviation},
        {"m_tfDefaultFontHeight", kLeastFontHeight, kMostFontHeight},
        {"m_tfFlyPitchAngle", kLeastFlyPitch, kMostFlyPitch},
        {"m_tfFlyAltitude", kLeastFlyClearance, kMostFlyClearance},
        {"m_tfFlySpeed", kLeastFlySpeed, kMostFlySpeed},
    };
    // Every option has a value in its range: 0 passes only where it is one.
    for (const SRangeCheck& check : kBefore)
        if (!ValidateIntegerRangeTextField(Field(check.szField), check.nMin, check.nMax, false))
            return false;
    // Checked between the two groups as a decimal only, with no range.
    if (!ValidateDecimalTextField(Field("m_tfAgeMargin")))
        return false;
    for (const SRangeCheck& check : kAfter)
        if (!ValidateIntegerRangeTextField(Field(check.szField), check.nMin, check.nMax, false))
            return false;
    // Runs last and only when every field passed, because it can ask questions and create a
    // folder.
    return ValidateDatabaseFolder();
}

// With features loaded in the view, the memory table's count decides; otherwise a non-empty
// regular database file in the stored folder does.
bool OptionsDialog::OldFolderHoldsFeatures() const
{
    if (m_pmvw && m_pmvw->UserFeaturesLoaded())
        return m_pmvw->UserFeatureMemoryTable() && m_pmvw->UserFeatureMemoryTable()->Count() > 0;
    // No view to ask: a store that is not empty.
    struct stat st {};
    // Looks in the stored folder, not the edited one.
    const std::string strStore = std::string(m_popt->DatabasePath()) + "/" + COrografObjectManager::kDatabaseFileName;
    return stat(strStore.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool OptionsDialog::ValidateDatabaseFolder()
{
    std::string strFolder;
    // Untouched, or empty (the default folder is taken at the restart).
    if (!ChangedText("m_tfDatabasePath", strFolder) || strFolder.empty() || !m_popt)
        return true;
    // Quoted once here for every message below.
    const std::string strQuoted = "\"" + strFolder + "\"";
    platform::IAlerts& alerts = platform::WindowSystem()->Alerts();
    const auto Refuse = [&](const std::string& p_strMessage) {
        alerts.Run({"Error", p_strMessage, {"OK"}}, Window());
        Field("m_tfDatabasePath")->Focus();
        return false;
    };
    // Only a path starting with "/" is accepted; any other is refused before the file system is
    // consulted.
    if (strFolder.front() != '/')
        return Refuse("The database folder " + strQuoted + " is not a full path (one that starts with \"/\").");
    std::string strNote;
    struct stat stStore {};
    const std::string strStore = strFolder + "/" + COrografObjectManager::kDatabaseFileName;
    // The note is set only when the new folder differs from the stored one, has no database file,
    // and the old folder holds features. Example: moving from a folder with 12 features to an
    // empty one warns that they stay behind.
    if (std::strcmp(strFolder.c_str(), m_popt->DatabasePath()) != 0 && stat(strStore.c_str(), &stStore) != 0 &&
        OldFolderHoldsFeatures())
        strNote = std::string("\nA new, empty feature database is made there. Your features stay in the old "
                              "folder \"") +
                  m_popt->DatabasePath() + "\"; set the database folder back to it to see them again.";
    struct stat st {};
    // A missing folder (ENOENT) can be created after asking; any other stat failure is refused
    // with its reason.
    if (stat(strFolder.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Refuse("The database folder " + strQuoted + " cannot be used: " + platform::ErrorReason(errno) +
                          ".");
        // Any answer but the first button, Create, returns false with no further alert.
        if (alerts.Run({kDatabaseFolderTitle, "Create the folder " + strQuoted + "?" + strNote, {"Create", "Cancel"}},
                       Window()) != 0)
            return false;
        // Cleared so that a failure which sets no errno can be told apart from one that does.
        errno = 0;
        if (!platform::MakeFolders(strFolder)) {
            // A file on the way leaves no error of its own.
            const std::string strWhy = errno == 0 || errno == ENOENT ? std::string("a part of its path is not a folder")
                                                                      : platform::ErrorReason(errno);
            return Refuse("Could not create the folder " + strQuoted + ": " + strWhy + ".");
        }
        strNote.clear();  // said with the question
    } else if (!S_ISDIR(st.st_mode)) {
        return Refuse("The database folder " + strQuoted + " is a file, not a folder.");
    }
    // As the store will open it: write and enter.
    if (access(strFolder.c_str(), W_OK | X_OK) != 0)
        return Refuse("The database folder " + strQuoted + " cannot be written: " + platform::ErrorReason(errno) +
                      ".");
    // The note gets its own question only when the folder already existed; for a created folder it
    // went with the Create question and was cleared.
    if (!strNote.empty() &&
        alerts.Run({kDatabaseFolderTitle, "The folder " + strQuoted + " holds no feature database." + strNote,
                    {"OK", "Cancel"}},
                   Window()) != 0)
        return false;
    return true;
}

// Always fills p_str with the field's current text and returns true only when it differs from the
// recorded one; operator[] makes an unrecorded field count as shown empty.
bool OptionsDialog::ChangedText(const char* p_szField, std::string& p_str)
{
    p_str = Field(p_szField)->Text();
    return p_str != m_mapShown[p_szField];
}

// Parses only a changed text; otherwise p_n is left as it was.
bool OptionsDialog::ChangedInteger(const char* p_szField, int& p_n)
{
    std::string str;
    if (!ChangedText(p_szField, str))
        return false;
    p_n = FieldIntegerValue(str);
    return true;
}

// When PickedArgb gives no value, false is returned and p_n is left as it was, so the option keeps
// its colour.
bool OptionsDialog::ChangedColor(const char* p_szWell, unsigned& p_n)
{
    const std::optional<uint32_t> n = OrografUtilities::PickedArgb(*Window()->ColorWell(p_szWell));
    if (!n)
        return false;
    p_n = *n;
    return true;
}

// Nothing selected (a negative index) returns false and leaves p_n as it was.
bool OptionsDialog::SelectedTag(const char* p_szChoice, int& p_n)
{
    IChoice* pChoice = Choice(p_szChoice);
    const int i = pChoice->SelectedIndex();
    if (i < 0)
        return false;
    p_n = pChoice->ItemTag(i);
    return true;
}

// Nothing selected returns false and leaves p_str as it was.
bool OptionsDialog::SelectedTitle(const char* p_szChoice, std::string& p_str)
{
    IChoice* pChoice = Choice(p_szChoice);
    const int i = pChoice->SelectedIndex();
    if (i < 0)
        return false;
    p_str = pChoice->ItemTitle(i);
    return true;
}

// Writes into p_popt, which SetFromGPS passes as a copy. Check boxes are always written and tag
// choices whenever one is selected; text fields, integers and colours only when changed.
void OptionsDialog::SaveOptions(COrografOptions* p_popt)
{
    if (!p_popt || !Window())
        return;
    COrografOptions& opt = *p_popt;
    platform::IDialogWindow& window = *Window();
    auto Checked = [&window](const char* p_sz) { return window.Button(p_sz)->IsChecked(); };
    opt.SetShowUserFeaturesOnPrintout(Checked("m_btnShowUserFeaturesOnPrintout"));
    opt.SetShowUserFeaturesOnScreen(Checked("m_btnShowUserFeaturesOnScreen"));
    opt.SetShowDescriptionOnPopups(Checked("m_btnShowDescriptionOnPopups"));
    opt.SetTicksOnPrintout(Checked("m_btnDrawTickMarksOnPrintout"));
    opt.SetDontAlignPrintoutOnGrid(Checked("m_btnDontAlignPrintoutOnGrid"));
    opt.SetAddGrid(Checked("m_btnAddGridToOrthoPhotos"));
    opt.SetAddOverlay(Checked("m_btnAddDetailOverlayToOrthoPhotos"));
    opt.SetGPSExtendedCharSet(Checked("m_btnGPSExtendedCharSet"));
    opt.SetShowDubiousSpacing(Checked("m_btnShowDubiousTrackSpacing"));
    opt.SetAutoRemoveExcessPoints(Checked("m_btnAutoRemoveExcessPoints"));
    opt.SetRestoreStateAfterFly(Checked("m_btnRestoreStateAfterFly"));

    // Reused throughout: each helper writes it only when it returns true, and it is read only
    // then.
    int n = 0;
    if (SelectedTag("m_matrixScalingOptions", n))
        opt.SetScaleMethod(static_cast<EScaleMethod>(n));
    if (SelectedTag("m_popupScalePercent", n))
        opt.SetUserScaling(static_cast<EScaling>(n));
    if (SelectedTag("m_popupLineStyle", n))
        opt.SetLineStyle(static_cast<ELineStyle>(n));
    if (SelectedTag("m_popupAltitudeUnits", n))
        opt.SetAltitudeUnits(static_cast<EAltitudeUnits>(n));
    if (SelectedTag("m_popupDistanceUnits", n))
        opt.SetDistanceUnits(static_cast<EDistanceUnits>(n));
    if (SelectedTag("m_popupLatLonFormat", n))
        opt.SetLatLonFormat(static_cast<ELatLonFormat>(n));
    if (SelectedTag("m_matrixOrientation", n))
        opt.SetMapPrinterOrientation(static_cast<EOrientation>(n));
    if (SelectedTag("m_popupDefaultGPSColor", n))
        opt.SetGPSColor(static_cast<TGPSColor>(n));

    std::string str;
    if (ChangedText("m_tfMapPath", str))
        opt.SetMapPath(str.c_str());
    if (ChangedText("m_tfSecondaryMapPath", str))
        opt.SetSecondaryMapPath(str.c_str());
    if (ChangedText("m_tfDatabasePath", str))
        opt.SetDatabasePath(str.c_str());
    if (ChangedText("m_tfGPSComPortSettings", str))
        opt.SetGPSComPortSettings(str.c_str());
    // The port combo is compared with its recorded text directly, because ChangedText reads text
    // fields only.
    if (str = window.ComboBox("m_combGPSPort")->Text(); str != m_mapShown["m_combGPSPort"])
        opt.SetGPSPort(str.c_str());
    if (ChangedText("m_tfAgeMargin", str))
        opt.SetAgeMargin(platform::ParseDouble(str.c_str()));
    if (SelectedTitle("m_popupFeatureFontName", str))
        opt.SetFeatureFontName(str.c_str());
    if (SelectedTitle("m_popupGPS", str))
        opt.SetGPS(str.c_str());
    if (SelectedTitle("m_popupMapPrinterName", str))
        opt.SetMapPrinterName(str.c_str());
    // No selection, or the paper shown for an empty stored value, stores m_strPaperFallback: the
    // stored paper at load, A4 after a printer change. Example: no printer, empty stored paper,
    // default shown; OK stores empty again.
    if (!SelectedTitle("m_popupMapPrinterPaperSize", str) || (!m_strPaperOfEmpty.empty() && str == m_strPaperOfEmpty))
        str = m_strPaperFallback;
    // Always written, unlike the text fields.
    opt.SetMapPrinterPaperSize(str.c_str());

    if (ChangedInteger("m_tfDefaultFontHeight", n))
        opt.SetFeatureFontHeight(n);
    if (ChangedInteger("m_tfScreenGamma", n))
        opt.SetGamma(n);
    if (ChangedInteger("m_tfMaxPointName", n))
        opt.SetMaxPointName(n);
    if (ChangedInteger("m_tfMaxTrackName", n))
        opt.SetMaxTrackName(n);
    if (ChangedInteger("m_tfMaxRouteName", n))
        opt.SetMaxRouteName(n);
    if (ChangedInteger("m_tfTrackConvertMaxPoints", n))
        opt.SetTrackConvertMaxPoints(n);
    if (ChangedInteger("m_tfTrackConvertTargetDeviation", n))
        opt.SetTrackConvertTargetDeviation(n);
    if (ChangedInteger("m_tfDubiousTrackSpacing", n))
        opt.SetDubiousTrackSpacing(n);
    if (ChangedInteger("m_tfFlyPitchAngle", n))
        opt.SetFlyPitchAngle(n);
    if (ChangedInteger("m_tfFlyAltitude", n))
        opt.SetFlyClearance(n);
    if (ChangedInteger("m_tfFlySpeed", n))
        opt.SetFlySpeed(n);

    unsigned nColor = 0;
    if (ChangedColor("m_cwDefaultTextColor", nColor))
        opt.SetFeatureFontColor(nColor);
    if (ChangedColor("m_cwDefaultTrackColor", nColor))
        opt.SetTrackColor(nColor);
    if (ChangedColor("m_cwDefaultRouteColor", nColor))
        opt.SetRouteColor(nColor);
    if (ChangedColor("m_cwDefaultPointColor", nColor))
        opt.SetPointColor(nColor);
    if (ChangedColor("m_cwCapturePointerColor", nColor))
        opt.SetCapturePointerColor(nColor);
}

void OptionsDialog::SaveDialogData(bool p_bOk)
{
    // A cancel writes nothing.
    if (!p_bOk || !m_popt)
        return;
    // Written first, so CorrectValues adjusts the values just saved.
    SaveOptions(m_popt);
    // The corrections a load makes, so that what is in force now is what
    // the next start reads.
    m_popt->CorrectValues();
}

// ---- Actions ---------------------------------------------------------------

void OptionsDialog::OnAction(const std::string& p_strAction)
{
    // Actions not named here go to the base controller.
    if (p_strAction == "SetFromGPS")
        SetFromGPS();
    else if (p_strAction == "ChangeMapPath")
        ChangeMapPath();
    else if (p_strAction == "ChangeSecondaryMapPath")
        ChangeSecondaryMapPath();
    else if (p_strAction == "ChangeDatabasePath")
        ChangeDatabasePath();
    else if (p_strAction == "PrinterChanged")
        PrinterChanged();
    else
        DialogController::OnAction(p_strAction);
}

// Keeps the chosen paper if the new printer lists it, else selects A4 if listed; the fallbacks are
// reset, so after a printer change no selection saves A4 and the empty-paper rule from loading no
// longer applies.
void OptionsDialog::PrinterChanged()
{
    std::string strPaper;
    // With nothing chosen, the fallback is the paper looked for in the new list.
    if (!SelectedTitle("m_popupMapPrinterPaperSize", strPaper))
        strPaper = m_strPaperFallback;
    std::string strPrinter;
    // With no printer selected, strPrinter stays empty and the standard paper names are loaded.
    SelectedTitle("m_popupMapPrinterName", strPrinter);
    LoadPaperSizes(strPrinter);
    SelectTitle("m_popupMapPrinterPaperSize", strPaper, false);
    if (Choice("m_popupMapPrinterPaperSize")->SelectedIndex() < 0)
        SelectTitle("m_popupMapPrinterPaperSize", kDefaultPaper, false);
    m_strPaperFallback = kDefaultPaper;
    m_strPaperOfEmpty.clear();
}

// One folder, which may be created in the panel; empty when the panel returns nothing, and callers
// then leave their field as it is.
std::string OptionsDialog::BrowseForPath(const std::string& p_strTitle)
{
    platform::SFilePanel panel;
    panel.strTitle = p_strTitle;
    panel.bFolders = true;
    panel.bCanCreateFolders = true;
    panel.bMultiple = false;
    const std::vector<std::string> astr = platform::WindowSystem()->FilePanels().RunOpen(panel, Window());
    return astr.empty() ? std::string() : astr.front();
}

void OptionsDialog::ChangeMapPath()
{
    // Only the field changes; the option is written at OK when the text differs from what was
    // shown.
    if (const std::string str = BrowseForPath("Choose map folder"); !str.empty())
        Field("m_tfMapPath")->SetText(str);
}

void OptionsDialog::ChangeSecondaryMapPath()
{
    if (const std::string str = BrowseForPath("Choose secondary map folder"); !str.empty())
        Field("m_tfSecondaryMapPath")->SetText(str);
}

void OptionsDialog::ChangeDatabasePath()
{
    if (const std::string str = BrowseForPath("Choose database folder"); !str.empty())
        Field("m_tfDatabasePath")->SetText(str);
}

// Modal on the dialog's window, with a single OK button.
void OptionsDialog::ShowAlert(const char* p_szMessage)
{
    platform::WindowSystem()->Alerts().Run({"Error", p_szMessage, {"OK"}}, Window());
}

void OptionsDialog::SetFromGPS()
{
    if (!m_popt)
        return;
    // The model, port and settings being edited are the ones searched with.
    CGarminGPS gps;
    // The copy takes the current edits, leaving m_popt as loaded until OK.
    COrografOptions scratch(*m_popt);
    SaveOptions(&scratch);
    // No GPS interface counts as not found.
    if (!m_pGPS || !m_pGPS->FindGPS(&gps, &scratch, Window())) {
        ShowAlert(kNotFound);
        return;
    }
    // A found but unsupported GPS changes no field.
    if (!gps.Supported()) {
        ShowAlert(kNotSupported);
        return;
    }
    // The fields are set without updating m_mapShown, so these values count as changed and are
    // saved at OK once they pass validation.
    Field("m_tfMaxPointName")->SetText(platform::FormatNumber("%d", gps.MaxPointName()));
    Field("m_tfMaxTrackName")->SetText(platform::FormatNumber("%d", gps.MaxTrackName()));
    Field("m_tfMaxRouteName")->SetText(platform::FormatNumber("%d", gps.MaxRouteName()));
    Window()->Button("m_btnGPSExtendedCharSet")->SetChecked(gps.ExtendedCharSet());
    // The GPS's most route points becomes the track conversion limit.
    Field("m_tfTrackConvertMaxPoints")->SetText(platform::FormatNumber("%d", gps.MaxRoutePoints()));
}
