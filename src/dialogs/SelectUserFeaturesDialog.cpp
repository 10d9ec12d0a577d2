/*
 * Builds a query of the stored user features that meet the dialog's criteria, and keeps those
 * criteria between openings. FilterUserFeatures clones the summary table's query while holding the
 * table lock, then narrows it step by step. Column tests run first through CSelectCriteria, then
 * the distance, hidden and flag tests, then the tests that load each feature, and last the
 * duplicate search. The dialog fills its combos and pop-ups from the same table before LoadData
 * restores the saved criteria, so a remembered choice can be matched against the items. The tables
 * kaChecks, kaTexts and kaChoices tie each control or state key to its SFeatureCriteria member, so
 * reading, showing, loading and saving all walk the same lists.
 */
#include "dialogs/SelectUserFeaturesDialog.h"

#include "app/OrografView.h"
#include "display/BaseOrografViewPort.h"
#include "features/FeatureVocabulary.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/Locks.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/Query.h"
#include "foundation/StateManager.h"
#include "foundation/StringLists.h"
#include "gps/records/GpsSymbols.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <unordered_set>
#include <vector>

namespace {

// Control names in the layout, looked up through the window each time they are used.
constexpr const char* kszName = "m_tfName";
constexpr const char* kszDescription = "m_tfDescription";
constexpr const char* kszProximity = "m_tfProximity";
constexpr const char* kszGroup1 = "m_combGroup1";
constexpr const char* kszGroup2 = "m_combGroup2";
constexpr const char* kszType = "m_popupType";
constexpr const char* kszGPSColor = "m_popupGPSColor";
constexpr const char* kszGPSSymbol = "m_popupGPSSymbol";

// Each check box, its state key and its member.
struct SCheck {
    const char* szControl;
    const char* szKey;
    // Pointer to member: c.*pb reads or sets this flag in any SFeatureCriteria c, so one loop
    // serves Criteria, SetCriteria, LoadData and SaveData.
    bool SFeatureCriteria::*pb;
};
// In the state's order.
constexpr SCheck kaChecks[] = {
    {"m_chkIncludeHidden", "ShowHidden", &SFeatureCriteria::bShowHidden},
    {"m_chkOnlyHidden", "OnlyShowHidden", &SFeatureCriteria::bOnlyShowHidden},
    {"m_chkOnlyGPSProximitySet", "OnlyGPSProximitySet", &SFeatureCriteria::bOnlyGPSProximitySet},
    {"m_chkNonDefaultShortName", "NonDefaultShortName", &SFeatureCriteria::bNonDefaultShortName},
    {"m_chk3DParametersSet", "3DParametersSet", &SFeatureCriteria::b3DParametersSet},
    {"m_chkDuplicatesOnly", "DuplicatesOnly", &SFeatureCriteria::bDuplicatesOnly},
    {"m_chkPresentationPoint", "PresentationPoint", &SFeatureCriteria::bPresentationPoint},
};

// The texts of the criteria kept in the state, in its order.
struct SText {
    const char* szKey;
    // Pointer to the string member that a state key fills.
    std::string SFeatureCriteria::*pstr;
};
// Free texts; SaveData writes them before Proximity and the pop-up choices after it.
constexpr SText kaTexts[] = {
    {"Name", &SFeatureCriteria::strName},         {"Description", &SFeatureCriteria::strDescription},
    {"Group1", &SFeatureCriteria::strGroup1},     {"Group2", &SFeatureCriteria::strGroup2},
};
// Pop-up choices are kept as their shown titles, not indexes, so SetCriteria can find them again
// after LoadCombos rebuilds the items in a new order.
constexpr SText kaChoices[] = {
    {"Type", &SFeatureCriteria::strType},
    {"GPSColor", &SFeatureCriteria::strGPSColor},
    {"GPSSymbol", &SFeatureCriteria::strGPSSymbol},
};

std::string Trimmed(const std::string& p_str)
{
    // Goes through CAsciiString only to use its Trim; the name is trimmed both before filtering
    // and before saving.
    CAsciiString str(p_str.c_str());
    str.Trim();
    return static_cast<const char*>(str);
}

std::vector<std::string> Words(const std::string& p_str)
{
    std::vector<std::string> astr;
    std::istringstream in(p_str);
    // Stream extraction splits on whitespace: "  old  mill " gives {"old", "mill"}, and an empty
    // or all-blank text gives no words.
    for (std::string strWord; in >> strWord;)
        astr.push_back(strWord);
    return astr;
}

bool EqualNoCase(const char* a, const char* b)
{
    // Case-insensitive equality through CAsciiString::CompareNoCase.
    return CAsciiString(a).CompareNoCase(b) == 0;
}

// Replaces the query by its subset under the criterion.
void Narrow(std::unique_ptr<CQuery>& p_pQuery, CSelectCriteria* p_pCriteria)
{
    // Select builds the subset from the old query before reset deletes that old query, so the old
    // query is still alive while Select reads it.
    p_pQuery.reset(p_pQuery->Select(p_pCriteria));
}

// The positions whose stored feature loads and fails the test; positions
// whose feature does not load stay.
template <typename TFails>
void RemoveLoadedFailing(CQuery* p_pQuery, COrografObjectManager* p_pManager, TFails p_fnFails)
{
    // Without an object manager no feature can be loaded, so the query is left whole.
    if (!p_pManager)
        return;
    // Positions are gathered first and removed together after the loop, because removing inside
    // the loop would shift the positions still to be read.
    std::vector<int> ai;
    const int iId = p_pQuery->FieldIndexOf("Id");
    for (int i = 0; i < p_pQuery->Count(); ++i) {
        // The feature is loaded by the row's Id column, and each feature that loads is released
        // once tested.
        CUserFeature* pFeature = p_pManager->UserFeatureFactory(static_cast<uint32_t>(p_pQuery->AsInt(i, iId)));
        if (!pFeature)
            continue;
        if (p_fnFails(pFeature))
            ai.push_back(i);
        pFeature->Release();
    }
    p_pQuery->RemovePositions(ai);
}

bool IsLineType(const char* p_szType)
{
    // Tracks, routes and navigation routes, compared by friendly name without case; the symbol
    // filter uses this to drop them even when their stored symbol matches.
    return EqualNoCase(p_szType, FeatureFriendlyType(eFeatureTrack)) ||
           EqualNoCase(p_szType, FeatureFriendlyType(eFeatureRoute)) ||
           EqualNoCase(p_szType, FeatureFriendlyType(eFeatureNavigationRoute));
}

void RemoveDefaultShortNames(CQuery* p_pQuery, COrografOptions* p_pOptions)
{
    // Without options the length limits are unknown, so no row is removed.
    if (!p_pOptions)
        return;
    const int iType = p_pQuery->FieldIndexOf("Type");
    const int iName = p_pQuery->FieldIndexOf("Name");
    const int iShortName = p_pQuery->FieldIndexOf("Short name");
    std::vector<int> ai;
    for (int i = 0; i < p_pQuery->Count(); ++i) {
        int nMax = 0;
        // The limit depends on the feature's class; any other class keeps nMax at 0.
        switch (FeatureClass(p_pQuery->AsConstString(i, iType))) {
        case eFeatureClassPoint: nMax = p_pOptions->MaxPointName(); break;
        case eFeatureClassLine: nMax = p_pOptions->MaxTrackName(); break;
        case eFeatureClassNavigationRoute: nMax = p_pOptions->MaxRouteName(); break;
        default: break;
        }
        const char* szName = p_pQuery->AsConstString(i, iName);
        // MakeShortName's result is owned and deleted here.
        std::unique_ptr<CAsciiString> pDefault(
            CUserFeature::MakeShortName(szName, nMax, p_pOptions->GPSExtendedCharSet()));
        const char* szShort = p_pQuery->AsConstString(i, iShortName);
        const int nLength = static_cast<int>(std::strlen(szShort));
        const int nNameLength = static_cast<int>(std::strlen(szName));
        // A short name is treated as default when it matches the generated one, fills the limit
        // exactly, or is under the limit yet at least as long as the full name. Example: name
        // "Lake" with limit 10 and short name "Lake" is removed (4 < 10 and 4 >= 4). Name "Lake
        // House Inn" with short name "LkHouse" is kept when it differs from the generated name (7
        // < 10 and 7 < 14).
        if (pDefault->CompareNoCase(szShort) == 0 || nLength == nMax || (nLength < nMax && nLength >= nNameLength))
            ai.push_back(i);
    }
    p_pQuery->RemovePositions(ai);
}

// Keeps, of each group of namesakes lying within 50 semicircles of one
// another in both coordinates, the last in east order; a feature without
// such a namesake goes.
void KeepDuplicates(CQuery* p_pQuery)
{
    // Sorting by East makes easting grow or shrink steadily along the positions, which is what
    // lets the inner scan stop at its first row that is too far east or west.
    p_pQuery->Sort("East", 1);
    const int iEast = p_pQuery->FieldIndexOf("East");
    const int iNorth = p_pQuery->FieldIndexOf("North");
    const int iName = p_pQuery->FieldIndexOf("Name");
    const int n = p_pQuery->Count();
    std::vector<char> abRemoved(static_cast<size_t>(n), 0);
    // Walks from the last row back. Each surviving row marks its earlier namesakes within reach,
    // then leaves itself if it marked none. Example: three "Spring" rows at east 100, 120 and 300
    // with equal north. Row 300 finds 120 too far (180 ≥ 50) and goes. Row 120 marks 100. Only 120
    // stays.
    for (int f = n - 1; f >= 0; --f) {
        if (abRemoved[static_cast<size_t>(f)])
            continue;
        const int nEast = p_pQuery->AsInt(f, iEast);
        const int nNorth = p_pQuery->AsInt(f, iNorth);
        const char* szName = p_pQuery->AsConstString(f, iName);
        bool bMarked = false;
        for (int g = f - 1; g >= 0; --g) {
            if (abRemoved[static_cast<size_t>(g)])
                continue;
            // Every earlier row lies farther off in east once one lies 50 or more away, so the
            // scan can stop here.
            if (!NearSemicircles(p_pQuery->AsInt(g, iEast), nEast))
                break;
            if (NearSemicircles(p_pQuery->AsInt(g, iNorth), nNorth) && EqualNoCase(p_pQuery->AsConstString(g, iName), szName)) {
                abRemoved[static_cast<size_t>(g)] = 1;
                bMarked = true;
            }
        }
        if (!bMarked)
            abRemoved[static_cast<size_t>(f)] = 1;
    }
    std::vector<int> ai;
    for (int i = 0; i < n; ++i)
        if (abRemoved[static_cast<size_t>(i)])
            ai.push_back(i);
    p_pQuery->RemovePositions(ai);
}

}  // namespace

