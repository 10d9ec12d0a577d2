#include "display/NameManager.h"

#include "display/BaseOrografViewPort.h"
#include "display/ViewportFeatures.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldPoint.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/GraphicsContext.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr double kUnrotated = 0.01;
// Beyond this many pixels a label is larger than any bitmap it could be
// legible in; tile bytes can ask for any size.
constexpr float kMaxFontPixels = 32768;
constexpr double kHaloAlpha = 0.25;

// The label styles: colour, bold, italic, halo, alpha rule, classes by layer.
constexpr SLabelStyle kaStyles[] = {
    {1, 0x000000, false, false, 0, true, false, {4103, 4003, 4002, 4001, 4000}},
    {2, 0x000000, false, true, 0, true, false, {4107, 4007, 4006, 4005, 4004}},
    {3, 0x96641E, false, true, 0, true, false, {4112, 4012, 4011, 4010, 4009}},
    {4, 0x404080, false, false, 0, true, false, {4116, 4016, 4015, 4014, 4013}},
    {5, 0x000000, true, false, 8, false, true, {5401, 5301, 5001, 5101, 5201}},
    {6, 0x000000, true, true, 8, false, true, {5402, 5302, 5002, 5102, 5202}},
    {7, 0x96641E, true, true, 8, false, true, {5403, 5303, 5003, 5103, 5203}},
    {8, 0x825014, false, false, 8, false, false, {5405, 5305, 5005, 5105, 5205}},
    {9, 0x0000FF, false, false, 8, false, false, {5408, 5308, 5008, 5108, 5208}},
    {10, 0x082864, false, false, 8, false, false, {5414, 5314, 5014, 5114, 5214}},
    {11, 0x004000, true, false, 8, false, false, {0, 5320, 5020, 5120, 5220}},
};

}  // namespace

CNameManager::CNameManager(CBaseOrografViewPort* p_pViewPort)
    : m_pathVisible(4), m_pViewPort(p_pViewPort), m_nNextUserLabelId(1), m_pMeasurer(nullptr), m_nLabelsMade(0)
{
    m_gradientHalo.aStops = {{0.05, platform::CColor{1, 1, 1, 0}},
                             {0.5, platform::CColor{1, 1, 1, 0.5}},
                             {1.0, platform::CColor{1, 1, 1, 0}}};
}

CNameManager::~CNameManager()
{
    Clear(nullptr);
}

const SLabelStyle* CNameManager::StyleFor(EDrawLayer p_eLayer, int p_nClass)
{
    const int nLayer = static_cast<int>(p_eLayer);
    if (nLayer < 0 || nLayer > 4 || p_nClass == 0)
        return nullptr;
    for (const SLabelStyle& style : kaStyles) {
        if (style.anClass[nLayer] == p_nClass)
            return &style;
    }
    return nullptr;
}

// ------------------------------------------------------------------ visible area and lists

void CNameManager::Clear(CProjectedRect* p_pVisible)
{
    if (p_pVisible)
        SetProjectedPath(*p_pVisible);
    m_map.Clear();
}

void CNameManager::SetProjectedPath(CProjectedRect p_rectVisible)
{
    m_pathVisible.Assign(p_rectVisible);
    m_pathVisible.CalculateBounds();
    m_ptVisibleCentroid = m_pathVisible.Centroid();
}

CScreenTextList* CNameManager::ListFor(const char* p_szKey)
{
    CScreenTextList* pList = m_map.GetList(p_szKey);
    if (!pList) {
        pList = new CScreenTextList;
        m_map.Add(p_szKey, pList);
    }
    return pList;
}

// ------------------------------------------------------------------ map labels

void CNameManager::LoadSegmentText(CMapSegment* p_pSegment)
{
    if (!p_pSegment)
        return;
    const CAsciiString strKey = p_pSegment->RecordKey();
    CScreenTextList* pList = ListFor(strKey);
    if (pList->OriginalCount() != 0)
        return;
    for (CDigitalMapFeature* pFeature : p_pSegment->FeatureList()) {
        if (!pFeature->Name())
            continue;
        AddNamePath(pList, nullptr, pFeature);
        AddSecondaryNamePaths(strKey, pFeature);
    }
}

