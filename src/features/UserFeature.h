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
class CGarminGPS;
class CGarminIdents;
class CGarminObject;
class CGarminRoute;
class CGarminTrack;
class COrografOptions;
class CSourceMap;
class CSQLiteRecord;
class CXmlObject;
class CXmlObjectCollection;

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
    char const* Name() override { return CDatabaseObject::Name(); }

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
    // Whether saving either would store the same row, ids aside: name and
    // description exactly, attribute block and path blob byte for byte.
    bool SameRow(CUserFeature& p_other);

    // ------------------------------------------------------------ names
    // Keeps the first 100 characters of a longer name (kMaxFeatureNameLength,
    // letters counted as Utf8CharacterCount counts them).
    void SetName(char const* p_szName) override;
    // The last SetName cut the name it was given: an import says so.
    bool NameShortened() const { return m_bNameShortened; }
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
    CWorldPoint Root() const override { return m_wpointRoot; }
    void SetRoot(CWorldPoint p_pt);
    void SetAltitude(int p_nAltitude) { m_wpointRoot.SetAltitude(p_nAltitude); }
    // The path; a navigation route's is rebuilt from its route points first.
    CWorldPath* Path() override;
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

    // ------------------------------------------------------------ exchange files
    // The XML object form (UserFeatureXml.cpp): every persistent field as a
    // text property of a "UserFeature" object, positions in WGS84 degrees.
    void SaveToXmlObject(CXmlObject* p_pObject);
    void LoadFromXmlObject(CXmlObject* p_pObject);
    // New, owned by the caller: one "UserFeature" object per route point present.
    CXmlObjectCollection* NavigationPointsAsXmlObjectCollection();
    // Replaces the route points with new ones from the objects, and the path
    // with their roots.
    void LoadNavigationPointsFromXmlObjectCollection(CXmlObjectCollection* p_pCollection);
    // GPX elements (GPXFileWriter.cpp): wpt, rte or trk with the attribute
    // block; CmtBug swaps what cmt and desc carry.
    void SaveToGPX(CByteStream* p_pStream, bool p_bCmtBug);
    void SaveAttributesToGPX(CByteStream* p_pStream, bool p_bCmtBug);
    static void SavePointToGPX(CByteStream* p_pStream, CWorldPoint p_pt);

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
    int GetMargin(EDrawLayer p_eLayer) const override;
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
    // Record name (GarminName at the unit's limit for the kind), description,
    // root, symbol (as int16), colour and proximity; the name is always
    // shown. The track takes a copy of the path, the route one waypoint per
    // navigation point that loads, in order. Without a unit: no limit, the
    // extended character set. A record without a name of its own is named by
    // the export's book of names (p_pIdents, at its Finish), or at once by a
    // book of the call's own when there is none.
    void LoadGarminObject(CGarminObject* p_pObject, CGarminGPS const* p_pGPS, CGarminIdents* p_pIdents = nullptr);
    void LoadGarminTrack(CGarminTrack* p_pTrack, CGarminGPS const* p_pGPS, CGarminIdents* p_pIdents = nullptr);
    void LoadGarminRoute(CGarminRoute* p_pRoute, CGarminGPS const* p_pGPS, CGarminIdents* p_pIdents = nullptr);
    // The name a unit's record gets, in the unit's characters only (marked
    // letters folded, upper case without the extended set): the short name;
    // without one that keeps a character, the name made short for the unit
    // (MakeShortName); empty when that too leaves nothing.
    CAsciiString GarminName(int p_nMaxLen, bool p_bExtended);
    static CAsciiString GarminName(char const* p_szName, char const* p_szShortName, int p_nMaxLen, bool p_bExtended);
    // The name a unit holds for a feature of these texts once sent: GarminName
    // cut to the unit's limit, without trailing blanks (a fixed-width ident
    // comes back without its padding). Empty for a feature the export names
    // with an ident (CGarminIdents).
    static CAsciiString SentGarminName(char const* p_szName, char const* p_szShortName, int p_nMaxLen,
                                       bool p_bExtended);

    // ------------------------------------------------------------ geometry and path editing (UserFeatureGeometry.cpp)
    // ProjectedDistanceSqrd's distance form: times 4 for a navigation route
    // and 3 for a line.
    double ProjectedDistance(CProjectedPoint p_pt);
    // Metres along the stored path smoothed with tolerance 80 (a navigation
    // route's path as last built).
    double Length();
    // The box of the two points widened by 80 m, in the feature's projection.
    void CalcInvalidRect(CProjectedPoint p_a, CProjectedPoint p_b, CProjectedRect& p_rect);
    // Moves an edge to 80 m beyond a point that comes within 40 m of it.
    void ExpandInvalidRect(double p_dEast, double p_dNorth, CProjectedRect& p_rect);
    void ExpandInvalidRect(CProjectedPoint p_pt, CProjectedRect& p_rect);
    // The pen tools, once per mouse drag; true when the path changed, with
    // p_rect covering what must be repainted. The viewport is not used.
    // Pencil: grows the nearer end (the first on a tie) toward the pen once
    // it is more than a step away and within the reach.
    bool ExtendDrawing(CBaseOrografViewPort* p_pPort, CProjectedPoint p_ptPen, CProjectedRect& p_rect,
                       double p_dStep, double p_dReach);
    // Eraser: removes end points strictly inside the radius, the last end
    // first, never the last remaining point.
    bool EraseDrawing(CBaseOrografViewPort* p_pPort, CProjectedPoint p_ptPen, CProjectedRect& p_rect,
                      double p_dRadius);
    // Nudge: pushes interior points inside the circle onto it, then tidies
    // the spacing around them; the end points never move.
    bool NudgeDrawingNew(CBaseOrografViewPort* p_pPort, CProjectedPoint p_ptPen, CProjectedRect& p_rect,
                         double p_dRadius);
    // The earlier nudge: moves points inside the circle onto it (to the
    // nearest metre), dropping those that come within 15 m of a neighbour
    // and adding midpoints to gaps over 40 m.
    bool NudgeDrawing(CBaseOrografViewPort* p_pPort, CProjectedPoint p_ptPen, CProjectedRect& p_rect,
                      double p_dRadius);
    // Evenly spaced points (steps of at least 1 m) from one end to p_ptTo,
    // the last exactly on it; timed by the end's speed when it has one.
    void ExtendLine(bool p_bAtEnd, CProjectedPoint p_ptTo, CProjectedRect& p_rect, double p_dStep);
    // Tidies the spacing around path point p_i: points within 15 m of a
    // neighbour go, gaps over 40 m get a midpoint, uneven speeds are smoothed.
    void CheckPathSpacing(int p_i);
    // The part after the path's point nearest to p_pt as a new unstored
    // feature (the caller's), this feature keeping the first part; null
    // when the path cannot be split.
    CUserFeature* Split(CProjectedPoint p_pt);
    // New unstored features (the caller's collection) for the runs of the
    // path between time gaps of at least p_dHours; runs of one point are
    // dropped. This feature is not changed.
    CDatabaseObjectCollection* TimeSplit(double p_dHours);
    // Reverses the path (and a navigation route's route points).
    void Reverse();
    // The join end: 1 when p_pt is strictly nearer the first path point, else 2.
    void StartJoining(CProjectedPoint p_pt);
    void StopJoining() { m_nJoinEnd = 0; }
    // A copy of the path point at the join end; a default point for an empty path.
    CWorldPoint Joint();

    // ------------------------------------------------------------ navigation route legs (NavigationRoute.cpp)
    // Puts the point on the route's leg nearest to p_ptAt (altitude and time
    // interpolated) and inserts it between that leg's route points.
    void InsertNavigationPoint(CUserFeature* p_pPoint, CWorldPoint& p_ptAt);
    // Metres and bearing (degrees clockwise from grid north, [0, 360)) from
    // route point p_i - 1 to p_i; 0 and 0 when either is missing.
    void GetLegDetails(double& p_dLength, double& p_dBearing, int p_i);
    // The same for the leg between the last two route points that still
    // load (points deleted from the store are passed over); false, with 0
    // and 0, when fewer than two load.
    bool GetLastLegDetails(double& p_dLength, double& p_dBearing);
    // Route point p_i of p_pPoints (this route's own list or a copy of it
    // being edited), loaded and in the route's grid; null when p_i is out of
    // range or the point does not load.
    CUserFeature* RoutePointIn(CDatabaseObjectCollection* p_pPoints, int p_i);
    // The leg from route point p_i - 1 to p_i of p_pPoints; false, with 0
    // and 0, when p_i is 0 or out of range or either point does not load.
    bool LegDetailsIn(CDatabaseObjectCollection* p_pPoints, int p_i, double& p_dLength, double& p_dBearing);

    // ------------------------------------------------------------ texts and names (UserFeatureText.cpp)
    // New texts, which the caller deletes, in the options' units.
    // The length, then area and rise and fall when the line encloses an area.
    CAsciiString* StatisticsText(COrografOptions* p_pOptions);
    // The name, a line break and the statistics.
    CAsciiString* GraphTitle(CProjectedPoint p_pt, COrografOptions* p_pOptions);
    // The name, then a line's length with the time and altitude where it
    // passes nearest to p_pt, or a point's altitude; then the description
    // when the options show it.
    CAsciiString* ToolTipText(CProjectedPoint p_pt, COrografOptions* p_pOptions);
    // The name, the length, then time and altitude of path point p_i.
    CAsciiString* ToolTipText(int p_i, COrografOptions* p_pOptions);
    // The grid position and the latitude and longitude of a point.
    CAsciiString* FriendlyPosition(CWorldPoint& p_pt, COrografOptions* p_pOptions);
    // A point feature's p_ptA; a line's two ends in its grid, or as latitude
    // and longitude without one.
    CAsciiString* FriendlyPosition(CWorldPoint p_ptA, CWorldPoint p_ptB, COrografOptions* p_pOptions);
    // The root's position, or a line's first and last points.
    CAsciiString* FriendlyPosition(COrografOptions* p_pOptions);
    CAsciiString FriendlyLength(double p_dMetres, COrografOptions* p_pOptions);
    CAsciiString FriendlyRiseAndFall(COrografOptions* p_pOptions);
    // "(Alt: 1234 m; Grade: 7°)"; the grade only when it is not 0.
    CAsciiString FriendlyAltitude(int p_nAltitude, COrografOptions* p_pOptions, int p_nGrade);
    CAsciiString FriendlyAltitudeTime(CProjectedPoint p_pt, COrografOptions* p_pOptions);
    // The name becomes its part before the last "_" (shortened so the whole
    // name keeps to 100 characters), "_" and p_n; the short name follows it.
    void SetNewName(int p_n, COrografOptions* p_pOptions);
    // A GPS unit's name for a text: marked letters as their plain letters
    // (FoldMarkedLetters), upper case unless extended, blanks
    // trimmed, characters the unit cannot show deleted, then vowels (never
    // the first character), then signs, then the tail, until it fits in
    // p_nMaxLen characters (no limit when p_nMaxLen <= 0).
    static CAsciiString* MakeShortName(char const* p_szText, int p_nMaxLen, bool p_bExtended);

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
    int FontSize() const override { return m_nFontSize; }
    void SetFontSize(int p_n) { m_nFontSize = p_n; }
    uint32_t FontColor() const override { return m_nFontColor; }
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
    int LabelLayout() const override { return m_nLayout; }
    void SetLayout(ELayout p_n) { m_nLayout = p_n; }
    int Alpha() const override { return m_nAlpha; }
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
    // A GPS record's fields but its name; its name, or its place in the
    // book's queue of nameless records.
    void LoadGarminFields(CGarminObject* p_pObject);
    void NameGarminRecord(CGarminObject* p_pRecord, int p_nMaxLen, bool p_bExtended, CGarminIdents& p_idents);
    // Assign but for the path, which is left empty (no projection).
    void AssignAllButPath(CUserFeature const& p_other);
    void ReadRoutePoints(CByteStream* p_pStream);
    // The row's path blob: a navigation route's point ids, a line's path
    // stream, a point's empty path.
    void SavePathBlob(CByteStream* p_pPath);
    void ProjectRoutePoint(EProjection p_proj);
    // Metres and bearing from one route point to another, in the route's grid.
    void LegDetails(CUserFeature* p_pFrom, CUserFeature* p_pTo, double& p_dLength, double& p_dBearing);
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
    bool m_bNameShortened = false;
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
    // Length() of the path whose fingerprint it holds; not copied.
    struct SLengthMemo {
        bool bValid = false;
        uint64_t nFingerprint = 0;
        double dLength = 0;
    };
    SLengthMemo m_length;
};