bool NearSemicircles(int p_a, int p_b)
{
    // The difference is taken in long long so that opposite extremes of int cannot overflow the
    // subtraction.
    return std::llabs(static_cast<long long>(p_a) - static_cast<long long>(p_b)) < 50;
}

CQuery* FilterUserFeatures(OrografView& p_view, const SFeatureCriteria& c, std::optional<CWorldPoint> p_optCentre)
{
    CMemoryTable* pTable = p_view.UserFeatureMemoryTable();
    // The lock is held for the whole filter, including the feature loads, so the table cannot
    // change while its positions are read.
    CLocker lock(pTable->TableLock());
    // The clone is this function's own, so narrowing never touches the table's full query.
    std::unique_ptr<CQuery> pQuery(pTable->QueryAll()->Clone());
    // Only the name is trimmed; groups and type are matched as entered. Name and groups match on
    // containment, the type on equality without case.
    if (const std::string strName = Trimmed(c.strName); !strName.empty())
        Narrow(pQuery, new CSelectCriteria("Name", strName.c_str(), ecContains));
    if (!c.strGroup1.empty())
        Narrow(pQuery, new CSelectCriteria("Group 1", c.strGroup1.c_str(), ecContains));
    if (!c.strGroup2.empty())
        Narrow(pQuery, new CSelectCriteria("Group 2", c.strGroup2.c_str(), ecContains));
    if (!c.strType.empty())
        Narrow(pQuery, new CSelectCriteria("Type", c.strType.c_str(), ecEqualNoCase));
    if (!c.strGPSColor.empty())
        Narrow(pQuery, new CSelectCriteria("GPSColor", IndexOfGPXColor(c.strGPSColor.c_str()), ecEqual));
    if (!c.strGPSSymbol.empty()) {
        // After the symbol match, line features are dropped as well.
        Narrow(pQuery, new CSelectCriteria("GPSSymbol", SymbolFromDescription(c.strGPSSymbol.c_str()), ecEqual));
        std::vector<int> ai;
        for (int i = 0; i < pQuery->Count(); ++i)
            if (IsLineType(pQuery->AsConstString(i, "Type")))
                ai.push_back(i);
        pQuery->RemovePositions(ai);
    }
    // A distance of 1 or more with no centre given uses the map's centre at call time. With
    // neither a centre nor a viewport, the distance test is skipped.
    if (c.nProximity >= 1 && !p_optCentre && p_view.ViewPort())
        p_optCentre = p_view.ViewPort()->WorldCenter();
    if (c.nProximity >= 1 && p_optCentre)
        p_view.FilterQueryByDistance(pQuery.get(), c.nProximity, *p_optCentre);
    // "Only hidden" wins over "include hidden". With neither box checked only unhidden features
    // remain; with "include hidden" alone, both kinds stay.
    if (c.bOnlyShowHidden)
        Narrow(pQuery, new CSelectCriteria("HideOnScreen", true, ecEqual));
    else if (!c.bShowHidden)
        Narrow(pQuery, new CSelectCriteria("HideOnScreen", false, ecEqual));
    if (c.bPresentationPoint)
        Narrow(pQuery, new CSelectCriteria("PresentPoint", true, ecEqual));
    // Keeps features whose GPS proximity column is non-zero.
    if (c.bOnlyGPSProximitySet)
        Narrow(pQuery, new CSelectCriteria("GPSProximity", 0, ecNotEqual));
    if (c.bNonDefaultShortName)
        RemoveDefaultShortNames(pQuery.get(), p_view.Options());
    // The tests that load features come late, so they load only rows that passed the column tests.
    if (const std::vector<std::string> astrWords = Words(c.strDescription); !astrWords.empty())
        RemoveLoadedFailing(pQuery.get(), p_view.ObjectManager(), [&](CUserFeature* p_pFeature) {
            CAsciiString strDescription(p_pFeature->Description() ? p_pFeature->Description() : "");
            // An empty or missing description fails whenever words were asked for. Otherwise every
            // word must occur as a whole word, without case: "old mill" keeps "The Old Mill" but
            // drops "Old Millstone".
            if (strDescription.IsEmpty())
                return true;
            for (const std::string& strWord : astrWords)
                if (strDescription.FindWholeWordNoCase(strWord.c_str()) < 0)
                    return true;
            return false;
        });
    if (c.b3DParametersSet)
        RemoveLoadedFailing(pQuery.get(), p_view.ObjectManager(), [](CUserFeature* p_pFeature) {
            // A feature fails only when all three 3D values are zero; any one non-zero keeps it.
            return p_pFeature->FlyClearance() == 0 && p_pFeature->FlyPitchAngle() == 0 && p_pFeature->FlySpeed() == 0;
        });
    if (c.bDuplicatesOnly)
        KeepDuplicates(pQuery.get());
    // Ownership of the query passes to the caller.
    return pQuery.release();
}