void CNameManager::AddNamePath(CScreenTextList* p_pList, const char* p_szOriginatingKey,
                               CDigitalMapFeature* p_pFeature)
{
    if (!p_pList || !p_pFeature || !m_pViewPort || p_pFeature->PathCount() < 1)
        return;
    const EDrawLayer eLayer = m_pViewPort->DrawLayer();
    const SLabelStyle* pStyle = StyleFor(eLayer, p_pFeature->Class());
    if (!pStyle)
        return;
    const int nA = 255 - TruncatedInt(p_pFeature->NumericAttribute(kAttributeTransparency));
    const bool bAttributeAlpha =
        pStyle->bAlphaFromAttribute || (pStyle->bAlphaFromAttributeOnLayer0 && static_cast<int>(eLayer) == 0);
    auto* pLabel = new CScreenText(p_pFeature->Name(), kszMapFont, p_pFeature->Path(0), pStyle->nColour,
                                   bAttributeAlpha ? nA : 255, pStyle->bBold, pStyle->bItalic, pStyle->nHaloWidth,
                                   p_szOriginatingKey, m_pMeasurer);
    pLabel->SetObjectId(p_pFeature->Id());
    if (!pLabel->Valid() || p_pList->ObjectIdExists(pLabel->ObjectId())) {
        delete pLabel;
        return;
    }
    p_pList->Add(pLabel);
    ++m_nLabelsMade;
}

void CNameManager::AddSecondaryNamePaths(const char* p_szOwnKey, CDigitalMapFeature* p_pFeature)
{
    CSourceMap* pMap = m_pViewPort ? m_pViewPort->SourceMap() : nullptr;
    if (!pMap || !p_pFeature || p_pFeature->PathCount() < 1)
        return;
    const CProjectedRect r = *p_pFeature->Path(0)->ProjectedBounds();
    const int64_t W = pMap->SourceSegmentSize().X(), H = pMap->SourceSegmentSize().Y();
    if (W <= 0 || H <= 0)
        return;
    const CProjectedRect s = pMap->SegmentRect(CProjectedPoint(r.Left(), r.Top()));
    const int64_t dx = int64_t{s.Left()} - r.Left(), dy = int64_t{s.Top()} - r.Top();
    const int64_t nWidth = int64_t{r.Right()} - r.Left(), nHeight = int64_t{r.Top()} - r.Bottom();
    const int64_t nColumns = (nWidth - dx + W - 1) / W;
    const int64_t nRows = (nHeight + dy + H - 1) / H;
    // A name this long goes into no neighbour: registering it in a hundred
    // columns (or more) per row would cost more than it could show.
    if (nColumns > kMaxSecondaryTiles || nRows > kMaxSecondaryTiles)
        return;
    if (nColumns <= 1 && nRows <= 1)
        return;
    for (int64_t i = 0; i < nRows; ++i) {
        for (int64_t j = 0; j < nColumns; ++j) {
            const CProjectedPoint p(TruncatedInt(double(s.Left() + j * W)), TruncatedInt(double(s.Top() - i * H)));
            const CAsciiString strKey = pMap->RecordKey(p);
            if (strKey.CompareNoCase(p_szOwnKey ? p_szOwnKey : "") != 0)
                AddSecondarySegmentText(strKey, p_szOwnKey, p_pFeature);
        }
    }
}

void CNameManager::AddSecondarySegmentText(const char* p_szKey, const char* p_szOwnKey,
                                           CDigitalMapFeature* p_pFeature)
{
    AddNamePath(ListFor(p_szKey), p_szOwnKey, p_pFeature);
}

// ------------------------------------------------------------------ candidates

bool CNameManager::Conflicting(CDigitalMapPath* p_pCandidate)
{
    for (auto it = m_map.Begin(); it != m_map.End(); ++it) {
        CScreenTextList* pList = CScreenTextMap::Item(it);
        for (int i = 0; i < pList->Size(); ++i) {
            CScreenText* pLabel = pList->Item(i);
            if (pLabel && pLabel->ExpandedPath()->Intersects(p_pCandidate))
                return true;
        }
    }
    return false;
}

int CNameManager::Score(CDigitalMapPath* p_pCandidate)
{
    if (Conflicting(p_pCandidate))
        return kNoPlace;
    const int nVisible = p_pCandidate->PointCountIn(&m_pathVisible);
    if (nVisible == 0)
        return kNoPlace;
    int nScore = 0;
    if (nVisible < 4) {
        const CProjectedPoint c = p_pCandidate->Centroid();
        const double dE = static_cast<double>(c.East()) - m_ptVisibleCentroid.East();
        const double dN = static_cast<double>(c.North()) - m_ptVisibleCentroid.North();
        nScore = 90000 / nVisible + TruncatedInt(std::sqrt(dE * dE + dN * dN));
    }
    for (int i = 0; i < m_pathUserPoints.Count(); ++i) {
        if (p_pCandidate->PointInPolygon(m_pathUserPoints.Point(i)))
            nScore += 200;
    }
    return nScore;
}

