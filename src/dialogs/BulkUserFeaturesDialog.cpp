/*
 * Lets the user change chosen properties of a set of stored features at once. LoadDialogData first
 * fills each list with the "don't change" marker and its entries. SetupCommonProperties then runs
 * every feature's values through CCommon and CCommonText and sets each control to the shared value
 * or the marker. This must come after the lists are filled, because it selects inside them.
 * Validation checks only fields that have left the marker, and only those that fit the kind of
 * features present; on OK, SaveDialogData runs Apply on each feature inside one ChangeUserFeatures
 * call, and Apply writes only controls that no longer hold the marker.
 */
#include "dialogs/BulkUserFeaturesDialog.h"

#include "dialogs/UserFeatureDialog.h"

#include "app/OrografUtilities.h"
#include "app/OrografView.h"
#include "app/ProgressDialog.h"
#include "app/UndoStack.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "foundation/FeatureStyle.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "gps/records/GpsSymbols.h"
#include "platform/ui/DialogWindow.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Control names in the dialog layout, looked up through Window(); Apply, validation and preset
// code all find controls by these names.
constexpr const char* kGroup1 = "m_combGroup1";
constexpr const char* kGroup2 = "m_combGroup2";
constexpr const char* kType = "m_popupType";
constexpr const char* kTextHeight = "m_tfTextHeight";
constexpr const char* kAlpha = "m_tfAlphaBlend";
constexpr const char* kProximity = "m_tfGPSProximity";
constexpr const char* kDontShowName = "m_chkDontShowNameOnMap";
constexpr const char* kHideOnScreen = "m_chkHideOnScreen";
constexpr const char* kHideOnPrintOut = "m_chkHideOnPrintOut";
constexpr const char* kPresentationPoint = "m_chkPresentationPoint";
constexpr const char* kRemakeShortName = "m_chkRemakeShortName";
constexpr const char* kClearDescriptions = "m_chkClearDescriptions";
constexpr const char* kTextColor = "m_cwTextColor";
constexpr const char* kColor = "m_cwColor";
constexpr const char* kGPSColor = "m_popupGPSColor";
constexpr const char* kGPSSymbol = "m_combGPSSymbol";
constexpr const char* kLineStyle = "m_popupLineStyle";
constexpr const char* kPitch = "m_tfFlyPitchAngle";
constexpr const char* kClearance = "m_tfFlyClearance";
constexpr const char* kSpeed = "m_tfFlySpeed";

// Borrowed from the single-feature dialog, so a bulk edit accepts the same text-height and alpha
// ranges as editing one feature.
constexpr int kMinTextHeight = UserFeatureDialog::kMinTextHeight;
constexpr int kMaxTextHeight = UserFeatureDialog::kMaxTextHeight;
constexpr int kMaxAlpha = UserFeatureDialog::kMaxAlpha;

// "Differs": a value the features do not share. A colour not set (all 32
// bits) reads as -1 too and so shows as different.
constexpr int64_t kDiffers = -1;
// The build fails if the unset colour stops truncating to the "differs" value, which would let an
// unset colour show as a real shared colour.
static_assert(static_cast<int32_t>(kColorNotSet) == kDiffers);

// Yields null for objects that are not CUserFeature, and Features leaves those out; these are the
// "loadable" features the other methods count.
CUserFeature* AsFeature(CDatabaseObject* p_pObject)
{
    return dynamic_cast<CUserFeature*>(p_pObject);
}

// The loadable features of the collection, in its order.
std::vector<CUserFeature*> Features(CDatabaseObjectCollection* p_pc)
{
    // A null collection gives an empty list, so every loop over Features simply does nothing.
    std::vector<CUserFeature*> a;
    for (int i = 0; p_pc && i < p_pc->Count(); ++i)
        if (CUserFeature* p = AsFeature(p_pc->Item(i)))
            a.push_back(p);
    return a;
}

bool IsMarker(const std::string& p_str)
{
    return p_str == BulkUserFeaturesDialog::kDontChange;
}

// A validated number field; empty stores 0.
int IntegerOf(const std::string& p_str)
{
    // n stays 0 when no digits follow, so " +12" gives 12, while "" and "x" give 0; text after the
    // number is ignored.
    int n = 0;
    const char* pEnd = p_str.data() + p_str.size();
    const char* p = p_str.data();
    while (p < pEnd && *p == ' ')
        ++p;
    // The leading '+' is skipped by hand because std::from_chars does not accept a plus sign.
    if (p < pEnd && *p == '+')
        ++p;
    std::from_chars(p, pEnd, n);
    return n;
}