void SelectUserFeaturesDialog::SetView(OrografView* p_pView)
{
    // Without a view there is no state manager to set, and the table-backed steps skip their work.
    m_pmvw = p_pView;
    if (m_pmvw)
        SetStateManager(m_pmvw->States());
}

void SelectUserFeaturesDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    // The items must exist before LoadData, because SetCriteria selects a saved choice by finding
    // its title among them.
    LoadCombos();
    LoadData();
}

bool SelectUserFeaturesDialog::ValidateDialogData()
{
    // Only the proximity field is checked, and only after the base checks pass.
    return DialogController::ValidateDialogData() && ValidateIntegerTextField(Window()->TextField(kszProximity));
}

void SelectUserFeaturesDialog::SaveDialogData(bool p_bOk)
{
    DialogController::SaveDialogData(p_bOk);
    // Cancel keeps what was typed for the next opening too.
    SaveData();
}

void SelectUserFeaturesDialog::LoadCombos()
{
    // Groups differ by any byte; the other lists by more than case.
    CAsciiStringVector aGroup1(true), aGroup2(true), aSymbols, aColors, aTypes;
    // Sets give exact duplicates a constant-time check; the no-case lists instead scan linearly
    // for a match.
    std::unordered_set<std::string> setGroup1, setGroup2;
    auto AddExact = [](CAsciiStringVector& p_list, std::unordered_set<std::string>& p_set, const char* p_sz) {
        // Null and empty values are skipped; insert(...).second is false for a repeat, which is
        // then not added.
        if (p_sz && *p_sz && p_set.insert(p_sz).second)
            p_list.AddString(p_sz);
    };
    auto AddNoCase = [](CAsciiStringVector& p_list, const char* p_sz) {
        if (!p_sz || !*p_sz)
            return;
        for (int i = 0; i < p_list.Count(); ++i)
            if (EqualNoCase(p_list.GetAtConst(i), p_sz))
                return;
        p_list.AddString(p_sz);
    };
    if (m_pmvw) {
        CMemoryTable* pTable = m_pmvw->UserFeatureMemoryTable();
        CLocker lock(pTable->TableLock());
        const int iGroup1 = pTable->FieldIndexOf("Group 1");
        const int iGroup2 = pTable->FieldIndexOf("Group 2");
        const int iSymbol = pTable->FieldIndexOf("GPSSymbol");
        const int iColor = pTable->FieldIndexOf("GPSColor");
        const int iType = pTable->FieldIndexOf("Type");
        for (int i = 0; i < pTable->Count(); ++i) {
            AddExact(aGroup1, setGroup1, pTable->AsConstString(i, iGroup1));
            AddExact(aGroup2, setGroup2, pTable->AsConstString(i, iGroup2));
            // Negative symbols are skipped. A symbol with no description is listed by its number
            // as text.
            if (const int nSymbol = pTable->AsInt(i, iSymbol); nSymbol >= 0) {
                const char* sz = DescriptionFromSymbol(nSymbol);
                AddNoCase(aSymbols, sz ? sz : std::to_string(nSymbol).c_str());
            }
            // Only colour values 0 to 15 are offered.
            if (const int nColor = pTable->AsInt(i, iColor); nColor >= 0 && nColor <= 15)
                AddNoCase(aColors, GPSColorFriendlyName(static_cast<TGPSColor>(nColor)));
            AddNoCase(aTypes, pTable->AsConstString(i, iType));
        }
    }
    for (CAsciiStringVector* p : {&aGroup1, &aGroup2, &aSymbols, &aColors, &aTypes})
        p->Sort();
    // Combos take the group texts as free suggestions, and what is typed is still read through
    // Text().
    for (auto [szCombo, pList] : {std::pair{kszGroup1, &aGroup1}, std::pair{kszGroup2, &aGroup2}}) {
        platform::IComboBox* pCombo = Window()->ComboBox(szCombo);
        for (int i = 0; i < pList->Count(); ++i)
            pCombo->AddItem(pList->GetAtConst(i));
    }
    for (auto [szPopup, pList] :
         {std::pair{kszType, &aTypes}, std::pair{kszGPSColor, &aColors}, std::pair{kszGPSSymbol, &aSymbols}}) {
        platform::IChoice* pChoice = Window()->Choice(szPopup);
        pChoice->RemoveAllItems();
        // The empty item, with tag 0, means no filter: Criteria reads its title "" and
        // FilterUserFeatures skips empty choices. The list items are tagged from 1.
        pChoice->AddItem("", 0);
        for (int i = 0; i < pList->Count(); ++i)
            pChoice->AddItem(pList->GetAtConst(i), i + 1);
    }
}

