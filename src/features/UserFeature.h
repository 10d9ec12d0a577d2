#pragma once
// CUserFeature: the user's own data, one persistent class for every point
// feature (a hut, a camp site, a place ...), line (a track or a route) and
// navigation route (an ordered list of point features kept by id). Its three
// stored forms are the row of "UserFeatures" (an attribute block and a path
// blob), the feature byte stream of snapshots and comparisons, and Assign.

#include "display/ViewportFeatures.h"
#include "features/DatabaseObject.h"
#include "features/FeatureVocabulary.h"
#include "gps/records/GpsSymbols.h"
#include "foundation/AsciiString.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldBounds.h"
#include "geodesy/WorldPath.h"
#include "geodesy/WorldPoint.h"
#include "mapdata/Symbology.h"
#include "platform/geometry/Rect2D.h"

#include <cstdint>

class CByteStream;
class CDatabaseObjectCollection;
class CGarminObject;
class CGarminRoute;
class CGarminTrack;
class COrografOptions;
class CSourceMap;
class CSQLiteRecord;

namespace platform {
class ITextMeasurer;
}

class CUserFeature : public CDatabaseObject, public IViewportFeature {
public:
    CUserFeature();
    // A copy through Assign: every persistent field; not stored, not cached.
    CUserFeature(CUserFeature const& p_feature);
    CUserFeature& operator=(CUserFeature const&) = delete;
    ~CUserFeature() override;

    unsigned Id() const override { return CDatabaseObject::Id(); }

    static CDatabaseObject* CUserFeatureCreateObject();
    // The class "CUserFeature" with the factory above.
    static CRuntimeClass const& Class();

    // ------------------------------------------------------------ stored forms
    // The feature byte stream: int32 0, name and description as NUL-ended
    // texts, the attribute block, then the route points (a navigation route)
    // or the path stream (a track or route).
    void LoadFromByteStream(CByteStream* p_pStream) override;
    void SaveToByteStream(CByteStream* p_pStream) override;
    // Every persistent field; assigning a feature to itself changes nothing.
    void Assign(CDatabaseObject const& p_object) override;
    // Releases the route points held; their ids stay.
    void ReleaseInternalObjects() override;
    // Fields: 0 id, 1 name, 2 description, 3 attribute block, 4 path blob.
    void LoadFromDatabase(CSQLiteRecord* p_pRecord) override;
    void SaveToDatabase(CSQLiteRecord* p_pRecord) override;
    // The attribute block: one parameter block at the stream's position.
    void LoadAttributesFromByteStream(CByteStream* p_pStream);
    void SaveAttributesToByteStream(CByteStream* p_pStream);
    // False when the names or descriptions differ (ignoring case) or the two
    // byte streams differ in any byte; ids take no part.
    bool SameFeature(CUserFeature* p_pFeature);

    // ------------------------------------------------------------ names
    // Keeps the first 100 characters of a longer name.
    void SetName(char const* p_szName) override;
    // "Z" followed by the number.
    void SetDefaultName(int p_n);
    void SetObjectManager(CObjectManager* p_pManager) override;

    // ------------------------------------------------------------ type and predicates
    TFeatureType Type() const { return m_nType; }
    // A navigation route gets its (empty) route-point collection here.
    void SetType(TFeatureType p_nType);
    bool CanDraw() const { return FeatureClass(m_nType) == eFeatureClassLine; }
    bool IsNavigationRoute() const { return m_nType == eFeatureNavigationRoute; }
    bool IsNavRouteFeature() const { return IsNavigationRoute(); }
    bool IsTrackOrNavRoute() const override { return FeatureClass(m_nType) != eFeatureClassPoint; }
    bool IsPointFeature() const { return !IsTrackOrNavRoute(); }

    // ------------------------------------------------------------ position and path
    CWorldPoint Root() const { return m_wpointRoot; }
    void SetRoot(CWorldPoint p_pt);
    void SetAltitude(int p_nAltitude) { m_wpointRoot.SetAltitude(p_nAltitude); }
    // The path; a navigation route's is rebuilt from its route points first.
    CWorldPath* Path();
    // Copies of the path's end points; a default point for an empty path.
    CWorldPoint First();
    CWorldPoint Last();
    void AddPathPoint(CWorldPoint p_pt) { m_path.Add(p_pt); }
    EProjection Projection() const { return m_proj; }
    // Converts the root, then the path and the route points; a root the
    // projection cannot take leaves everything as it was.
    void SetProjection(EProjection p_proj);

    // ------------------------------------------------------------ navigation routes
    // Created empty (served by the feature's manager) on first use.
    CDatabaseObjectCollection* NavigationPoints();
    // A stored point goes in by id, an unstored one as the object itself.
    void AddNavigationPoint(CUserFeature* p_pPoint);
    // The path through the route points' roots, in the route's projection;
    // route points that cannot be loaded are left out.
    void BuildNavigationPath();