// A symbol's description, or its number; -1 for any other text.
int SymbolOf(const std::string& p_str)
{
    // A known description wins; otherwise the whole text must be a decimal number, so "12" gives
    // 12 while "12a" and "" give -1, and Apply ignores any result below 0.
    const int nCode = SymbolFromDescription(p_str.c_str());
    if (nCode >= 0)
        return nCode;
    int n = -1;
    const char* pEnd = p_str.data() + p_str.size();
    auto [p, ec] = std::from_chars(p_str.data(), pEnd, n);
    return ec == std::errc() && p == pEnd && !p_str.empty() ? n : -1;
}

// One property over all features: the first feature's value, or "differs".
class CCommon {
public:
    // A property that does not apply to this mix of features starts as "differs". It stays that
    // way, because Add only ever keeps -1 or replaces it with -1.
    explicit CCommon(bool p_bTaken = true) : m_n(p_bTaken ? std::optional<int64_t>() : kDiffers) {}
    void Add(int64_t p_n)
    {
        // The first value is kept; any later different value turns it into -1 for good. For
        // example, adding 5, 5, 7 gives -1, and so does adding the real value -1.
        if (!m_n)
            m_n = p_n;
        else if (*m_n != p_n)
            m_n = kDiffers;
    }
    // No feature at all counts as "differs".
    int64_t Value() const { return m_n.value_or(kDiffers); }
    bool Differs() const { return Value() == kDiffers; }

private:
    std::optional<int64_t> m_n;
};

// The text counterpart of CCommon: Value is empty when no feature was added or when two features'
// texts differ, and a null text counts as "".
class CCommonText {
public:
    void Add(const char* p_sz)
    {
        const std::string str = p_sz ? p_sz : "";
        // Once m_str is reset it stays empty, because the comparison only runs while a shared text
        // is still held.
        if (!m_bAny)
            m_str = str;
        else if (m_str && *m_str != str)
            m_str.reset();
        m_bAny = true;
    }
    std::optional<std::string> Value() const { return m_bAny ? m_str : std::nullopt; }

private:
    bool m_bAny = false;
    std::optional<std::string> m_str;
};

// Falls back to index 0, which StartChoice made the marker, when no item has that title, so an
// unknown value shows as "don't change".
void SelectTitle(platform::IChoice* p_pChoice, const std::string& p_strTitle)
{
    for (int i = 0; i < p_pChoice->Count(); ++i)
        if (p_pChoice->ItemTitle(i) == p_strTitle) {
            p_pChoice->SelectIndex(i);
            return;
        }
    p_pChoice->SelectIndex(0);
}

std::string SelectedTitle(platform::IChoice* p_pChoice)
{
    // No selection (index -1) reads as the marker, so Apply changes nothing for that control.
    const int i = p_pChoice->SelectedIndex();
    return i >= 0 && i < p_pChoice->Count() ? p_pChoice->ItemTitle(i) : BulkUserFeaturesDialog::kDontChange;
}

void StartChoice(platform::IChoice* p_pChoice)
{
    p_pChoice->RemoveAllItems();
    // The marker carries tag 0; the Load methods tag real items from 1.
    p_pChoice->AddItem(BulkUserFeaturesDialog::kDontChange, 0);
}

void StartCombo(platform::IComboBox* p_pCombo)
{
    // Items are removed from the end, one at a time, until only an empty list is left.
    while (p_pCombo->Count() > 0)
        p_pCombo->RemoveItem(p_pCombo->Count() - 1);
    p_pCombo->AddItem(BulkUserFeaturesDialog::kDontChange);
}

void SelectComboText(platform::IComboBox* p_pCombo, const std::string& p_str)
{
    for (int i = 0; i < p_pCombo->Count(); ++i)
        if (p_pCombo->ItemText(i) == p_str) {
            p_pCombo->SelectItem(i);
            return;
        }
    // A text that is not in the list, such as a group missing from the summary, is shown as typed
    // text instead.
    p_pCombo->SetText(p_str);
}

