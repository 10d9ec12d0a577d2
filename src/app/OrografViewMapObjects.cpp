// The map's own objects at a place: their information and tracks made of them.
// Tracks made of map objects are stored without an undo item.

#include "app/OrografView.h"

#include "app/TextEditorDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/FeatureVocabulary.h"
#include "features/DatabaseObject.h"
#include "features/UserFeature.h"
#include "features/UserFeatureDefaults.h"
#include "foundation/AsciiString.h"
#include "foundation/Options.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/LineList.h"
#include "mapdata/SourceMap.h"
#include "platform/text/TextEncoding.h"

#include <memory>
#include <string>

namespace {

// Only line ends: the text of an object whose text block is empty.
bool HasInformation(const char* p_szText)
{
    if (!p_szText)
        return false;
    for (const char* p = p_szText; *p; ++p)
        if (*p != '\r' && *p != '\n')
            return true;
    return false;
}

std::string TabsAsLineEnds(const char* p_szText)
{
    std::string str;
    for (const char* p = p_szText; *p; ++p) {
        if (*p == '\t')
            str += "\r\n";
        else
            str += *p;
    }
    return str;
}

}  // namespace

CUserFeature* OrografView::CreateNewTrackFeature(CWorldPoint p_wpt)
{
    auto* pFeature = dynamic_cast<CUserFeature*>(m_pUserFeatureClass->CreateObject());
    if (!pFeature)
        return nullptr;
    pFeature->SetType(eFeatureTrack);
    pFeature->SetRoot(p_wpt);
    if (m_pmvp)
        m_pmvp->MatchProjection(pFeature);
    pFeature->AddPathPoint(pFeature->Root());
    SetDrawingDefaults(*pFeature, *m_popt);
    pFeature->SetNewName(FindConversionNumberRange(1), m_popt);
    pFeature->SetDontShowNameOnMap(true);
    pFeature->AddRef();
    return pFeature;
}

void OrografView::OnMapObjectInfo()
{
    if (!m_pmvp)
        return;
    CProjectedPoint pt = m_gpointContext;
    const std::unique_ptr<CDigitalMapFeature> pObject(m_pmvp->MapObjectHitTest(pt));
    if (!pObject || !HasInformation(pObject->PopupInfo()))
        return;
    if (!m_pdlgObjectInfo) {
        auto pDialog = std::make_unique<TextEditorDialog>();
        pDialog->SetView(this);
        pDialog->SetDontAutoRelease(true);
        pDialog->SetTitle("Map object information");
        if (!pDialog->Create("TextEditorDialog", m_env.pWindow ? m_env.pWindow->Window() : nullptr))
            return;
        pDialog->Show(true);
        m_pdlgObjectInfo = pDialog.release();
    }
    // Map lettering is Mac Roman; the window shows it as plain text.
    const std::string strText = pObject->PopupInfo();
    static_cast<TextEditorDialog*>(m_pdlgObjectInfo)
        ->AddText(platform::UnicodeToUtf8(platform::MacRomanToUnicode(strText)).c_str());
}

void OrografView::OnMapObjectCreateUserFeature()
{
    if (!m_pmvp)
        return;
    CProjectedPoint pt = m_gpointContext;
    const std::unique_ptr<CDigitalMapFeature> pObject(m_pmvp->MapObjectHitTest(pt));
    if (!pObject || pObject->PathCount() < 1)
        return;
    CSourceMap* pSeries = m_pmvp->SourceMap();
    const std::unique_ptr<CDigitalMapLineList> pLines(pSeries->CompleteMapFeaturePath(pt, pObject.get()));
    if (!pLines)
        return;
    // A feature's texts are UTF-8; the map object's are map lettering.
    const std::string strDescription = platform::UnicodeToUtf8(
        platform::MacRomanToUnicode(TabsAsLineEnds(pObject->PopupInfo() ? pObject->PopupInfo() : "")));
    const EProjection eProjection = pSeries->Projection();
    for (int i = 0; i < pLines->Count(); ++i) {
        const CDigitalMapLine* pLine = pLines->Line(i);
        // A line without vertices has no start to make a track from.
        if (pLine->Count() < 1)
            continue;
        CWorldPoint wpt;
        wpt.SetFromProjectedCoordinates(pLine->East(0), pLine->North(0), 0, 0, eProjection);
        CUserFeature* pFeature = CreateNewTrackFeature(wpt);
        if (!pFeature)
            return;
        for (int k = 1; k < pLine->Count(); ++k) {
            wpt.SetFromProjectedCoordinates(pLine->East(k), pLine->North(k), 0, 0, eProjection);
            pFeature->AddPathPoint(wpt);
        }
        pFeature->SetDescription(strDescription.c_str());
        const bool bSaved = MaintainUserFeature(pFeature);
        pFeature->Release();
        // The store refused (and said so): no alert for each further line.
        if (!bSaved)
            return;
    }
}
