/*
 * Keeps the text labels of a map view in one list per tile record key, then places and draws them.
 * Map feature names come from segments and are copied into the neighbouring tiles they overhang.
 * User feature names are placed by building candidate quadrilaterals and scoring each against
 * labels already placed, user feature points and the visible area. The visible path and its
 * centroid (set through Clear or SetProjectedPath) and the user points (set through
 * SetUserFeatures) must be current before candidates are scored. Drawing turns each label's
 * quadrilateral from projected metres into bitmap pixels, and a per-pass set of drawn object ids
 * stops a label copied into several tiles from being drawn twice.
 */
#include "display/NameManager.h"

#include "display/BaseOrografViewPort.h"
#include "display/CoreTextLabel.h"
#include "display/ViewportFeatures.h"
#include "foundation/Options.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldPoint.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/text/TextEncoding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// An angle no larger in magnitude than this is drawn with no rotation transform.
constexpr double kUnrotated = 0.01;
// Beyond this many pixels a label is larger than any bitmap it could be
// legible in; tile bytes can ask for any size.
constexpr float kMaxFontPixels = 32768;
// Alpha of the white shadow blurred around a label's quadrilateral as its halo.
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

// The visible path holds four points, the corners of the visible rectangle. User label ids start
// at 1 and are negated into object ids, so the first user label placed gets -1.
CNameManager::CNameManager(CBaseOrografViewPort* p_pViewPort)
    : m_pathVisible(4), m_pViewPort(p_pViewPort), m_nNextUserLabelId(1), m_pMeasurer(nullptr), m_nLabelsMade(0)
{
    // Transparent white at both ends and half-opaque white at the midpoint, so the halo is
    // strongest halfway between the label's top and bottom edges.
    m_gradientHalo.aStops = {{0.05, platform::CColor{1, 1, 1, 0}},
                             {0.5, platform::CColor{1, 1, 1, 0.5}},
                             {1.0, platform::CColor{1, 1, 1, 0}}};
}

CNameManager::~CNameManager()
{
    // Passing null empties the lists and leaves the visible area as it was.
    Clear(nullptr);
}

// ------------------------------------------------------------------ remembered widths

void CRememberingTextMeasurer::SetMeasurer(const platform::ITextMeasurer* p_pMeasurer)
{
    // Setting the same measurer again keeps both caches. A different measurer clears them, because
    // its widths and metrics may differ from the ones stored.
    if (p_pMeasurer == m_pMeasurer)
        return;
    m_pMeasurer = p_pMeasurer;
    m_mapAdvances.clear();
    m_mapMetrics.clear();
}

const platform::ITextMeasurer& CRememberingTextMeasurer::Measurer() const
{
    // With no measurer set, the platform's default font measurer is used.
    return m_pMeasurer ? *m_pMeasurer : platform::FontMeasurer();
}

std::string CRememberingTextMeasurer::FontKey(const platform::CFont& p_font)
{
    // The key is the raw bytes of the size, a bold flag, an italic flag, the family and a
    // terminating zero. The zero ends the family, so the text bytes that Advance appends after it
    // cannot run together with the family name.
    std::string str;
    const double dSize = p_font.Size();
    // The size goes in as its bytes, so two sizes share a key only when their double
    // representations are identical.
    str.append(reinterpret_cast<const char*>(&dSize), sizeof dSize);
    str += p_font.Bold() ? 'B' : '-';
    str += p_font.Italic() ? 'I' : '-';
    str += p_font.Family();
    str += '\0';
    return str;
}

double CRememberingTextMeasurer::Advance(const platform::CFont& p_font, std::u16string_view p_str) const
{
    std::string strKey = FontKey(p_font);
    // The text is appended as the raw bytes of its UTF-16 code units, so the same string in the
    // same font always maps to one entry.
    strKey.append(reinterpret_cast<const char*>(p_str.data()), p_str.size() * sizeof(char16_t));
    if (const auto it = m_mapAdvances.find(strKey); it != m_mapAdvances.end())
        return it->second;
    // A full cache is cleared entirely rather than losing a single entry. This keeps its size
    // bounded at the cost of re-measuring afterwards.
    if (m_mapAdvances.size() >= kMaxEntries)
        m_mapAdvances.clear();
    // The measurer is called only on a miss.
    const double dAdvance = Measurer().Advance(p_font, p_str);
    m_mapAdvances.emplace(std::move(strKey), dAdvance);
    return dAdvance;
}

// Metrics depend only on the font, so the font key alone is used, with the same size bound as the
// advances.
platform::SFontMetrics CRememberingTextMeasurer::Metrics(const platform::CFont& p_font) const
{
    std::string strKey = FontKey(p_font);
    if (const auto it = m_mapMetrics.find(strKey); it != m_mapMetrics.end())
        return it->second;
    if (m_mapMetrics.size() >= kMaxEntries)
        m_mapMetrics.clear();
    const platform::SFontMetrics metrics = Measurer().Metrics(p_font);
    m_mapMetrics.emplace(std::move(strKey), metrics);
    return metrics;
}

// Looks up the class in the column for the layer and returns the first row that matches. For
// example, layer 2 with class 4006 gives the second style. Layers outside 0 to 4 and class 0 get
// no style, which also keeps the zero in the last row's layer-0 column from ever matching.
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
    // With a rectangle, the visible area is replaced before the lists are emptied.
    if (p_pVisible)
        SetProjectedPath(*p_pVisible);
    m_map.Clear();
}

void CNameManager::SetProjectedPath(CProjectedRect p_rectVisible)
{
    // Bounds are computed before the centroid is taken. ScoreAmong measures distances from that
    // centroid, and CollectNearby and AddUserFeatureNamePath use the bounds.
    m_pathVisible.Assign(p_rectVisible);
    m_pathVisible.CalculateBounds();
    m_ptVisibleCentroid = m_pathVisible.Centroid();
}

// Creates and registers an empty list the first time a key is asked for, so this never returns
// null.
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
    // Null segments are ignored.
    if (!p_pSegment)
        return;
    const CAsciiString strKey = p_pSegment->RecordKey();
    CScreenTextList* pList = ListFor(strKey);
    // A list that already reports labels is not loaded again, so calling this repeatedly for the
    // same segment adds nothing.
    if (pList->OriginalCount() != 0)
        return;
    for (CDigitalMapFeature* pFeature : p_pSegment->FeatureList()) {
        // Features with no name get no label.
        if (!pFeature->Name())
            continue;
        // A null originating key marks the label as the segment's own. The copies for neighbouring
        // tiles carry this segment's key instead.
        AddNamePath(pList, nullptr, pFeature);
        AddSecondaryNamePaths(strKey, pFeature);
    }
}