void PresetFlag(platform::IButton* p_pBox, const CCommon& p_common)
{
    // The mixed state is the check box's form of the marker; Apply skips a box still mixed.
    if (p_common.Differs())
        p_pBox->SetMixed();
    else
        p_pBox->SetChecked(p_common.Value() != 0);
}

void PresetNumber(platform::ITextField* p_pField, const CCommon& p_common)
{
    // The field holds the marker text, which ValidateDialogData and Apply both skip.
    p_pField->SetText(p_common.Differs() ? std::string(BulkUserFeaturesDialog::kDontChange)
                                         : std::to_string(p_common.Value()));
}

}  // namespace

void BulkUserFeaturesDialog::SetView(OrografView* p_pView)
{
    m_pmvw = p_pView;
    if (m_pmvw)
        SetStateManager(m_pmvw->States());
}

bool BulkUserFeaturesDialog::AllCanDraw() const
{
    // True for an empty collection, since no feature fails the test.
    for (CUserFeature* p : Features(m_pdboclUserFeatures))
        if (!p->CanDraw())
            return false;
    return true;
}

bool BulkUserFeaturesDialog::AllCantDraw() const
{
    // A navigation route that cannot draw still makes this false, so such a feature makes both
    // tests false.
    for (CUserFeature* p : Features(m_pdboclUserFeatures))
        if (p->CanDraw() || p->IsNavigationRoute())
            return false;
    return true;
}

// ---- Load ------------------------------------------------------------------

void BulkUserFeaturesDialog::LoadDialogData()
{
    // Each Load step below reaches controls through Window(), so nothing is done without one.
    if (!Window())
        return;
    LoadGroupCombos();
    LoadGPSSymbols();
    LoadGPSColors();
    LoadTypes();
    LoadLineStyles();
    // Must come last: it selects items the lists above have just filled.
    SetupCommonProperties();
}

void BulkUserFeaturesDialog::LoadGroupCombos()
{
    CAsciiStringVector alist[] = {CAsciiStringVector(true), CAsciiStringVector(true)};
    // Without a view each group combo holds only the marker.
    if (m_pmvw)
        m_pmvw->SummaryGroups(&alist[0], &alist[1]);
    const char* const aszCombos[] = {kGroup1, kGroup2};
    for (int k = 0; k < 2; ++k) {
        platform::IComboBox* pCombo = Window()->ComboBox(aszCombos[k]);
        StartCombo(pCombo);
        for (int i = 0; i < alist[k].Count(); ++i)
            pCombo->AddItem(alist[k].GetAtConst(i));
    }
}

void BulkUserFeaturesDialog::LoadGPSSymbols()
{
    platform::IComboBox* pCombo = Window()->ComboBox(kGPSSymbol);
    StartCombo(pCombo);
    // Symbol i sits at combo index i + 1 after the marker, which is why SetupCommonProperties adds
    // 1 to SymbolIndexOf.
    for (const SGPSSymbol& symbol : agsSymbols)
        pCombo->AddItem(symbol.szName);
}

void BulkUserFeaturesDialog::LoadGPSColors()
{
    std::vector<std::string> astr;
    for (int i = 0; i < kGPSColorCount; ++i)
        astr.emplace_back(GPSColorFriendlyName(static_cast<TGPSColor>(i)));
    // Colours are listed in name order, so item tags do not follow TGPSColor; Apply maps the
    // chosen name back with IndexOfGPXColor.
    std::sort(astr.begin(), astr.end());
    platform::IChoice* pChoice = Window()->Choice(kGPSColor);
    StartChoice(pChoice);
    for (size_t i = 0; i < astr.size(); ++i)
        pChoice->AddItem(astr[i], static_cast<int>(i) + 1);
}

void BulkUserFeaturesDialog::LoadTypes()
{
    platform::IChoice* pChoice = Window()->Choice(kType);
    StartChoice(pChoice);
    const bool bDrawable = AllCanDraw();
    const bool bPoints = AllCantDraw();
    // A mix of drawable and point features leaves only the marker, so their type cannot be
    // changed. An empty collection is both kinds and still gets the drawable types.
    if (bDrawable == bPoints && !Features(m_pdboclUserFeatures).empty())
        return;
    CAsciiStringVector list(true);
    if (bDrawable)
        GetDrawableTypes(&list);
    else
        GetPointTypes(&list);
    list.Sort();
    for (int i = 0; i < list.Count(); ++i)
        pChoice->AddItem(list.GetAtConst(i), i + 1);
}

