#include "dialogs/AddressSearchDialog.h"

#include "app/OrografView.h"
#include "dialogs/AddressSearch.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldPoint.h"

int AddressSearchDialog::SetupTableView()
{
    m_strSortColumn = "Address";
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
    SetStatus(static_cast<const char*>(search.Run(*m_pmt, strText.c_str(), *m_psld)));
    if (m_psld->Count() > 0)
        SortUsingCurrentSettings();
    else
        RefreshTable();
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