void CNameManager::AddNamePath(CScreenTextList* p_pList, const char* p_szOriginatingKey,
                               CDigitalMapFeature* p_pFeature)
{
    // Only the feature's first path is used, so a feature needs at least one.
    if (!p_pList || !p_pFeature || !m_pViewPort || p_pFeature->PathCount() < 1)
        return;
    const EDrawLayer eLayer = m_pViewPort->DrawLayer();
    // The style depends on the viewport's current draw layer. Classes that have no entry in the
    // table for that layer get no label.
    const SLabelStyle* pStyle = StyleFor(eLayer, p_pFeature->Class());
    if (!pStyle)
        return;
    // The transparency attribute is subtracted from 255; for example, 64 gives alpha 191. That
    // alpha is used only when the style takes alpha from the attribute, or on layer 0 with the
    // layer-0 flag; otherwise the label is opaque at 255.
    const int nA = 255 - TruncatedInt(p_pFeature->NumericAttribute(kAttributeTransparency));
    const bool bAttributeAlpha =
        pStyle->bAlphaFromAttribute || (pStyle->bAlphaFromAttributeOnLayer0 && static_cast<int>(eLayer) == 0);
    auto* pLabel = new CScreenText(p_pFeature->Name(), kszMapFont, p_pFeature->Path(0), pStyle->nColour,
                                   bAttributeAlpha ? nA : 255, pStyle->bBold, pStyle->bItalic, pStyle->nHaloWidth,
                                   p_szOriginatingKey, m_pMeasurer);
    pLabel->SetObjectId(p_pFeature->Id());
    // A label is rejected when it is invalid, when its feature id is already in this list, or when
    // it would be too small to read. The list has not taken ownership at that point, so the label
    // is deleted here; m_nLabelsMade counts only the labels that were added.
    if (!pLabel->Valid() || p_pList->ObjectIdExists(pLabel->ObjectId()) || !Readable(*pLabel)) {
        delete pLabel;
        return;
    }
    p_pList->Add(pLabel);
    ++m_nLabelsMade;
}

bool CNameManager::Readable(const CScreenText& p_label) const
{
    // With the option off, or on a printer or print preview, every label counts as readable.
    if (!m_bLeaveOutUnreadable || m_pViewPort->PrinterViewPort() || m_pViewPort->PrintPreviewPort())
        return true;
    // The size it is drawn at on the screen, rounded as it is drawn.
    return roundf(static_cast<float>(p_label.FontHeight() * m_pViewPort->ScaleY())) >= kMinReadablePixels;
}