void BulkUserFeaturesDialog::LoadLineStyles()
{
    platform::IChoice* pChoice = Window()->Choice(kLineStyle);
    StartChoice(pChoice);
    for (int i = 0; i < kLineStyleCount; ++i)
        pChoice->AddItem(LineStyleFriendlyName(static_cast<ELineStyle>(i)), i + 1);
}

void BulkUserFeaturesDialog::SetupCommonProperties()
{
    const std::vector<CUserFeature*> aFeatures = Features(m_pdboclUserFeatures);
    const bool bDrawable = AllCanDraw();
    const bool bPoints = AllCantDraw();
    // An empty collection is both, and so neither in particular.
    const bool bOnlyDrawable = bDrawable && !bPoints;
    const bool bOnlyPoints = bPoints && !bDrawable;
    CCommon textColor, color, dontShowName, hideOnScreen, hideOnPrintout, presentPoint, textHeight, alpha;
    // A property that fits only one kind starts as "differs" unless every feature is of that kind,
    // so a mixed selection shows the marker there.
    CCommon type(bDrawable || bPoints), symbol(bPoints), proximity(bPoints);
    CCommon gpsColor(bDrawable), pitch(bDrawable), speed(bDrawable), clearance(bDrawable), lineStyle(bDrawable);
    CCommonText group1, group2;
    for (CUserFeature* p : aFeatures) {
        // The cast to int32 maps an unset colour to -1, the same value as "differs".
        textColor.Add(static_cast<int32_t>(p->FontColor()));
        color.Add(static_cast<int32_t>(p->TrackColor()));
        group1.Add(p->Group1());
        group2.Add(p->Group2());
        dontShowName.Add(p->DontShowNameOnMap());
        hideOnScreen.Add(p->HideOnScreen());
        hideOnPrintout.Add(p->HideOnPrintout());
        presentPoint.Add(p->PresentPoint());
        textHeight.Add(p->FontSize());
        alpha.Add(p->Alpha());
        if (bDrawable || bPoints)
            type.Add(p->Type());
        if (bPoints) {
            symbol.Add(p->Symbol());
            proximity.Add(p->GPSProximity());
        }
        if (bDrawable) {
            gpsColor.Add(p->GPSColor());
            pitch.Add(p->FlyPitchAngle());
            speed.Add(p->FlySpeed());
            clearance.Add(p->FlyClearance());
            lineStyle.Add(p->LineStyle());
        }
    }

    platform::IDialogWindow* pWindow = Window();
    // A fully clear colour is the colour well's form of the marker.
    const platform::CColor clear{0, 0, 0, 0};
    pWindow->ColorWell(kTextColor)
        ->SetColor(textColor.Differs() ? clear
                                       : OrografUtilities::ColorFromArgb(static_cast<uint32_t>(textColor.Value())));
    pWindow->ColorWell(kColor)->SetColor(
        color.Differs() ? clear : OrografUtilities::ColorFromArgb(static_cast<uint32_t>(color.Value())));
    const std::pair<const char*, std::optional<std::string>> aGroups[] = {{kGroup1, group1.Value()},
                                                                           {kGroup2, group2.Value()}};
    for (const auto& [szCombo, str] : aGroups) {
        platform::IComboBox* pCombo = pWindow->ComboBox(szCombo);
        if (str)
            SelectComboText(pCombo, *str);
        else
            pCombo->SelectItem(0);
    }
    // Read back after the selection, so a group only counts as changed in Apply if the user edits
    // the combo's text.
    m_strLoadedGroup1 = pWindow->ComboBox(kGroup1)->Text();
    m_strLoadedGroup2 = pWindow->ComboBox(kGroup2)->Text();
    PresetFlag(pWindow->Button(kDontShowName), dontShowName);
    PresetFlag(pWindow->Button(kHideOnScreen), hideOnScreen);
    PresetFlag(pWindow->Button(kHideOnPrintOut), hideOnPrintout);
    PresetFlag(pWindow->Button(kPresentationPoint), presentPoint);
    pWindow->Button(kRemakeShortName)->SetChecked(false);
    pWindow->Button(kClearDescriptions)->SetChecked(false);

    platform::IChoice* pType = pWindow->Choice(kType);
    if (type.Differs())
        pType->SelectIndex(0);
    else
        SelectTitle(pType, FeatureFriendlyType(static_cast<TFeatureType>(type.Value())));
    PresetNumber(pWindow->TextField(kTextHeight), textHeight);
    PresetNumber(pWindow->TextField(kProximity), proximity);
    PresetNumber(pWindow->TextField(kAlpha), alpha);
    PresetNumber(pWindow->TextField(kSpeed), speed);
    PresetNumber(pWindow->TextField(kPitch), pitch);
    PresetNumber(pWindow->TextField(kClearance), clearance);
    platform::IChoice* pGPSColor = pWindow->Choice(kGPSColor);
    if (gpsColor.Differs())
        pGPSColor->SelectIndex(0);
    else
        SelectTitle(pGPSColor, GPSColorFriendlyName(static_cast<TGPSColor>(gpsColor.Value())));
    platform::IComboBox* pSymbol = pWindow->ComboBox(kGPSSymbol);
    // A symbol with no list entry is shown as its number, which SymbolOf in Apply reads back.
    if (symbol.Differs())
        pSymbol->SelectItem(0);
    else if (const int i = SymbolIndexOf(static_cast<int>(symbol.Value())); i >= 0)
        pSymbol->SelectItem(i + 1);
    else
        pSymbol->SetText(std::to_string(symbol.Value()));
    platform::IChoice* pStyle = pWindow->Choice(kLineStyle);
    if (lineStyle.Differs())
        pStyle->SelectIndex(0);
    else
        SelectTitle(pStyle, LineStyleFriendlyName(static_cast<ELineStyle>(lineStyle.Value())));

    // A disabled control holds the marker: its property "differs" from the start.
    for (const char* sz : {kGPSSymbol, kProximity})
        pWindow->SetControlEnabled(sz, bOnlyPoints);
    for (const char* sz : {kGPSColor, kPitch, kSpeed, kClearance, kLineStyle})
        pWindow->SetControlEnabled(sz, bOnlyDrawable);
}