    // ------------------------------------------------------------ bounds
    bool BoundsValid() const { return m_bBoundsValid; }
    void SetBoundsValid(bool p_b) { m_bBoundsValid = p_b; }
    int64_t Top() const { return m_nTop; }
    int64_t Left() const { return m_nLeft; }
    int64_t Bottom() const { return m_nBottom; }
    int64_t Right() const { return m_nRight; }
    // Computed from the path (a track, route or navigation route) when not valid.
    void CalcBounds();
    // Computed from the path whatever the flag says; the flag becomes valid.
    void CalcFeatureBounds();

    // ------------------------------------------------------------ drawing (UserFeatureDraw.cpp)
    // Paints the symbol or line, the end markers and, where the view places
    // no labels itself, the name. Nothing without a projection.
    void Draw(CBaseOrografViewPort* p_pPort, platform::CGraphicsContext* p_pContext) override;
    // The symbol or line and the name, in metres.
    void GetDrawingBounds(CProjectedRect& p_rect, CBaseOrografViewPort* p_pPort) override;
    // The path's rectangle alone.
    void GetDrawingBounds(CProjectedRect& p_rect);
    void GetWorldBounds(CWorldBounds& p_bounds, CBaseOrografViewPort* p_pPort);
    // (0, 0, width, ascent) of the name at the stored size read as metres.
    platform::CRect2D GetNameRect(CBaseOrografViewPort* p_pPort);
    // Where the name stands, in client points.
    platform::CRect2D GetNameClientRect(CBaseOrografViewPort* p_pPort);
    CProjectedRect GetNameProjectedRect(CBaseOrografViewPort* p_pPort) override;
    // Metres between a point feature's symbol and its label on a layer.
    int GetMargin(EDrawLayer p_eLayer) const;
    // The smaller of the square metres to the root and to the path, times 16
    // for a navigation route and 9 for a line (a point wins a tie).
    int64_t ProjectedDistanceSqrd(CProjectedPoint p_pt) override;
    // SetProjection under the feature's own lock.
    void MatchProjection(EProjection p_proj) override;
    int Joining() const { return m_nJoinEnd; }

    // ------------------------------------------------------------ spreadsheet rows (UserFeatureCsv.cpp)
    // The points file: the header line, then one row per feature (its
    // attributes and root). The track-points file: the header line, then one
    // row per point of a track's, route's or navigation route's path. The
    // coordinate pairs follow the series' projections and datums; lines end
    // in CR LF.
    static void WriteCsvPointsHeader(CByteStream* p_pStream, CSourceMap* p_pSeries);
    void WriteCsvPointsData(CByteStream* p_pStream, CSourceMap* p_pSeries, COrografOptions* p_pOptions);
    static void WriteCsvTracksHeader(CByteStream* p_pStream, CSourceMap* p_pSeries);
    void WriteCsvTracksData(CByteStream* p_pStream, CSourceMap* p_pSeries, COrografOptions* p_pOptions);

    // ------------------------------------------------------------ GPS records (UserFeatureGarmin.cpp)
    // Short name, description, root, symbol (as int16), colour and proximity;
    // the name is always shown. The track takes a copy of the path, the route
    // one waypoint per navigation point that loads, in order.
    void LoadGarminObject(CGarminObject* p_pObject);
    void LoadGarminTrack(CGarminTrack* p_pTrack);
    void LoadGarminRoute(CGarminRoute* p_pRoute);

    // ------------------------------------------------------------ GPS short names (UserFeatureShortName.cpp)
    // The text in the characters a GPS unit takes (upper case unless
    // extended), shortened to p_nMaxLength by dropping vowels after the first
    // character, then signs, then the end; no limit at 0 or less. New text.
    static CAsciiString* MakeShortName(char const* p_szText, int p_nMaxLength, bool p_bExtended);