SFeatureCriteria SelectUserFeaturesDialog::Criteria() const
{
    platform::IDialogWindow* pWindow = Window();
    SFeatureCriteria c;
    c.strName = pWindow->TextField(kszName)->Text();
    c.strDescription = pWindow->TextField(kszDescription)->Text();
    c.nProximity = FieldIntegerValue(pWindow->TextField(kszProximity)->Text());
    c.strGroup1 = pWindow->ComboBox(kszGroup1)->Text();
    c.strGroup2 = pWindow->ComboBox(kszGroup2)->Text();
    for (auto [szPopup, pstr] : {std::pair{kszType, &c.strType}, std::pair{kszGPSColor, &c.strGPSColor},
                                 std::pair{kszGPSSymbol, &c.strGPSSymbol}}) {
        platform::IChoice* pChoice = pWindow->Choice(szPopup);
        // With no selection (-1) the choice is read as empty, the same as picking the empty item.
        const int i = pChoice->SelectedIndex();
        *pstr = i >= 0 ? pChoice->ItemTitle(i) : "";
    }
    for (const SCheck& check : kaChecks)
        c.*check.pb = pWindow->Button(check.szControl)->IsChecked();
    return c;
}

void SelectUserFeaturesDialog::SetCriteria(const SFeatureCriteria& c)
{
    platform::IDialogWindow* pWindow = Window();
    pWindow->TextField(kszName)->SetText(c.strName);
    pWindow->TextField(kszDescription)->SetText(c.strDescription);
    // A distance of 0 is shown as an empty field rather than "0".
    pWindow->TextField(kszProximity)->SetText(c.nProximity != 0 ? std::to_string(c.nProximity) : "");
    pWindow->ComboBox(kszGroup1)->SetText(c.strGroup1);
    pWindow->ComboBox(kszGroup2)->SetText(c.strGroup2);
    for (auto [szPopup, pstr] : {std::pair{kszType, &c.strType}, std::pair{kszGPSColor, &c.strGPSColor},
                                 std::pair{kszGPSSymbol, &c.strGPSSymbol}}) {
        // A value no longer offered falls back to the empty first item.
        platform::IChoice* pChoice = pWindow->Choice(szPopup);
        // Defaults to index 0, the empty item.
        int iFound = 0;
        for (int i = 0; i < pChoice->Count(); ++i)
            if (pChoice->ItemTitle(i) == *pstr) {
                iFound = i;
                break;
            }
        // A pop-up with no items gets no selection at all.
        pChoice->SelectIndex(pChoice->Count() > 0 ? iFound : -1);
    }
    for (const SCheck& check : kaChecks)
        pWindow->Button(check.szControl)->SetChecked(c.*check.pb);
}