void CNameManager::CreateNamePath(CWorldPoint& p_ptAnchor, CDigitalMapPath& p_pathResult, double p_dAngle,
                                  double p_dOffset, int p_nWidth, int p_nHeight)
{
    if (p_pathResult.Count() < 4)
        return;
    const double s = std::sin(p_dAngle), c = std::cos(p_dAngle);
    const int e0 = TruncatedInt(p_ptAnchor.East() - p_dOffset * s);
    const int n0 = TruncatedInt(p_ptAnchor.North() + p_dOffset * c);
    const int wc = TruncatedInt(p_nWidth * c), ws = TruncatedInt(p_nWidth * s);
    const int hs = TruncatedInt(p_nHeight * s), hc = TruncatedInt(-p_nHeight * c);
    const auto add = [](int a, int b) { return TruncatedInt(double(a) + b); };
    p_pathResult.SetPoint(0, e0, n0);
    p_pathResult.SetPoint(1, add(e0, wc), add(n0, ws));
    p_pathResult.SetPoint(2, add(p_pathResult.East(1), hs), add(p_pathResult.North(1), hc));
    p_pathResult.SetPoint(3, TruncatedInt(double(p_pathResult.East(2)) - wc),
                          TruncatedInt(double(p_pathResult.North(2)) - ws));
    p_pathResult.CalculateBounds();
}

// ------------------------------------------------------------------ user-feature labels

void CNameManager::RemoveUserFeatureNames(IViewportFeatureCollection* p_pFeatures)
{
    CIntegerHashList ids;
    if (p_pFeatures) {
        for (int i = 0; i < p_pFeatures->Count(); ++i) {
            if (IViewportFeature* pFeature = p_pFeatures->Feature(i))
                ids.Add(pFeature->Id());
        }
    }
    for (auto it = m_map.Begin(); it != m_map.End(); ++it) {
        CScreenTextList* pList = CScreenTextMap::Item(it);
        int nKept = 0;
        for (int i = 0; i < pList->Size(); ++i) {
            CScreenText* pLabel = pList->Item(i);
            const bool bRemove = pLabel && pLabel->UserFeatureId() != 0
                                 && (!p_pFeatures || ids.Exists(static_cast<unsigned>(pLabel->UserFeatureId())));
            if (bRemove)
                pList->DestroyItem(pLabel);
            else if (pLabel)
                pList->SetItem(nKept++, pLabel);
        }
        pList->Resize(nKept);
    }
    if (!p_pFeatures)
        m_nNextUserLabelId = 1;
}

// ------------------------------------------------------------------ drawing

void CNameManager::DrawDigital(platform::CGraphicsContext* p_pContext, CAsciiStringVector* p_pKeys)
{
    if (!p_pKeys)
        return;
    ClearIds();
    for (int i = 0; i < p_pKeys->Count(); ++i) {
        DrawMapNames(p_pContext, p_pKeys->GetAtConst(i), false, m_pViewPort);
        DrawUserFeatureNames(p_pContext, p_pKeys->GetAtConst(i), m_pViewPort);
    }
}

void CNameManager::DrawMapNames(platform::CGraphicsContext* p_pContext, const char* p_szKey, bool,
                                CBaseOrografViewPort* p_pViewPort)
{
    DrawLabels(p_pContext, p_szKey, false, p_pViewPort);
}

void CNameManager::DrawUserFeatureNames(platform::CGraphicsContext* p_pContext, const char* p_szKey,
                                        CBaseOrografViewPort* p_pViewPort)
{
    DrawLabels(p_pContext, p_szKey, true, p_pViewPort);
}

void CNameManager::DrawLabels(platform::CGraphicsContext* p_pContext, const char* p_szKey, bool p_bUserFeatures,
                              CBaseOrografViewPort* p_pViewPort)
{
    CScreenTextList* pList = m_map.GetList(p_szKey);
    if (!pList || !p_pContext || !p_pViewPort)
        return;
    for (int i = 0; i < pList->Size(); ++i) {
        CScreenText* pLabel = pList->Item(i);
        if (!pLabel || (pLabel->UserFeatureId() != 0) != p_bUserFeatures)
            continue;
        if (m_drawnIds.Exists(static_cast<unsigned>(pLabel->ObjectId())))
            continue;
        DrawFeatureText(p_pContext, pLabel, pLabel->HaloWidth(), false, p_pViewPort);
        if (pLabel->ObjectId() != 0)
            m_drawnIds.Add(static_cast<unsigned>(pLabel->ObjectId()));
    }
}