// ---- Validation --------------------------------------------------------------

bool BulkUserFeaturesDialog::ValidateDialogData()
{
    platform::IDialogWindow* pWindow = Window();
    // A field still holding the marker passes without checks; any other text must be an integer in
    // the given range.
    auto Range = [&](const char* p_szField, int p_nMin, int p_nMax) {
        platform::ITextField* pField = pWindow->TextField(p_szField);
        return IsMarker(pField->Text()) || ValidateIntegerRangeTextField(pField, p_nMin, p_nMax);
    };
    if (!Range(kTextHeight, kMinTextHeight, kMaxTextHeight) || !Range(kAlpha, 0, kMaxAlpha))
        return false;
    // Proximity is checked only when no feature is drawable, and then with no range limit.
    if (AllCantDraw()) {
        platform::ITextField* pField = pWindow->TextField(kProximity);
        if (!IsMarker(pField->Text()) && !ValidateIntegerTextField(pField))
            return false;
    }
    // Fly fields are checked only when every feature can draw; otherwise they are disabled and
    // hold the marker.
    if (AllCanDraw())
        return Range(kPitch, kLeastFlyPitch, kMostFlyPitch) &&
               Range(kClearance, kLeastFlyClearance, kMostFlyClearance) &&
               Range(kSpeed, kLeastFlySpeed, kMostFlySpeed);
    return true;
}

// ---- Save ------------------------------------------------------------------