void SelectUserFeaturesDialog::LoadData()
{
    CStateManager* psm = StateManager();
    CByteStream* pStream = psm ? psm->GetState(kState) : nullptr;
    // Never saved: the layout's own values stand.
    if (!pStream || pStream->GetSize() == 0)
        return;
    // Reading starts at the beginning whatever position the stream was left at.
    pStream->SetPosition(0);
    CParameterStreamer block(pStream, eParameterRead);
    SFeatureCriteria c;
    // A key that is absent, because SaveData skipped an empty value, leaves the member empty.
    for (const SText& text : kaTexts)
        if (const char* sz = block.AsString(text.szKey))
            c.*text.pstr = sz;
    c.nProximity = block.AsInt("Proximity");
    for (const SText& text : kaChoices)
        if (const char* sz = block.AsString(text.szKey))
            c.*text.pstr = sz;
    for (const SCheck& check : kaChecks)
        c.*check.pb = block.AsBool(check.szKey);
    // The combos and pop-ups are already filled at this point, so the saved titles can be matched.
    SetCriteria(c);
}

void SelectUserFeaturesDialog::SaveData()
{
    CStateManager* psm = StateManager();
    // Without a state manager nothing is stored.
    if (!psm)
        return;
    SFeatureCriteria c = Criteria();
    // The name is trimmed before it is stored; the other texts are stored as typed.
    c.strName = Trimmed(c.strName);
    CByteStream* pStream = psm->GetState(kState);
    // Clearing drops keys from the previous save that are not written this time, such as a name
    // that has since been emptied.
    pStream->Clear();
    {
        // The streamer's scope ends before SaveState, so it is done with the stream before the
        // state is saved.
        CParameterStreamer block(pStream, eParameterWrite);
        for (const SText& text : kaTexts)
            if (!(c.*text.pstr).empty())
                block.WriteAsString(text.szKey, (c.*text.pstr).c_str());
        if (c.nProximity != 0)
            block.WriteAsInt("Proximity", static_cast<unsigned>(c.nProximity));
        for (const SText& text : kaChoices)
            if (!(c.*text.pstr).empty())
                block.WriteAsString(text.szKey, (c.*text.pstr).c_str());
        for (const SCheck& check : kaChecks)
            block.WriteAsBool(check.szKey, c.*check.pb);
    }
    psm->SaveState(kState);
}

CQuery* SelectUserFeaturesDialog::GetFilteredFeatures()
{
    // No centre is passed, so any distance is measured from the current map centre.
    return m_pmvw ? FilterUserFeatures(*m_pmvw, Criteria()) : nullptr;
}