void CNameManager::DrawFeatureText(platform::CGraphicsContext* p_pContext, CScreenText* p_pLabel, int p_nHaloWidth,
                                   bool, CBaseOrografViewPort* p_pViewPort)
{
    if (!p_pContext || !p_pLabel || !p_pViewPort || !p_pLabel->Valid())
        return;
    CDigitalMapPath quad(*p_pLabel->Path());
    p_pContext->SaveGState();
    const double dLeft = p_pViewPort->Left(), dBottom = p_pViewPort->Bottom();
    const double dBitmapScale = p_pViewPort->BitmapScale();
    const double dScaleX = p_pViewPort->ScaleX() * dBitmapScale, dScaleY = p_pViewPort->ScaleY() * dBitmapScale;
    const auto bitmapX = [&](double p_dEast) { return static_cast<float>((p_dEast - dLeft) * dScaleX); };
    const auto bitmapY = [&](double p_dNorth) { return static_cast<float>((p_dNorth - dBottom) * dScaleY); };

    const float s = roundf(static_cast<float>(p_pLabel->FontHeight() * dScaleY));
    if (!(s >= 0 && s <= kMaxFontPixels)) {
        p_pContext->RestoreGState();
        return;
    }
    const double dAngle = quad.Point(0)->Angle(quad.Point(1));
    std::string strFont = p_pLabel->FontName();
    if (p_pLabel->Bold())
        strFont += " Bold";
    if (p_pLabel->Italic())
        strFont += " Italic";
    p_pContext->SelectFont(strFont, s);

    const bool bRotated = std::fabs(dAngle) > kUnrotated;
    platform::CAffineTransform t;
    if (bRotated) {
        const float x0 = bitmapX(quad.East(0)), y0 = bitmapY(quad.North(0));
        t = platform::CAffineTransform::Identity().Translated(x0, y0).Rotated(dAngle).Translated(-x0, -y0);
    }

    if (p_nHaloWidth > 0) {
        p_pContext->SaveGState();
        p_pContext->SetShadowWithColor(platform::CSize2D{0, 0}, p_nHaloWidth,
                                       platform::CColor{1, 1, 1, kHaloAlpha});
        p_pContext->BeginPath();
        p_pContext->MoveToPoint(bitmapX(quad.East(0)), bitmapY(quad.North(0)));
        for (int i = 1; i < 4; ++i)
            p_pContext->AddLineToPoint(bitmapX(quad.East(i)), bitmapY(quad.North(i)));
        p_pContext->ClosePath();
        p_pContext->Clip();
        const platform::CPoint2D ptStart{bitmapX((quad.East(0) + double(quad.East(1))) / 2),
                                         bitmapY((quad.North(0) + double(quad.North(1))) / 2)};
        const platform::CPoint2D ptEnd{bitmapX((quad.East(2) + double(quad.East(3))) / 2),
                                       bitmapY((quad.North(2) + double(quad.North(3))) / 2)};
        p_pContext->DrawLinearGradient(m_gradientHalo, ptStart, ptEnd, false, false);
        p_pContext->RestoreGState();
    }

    const int nColour = p_pLabel->TextColor();
    CAsciiStringVector* pLines = p_pLabel->Lines();
    const double dx = (p_pLabel->Length() - p_pLabel->TextWidth()) / 2;
    for (int i = 0; i < pLines->Count(); ++i) {
        const double dEast = quad.East(0) + dx;
        // The size in pixels over 15 is added to metres: it lifts the
        // baseline a little, more so at larger scales.
        const double dNorth = quad.North(0) + s / 15.0 - p_pLabel->FontHeight() * (i + 1);
        float x = bitmapX(dEast), y = bitmapY(dNorth);
        if (bRotated) {
            const platform::CPoint2D pt = t.Apply(platform::CPoint2D{x, y});
            x = static_cast<float>(pt.x);
            y = static_cast<float>(pt.y);
        }
        p_pContext->SetTextMatrix(t);
        p_pContext->SetTextDrawingMode(platform::ETextDrawingMode::kFill);
        p_pContext->SetFillColor(
            platform::CColor::FromBGR(static_cast<uint32_t>(nColour) & 0xFFFFFF, p_pLabel->Alpha() / 255.0));
        p_pContext->ShowTextAtPoint(roundf(x), roundf(y), pLines->GetAtConst(i));
    }
    p_pContext->RestoreGState();
}