void BulkUserFeaturesDialog::Apply(CUserFeature* p_pFeature)
{
    platform::IDialogWindow* pWindow = Window();
    // A well is "don't change" until the user picks a colour in it.
    if (const std::optional<uint32_t> n = OrografUtilities::PickedArgb(*pWindow->ColorWell(kTextColor)))
        p_pFeature->SetFontColor(*n);
    if (const std::optional<uint32_t> n = OrografUtilities::PickedArgb(*pWindow->ColorWell(kColor)))
        p_pFeature->SetTrackColor(*n);
    if (const std::string str = pWindow->ComboBox(kGroup1)->Text(); !IsMarker(str) && str != m_strLoadedGroup1)
        p_pFeature->SetGroup1(str.c_str());
    if (const std::string str = pWindow->ComboBox(kGroup2)->Text(); !IsMarker(str) && str != m_strLoadedGroup2)
        p_pFeature->SetGroup2(str.c_str());
    if (platform::IButton* p = pWindow->Button(kDontShowName); !p->IsMixed())
        p_pFeature->SetDontShowNameOnMap(p->IsChecked());
    if (platform::IButton* p = pWindow->Button(kHideOnScreen); !p->IsMixed())
        p_pFeature->SetHideOnScreen(p->IsChecked());
    if (platform::IButton* p = pWindow->Button(kHideOnPrintOut); !p->IsMixed())
        p_pFeature->SetHideOnPrintout(p->IsChecked());
    if (platform::IButton* p = pWindow->Button(kPresentationPoint); !p->IsMixed())
        p_pFeature->SetPresentPoint(p->IsChecked());
    if (pWindow->Button(kRemakeShortName)->IsChecked()) {
        COrografOptions* popt = m_pmvw ? m_pmvw->Options() : nullptr;
        // The name limit depends on the feature's kind: routes, then tracks, then points. Without
        // options there is no limit.
        const int nLimit = !popt                              ? INT_MAX
                           : p_pFeature->IsNavigationRoute() ? popt->MaxRouteName()
                           : p_pFeature->CanDraw()           ? popt->MaxTrackName()
                                                             : popt->MaxPointName();
        std::unique_ptr<CAsciiString> pstr(
            CUserFeature::MakeShortName(p_pFeature->Name(), nLimit, popt && popt->GPSExtendedCharSet()));
        // A null result leaves the short name as it was.
        if (pstr)
            p_pFeature->SetShortName(*pstr);
    }
    if (pWindow->Button(kClearDescriptions)->IsChecked())
        p_pFeature->SetDescription("");
    if (const std::string str = SelectedTitle(pWindow->Choice(kType)); !IsMarker(str))
        p_pFeature->SetType(TypeFromName(str.c_str()));
    if (const std::string str = pWindow->TextField(kTextHeight)->Text(); !IsMarker(str))
        p_pFeature->SetFontSize(IntegerOf(str));
    if (const std::string str = SelectedTitle(pWindow->Choice(kGPSColor)); !IsMarker(str))
        p_pFeature->SetGPSColor(static_cast<TGPSColor>(IndexOfGPXColor(str.c_str())));
    // Each field is paired with its setter so one loop can apply them all; a field disabled for
    // this mix of features still holds the marker and is skipped.
    const std::pair<const char*, void (CUserFeature::*)(int)> aNumbers[] = {
        {kProximity, &CUserFeature::SetGPSProximity}, {kAlpha, &CUserFeature::SetAlpha},
        {kSpeed, &CUserFeature::SetFlySpeed},         {kPitch, &CUserFeature::SetFlyPitchAngle},
        {kClearance, &CUserFeature::SetFlyClearance},
    };
    for (const auto& [szField, pSet] : aNumbers)
        if (const std::string str = pWindow->TextField(szField)->Text(); !IsMarker(str))
            (p_pFeature->*pSet)(IntegerOf(str));
    if (const std::string str = pWindow->ComboBox(kGPSSymbol)->Text(); !IsMarker(str))
        if (const int nSymbol = SymbolOf(str); nSymbol >= 0)
            p_pFeature->SetSymbol(nSymbol);
    if (const std::string str = SelectedTitle(pWindow->Choice(kLineStyle)); !IsMarker(str))
        p_pFeature->SetLineStyle(LineStyleFromFriendlyName(str.c_str()));
}

void BulkUserFeaturesDialog::SaveDialogData(bool p_bOk)
{
    // Cancel, or a missing window, view or collection, writes nothing.
    if (!p_bOk || !Window() || !m_pmvw || !m_pdboclUserFeatures)
        return;
    // The progress display stays up for the rest of the function, through the whole change.
    CScopedProgress progress(ParentWindow(), "Updating database");
    // One undo step, pushed only when the store took every feature; a
    // refusal puts the features back and tells once.
    m_pmvw->InvalidateFeatures(m_pdboclUserFeatures);
    m_pmvw->ChangeUserFeatures(m_pdboclUserFeatures, "", emrBulkEdit, [&] {
        for (CUserFeature* p : Features(m_pdboclUserFeatures))
            Apply(p);
    });
}
