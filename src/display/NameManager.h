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
#include "platform/text/TextMeasurer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CAsciiStringVector;
class CBaseOrografViewPort;
class CDigitalMapFeature;
class CMapSegment;
class CWorldPoint;
class IViewportFeature;
class IViewportFeatureCollection;

namespace platform {
class CGraphicsContext;
}  // namespace platform

// Widths and metrics remembered by font and text: every full repaint places
// the user's names again, at the same few sizes. Main thread only.
class CRememberingTextMeasurer : public platform::ITextMeasurer {
public:
    // Past this many texts the memory starts afresh.
    static constexpr size_t kMaxEntries = 16384;

    // The measurer asked (the installed fonts when null); not owned.
    void SetMeasurer(const platform::ITextMeasurer* p_pMeasurer);
    double Advance(const platform::CFont& p_font, std::u16string_view p_str) const override;
    platform::SFontMetrics Metrics(const platform::CFont& p_font) const override;

private:
    const platform::ITextMeasurer& Measurer() const;
    static std::string FontKey(const platform::CFont& p_font);

    const platform::ITextMeasurer* m_pMeasurer = nullptr;
    mutable std::unordered_map<std::string, double> m_mapAdvances;
    mutable std::unordered_map<std::string, platform::SFontMetrics> m_mapMetrics;
};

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
    // A map name smaller than this on the screen (font size in pixels)
    // cannot be read: a map view that leaves such names out places none,
    // and they take no room from other names.
    static constexpr int kMinReadablePixels = 7;

    explicit CNameManager(CBaseOrografViewPort* p_pViewPort);
    ~CNameManager();
    CNameManager(const CNameManager&) = delete;
    CNameManager& operator=(const CNameManager&) = delete;

    // Where label widths come from (the installed fonts when null). Not owned.
    void SetTextMeasurer(const platform::ITextMeasurer* p_pMeasurer)
    {
        m_pMeasurer = p_pMeasurer;
        m_measurerUserLabels.SetMeasurer(p_pMeasurer);
    }
    const platform::ITextMeasurer* TextMeasurer() const { return m_pMeasurer; }
    // Whether map names too small to read where the view shows them on the
    // screen are left out (the 2D map view's; printed pages, their previews
    // and the 3D view's tile pictures keep every name). Off by default.
    void SetLeaveOutUnreadable(bool p_b) { m_bLeaveOutUnreadable = p_b; }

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

    // ------------------------------------------------------------ user-feature labels
    // A point's name is tried at the test points in this order (the digits
    // of a numeric keypad around the symbol).
    static constexpr int anTestPoints[8] = {4, 6, 2, 8, 1, 3, 7, 9};
    // A name that finds no free place is drawn this much more transparent.
    static constexpr int kFallbackTransparency = 96;
    static constexpr int kLayoutBonus = 200;

    // The user point positions become the roots of the collection's points.
    void SetUserFeatures(IViewportFeatureCollection* p_pFeatures);
    // Places the names of the collection: lines first, then points.
    void LoadUserFeatures(IViewportFeatureCollection* p_pFeatures);
    // Every user-feature label placed afresh from the collection.
    void ReloadAllUserFeatures(IViewportFeatureCollection* p_pFeatures);
    // Drops the user-feature labels of the features in the collection (all
    // of them when null, which also restarts the label ids); map labels stay.
    void RemoveUserFeatureNames(IViewportFeatureCollection* p_pFeatures);
    void RemoveUserFeatureName(IViewportFeature* p_pFeature);
    void RefreshUserFeature(IViewportFeature* p_pFeature);
    // The feature's labels placed again, then the rectangle around them;
    // empty when it has none.
    CProjectedRect GetNameBounds(IViewportFeature* p_pFeature);
    // The rectangle around the feature's labels where they stand now, not
    // placed again; empty when it has none.
    CProjectedRect PlacedNameBounds(IViewportFeature* p_pFeature);
    void CreateUserFeatureNames(IViewportFeature* p_pFeature);
    // The best free place beside the root (the caller deletes it), or null.
    CDigitalMapPath* GetBestPointName(IViewportFeature* p_pFeature);
    // The place the feature's layout asks for (the caller deletes it); null
    // when the name has no size or cannot stand there in whole metres.
    CDigitalMapPath* GetUserSpecifiedName(IViewportFeature* p_pFeature);
    // Labels along a line, one per stretch; whether any was placed.
    bool CreatePathNames(IViewportFeature* p_pFeature);
    // Registers the label in the lists of the tiles it covers that meet the
    // visible area, each copy under one new negative id.
    void AddUserFeatureNamePath(IViewportFeature* p_pFeature, CDigitalMapPath* p_pQuad, int p_nTransparency);
    // The name's width at that height in metres, truncated; INT_MAX at most.
    int GetUserFeatureTextWidth(IViewportFeature* p_pFeature, int64_t p_nHeight);
    // The user feature under a label of the point's tile; 0 for none.
    int UserFeatureHitTest(CProjectedPoint& p_pt);
    // The label height of a point feature on the view's layer, in metres.
    int64_t UserFeatureLabelHeight(IViewportFeature* p_pFeature) const;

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
    // Whether the map name is large enough to read where the view shows it.
    bool Readable(const CScreenText& p_label) const;
    // What can meet a candidate inside the region: the grown quadrilaterals
    // of the labels whose bounds reach it and the user points in it. A
    // candidate inside scores among these as it would among everything.
    void CollectNearby(const CProjectedRect& p_rectRegion, std::vector<CDigitalMapPath*>& p_apLabels,
                       std::vector<CProjectedPoint>& p_apt);
    static bool ConflictsAmong(CDigitalMapPath* p_pCandidate, const std::vector<CDigitalMapPath*>& p_apLabels);
    int ScoreAmong(CDigitalMapPath* p_pCandidate, const std::vector<CDigitalMapPath*>& p_apLabels,
                   const std::vector<CProjectedPoint>& p_apt);
    // The font user-feature names are placed and drawn in.
    const char* FeatureFontName() const;
    // Drops the user-feature labels the predicate picks, keeping the order
    // of the rest.
    template <typename TPick>
    void RemoveUserFeatureLabels(TPick p_pick);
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
    // The same widths, remembered: user-feature names are measured anew on
    // every full repaint.
    CRememberingTextMeasurer m_measurerUserLabels;
    // The metres along the line being labelled up to each of its points.
    std::vector<double> m_adCovered;
    int m_nLabelsMade;
    bool m_bLeaveOutUnreadable = false;
};
