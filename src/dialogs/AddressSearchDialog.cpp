#include "dialogs/AddressSearchDialog.h"

#include "app/OrografView.h"
#include "dialogs/AddressSearch.h"
#include "foundation/MemoryTable.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldPoint.h"

int AddressSearchDialog::SetupTableView()
{
    m_sort.strColumn = "Address";
    const int nWidth = TableWidth();
    AddColumn("Address", nWidth * 7 / 10, false);
    AddColumn("East", nWidth / 10, true);
    AddColumn("North", nWidth / 10, true);
    return 3;
}

void AddressSearchDialog::ProcessSearchChange()
{
    if (!m_psld)
        return;
    // What was selected before is no longer shown: the buttons must not go
    // to it, nor store a point there.
    m_bSomethingSelected = false;
    m_strSearched = SearchedNow();
    m_nProximity = ProximityValue();
    SAddressSearch search;
    search.nProximity = m_nProximity;
    search.eProjection = static_cast<EProjection>(ViewProjection());
    search.ptReference.SetFromProjectedCoordinates(ReferencePoint(), 0, 0, search.eProjection);
    if (!m_pmt) {
        m_psld->Clear();
        SetStatus("No matching addresses");
        RefreshTable();
        return;
    }
    const std::string strText = SearchText();
    const SAddressSearchResult result = search.Run(*m_pmt, strText.c_str(), *m_psld);
    SetStatus(static_cast<const char*>(result.strStatus));
    if (m_psld->Count() > 0)
        SortUsingCurrentSettings();
    else
        RefreshTable();
    // Once a run: the search runs at every keystroke, and the user needs to
    // hear of the damage, not to answer it again letter by letter.
    if (!result.strDamagedRoad.IsEmpty() && !m_bDamageReported) {
        m_bDamageReported = true;
        DisplayMessage("Error", DamagedTableMessage(static_cast<const char*>(result.strDamagedRoad), m_pmt->FilePath()),
                       nullptr);
    }
}

std::string AddressSearchDialog::DamagedTableMessage(const std::string& p_strRoad, const std::string& p_strFile)
{
    const std::string strMessage =
        "Some addresses of " + p_strRoad + " could not be read because the addresses database is damaged";
    return p_strFile.empty() ? strMessage : strMessage + "\nFile: " + p_strFile;
}

void AddressSearchDialog::SplitAddress(const std::string& p_strAddress, std::string& p_strName,
                                       std::string& p_strDescription)
{
    CAsciiStringVector listFields;
    listFields.SetAsCommaText(p_strAddress.c_str());
    p_strName.clear();
    p_strDescription.clear();
    for (int i = 0; i < listFields.Count(); ++i) {
        CAsciiString strField(listFields.GetAtConst(i));
        strField.Trim();
        if (i == 0)
            p_strName = static_cast<const char*>(strField);
        else
            p_strDescription += "\r\n";
        p_strDescription += static_cast<const char*>(strField);
    }
}

void AddressSearchDialog::OnNewPointFeature()
{
    // No proximity check here: the address was found, whatever the box holds.
    if (!CheckSomethingSelected())
        return;
    RememberSearchText();
    std::string strName;
    std::string strDescription;
    SplitAddress(m_strNameFound, strName, strDescription);
    if (m_pmvw) {
        m_pmvw->MakePointFeature(strName.c_str(), strDescription.c_str(), &m_gpointFound);
        GotoFound();
    }
}
