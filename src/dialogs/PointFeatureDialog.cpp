/*
 * Fills the window from the point feature, checks its two integer fields, and writes the values
 * back only on OK. The position lives in m_wpoint: it is copied from the feature's root on load,
 * changed by OnPosition through a modal coordinate search, and given the typed altitude to become
 * the new root in SaveDialogData. The symbol combo's text at load is kept, so that saving sets the
 * symbol only when that text has changed.
 */
#include "dialogs/PointFeatureDialog.h"

#include "app/OrografView.h"
#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "gps/records/GpsSymbols.h"

#include <cctype>
#include <climits>
#include <memory>

namespace {
constexpr const char* kPosition = "m_tfPosition";
constexpr const char* kPresentationPoint = "m_chkPresentationPoint";
constexpr const char* kAltitude = "m_tfAltitude";
constexpr const char* kGPSProximity = "m_tfGPSProximity";
constexpr const char* kGPSSymbol = "m_combGPSSymbol";
constexpr const char* kCoordSearchLayout = "CoordSearchDialog";
}  // namespace

void PointFeatureDialog::GetTypeNames(CAsciiStringVector* p_plist)
{
    GetPointTypes(p_plist);
}

void PointFeatureDialog::LoadGPSSymbols()
{
    platform::IComboBox* pCombo = Window()->ComboBox(kGPSSymbol);
    for (const SGPSSymbol& symbol : agsSymbols)
        pCombo->AddItem(symbol.szName);
}

void PointFeatureDialog::LoadDialogData()
{
    UserFeatureDialog::LoadDialogData();
    platform::IDialogWindow* pWindow = Window();
    if (!pWindow || !m_puf)
        return;
    LoadGPSSymbols();
    platform::IComboBox* pSymbol = pWindow->ComboBox(kGPSSymbol);
    // A negative index means no item for the code, which is then shown as its number.
    const int iSymbol = SymbolIndexOf(m_puf->Symbol());
    if (iSymbol >= 0)
        pSymbol->SelectItem(iSymbol);
    else
        pSymbol->SetText(std::to_string(m_puf->Symbol()));
    // Taken after the combo is filled, so an untouched combo compares equal at save, including one
    // that shows a bare number.
    m_strLoadedSymbol = pSymbol->Text();
    pWindow->TextField(kGPSProximity)->SetText(std::to_string(m_puf->GPSProximity()));
    pWindow->TextField(kAltitude)->SetText(std::to_string(m_puf->Root().Altitude()));
    pWindow->Button(kPresentationPoint)->SetChecked(m_puf->PresentPoint());
    // The feature's root changes only in SaveDialogData.
    m_wpoint = m_puf->Root();
    ShowPosition();
}

void PointFeatureDialog::ShowPosition()
{
    std::string str;
    if (COrografOptions* popt = Options()) {
        // The returned string is owned here; without options, or with a null result, the label is
        // cleared.
        std::unique_ptr<CAsciiString> pstr(m_puf->FriendlyPosition(m_wpoint, popt));
        if (pstr)
            str = static_cast<const char*>(*pstr);
    }
    Window()->Label(kPosition)->SetText(str);
}

bool PointFeatureDialog::ValidateDialogData()
{
    if (!UserFeatureDialog::ValidateDialogData())
        return false;
    // Both fields must hold integers; the check stops at the first that fails.
    return ValidateIntegerTextField(Window()->TextField(kGPSProximity)) &&
           ValidateIntegerTextField(Window()->TextField(kAltitude));
}

int PointFeatureDialog::SymbolFromText(const std::string& p_strText)
{
    // A description that the table knows takes precedence; -1 means none matched.
    const int nCode = SymbolFromDescription(p_strText.c_str());
    if (nCode != -1)
        return nCode;
    long long n = 0;
    // Only leading digits count: "12abc" gives 12, "abc" gives 0, and a sign stops the loop, so
    // "-5" gives 0. Each step is capped at INT_MAX, so "99999999999" gives 2147483647 without
    // overflowing.
    for (size_t i = 0; i < p_strText.size() && std::isdigit(static_cast<unsigned char>(p_strText[i])); ++i)
        n = std::min<long long>(n * 10 + (p_strText[i] - '0'), INT_MAX);
    return static_cast<int>(n);
}

void PointFeatureDialog::SaveDialogData(bool p_bOk)
{
    UserFeatureDialog::SaveDialogData(p_bOk);
    platform::IDialogWindow* pWindow = Window();
    // On cancel, or without a window or feature, only the base class's save runs.
    if (!p_bOk || !pWindow || !m_puf)
        return;
    m_puf->SetGPSProximity(FieldIntegerValue(pWindow->TextField(kGPSProximity)->Text()));
    CWorldPoint wpoint = m_wpoint;
    // The typed altitude replaces the working position's altitude; the rest of the position is
    // kept.
    wpoint.SetAltitude(FieldIntegerValue(pWindow->TextField(kAltitude)->Text()));
    m_puf->SetRoot(wpoint);
    m_puf->SetPresentPoint(pWindow->Button(kPresentationPoint)->IsChecked());
    // A code shown as its number (one the table has not got, negative too)
    // stays as it was while the user leaves it.
    const std::string strSymbol = pWindow->ComboBox(kGPSSymbol)->Text();
    if (strSymbol != m_strLoadedSymbol)
        m_puf->SetSymbol(SymbolFromText(strSymbol));
}

void PointFeatureDialog::OnPosition()
{
    // Without a view or a coordinate-search factory, the position cannot change.
    if (!m_pmvw || !m_pmvw->FeatureDialogs().newCoordSearch)
        return;
    std::unique_ptr<ICoordSearchDialog> pDialog = m_pmvw->FeatureDialogs().newCoordSearch();
    if (!pDialog)
        return;
    pDialog->SetView(m_pmvw);
    pDialog->SetDontRemember(true);
    pDialog->SetWorldPoint(m_wpoint);
    // Cancelling leaves the position as it was.
    if (!pDialog->DoModal(kCoordSearchLayout, Window()))
        return;
    m_wpoint = pDialog->WorldPoint();
    // The map moves at once, but the feature gets the position only on OK.
    m_pmvw->Goto(m_wpoint.ProjectedPoint());
    ShowPosition();
}

void PointFeatureDialog::OnAction(const std::string& p_strAction)
{
    if (p_strAction == "OnPosition")
        OnPosition();
    else
        UserFeatureDialog::OnAction(p_strAction);
}
