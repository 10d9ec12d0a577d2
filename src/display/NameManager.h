#pragma once
// CNameManager: the labels of a vector map view (and of the 3D view). Names
// of map features are collected tile by tile into per-tile label lists, so
// each is drawn once however many tiles carry it; the style of a name comes
// from the view's detail level and the feature's class code, its place from
// the quadrilateral the map data gives. Candidate positions for the names of
// the user's features are scored against what is placed already.

#include "display/ScreenText.h"
#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "mapdata/DigitalMapPath.h"
#include "mapdata/Symbology.h"
#include "platform/graphics/Gradient.h"

class CAsciiStringVector;
class CBaseOrografViewPort;
class CDigitalMapFeature;
class CMapSegment;
class CWorldPoint;
class IViewportFeatureCollection;

namespace platform {
class CGraphicsContext;
class ITextMeasurer;
}  // namespace platform

// One row of the label style table.
struct SLabelStyle {
    int nStyle;         // 1..11
    int nColour;        // 0x00BBGGRR
    bool bBold;
    bool bItalic;
    int nHaloWidth;
    // The alpha is 255 - (int)attribute 4005 always, or on layer 0 only.
    bool bAlphaFromAttribute;
    bool bAlphaFromAttributeOnLayer0;
    // The class code on layers 0..4; 0 for none.
    int anClass[5];
};

class CNameManager {
public:
    static constexpr const char* kszMapFont = "Verdana";
    static constexpr int kAttributeTransparency = 4005;
    static constexpr int kNoPlace = 100000;
    // Names spanning more tiles than this either way go into no neighbour.
    static constexpr int kMaxSecondaryTiles = 10;

    explicit CNameManager(CBaseOrografViewPort* p_pViewPort);
    ~CNameManager();
    CNameManager(const CNameManager&) = delete;
    CNameManager& operator=(const CNameManager&) = delete;

    // Where label widths come from (the installed fonts when null). Not owned.
    void SetTextMeasurer(const platform::ITextMeasurer* p_pMeasurer) { m_pMeasurer = p_pMeasurer; }
    const platform::ITextMeasurer* TextMeasurer() const { return m_pMeasurer; }

    // The style of a class code at a detail level; null for none.
    static const SLabelStyle* StyleFor(EDrawLayer p_eLayer, int p_nClass);

    // With a rectangle, it becomes the visible area; then every list goes.
    void Clear(CProjectedRect* p_pVisible);
    // The visible area moves; the labels stay.
    void SetProjectedPath(CProjectedRect p_rectVisible);

    // Places the names of one loaded tile, once per tile key.
    void LoadSegmentText(CMapSegment* p_pSegment);
    void AddSecondaryNamePaths(const char* p_szOwnKey, CDigitalMapFeature* p_pFeature);
    void AddSecondarySegmentText(const char* p_szKey, const char* p_szOwnKey, CDigitalMapFeature* p_pFeature);
    void AddNamePath(CScreenTextList* p_pList, const char* p_szOriginatingKey, CDigitalMapFeature* p_pFeature);

    // Candidate tools: lower scores are better; kNoPlace means unusable.
    int Score(CDigitalMapPath* p_pCandidate);
    bool Conflicting(CDigitalMapPath* p_pCandidate);
    static void CreateNamePath(CWorldPoint& p_ptAnchor, CDigitalMapPath& p_pathResult, double p_dAngle,
                               double p_dOffset, int p_nWidth, int p_nHeight);

    // Drops the user-feature labels of the features in the collection (all
    // of them when null, which also restarts the label ids); map labels stay.
    void RemoveUserFeatureNames(IViewportFeatureCollection* p_pFeatures);
    // Names of the user's features are placed by a later stage.
    void LoadUserFeatures(IViewportFeatureCollection*) {}

    // Draws the labels of the tiles in key order, each label once.
    void DrawDigital(platform::CGraphicsContext* p_pContext, CAsciiStringVector* p_pKeys);
    void DrawMapNames(platform::CGraphicsContext* p_pContext, const char* p_szKey, bool p_bUnused,
                      CBaseOrografViewPort* p_pViewPort);
    void DrawUserFeatureNames(platform::CGraphicsContext* p_pContext, const char* p_szKey,
                              CBaseOrografViewPort* p_pViewPort);
    void ClearIds() { m_drawnIds.Clear(); }
    void DrawFeatureText(platform::CGraphicsContext* p_pContext, CScreenText* p_pLabel, int p_nHaloWidth,
                         bool p_bUnused, CBaseOrografViewPort* p_pViewPort);

    CScreenTextMap& LabelMap() { return m_map; }
    CDigitalMapPath& VisiblePolygon() { return m_pathVisible; }
    CProjectedPoint VisibleCentroid() const { return m_ptVisibleCentroid; }
    CProjectedPath& UserPointPositions() { return m_pathUserPoints; }
    int NextUserLabelId() const { return m_nNextUserLabelId; }
    const platform::CGradient& HaloGradient() const { return m_gradientHalo; }
    // Labels made so far (each map label counted once, copies included).
    int LabelsMade() const { return m_nLabelsMade; }

private:
    // The list of a key, made and added when missing.
    CScreenTextList* ListFor(const char* p_szKey);
    void DrawLabels(platform::CGraphicsContext* p_pContext, const char* p_szKey, bool p_bUserFeatures,
                    CBaseOrografViewPort* p_pViewPort);

    CProjectedPath m_pathUserPoints;
    CDigitalMapPath m_pathVisible;
    CProjectedPoint m_ptVisibleCentroid;
    CBaseOrografViewPort* m_pViewPort;
    CScreenTextMap m_map;
    CIntegerHashList m_drawnIds;
    int m_nNextUserLabelId;
    platform::CGradient m_gradientHalo;
    const platform::ITextMeasurer* m_pMeasurer;
    int m_nLabelsMade;
};