void CNameManager::AddSecondaryNamePaths(const char* p_szOwnKey, CDigitalMapFeature* p_pFeature)
{
    CSourceMap* pMap = m_pViewPort ? m_pViewPort->SourceMap() : nullptr;
    if (!pMap || !p_pFeature || p_pFeature->PathCount() < 1)
        return;
    // Uses the bounds of the first path in projected metres. The arithmetic below is done in 64
    // bits so that differences of int coordinates cannot overflow.
    const CProjectedRect r = *p_pFeature->Path(0)->ProjectedBounds();
    const int64_t W = pMap->SourceSegmentSize().X(), H = pMap->SourceSegmentSize().Y();
    if (W <= 0 || H <= 0)
        return;
    // The tile holding the label's top-left corner. Its offsets from the label are dx (zero or
    // negative, because the tile starts at or west of the label) and dy (zero or positive).
    const CProjectedRect s = pMap->SegmentRect(CProjectedPoint(r.Left(), r.Top()));
    const int64_t dx = int64_t{s.Left()} - r.Left(), dy = int64_t{s.Top()} - r.Top();
    const int64_t nWidth = int64_t{r.Right()} - r.Left(), nHeight = int64_t{r.Top()} - r.Bottom();
    // Counts the tiles spanned from the tile's own left edge, rounding up. For example, with W
    // 1000, a tile starting at 0 and a label from 900 to 1300, dx is -900, so (400 + 900 + 999) /
    // 1000 gives 2 columns.
    const int64_t nColumns = (nWidth - dx + W - 1) / W;
    // Same rounding going south. For example, with H 1000, tile top 1000 and a label from 950 down
    // to 850, dy is 50, so (100 + 50 + 999) / 1000 gives 1 row.
    const int64_t nRows = (nHeight + dy + H - 1) / H;
    // A name this long goes into no neighbour: registering it in a hundred
    // columns (or more) per row would cost more than it could show.
    if (nColumns > kMaxSecondaryTiles || nRows > kMaxSecondaryTiles)
        return;
    // A name inside one tile has no neighbour to copy into.
    if (nColumns <= 1 && nRows <= 1)
        return;
    for (int64_t i = 0; i < nRows; ++i) {
        for (int64_t j = 0; j < nColumns; ++j) {
            // The top-left corner of each tile in the block, stepping W east and H south. Its
            // record key names the list; the label's own tile is skipped, comparing keys without
            // regard to case.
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
    // The secondary label remembers its owning tile's key.
    AddNamePath(ListFor(p_szKey), p_szOwnKey, p_pFeature);
}

// ------------------------------------------------------------------ candidates

bool CNameManager::Conflicting(CDigitalMapPath* p_pCandidate)
{
    // Single-candidate form: gathers the nearby labels using the candidate's own bounds as the
    // region.
    std::vector<CDigitalMapPath*> apLabels;
    std::vector<CProjectedPoint> apt;
    CollectNearby(*p_pCandidate->ProjectedBounds(), apLabels, apt);
    return ConflictsAmong(p_pCandidate, apLabels);
}

// Single-candidate form of ScoreAmong, again gathering from the candidate's own bounds.
int CNameManager::Score(CDigitalMapPath* p_pCandidate)
{
    std::vector<CDigitalMapPath*> apLabels;
    std::vector<CProjectedPoint> apt;
    CollectNearby(*p_pCandidate->ProjectedBounds(), apLabels, apt);
    return ScoreAmong(p_pCandidate, apLabels, apt);
}

void CNameManager::CollectNearby(const CProjectedRect& p_rectRegion, std::vector<CDigitalMapPath*>& p_apLabels,
                                 std::vector<CProjectedPoint>& p_apt)
{
    // Both outputs are cleared first, so a caller can reuse its vectors across calls.
    p_apLabels.clear();
    p_apt.clear();
    CProjectedRect rectRegion = p_rectRegion;
    // Searches every tile's list. A label copied into several tiles adds one expanded path per
    // copy, and any one of them can cause a conflict.
    for (auto it = m_map.Begin(); it != m_map.End(); ++it) {
        CScreenTextList* pList = CScreenTextMap::Item(it);
        for (int i = 0; i < pList->Size(); ++i) {
            CScreenText* pLabel = pList->Item(i);
            if (pLabel && pLabel->ExpandedPath()->ProjectedBounds()->IntersectRect(rectRegion))
                p_apLabels.push_back(pLabel->ExpandedPath());
        }
    }
    // Only user points inside the region or on its edges are kept.
    for (int i = 0; i < m_pathUserPoints.Count(); ++i) {
        const CProjectedPoint& pt = m_pathUserPoints.Point(i);
        if (rectRegion.Left() <= pt.East() && pt.East() <= rectRegion.Right() && rectRegion.Bottom() <= pt.North()
            && pt.North() <= rectRegion.Top())
            p_apt.push_back(pt);
    }
}

bool CNameManager::ConflictsAmong(CDigitalMapPath* p_pCandidate, const std::vector<CDigitalMapPath*>& p_apLabels)
{
    // One intersecting expanded label is enough to make the candidate conflict.
    return std::any_of(p_apLabels.begin(), p_apLabels.end(),
                       [p_pCandidate](CDigitalMapPath* p_pExpanded) { return p_pExpanded->Intersects(p_pCandidate); });
}

int CNameManager::ScoreAmong(CDigitalMapPath* p_pCandidate, const std::vector<CDigitalMapPath*>& p_apLabels,
                             const std::vector<CProjectedPoint>& p_apt)
{
    // Lower scores are better, and kNoPlace marks a candidate that cannot be used: it overlaps a
    // label, or none of its points is visible.
    if (ConflictsAmong(p_pCandidate, p_apLabels))
        return kNoPlace;
    const int nVisible = p_pCandidate->PointCountIn(&m_pathVisible);
    if (nVisible == 0)
        return kNoPlace;
    int nScore = 0;
    // A fully visible quadrilateral starts at 0. A partly visible one pays 90000 divided by its
    // visible point count, plus its distance in metres from the visible centroid. For example, 2
    // visible points and 300 m from the centroid give 45000 + 300 = 45300.
    if (nVisible < 4) {
        const CProjectedPoint c = p_pCandidate->Centroid();
        const double dE = static_cast<double>(c.East()) - m_ptVisibleCentroid.East();
        const double dN = static_cast<double>(c.North()) - m_ptVisibleCentroid.North();
        nScore = 90000 / nVisible + TruncatedInt(std::sqrt(dE * dE + dN * dN));
    }
    // Each user feature point the candidate covers adds 200, so labels are pushed off other
    // features' points.
    for (const CProjectedPoint& pt : p_apt) {
        if (p_pCandidate->PointInPolygon(pt))
            nScore += 200;
    }
    return nScore;
}

void CNameManager::CreateNamePath(CWorldPoint& p_ptAnchor, CDigitalMapPath& p_pathResult, double p_dAngle,
                                  double p_dOffset, int p_nWidth, int p_nHeight)
{
    // Writes points 0 to 3, so the path needs at least four.
    if (p_pathResult.Count() < 4)
        return;
    const double s = std::sin(p_dAngle), c = std::cos(p_dAngle);
    // The first corner is the anchor moved by the offset at right angles to the direction:
    // positive offsets go to the left of it, negative ones to the right.
    const int e0 = TruncatedInt(p_ptAnchor.East() - p_dOffset * s);
    const int n0 = TruncatedInt(p_ptAnchor.North() + p_dOffset * c);
    const int wc = TruncatedInt(p_nWidth * c), ws = TruncatedInt(p_nWidth * s);
    const int hs = TruncatedInt(p_nHeight * s), hc = TruncatedInt(-p_nHeight * c);
    // Sums through double, so two ints are added without int overflow before truncation.
    const auto add = [](int a, int b) { return TruncatedInt(double(a) + b); };
    // The corners run along the direction by the width, then down by the height, then back. For
    // example, at angle 0 with offset 100, width 500, height 40 and the anchor at (0,0), the
    // corners are (0,100), (500,100), (500,60) and (0,60).
    p_pathResult.SetPoint(0, e0, n0);
    p_pathResult.SetPoint(1, add(e0, wc), add(n0, ws));
    p_pathResult.SetPoint(2, add(p_pathResult.East(1), hs), add(p_pathResult.North(1), hc));
    p_pathResult.SetPoint(3, TruncatedInt(double(p_pathResult.East(2)) - wc),
                          TruncatedInt(double(p_pathResult.North(2)) - ws));
    // Bounds are refreshed so that scoring and CollectNearby see the new corners.
    p_pathResult.CalculateBounds();
}

// ------------------------------------------------------------------ user-feature labels

namespace {

// One row of the test-point table: the label's top-left corner from the
// anchor, for width w, height h and gap g (integer divisions as written).
struct STestPointOffset {
    int64_t dx, dy;
    int nLayout;
};

bool TestPointOffset(int p_nTestPoint, int64_t w, int64_t h, int64_t g, STestPointOffset& p_offset)
{
    // The top of the label sits at the anchor's north plus dy, and its bottom is h lower. Case 1
    // lies above and to the right, 2 is centred on the right, 3 is below and to the right, 4 is
    // above and centred, 6 is below, and 7 to 9 mirror 1 to 3 on the left. The layout codes differ
    // from the point numbers, and point 5 or any other number has no row. Negative halves truncate
    // toward zero; for example, w 5 gives -2.
    switch (p_nTestPoint) {
    case 1: p_offset = {g, h, 1}; return true;
    case 2: p_offset = {g, h / 2, 0}; return true;
    case 3: p_offset = {g, (-h) / 2, 2}; return true;
    case 4: p_offset = {(-w) / 2, h + g, 3}; return true;
    case 6: p_offset = {(-w) / 2, (-h) / 4 - g, 4}; return true;
    case 7: p_offset = {-w - g, h, 6}; return true;
    case 8: p_offset = {-w - g, h / 2, 5}; return true;
    case 9: p_offset = {-w - g, (-h) / 2, 7}; return true;
    default: return false;
    }
}

bool FitsInt(int64_t p_n)
{
    // True when the 64-bit value fits in an int coordinate.
    return p_n >= INT_MIN && p_n <= INT_MAX;
}

// The candidate with its top-left corner at (E + dx, N + dy); false when a
// corner lies outside whole-metre coordinates.
bool BuildCandidate(CProjectedPoint p_ptAnchor, int64_t p_nDX, int64_t p_nDY, int64_t p_nWidth, int64_t p_nHeight,
                    CDigitalMapPath& p_quad)
{
    // Corners are summed in 64 bits and checked before any narrowing.
    const int64_t nLeft = int64_t{p_ptAnchor.East()} + p_nDX, nTop = int64_t{p_ptAnchor.North()} + p_nDY;
    const int64_t nRight = nLeft + p_nWidth, nBottom = nTop - p_nHeight;
    if (!FitsInt(nLeft) || !FitsInt(nTop) || !FitsInt(nRight) || !FitsInt(nBottom))
        return false;
    // An axis-aligned quadrilateral ordered top-left, top-right, bottom-right, bottom-left.
    p_quad.SetPoint(0, static_cast<int>(nLeft), static_cast<int>(nTop));
    p_quad.SetPoint(1, static_cast<int>(nRight), static_cast<int>(nTop));
    p_quad.SetPoint(2, static_cast<int>(nRight), static_cast<int>(nBottom));
    p_quad.SetPoint(3, static_cast<int>(nLeft), static_cast<int>(nBottom));
    p_quad.CalculateBounds();
    return true;
}

// Path-label parameters of a layer, in metres.
struct SPathLabelParameters {
    // Height of the text, step between tried positions along the path, length of one search
    // window, and gaps used when the path is straight on a side (A) or bends on both sides (B),
    // all in metres.
    int64_t nHeight, nStep, nWindow, nGapA, nGapB;
};

SPathLabelParameters PathLabelParameters(EDrawLayer p_eLayer, int p_nFontSize)
{
    // Heights scale with font size by layer: 6, 3, 1, 1/2 and 1/4. Small sizes can truncate to 0;
    // for example, size 3 on layer 4 gives 0. Layers outside 0 to 4 give height 0, and
    // CreatePathNames refuses a height of 0.
    const int64_t f = p_nFontSize;
    switch (static_cast<int>(p_eLayer)) {
    case 0: return {f * 6, 200, 10000, 200, 160};
    case 1: return {f * 3, 200, 5000, 100, 80};
    case 2: return {f, 200, 3000, 50, 40};
    case 3: return {f / 2, 100, 1500, 25, 20};
    case 4: return {f / 4, 50, 750, 12, 10};
    default: return {0, 200, 3000, 0, 0};
    }
}

// Whether the segment's bounds meet the rectangle (edges included).
bool SegmentMeets(const CWorldPoint& p_a, const CWorldPoint& p_b, const CProjectedRect& p_rect)
{
    // Tests the segment's bounding box against the rectangle. A segment passing near a corner can
    // pass this test without touching the rectangle, but a segment that touches it never fails.
    return std::max(p_a.East(), p_b.East()) >= p_rect.Left() && std::min(p_a.East(), p_b.East()) <= p_rect.Right()
           && std::max(p_a.North(), p_b.North()) >= p_rect.Bottom()
           && std::min(p_a.North(), p_b.North()) <= p_rect.Top();
}

int64_t FloorDiv(int64_t p_n, int64_t p_d)
{
    const int64_t q = p_n / p_d;
    // Rounds toward negative infinity where the / operator truncates. For example, FloorDiv(-1,
    // 1000) is -1 while -1 / 1000 is 0.
    return (p_n % p_d != 0 && (p_n < 0) != (p_d < 0)) ? q - 1 : q;
}

}  // namespace

const char* CNameManager::FeatureFontName() const
{
    // The user's font option wins, and the map font is the default.
    COrografOptions* pOptions = m_pViewPort ? m_pViewPort->Options() : nullptr;
    return pOptions ? pOptions->FeatureFontName() : kszMapFont;
}

int64_t CNameManager::UserFeatureLabelHeight(IViewportFeature* p_pFeature) const
{
    // Uses the same per-layer factors as path labels. Without a viewport, layer 2 is assumed, and
    // layers outside 0 to 4 keep the font size unchanged.
    const int64_t nSize = p_pFeature->FontSize();
    switch (m_pViewPort ? static_cast<int>(m_pViewPort->DrawLayer()) : 2) {
    case 0: return nSize * 6;
    case 1: return nSize * 3;
    case 3: return nSize / 2;
    case 4: return nSize / 4;
    default: return nSize;
    }
}

int CNameManager::GetUserFeatureTextWidth(IViewportFeature* p_pFeature, int64_t p_nHeight)
{
    const char* szName = p_pFeature ? p_pFeature->Name() : nullptr;
    // A missing name or a height of zero or less has no width.
    if (!szName || p_nHeight <= 0)
        return 0;
    // The name is decoded from UTF-8 and laid out at the label height in metres, so the width
    // comes out in metres too. The user-label measurer caches the measurements across the repeated
    // sizes tried by the placement searches.
    const CCoreTextLabel label(platform::DecodeText(szName, platform::ETextEncoding::kUtf8), FeatureFontName(), 0,
                               false, false,
                               static_cast<double>(p_nHeight), &m_measurerUserLabels);
    const double dWidth = label.GetTextBounds().size.width;
    // Zero, negative and NaN widths all give 0, and widths too large for an int are clamped to
    // INT_MAX.
    if (!(dWidth > 0))
        return 0;
    return dWidth < INT_MAX ? static_cast<int>(dWidth) : INT_MAX;
}

void CNameManager::SetUserFeatures(IViewportFeatureCollection* p_pFeatures)
{
    // Cleared first, so a null collection leaves no user points.
    m_pathUserPoints.Clear();
    if (!p_pFeatures)
        return;
    for (int i = 0; i < p_pFeatures->Count(); ++i) {
        IViewportFeature* pFeature = p_pFeatures->Feature(i);
        // Tracks and routes have no single point to keep clear, so only the roots of other
        // features become points for candidates to avoid.
        if (pFeature && !pFeature->IsTrackOrNavRoute()) {
            const CWorldPoint root = pFeature->Root();
            m_pathUserPoints.AddPoint(root.East(), root.North());
        }
    }
}

void CNameManager::LoadUserFeatures(IViewportFeatureCollection* p_pFeatures)
{
    SetUserFeatures(p_pFeatures);
    if (!p_pFeatures)
        return;
    // Tracks and routes are labelled before point features, so point labels are scored against the
    // path labels already placed.
    for (bool bLines : {true, false}) {
        for (int i = 0; i < p_pFeatures->Count(); ++i) {
            IViewportFeature* pFeature = p_pFeatures->Feature(i);
            if (pFeature && pFeature->IsTrackOrNavRoute() == bLines)
                CreateUserFeatureNames(pFeature);
        }
    }
}

void CNameManager::ReloadAllUserFeatures(IViewportFeatureCollection* p_pFeatures)
{
    // The points are set here and again inside LoadUserFeatures. Removing every user label also
    // restarts the user label ids at 1.
    SetUserFeatures(p_pFeatures);
    RemoveUserFeatureNames(nullptr);
    LoadUserFeatures(p_pFeatures);
}

template <typename TPick>
void CNameManager::RemoveUserFeatureLabels(TPick p_pick)
{
    for (auto it = m_map.Begin(); it != m_map.End(); ++it) {
        CScreenTextList* pList = CScreenTextMap::Item(it);
        // Compacts each list in place. Kept labels move down to index nKept, which never passes i,
        // picked ones are destroyed, and null entries are dropped by the final Resize.
        int nKept = 0;
        for (int i = 0; i < pList->Size(); ++i) {
            CScreenText* pLabel = pList->Item(i);
            // Map labels have user feature id 0 and are never picked.
            if (pLabel && pLabel->UserFeatureId() != 0 && p_pick(pLabel))
                pList->DestroyItem(pLabel);
            else if (pLabel)
                pList->SetItem(nKept++, pLabel);
        }
        pList->Resize(nKept);
    }
}

void CNameManager::RemoveUserFeatureNames(IViewportFeatureCollection* p_pFeatures)
{
    if (!p_pFeatures) {
        // With no collection, every user label goes and ids start again at 1.
        RemoveUserFeatureLabels([](CScreenText*) { return true; });
        m_nNextUserLabelId = 1;
        return;
    }
    // The ids of the given features, each label being tested against the set with its user feature
    // id taken as unsigned.
    CIntegerHashList ids;
    for (int i = 0; i < p_pFeatures->Count(); ++i) {
        if (IViewportFeature* pFeature = p_pFeatures->Feature(i))
            ids.Add(pFeature->Id());
    }
    RemoveUserFeatureLabels(
        [&ids](CScreenText* p_pLabel) { return ids.Exists(static_cast<unsigned>(p_pLabel->UserFeatureId())); });
}

void CNameManager::RemoveUserFeatureName(IViewportFeature* p_pFeature)
{
    if (!p_pFeature)
        return;
    const int nId = static_cast<int>(p_pFeature->Id());
    // Removes only the labels of this one feature.
    RemoveUserFeatureLabels([nId](CScreenText* p_pLabel) { return p_pLabel->UserFeatureId() == nId; });
}

void CNameManager::RefreshUserFeature(IViewportFeature* p_pFeature)
{
    // The feature's old labels are removed first, so they do not block its new placement as
    // conflicts.
    RemoveUserFeatureName(p_pFeature);
    CreateUserFeatureNames(p_pFeature);
}

CProjectedRect CNameManager::GetNameBounds(IViewportFeature* p_pFeature)
{
    if (!p_pFeature)
        return CProjectedRect();
    // Re-places the feature's labels, then reports where they ended up.
    RefreshUserFeature(p_pFeature);
    return PlacedNameBounds(p_pFeature);
}

CProjectedRect CNameManager::PlacedNameBounds(IViewportFeature* p_pFeature)
{
    CProjectedRect rect;
    if (!p_pFeature)
        return rect;
    // Takes the union of the bounds of every copy, across all tiles. A feature with no label gives
    // a default rectangle.
    const int nId = static_cast<int>(p_pFeature->Id());
    bool bAny = false;
    for (auto it = m_map.Begin(); it != m_map.End(); ++it) {
        CScreenTextList* pList = CScreenTextMap::Item(it);
        for (int i = 0; i < pList->Size(); ++i) {
            CScreenText* pLabel = pList->Item(i);
            if (!pLabel || pLabel->UserFeatureId() != nId)
                continue;
            CProjectedRect bounds = *pLabel->Path()->ProjectedBounds();
            if (bAny) {
                rect.ExpandRect(bounds);
            } else {
                rect = bounds;
                bAny = true;
            }
        }
    }
    return rect;
}

void CNameManager::CreateUserFeatureNames(IViewportFeature* p_pFeature)
{
    // A feature never stored has id 0: its labels would pass for the map's
    // and outlive every removal.
    if (!p_pFeature || p_pFeature->Id() == 0 || !p_pFeature->Name() || p_pFeature->HideOnScreen()
        || p_pFeature->DontShowNameOnMap())
        return;
    COrografOptions* pOptions = m_pViewPort ? m_pViewPort->Options() : nullptr;
    if (pOptions && !pOptions->ShowUserFeaturesOnScreen())
        return;
    // A point feature takes its best-scoring placement. Failing that, the layout the user chose is
    // placed without any conflict test, drawn with the fallback transparency.
    if (!p_pFeature->IsTrackOrNavRoute()) {
        std::unique_ptr<CDigitalMapPath> pQuad(GetBestPointName(p_pFeature));
        if (pQuad) {
            AddUserFeatureNamePath(p_pFeature, pQuad.get(), 0);
        } else {
            pQuad.reset(GetUserSpecifiedName(p_pFeature));
            if (pQuad)
                AddUserFeatureNamePath(p_pFeature, pQuad.get(), kFallbackTransparency);
        }
        return;
    }
    // A track or route is labelled along its path. If no position fits, one label is tried at its
    // root, with no unscored fallback.
    if (CreatePathNames(p_pFeature))
        return;
    std::unique_ptr<CDigitalMapPath> pQuad(GetBestPointName(p_pFeature));
    if (pQuad)
        AddUserFeatureNamePath(p_pFeature, pQuad.get(), 0);
}

CDigitalMapPath* CNameManager::GetBestPointName(IViewportFeature* p_pFeature)
{
    if (!p_pFeature || !m_pViewPort)
        return nullptr;
    // Labels too small to have a height are not placed.
    const int64_t h0 = UserFeatureLabelHeight(p_pFeature);
    if (h0 <= 0)
        return nullptr;
    const CProjectedPoint ptAnchor = p_pFeature->Root().ProjectedPoint();
    const int nLayout = p_pFeature->LabelLayout();
    const int64_t m = p_pFeature->GetMargin(m_pViewPort->DrawLayer());
    // Up to three sizes, shrinking by a tenth, times three gaps, widening by half the margin (at
    // least 10). For example, h0 100 and m 30 try sizes 100, 90 and 80 with gaps 30, 45 and 60.
    const int64_t nSizeStep = std::max<int64_t>(1, h0 / 10), nGapStep = std::max<int64_t>(10, m / 2);
    int nBest = kNoPlace;
    CDigitalMapPath best(4);
    // The eight candidates of one size and gap, scored in table order among
    // what lies near any of them.
    std::vector<CDigitalMapPath> aCandidates(std::size(anTestPoints), CDigitalMapPath(4));
    STestPointOffset aOffsets[std::size(anTestPoints)];
    bool abBuilt[std::size(anTestPoints)];
    std::vector<CDigitalMapPath*> apNearLabels;
    std::vector<CProjectedPoint> aptNear;
    // The loops stop after the first size and gap pair that yields any usable candidate, so larger
    // labels and smaller gaps win.
    for (int64_t h = h0; h >= h0 - 2 * nSizeStep && nBest >= kNoPlace; h -= nSizeStep) {
        for (int64_t g = m; g <= m + 2 * nGapStep && nBest >= kNoPlace; g += nGapStep) {
            // The width depends only on h, which the first loop sets.
            const int64_t w = GetUserFeatureTextWidth(p_pFeature, h);
            if (w <= 0)
                continue;
            CProjectedRect rectRegion;
            bool bAny = false;
            // The region covers every candidate that could be built, so one CollectNearby serves
            // all eight.
            for (size_t k = 0; k < std::size(anTestPoints); ++k) {
                abBuilt[k] = TestPointOffset(anTestPoints[k], w, h, g, aOffsets[k])
                             && BuildCandidate(ptAnchor, aOffsets[k].dx, aOffsets[k].dy, w, h, aCandidates[k]);
                if (!abBuilt[k])
                    continue;
                if (bAny)
                    rectRegion.ExpandRect(*aCandidates[k].ProjectedBounds());
                else
                    rectRegion = *aCandidates[k].ProjectedBounds();
                bAny = true;
            }
            if (!bAny)
                continue;
            CollectNearby(rectRegion, apNearLabels, aptNear);
            for (size_t k = 0; k < std::size(anTestPoints); ++k) {
                if (!abBuilt[k])
                    continue;
                int nScore = ScoreAmong(&aCandidates[k], apNearLabels, aptNear);
                // The user's preferred layout gets a bonus, but only when it is usable anyway.
                if (aOffsets[k].nLayout == nLayout && nScore < kNoPlace)
                    nScore -= kLayoutBonus;
                // The comparison is strict, so on equal scores the earlier entry in the table
                // wins.
                if (nScore < kNoPlace && nScore < nBest) {
                    nBest = nScore;
                    best.Assign(&aCandidates[k]);
                }
            }
        }
    }
    // The caller owns the new path.
    return nBest < kNoPlace ? new CDigitalMapPath(best) : nullptr;
}

CDigitalMapPath* CNameManager::GetUserSpecifiedName(IViewportFeature* p_pFeature)
{
    if (!p_pFeature || !m_pViewPort)
        return nullptr;
    const int64_t h = UserFeatureLabelHeight(p_pFeature);
    const int64_t w = GetUserFeatureTextWidth(p_pFeature, h);
    if (h <= 0 || w <= 0)
        return nullptr;
    const int64_t g = p_pFeature->GetMargin(m_pViewPort->DrawLayer());
    STestPointOffset offset{0, 0, -1};
    // Takes the table row whose layout matches the preferred one; when several match, the last
    // wins. With no match the top-left corner sits on the anchor.
    for (int nTestPoint : anTestPoints) {
        STestPointOffset row;
        if (TestPointOffset(nTestPoint, w, h, g, row) && row.nLayout == p_pFeature->LabelLayout())
            offset = row;
    }
    auto pQuad = std::make_unique<CDigitalMapPath>(4);
    // Nothing is scored here: the quadrilateral is used wherever it falls.
    if (!BuildCandidate(p_pFeature->Root().ProjectedPoint(), offset.dx, offset.dy, w, h, *pQuad))
        return nullptr;
    return pQuad.release();
}

bool CNameManager::CreatePathNames(IViewportFeature* p_pFeature)
{
    if (!p_pFeature || !m_pViewPort || !p_pFeature->Path())
        return false;
    const SPathLabelParameters par = PathLabelParameters(m_pViewPort->DrawLayer(), p_pFeature->FontSize());
    // The quadrilaterals are built in whole metres.
    if (par.nHeight <= 0 || par.nHeight > INT_MAX)
        return false;
    const int64_t w = GetUserFeatureTextWidth(p_pFeature, par.nHeight);
    if (w <= 0)
        return false;
    const CWorldPath& path = *p_pFeature->Path();
    // The metres covered up to each point, summed in the order the path's
    // length and its walks sum them: the walk below needs no square roots
    // and the last entry is the path's length.
    const int nPoints = path.Count();
    if (nPoints < 2)
        return false;
    // m_adCovered is a member reused between calls, so its storage is not reallocated for each
    // feature.
    m_adCovered.resize(static_cast<size_t>(nPoints));
    m_adCovered[0] = 0;
    for (int i = 1; i < nPoints; ++i)
        m_adCovered[i] = m_adCovered[i - 1] + path[i - 1].ProjectedDistance(path[i]);
    const double dLength = m_adCovered[nPoints - 1];
    // Also rejects infinity and NaN before the conversion to int64.
    if (!(dLength < 9e18))
        return false;
    const int64_t L = static_cast<int64_t>(dLength);
    const int nMinDimension = m_pathVisible.MinDimension();
    // The walk along the path resumes where it stopped: distances only grow.
    int iSegment = 0;
    bool bPlaced = false;
    CDigitalMapPath best(4), below(4), above(4);
    std::vector<CDigitalMapPath*> apNearLabels;
    std::vector<CProjectedPoint> aptNear;
    const CProjectedRect rectVisible = *m_pathVisible.ProjectedBounds();
    const auto visible = [this](const CWorldPoint& p_pt) {
        return m_pathVisible.PointInPolygon(p_pt.East(), p_pt.North());
    };
    // Walks windows of nWindow metres. In each window the best-scoring position is found; after a
    // placement the next window starts one window length after it, and otherwise the next window
    // follows on. Labels therefore stand at least a window apart, and the walk stops once fewer
    // than w metres remain.
    for (int64_t nStart = 0; nStart < L - w;) {
        int nBest = kNoPlace;
        int64_t nBestPosition = nStart;
        // Within a window positions are tried every nStep metres, and only where a whole label
        // width still fits before the window ends.
        for (int64_t d = nStart; d < nStart + par.nWindow - w; d += par.nStep) {
            CWorldPoint p1, p2;
            int i1 = 0, i2 = 0;
            // The segment holding the distance (none beyond the last point).
            while (iSegment < nPoints - 1 && m_adCovered[iSegment + 1] < static_cast<double>(d))
                ++iSegment;
            // Past the last point there is no segment: the loop keeps stepping d without placing
            // anything.
            if (iSegment >= nPoints - 1)
                continue;
            // A segment away from the view holds no visible point: most of a
            // long track is passed over without computing its points.
            if (!SegmentMeets(path[iSegment], path[iSegment + 1], rectVisible))
                continue;
            int iFrom = iSegment;
            double dCovered = m_adCovered[iSegment];
            // p1 is the point d metres along the path, found starting from the current segment and
            // the metres already covered to it. p2 is the point at a straight-line distance of the
            // label width from p1. Both must be inside the visible area.
            if (!path.PointAtPathDistance(static_cast<double>(d), iFrom, dCovered, p1, i1) || !visible(p1))
                continue;
            if (!path.PointAtDirectDistanceFrom(static_cast<long>(w), p1, i1, p2, i2) || !visible(p2))
                continue;
            double adUD[2] = {0, 0};
            // Records how far the path between p1 and p2 bends to either side, as signed squared
            // distances, so the labels can clear it.
            path.CalcMaxDistanceSqrd(adUD, p1, p2, i1, i2 - 1);
            double U = adUD[0], D = adUD[1];
            // The label always reads from west to east. When the ends are swapped, the two sides
            // swap too and the signs flip.
            if (p1.East() > p2.East()) {
                std::swap(p1, p2);
                const double dU = U;
                U = -D;
                D = -dU;
            }
            const double dAngle = p1.Angle(p2);
            const int64_t a = par.nGapA, b = par.nGapB, h = par.nHeight;
            // Offsets are measured to the quadrilateral's top edge. Below, the label drops by
            // three quarters of a gap; above, it rises by a gap plus its own height. For example,
            // a 50, h 30 and a straight path give -37 (integer division) and 80.
            double dBelow = static_cast<double>((-3 * a) / 4), dAbove = static_cast<double>(a + h);
            // When the path bends to both sides, each offset adds the square root of that side's
            // deviation and uses gap B; otherwise only the side that bends is adjusted, using gap
            // A.
            if (U != 0 && D != 0) {
                dBelow = -std::sqrt(std::fabs(U)) - static_cast<double>((3 * b) / 4);
                dAbove = std::sqrt(D) + static_cast<double>(b + h);
            } else if (U < 0) {
                dBelow = -std::sqrt(-U) - static_cast<double>((3 * a) / 4);
            } else if (D > 0) {
                dAbove = std::sqrt(D) + static_cast<double>(h + a);
            }
            CreateNamePath(p1, below, dAngle, dBelow, static_cast<int>(w), static_cast<int>(h));
            CreateNamePath(p1, above, dAngle, dAbove, static_cast<int>(w), static_cast<int>(h));
            CProjectedRect rectRegion = *below.ProjectedBounds();
            rectRegion.ExpandRect(*above.ProjectedBounds());
            CollectNearby(rectRegion, apNearLabels, aptNear);
            // Both sides are scored against one shared region. The best score is kept over all
            // positions in the window.
            for (CDigitalMapPath* pCandidate : {&below, &above}) {
                const int nScore = ScoreAmong(pCandidate, apNearLabels, aptNear);
                if (nScore < kNoPlace && nScore < nBest) {
                    nBest = nScore;
                    nBestPosition = d;
                    best.Assign(pCandidate);
                }
            }
            // A score under a quarter of the visible area's smallest dimension is good enough to
            // end the window. A fully visible candidate covering no user points scores 0, so it
            // ends the window whenever that quarter is above 0.
            if (nBest < nMinDimension / 4)
                break;
        }
        if (nBest < kNoPlace) {
            AddUserFeatureNamePath(p_pFeature, &best, 0);
            nStart = nBestPosition + par.nWindow;
            bPlaced = true;
        } else {
            nStart += par.nWindow;
        }
    }
    return bPlaced;
}

void CNameManager::AddUserFeatureNamePath(IViewportFeature* p_pFeature, CDigitalMapPath* p_pQuad,
                                          int p_nTransparency)
{
    CSourceMap* pMap = m_pViewPort ? m_pViewPort->SourceMap() : nullptr;
    if (!pMap || !p_pFeature || !p_pQuad || p_pQuad->Count() < 4)
        return;
    const int64_t W = pMap->SourceSegmentSize().X(), H = pMap->SourceSegmentSize().Y();
    if (W <= 0 || H <= 0)
        return;
    // Bounds are recomputed because callers can pass quadrilaterals straight from CreateNamePath
    // or BuildCandidate.
    p_pQuad->CalculateBounds();
    const CProjectedRect r = *p_pQuad->ProjectedBounds();
    const CProjectedRect s = pMap->SegmentRect(CProjectedPoint(r.Left(), r.Top()));
    // The columns and rows spanned from the tile holding the top-left corner, rounded up as in
    // AddSecondaryNamePaths.
    const int64_t nColumns = (int64_t{r.Right()} - r.Left() - (int64_t{s.Left()} - r.Left()) + W - 1) / W;
    const int64_t nRows = (int64_t{r.Top()} - r.Bottom() + (int64_t{s.Top()} - r.Top()) + H - 1) / H;
    // All copies of one placement share this negative object id, so DrawLabels draws the placement
    // only once per pass, whichever tile comes first.
    const int nId = -(m_nNextUserLabelId++);

    // Only the tiles that meet the visible area: their lists are the ones
    // drawn before the labels are placed again, and a huge label would
    // otherwise register copies in tiles without number.
    CProjectedRect visible = *m_pathVisible.ProjectedBounds();
    // Limits the tiles to those within one tile of the visible bounds. For example, with visible
    // left 2500, tile left 1000 and W 1000, the first column is max(0, 1 - 1) = 0.
    const int64_t jFirst = std::max<int64_t>(0, FloorDiv(int64_t{visible.Left()} - s.Left(), W) - 1);
    const int64_t jLast = std::min<int64_t>(nColumns - 1, FloorDiv(int64_t{visible.Right()} - s.Left(), W) + 1);
    const int64_t iFirst = std::max<int64_t>(0, FloorDiv(int64_t{s.Top()} - visible.Top(), H) - 1);
    const int64_t iLast = std::min<int64_t>(nRows - 1, FloorDiv(int64_t{s.Top()} - visible.Bottom(), H) + 1);
    // The low 24 bits are the font colour and the top byte is 255 minus the feature's alpha; for
    // example, alpha 0 gives a top byte of 255.
    const uint32_t nColour = (p_pFeature->FontColor() & 0x00FFFFFFu)
                             | (static_cast<uint32_t>(255 - p_pFeature->Alpha()) & 0xFFu) << 24;
    for (int64_t i = iFirst; i <= iLast; ++i) {
        for (int64_t j = jFirst; j <= jLast; ++j) {
            const int64_t nEast = s.Left() + j * W, nNorth = s.Top() - i * H;
            if (!FitsInt(nEast) || !FitsInt(nNorth))
                continue;
            const CProjectedPoint pt(static_cast<int>(nEast), static_cast<int>(nNorth));
            CProjectedRect tile = pMap->SegmentRect(pt);
            // The one-tile margin above is trimmed to the tiles that actually meet the visible
            // bounds.
            if (!tile.IntersectRect(visible))
                continue;
            auto pLabel = std::make_unique<CScreenText>(p_pFeature->Name(), FeatureFontName(), p_pQuad,
                                                        static_cast<int>(nColour), false, false, 0,
                                                        static_cast<int>(p_pFeature->Id()), p_nTransparency,
                                                        &m_measurerUserLabels);
            // An invalid label stops the whole placement: no further tiles get a copy. The
            // unique_ptr frees the rejected label.
            if (!pLabel->Valid())
                return;
            pLabel->SetObjectId(nId);
            // The list takes ownership of the label.
            ListFor(pMap->RecordKey(pt))->Add(pLabel.release());
        }
    }
}

int CNameManager::UserFeatureHitTest(CProjectedPoint& p_pt)
{
    CSourceMap* pMap = m_pViewPort ? m_pViewPort->SourceMap() : nullptr;
    // Only the list for the tile under the point is searched, and a tile nobody has asked a list
    // for yet gives 0.
    CScreenTextList* pList = pMap ? m_map.GetList(pMap->RecordKey(p_pt)) : nullptr;
    if (!pList)
        return 0;
    for (int i = 0; i < pList->Size(); ++i) {
        CScreenText* pLabel = pList->Item(i);
        // Returns the first user label whose quadrilateral contains the point, or 0 when none
        // does.
        if (pLabel && pLabel->UserFeatureId() != 0 && pLabel->Path()->PointInPolygon(p_pt))
            return pLabel->UserFeatureId();
    }
    return 0;
}

// ------------------------------------------------------------------ drawing

void CNameManager::DrawDigital(platform::CGraphicsContext* p_pContext, CAsciiStringVector* p_pKeys)
{
    if (!p_pKeys)
        return;
    // Drawn ids are cleared once per pass, not per tile, so deduplication works across tiles.
    ClearIds();
    for (int i = 0; i < p_pKeys->Count(); ++i) {
        // Within each tile, map names are drawn first and user feature names over them.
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
        // Keeps either only the map labels or only the user labels.
        if (!pLabel || (pLabel->UserFeatureId() != 0) != p_bUserFeatures)
            continue;
        // A label whose object id was already drawn in this pass is skipped. Object id 0 is never
        // recorded, so such labels are never skipped.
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
    // Works on a copy of the quadrilateral. Every return after SaveGState restores the graphics
    // state.
    CDigitalMapPath quad(*p_pLabel->Path());
    p_pContext->SaveGState();
    const double dLeft = p_pViewPort->Left(), dBottom = p_pViewPort->Bottom();
    const double dBitmapScale = p_pViewPort->BitmapScale();
    // Bitmap pixels are the metres from the viewport's left and bottom edges times the view scale
    // and the bitmap scale. Y grows northward here.
    const double dScaleX = p_pViewPort->ScaleX() * dBitmapScale, dScaleY = p_pViewPort->ScaleY() * dBitmapScale;
    const auto bitmapX = [&](double p_dEast) { return static_cast<float>((p_dEast - dLeft) * dScaleX); };
    const auto bitmapY = [&](double p_dNorth) { return static_cast<float>((p_dNorth - dBottom) * dScaleY); };

    // The font size in pixels, rounded. Negative, NaN and oversized values skip the label.
    const float s = roundf(static_cast<float>(p_pLabel->FontHeight() * dScaleY));
    if (!(s >= 0 && s <= kMaxFontPixels)) {
        p_pContext->RestoreGState();
        return;
    }
    // The angle of the top edge, from the first corner to the second.
    const double dAngle = quad.Point(0)->Angle(quad.Point(1));
    std::string strFont = p_pLabel->FontName();
    // Style is chosen by appending " Bold" or " Italic" to the family name.
    if (p_pLabel->Bold())
        strFont += " Bold";
    if (p_pLabel->Italic())
        strFont += " Italic";
    p_pContext->SelectFont(strFont, s);

    const bool bRotated = std::fabs(dAngle) > kUnrotated;
    platform::CAffineTransform t;
    if (bRotated) {
        const float x0 = bitmapX(quad.East(0)), y0 = bitmapY(quad.North(0));
        // Rotates about the first corner in bitmap space.
        t = platform::CAffineTransform::Identity().Translated(x0, y0).Rotated(dAngle).Translated(-x0, -y0);
    }

    // The halo is clipped to the quadrilateral. Inside it, a white shadow of the halo width is
    // blurred around the gradient running from the midpoint of the top edge to the midpoint of the
    // bottom edge.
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
    // Centres the text along the label's length, in metres.
    const double dx = (p_pLabel->Length() - p_pLabel->TextWidth()) / 2;
    for (int i = 0; i < pLines->Count(); ++i) {
        const double dEast = quad.East(0) + dx;
        // The size in pixels over 15 is added to metres: it lifts the
        // baseline a little, more so at larger scales.
        const double dNorth = quad.North(0) + s / 15.0 - p_pLabel->FontHeight() * (i + 1);
        float x = bitmapX(dEast), y = bitmapY(dNorth);
        // Rotated labels have their anchor mapped through the same transform that is set as the
        // text matrix.
        if (bRotated) {
            const platform::CPoint2D pt = t.Apply(platform::CPoint2D{x, y});
            x = static_cast<float>(pt.x);
            y = static_cast<float>(pt.y);
        }
        p_pContext->SetTextMatrix(t);
        p_pContext->SetTextDrawingMode(platform::ETextDrawingMode::kFill);
        // The colour is read as BGR from the low 24 bits, with alpha scaled from 0 to 255 into 0
        // to 1.
        p_pContext->SetFillColor(
            platform::CColor::FromBGR(static_cast<uint32_t>(nColour) & 0xFFFFFF, p_pLabel->Alpha() / 255.0));
        p_pContext->ShowTextAtPoint(roundf(x), roundf(y), pLines->GetAtConst(i), p_pLabel->Encoding());
    }
    p_pContext->RestoreGState();
}
