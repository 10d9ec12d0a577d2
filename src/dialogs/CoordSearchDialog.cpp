#include "dialogs/CoordSearchDialog.h"

#include "app/OrografView.h"
#include "display/BaseOrografViewPort.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "mapdata/SourceMap.h"

namespace {

constexpr const char* kszEast = "m_tfEast";
constexpr const char* kszNorth = "m_tfNorth";
constexpr const char* kszPopup = "m_popupProjection";
constexpr const char* kszEastLabel = "lbl_m_tfEast";
constexpr const char* kszNorthLabel = "lbl_m_tfNorth";

bool IsBlank(const std::string& p_str)
{
    return p_str.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

void CoordSearchDialog::OnAction(const std::string& p_strAction)
{
    if (p_strAction == "OnProjectionChanged")
        OnProjectionChanged();
    else
        DialogController::OnAction(p_strAction);
}

void CoordSearchDialog::AddCoordinateFormat(const char* p_szName)
{
    if (!p_szName || !*p_szName)
        return;
    platform::IChoice* pPopup = m_pWindow->Choice(kszPopup);
    const EDisplayFormat eFormat = StringToDisplayFormat(p_szName);
    pPopup->AddItem(p_szName, eFormat);
    if (m_dfDialog == eDisplayNone) {
        SetFormat(eFormat);
        pPopup->SelectIndex(pPopup->Count() - 1);
    }
}

void CoordSearchDialog::SetFormat(EDisplayFormat p_eFormat)
{
    m_dfDialog = p_eFormat;
    // The display writes east, or longitude, into the first field and the
    // parser reads it so: the captions say which the format shows.
    const bool bGrid = DisplayFormatIsGrid(p_eFormat);
    m_pWindow->Label(kszEastLabel)->SetText(bGrid ? kszEastCaption : kszLongitudeCaption);
    m_pWindow->Label(kszNorthLabel)->SetText(bGrid ? kszNorthCaption : kszLatitudeCaption);
}

void CoordSearchDialog::DisplayCoords()
{
    CAsciiString strEast;
    CAsciiString strNorth;
    m_wpoint.ConvertToDisplay(m_dfDialog, &strEast, &strNorth, m_pmvw ? m_pmvw->Options() : nullptr);
    m_pWindow->TextField(kszEast)->SetText(static_cast<const char*>(strEast));
    m_pWindow->TextField(kszNorth)->SetText(static_cast<const char*>(strNorth));
}

void CoordSearchDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    platform::IChoice* pPopup = m_pWindow->Choice(kszPopup);
    pPopup->RemoveAllItems();
    SetFormat(eDisplayNone);
    if (m_pmvw && m_pmvw->ViewPort())
        if (CSourceMap* pMap = m_pmvw->ViewPort()->SourceMap()) {
            AddCoordinateFormat(pMap->Projection1());
            AddCoordinateFormat(pMap->Projection2());
            AddCoordinateFormat(pMap->Datum1());
            AddCoordinateFormat(pMap->Datum2());
        }
    AddCoordinateFormat("WGS84");

    if (m_bDontRemember) {
        DisplayCoords();
    } else {
        CByteStream* pStream = StateManager()->GetState(kszPointState);
        if (pStream->GetSize() != 0) {
            pStream->SetPosition(0);
            CParameterStreamer block(pStream, eParameterRead);
            m_wpoint.Set(block.AsInt("Latitude"), block.AsInt("Longitude"), 0, 0.0);
            m_bHavePoint = true;
            DisplayCoords();
        }
    }

    CByteStream* pStream = StateManager()->GetState(kszFormatState);
    if (pStream->GetSize() != 0) {
        pStream->SetPosition(0);
        CParameterStreamer block(pStream, eParameterRead);
        const char* szType = block.AsString("Type");
        for (int i = 0; szType && i < pPopup->Count(); ++i) {
            if (pPopup->ItemTitle(i) != szType)
                continue;
            SetFormat(StringToDisplayFormat(szType));
            pPopup->SelectIndex(i);
            // Without a point there is nothing to show in it.
            if (m_bHavePoint)
                DisplayCoords();
            break;
        }
    }
}

bool CoordSearchDialog::ParseCoords()
{
    if (!m_pmvw || !m_pmvw->ViewPort())
        return false;
    // Both fields are read each on its own, or one alone as a whole position
    // or a grid reference.
    const std::string strEast = m_pWindow->TextField(kszEast)->Text();
    const std::string strNorth = m_pWindow->TextField(kszNorth)->Text();
    if (!StrToWorldCoord(strEast.data(), strEast.size(), strNorth.data(), strNorth.size(), m_wpoint, m_dfDialog,
                         m_pmvw->ViewPort()->WorldCenter(), m_pmvw->SheetsMemoryTable()))
        return false;
    m_bHavePoint = true;
    return true;
}

bool CoordSearchDialog::SaveAndValidateCoords()
{
    m_bParsed = ParseCoords();
    return m_bParsed && m_wpoint.SetProjection(static_cast<EProjection>(m_pmvw->Projection()));
}

void CoordSearchDialog::OnProjectionChanged()
{
    platform::IChoice* pPopup = m_pWindow->Choice(kszPopup);
    const int i = pPopup->SelectedIndex();
    if (i < 0)
        return;
    const EDisplayFormat eFormat = StringToDisplayFormat(pPopup->ItemTitle(i).c_str());
    if (eFormat == m_dfDialog)
        return;
    const bool bTyped = !IsBlank(m_pWindow->TextField(kszEast)->Text()) ||
                        !IsBlank(m_pWindow->TextField(kszNorth)->Text());
    // The same position in the new format; texts that do not read stay. A
    // position the map's grid cannot hold (the Cook Islands in UTM4 over a
    // mainland map) is shown all the same: left as it was typed, it would
    // stand under the other format's captions.
    if (bTyped && ParseCoords()) {
        SetFormat(eFormat);
        DisplayCoords();
        return;
    }
    SetFormat(eFormat);
}

bool CoordSearchDialog::ValidateDialogData()
{
    if (!DialogController::ValidateDialogData())
        return false;
    if (SaveAndValidateCoords())
        return true;
    // A position that reads but that the map's grid cannot hold (the Chatham
    // Islands over a mainland map, a place abroad) is no typo: it is named as
    // the main view names a place outside its map.
    platform::ITextField* pEast = m_pWindow->TextField(kszEast);
    DisplayMessage("Error", m_bParsed ? OrografView::kNotInMap : "Invalid coordinates", pEast);
    pEast->Focus();
    return false;
}

void CoordSearchDialog::SaveDialogData(bool p_bOk)
{
    DialogController::SaveDialogData(p_bOk);
    CWorldPoint wpt = m_wpoint;
    if (m_bHavePoint && m_pmvw && wpt.SetProjection(static_cast<EProjection>(m_pmvw->Projection())))
        SaveData();
    platform::IChoice* pPopup = m_pWindow->Choice(kszPopup);
    const int i = pPopup->SelectedIndex();
    CStateManager* psm = StateManager();
    CByteStream* pStream = psm->GetState(kszFormatState);
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsString("Type", i >= 0 ? pPopup->ItemTitle(i).c_str() : "");
    }
    psm->SaveState(kszFormatState);
}

void CoordSearchDialog::SaveData()
{
    if (m_bDontRemember)
        return;
    CStateManager* psm = StateManager();
    CByteStream* pStream = psm->GetState(kszPointState);
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsInt("Longitude", static_cast<unsigned>(m_wpoint.Longitude()));
        block.WriteAsInt("Latitude", static_cast<unsigned>(m_wpoint.Latitude()));
    }
    psm->SaveState(kszPointState);
}