    // ------------------------------------------------------------ plain accessors
    char const* ShortName() const { return m_strShortName; }
    void SetShortName(char const* p_sz) { m_strShortName = p_sz; }
    char const* Description() const { return m_strDescription; }
    void SetDescription(char const* p_sz) { m_strDescription = p_sz; }
    char const* Group1() const { return m_strGroup1; }
    void SetGroup1(char const* p_sz) { m_strGroup1 = p_sz; }
    char const* Group2() const { return m_strGroup2; }
    void SetGroup2(char const* p_sz) { m_strGroup2 = p_sz; }
    char const* Url() const { return m_strUrl; }
    void SetUrl(char const* p_sz) { m_strUrl = p_sz; }
    char const* PopupFile() const { return m_strPopupFile; }
    void SetPopupFile(char const* p_sz) { m_strPopupFile = p_sz; }
    CAsciiStringVector* PhotoPaths() { return &m_listPhotoPaths; }
    int FontSize() const { return m_nFontSize; }
    void SetFontSize(int p_n) { m_nFontSize = p_n; }
    uint32_t FontColor() const { return m_nFontColor; }
    void SetFontColor(uint32_t p_n) { m_nFontColor = p_n; }
    uint32_t TrackColor() const { return m_nTrackColor; }
    void SetTrackColor(uint32_t p_n) { m_nTrackColor = p_n; }
    int ReportPrintOrder() const { return m_nReportPrintOrder; }
    void SetReportPrintOrder(int p_n) { m_nReportPrintOrder = p_n; }
    int Symbol() const { return m_nSymbol; }
    void SetSymbol(int p_n) { m_nSymbol = p_n; }
    TGPSColor GPSColor() const { return m_nGPSColor; }
    void SetGPSColor(TGPSColor p_n) { m_nGPSColor = p_n; }
    int GPSProximity() const { return m_nGPSProximity; }
    void SetGPSProximity(int p_n) { m_nGPSProximity = p_n; }
    ELayout Layout() const { return m_nLayout; }
    void SetLayout(ELayout p_n) { m_nLayout = p_n; }
    int Alpha() const { return m_nAlpha; }
    void SetAlpha(int p_n) { m_nAlpha = p_n; }
    int FlyPitchAngle() const { return m_nFlyPitchAngle; }
    void SetFlyPitchAngle(int p_n) { m_nFlyPitchAngle = p_n; }
    int FlySpeed() const { return m_nFlySpeed; }
    void SetFlySpeed(int p_n) { m_nFlySpeed = p_n; }
    int FlyClearance() const { return m_nFlyClearance; }
    void SetFlyClearance(int p_n) { m_nFlyClearance = p_n; }
    ELineStyle LineStyle() const { return m_nLineStyle; }
    void SetLineStyle(ELineStyle p_n) { m_nLineStyle = p_n; }
    bool HideOnScreen() const override { return m_bHideOnScreen; }
    void SetHideOnScreen(bool p_b) { m_bHideOnScreen = p_b; }
    bool HideOnPrintout() const override { return m_bHideOnPrintout; }
    void SetHideOnPrintout(bool p_b) { m_bHideOnPrintout = p_b; }
    bool DontShowNameOnMap() const override { return m_bDontShowNameOnMap; }
    void SetDontShowNameOnMap(bool p_b) { m_bDontShowNameOnMap = p_b; }
    bool PresentPoint() const { return m_bPresentPoint; }
    void SetPresentPoint(bool p_b) { m_bPresentPoint = p_b; }

    // Transient state of the editing and import code.
    bool Altered() const { return m_bAltered; }
    void SetAltered(bool p_b) { m_bAltered = p_b; }
    bool Drawing() const { return m_bDrawing; }
    void SetDrawing(bool p_b) { m_bDrawing = p_b; }
    bool Moving() const { return m_bMoving; }
    void SetMoving(bool p_b) { m_bMoving = p_b; }
    int JoinEnd() const { return m_nJoinEnd; }
    void SetJoinEnd(int p_n) { m_nJoinEnd = p_n; }
    bool DuplicateImport() const { return m_bDuplicateImport; }
    void SetDuplicateImport(bool p_b) { m_bDuplicateImport = p_b; }

private:
    void ReadRoutePoints(CByteStream* p_pStream);
    void ProjectRoutePoint(EProjection p_proj);
    void DrawSymbol(CBaseOrografViewPort* p_pPort, platform::CGraphicsContext* p_pContext, double p_dS, double p_dL);
    void DrawLine(CBaseOrografViewPort* p_pPort, platform::CGraphicsContext* p_pContext, double p_dL);
    void DrawName(CBaseOrografViewPort* p_pPort, platform::CGraphicsContext* p_pContext);
    platform::CRect2D NameRect(CBaseOrografViewPort* p_pPort, platform::ITextMeasurer const& p_measurer);
    platform::CRect2D NameClientRect(CBaseOrografViewPort* p_pPort, platform::ITextMeasurer const& p_measurer);
    void WriteRoutePoints(CByteStream* p_pStream);

    CAsciiString m_strShortName;
    CAsciiString m_strDescription;
    CWorldPoint m_wpointRoot;
    TFeatureType m_nType;
    CAsciiString m_strGroup1;
    CAsciiString m_strGroup2;
    CAsciiString m_strUrl;
    CAsciiString m_strPopupFile;
    CAsciiStringVector m_listPhotoPaths;
    bool m_bDontShowNameOnMap;
    bool m_bHideOnScreen;
    bool m_bHideOnPrintout;
    bool m_bAltered;
    bool m_bDrawing;
    bool m_bMoving;
    int32_t m_nJoinEnd;
    bool m_bDuplicateImport;
    CWorldPath m_path;
    uint32_t m_nFontColor;
    uint32_t m_nTrackColor;
    int32_t m_nFontSize;
    int32_t m_nReportPrintOrder;
    int32_t m_nSymbol;
    TGPSColor m_nGPSColor;
    int32_t m_nGPSProximity;
    ELayout m_nLayout;
    int32_t m_nAlpha;
    int64_t m_nTop;
    int64_t m_nLeft;
    int64_t m_nBottom;
    int64_t m_nRight;
    int32_t m_nFlyPitchAngle;
    int32_t m_nFlySpeed;
    int32_t m_nFlyClearance;
    ELineStyle m_nLineStyle;
    bool m_bPresentPoint;
    bool m_bBoundsValid;
    EProjection m_proj;
    CCriticalSection m_csFeature;
    // Owned; null until the feature is a navigation route or asked for it.
    CDatabaseObjectCollection* m_pcollNavigationPoints;
};
