/*
 * Implements the user feature: a named map object whose type decides whether it carries only a
 * root point, a stored path, or a collection of route points from which its path is rebuilt on
 * demand. Its state is written in two ways. One is a database row holding the name, description,
 * an attribute block and a path blob; the other is a byte stream that embeds route points whole. A
 * per-thread walk guard lets recursive operations over route points enter each route once, and a
 * per-thread nesting counter bounds how deep streamed route points are read. SameRow and
 * SameFeature compare features by their written forms.
 */
#include "features/UserFeature.h"

#include "features/DatabaseObjectCollection.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/SQLiteDatabase.h"
#include "platform/text/TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>
#include <unordered_set>

namespace {

// A route's route points are features too, and a damaged or hostile row can
// name the route itself, or another route that names it, among them. Each
// walk through route points (re-projecting, rebuilding paths, writing byte
// streams, handing on the manager) visits a route once: the outermost call starts the walk, and a
// route met again within it is not entered again.
enum ERouteWalk { eWalkProjection, eWalkPath, eWalkStream, eWalkManager, eWalkKinds };

// Kept per walk kind and per thread: the routes entered so far, and how many guards are open.
struct SRouteWalkState {
    std::unordered_set<CUserFeature const*> setVisited;
    int nDepth = 0;
};

// thread_local, so walks on different threads never share visited sets.
thread_local SRouteWalkState t_aRouteWalks[eWalkKinds];

class CRouteWalk {
public:
    CRouteWalk(ERouteWalk p_eKind, CUserFeature const* p_pRoute) : m_state(t_aRouteWalks[p_eKind])
    {
        // insert's second value is false when the route is already in the set, that is, when it
        // was met earlier in this walk.
        ++m_state.nDepth;
        m_bFirstVisit = m_state.setVisited.insert(p_pRoute).second;
    }
    ~CRouteWalk()
    {
        // Clearing when the outermost guard ends lets the next separate walk start empty. This
        // relies on guards nesting, which their scopes ensure.
        if (--m_state.nDepth == 0)
            m_state.setVisited.clear();
    }
    CRouteWalk(CRouteWalk const&) = delete;
    CRouteWalk& operator=(CRouteWalk const&) = delete;
    bool FirstVisit() const { return m_bFirstVisit; }

private:
    SRouteWalkState& m_state;
    bool m_bFirstVisit;
};

// The shortest feature byte stream: the id, two empty texts and an empty
// parameter block. A route-point count is never more than the bytes left
// could hold.
constexpr int kMinimumFeatureStream = 4 + 1 + 1 + 4;
// Route points nested in route points (only damaged streams nest them
// deeper than one level) are read this deep at most.
constexpr int kMaxStreamNesting = 16;
// Depth of ReadRoutePoints calls on this thread while route points load.
thread_local int t_nStreamNesting = 0;

CUserFeature* AsFeature(CDatabaseObject* p_pObject)
{
    // Null for an object of another class, so callers skip elements that are not features.
    return dynamic_cast<CUserFeature*>(p_pObject);
}

bool EqualNoCase(char const* p_sz1, char const* p_sz2)
{
    // A null text counts as empty, so a null name and an empty name compare equal.
    return strcasecmp(p_sz1 ? p_sz1 : "", p_sz2 ? p_sz2 : "") == 0;
}

}  // namespace

CUserFeature::CUserFeature()
    : m_nType(kDefaultFeatureType), m_bDontShowNameOnMap(false), m_bHideOnScreen(false), m_bHideOnPrintout(false),
      m_bAltered(false), m_bDrawing(false), m_bMoving(false), m_nJoinEnd(0), m_bDuplicateImport(false),
      m_nFontColor(kColorNotSet), m_nTrackColor(kColorNotSet), m_nFontSize(kDefaultFontSize), m_nReportPrintOrder(0),
      m_nSymbol(0), m_nGPSColor(eGPSColorBlack), m_nGPSProximity(0), m_nLayout(eLayoutRightLevel), m_nAlpha(0),
      m_nTop(0), m_nLeft(0), m_nBottom(0), m_nRight(0), m_nFlyPitchAngle(0), m_nFlySpeed(0), m_nFlyClearance(0),
      m_nLineStyle(kDefaultLineStyle), m_bPresentPoint(false), m_bBoundsValid(false), m_proj(eProjNone),
      m_pcollNavigationPoints(nullptr)
{
    // Every feature starts out reporting this class; AssignAllButPath may later copy another
    // object's class.
    m_runtimeClass = Class();
}

CUserFeature::CUserFeature(CUserFeature const& p_feature) : CUserFeature()
{
    // Delegates to the default constructor first, so Assign starts from fully set members,
    // including a null route-point collection.
    Assign(p_feature);
}

CUserFeature::~CUserFeature()
{
    // The route-point collection is created lazily and may still be null here.
    delete m_pcollNavigationPoints;
}

CDatabaseObject* CUserFeature::CUserFeatureCreateObject()
{
    return new CUserFeature();
}

CRuntimeClass const& CUserFeature::Class()
{
    // A function-local static is built once, on the first call, even when calls run concurrently.
    static const CRuntimeClass s_class("CUserFeature", &CUserFeature::CUserFeatureCreateObject);
    return s_class;
}

// ---------------------------------------------------------------- names and type

void CUserFeature::SetName(char const* p_szName)
{
    // Cut before a letter, never inside one: a UTF-8 name stays UTF-8.
    const std::string_view strName(p_szName ? p_szName : "");
    const std::string_view strKept = platform::Utf8Prefix(strName, kMaxFeatureNameLength);
    // Records whether anything was cut from the given name.
    m_bNameShortened = strKept.size() < strName.size();
    CDatabaseObject::SetName(CAsciiString(std::string(strKept).c_str()));
}

void CUserFeature::SetDefaultName(int p_n)
{
    CAsciiString strName(kszDefaultNamePrefix);
    // Goes through SetName, so the same length limit applies.
    strName += CAsciiString(p_n);
    SetName(strName);
}

void CUserFeature::SetObjectManager(CObjectManager* p_pManager)
{
    CDatabaseObject::SetObjectManager(p_pManager);
    // A route that holds itself among its points would recurse here without the guard; a second
    // visit within one walk is skipped.
    if (!m_pcollNavigationPoints)
        return;
    CRouteWalk walk(eWalkManager, this);
    if (walk.FirstVisit())
        m_pcollNavigationPoints->SetObjectManager(p_pManager);
}

void CUserFeature::SetType(TFeatureType p_nType)
{
    m_nType = p_nType;
    // A navigation route gets its route-point collection, possibly empty, as soon as its type says
    // so.
    if (IsNavigationRoute())
        NavigationPoints();
}

// ---------------------------------------------------------------- position and path

void CUserFeature::SetRoot(CWorldPoint p_pt)
{
    m_wpointRoot = p_pt;
    // Bounds depend on the root, so they are marked stale; the next CalcBounds on a track or route
    // recomputes them.
    m_bBoundsValid = false;
}

CWorldPath* CUserFeature::Path()
{
    // A navigation route's path is rebuilt from its route points on every call; other types return
    // m_path as stored.
    BuildNavigationPath();
    return &m_path;
}

CWorldPoint CUserFeature::First()
{
    CWorldPath* pPath = Path();
    return pPath->Count() > 0 ? pPath->First() : CWorldPoint();
}

CWorldPoint CUserFeature::Last()
{
    CWorldPath* pPath = Path();
    return pPath->Count() > 0 ? pPath->Last() : CWorldPoint();
}

void CUserFeature::SetProjection(EProjection p_proj)
{
    // When the root reports no change, the path, the route points and m_proj are all left as they
    // are.
    if (!m_wpointRoot.SetProjection(p_proj))
        return;
    if (IsTrackOrNavRoute())
        m_path.SetProjection(p_proj);
    if (IsNavigationRoute()) {
        CRouteWalk walk(eWalkProjection, this);
        if (walk.FirstVisit()) {
            CDatabaseObjectCollection* pPoints = NavigationPoints();
            for (int i = 0; i < pPoints->Count(); ++i)
                if (CUserFeature* pPoint = AsFeature(pPoints->Item(i)))
                    pPoint->ProjectRoutePoint(p_proj);
        }
    }
    // Set last, after the path and route points have been converted.
    m_proj = p_proj;
}

// ---------------------------------------------------------------- navigation routes

CDatabaseObjectCollection* CUserFeature::NavigationPoints()
{
    // Created with the feature's current object manager.
    if (!m_pcollNavigationPoints)
        m_pcollNavigationPoints = new CDatabaseObjectCollection(Class(), ObjectManager());
    return m_pcollNavigationPoints;
}

void CUserFeature::AddNavigationPoint(CUserFeature* p_pPoint)
{
    if (!p_pPoint)
        return;
    // A stored point (non-zero id) is kept by its id only. A point not yet stored is kept as the
    // object itself, and SavePathBlob later writes the id it has been given since.
    if (p_pPoint->Id() != 0)
        NavigationPoints()->AddDefinition(p_pPoint->Id());
    else
        NavigationPoints()->Add(p_pPoint);
    // The route's extent depends on its points, so the bounds are marked stale.
    m_bBoundsValid = false;
}

void CUserFeature::BuildNavigationPath()
{
    if (!IsNavigationRoute())
        return;
    CRouteWalk walk(eWalkPath, this);
    // A route met again within the same rebuild keeps its current path, which breaks a cycle of
    // routes that contain each other.
    if (!walk.FirstVisit())
        return;
    m_path.Clear();
    m_path.SetProjection(m_proj);
    CDatabaseObjectCollection* pPoints = NavigationPoints();
    for (int i = 0; i < pPoints->Count(); ++i) {
        CUserFeature* pPoint = AsFeature(pPoints->Item(i));
        if (!pPoint)
            continue;
        pPoint->ProjectRoutePoint(m_proj);
        // Each point is converted to the route's projection before its root is taken, so all path
        // points share one projection.
        m_path.Add(pPoint->Root());
    }
}

void CUserFeature::ProjectRoutePoint(EProjection p_proj)
{
    // A route point may be shared with views on other threads: it converts
    // under its own lock. A route among route points (only damaged rows
    // hold one) converts without, so that two routes never wait for each
    // other's locks in opposite orders.
    if (IsNavigationRoute())
        SetProjection(p_proj);
    else
        MatchProjection(p_proj);
}

void CUserFeature::CalcBounds()
{
    // Point features keep the bounds set when they were loaded; only tracks and routes recompute,
    // and only when the bounds are stale.
    if (!m_bBoundsValid && IsTrackOrNavRoute())
        CalcFeatureBounds();
}

void CUserFeature::CalcFeatureBounds()
{
    // The current bounds are passed by reference and written back after the path has computed
    // them.
    long nTop = m_nTop, nLeft = m_nLeft, nBottom = m_nBottom, nRight = m_nRight;
    Path()->CalcBounds(nTop, nLeft, nBottom, nRight);
    m_nTop = nTop;
    m_nLeft = nLeft;
    m_nBottom = nBottom;
    m_nRight = nRight;
    m_bBoundsValid = true;
}

// ---------------------------------------------------------------- the attribute block

void CUserFeature::SaveAttributesToByteStream(CByteStream* p_pStream)
{
    // Bounds are refreshed first, so the box written below matches the path.
    if (IsTrackOrNavRoute())
        CalcBounds();
    CParameterStreamer ps(p_pStream, eParameterWrite);
    ps.WriteAsInt("Type", static_cast<unsigned>(m_nType));
    ps.WriteAsBool("DontShowNameOnMap", m_bDontShowNameOnMap);
    ps.WriteAsBool("HideOnScreen", m_bHideOnScreen);
    ps.WriteAsBool("HideOnPrintout", m_bHideOnPrintout);
    // Only tracks and routes write a box. Loading reads the box only for types that are not point
    // features, and derives a point's box from its root.
    if (IsTrackOrNavRoute()) {
        ps.WriteAsInt64("Top", m_nTop);
        ps.WriteAsInt64("Left", m_nLeft);
        ps.WriteAsInt64("Bottom", m_nBottom);
        ps.WriteAsInt64("Right", m_nRight);
    }
    ps.WriteAsInt("RootEast", static_cast<unsigned>(m_wpointRoot.Longitude()));
    ps.WriteAsInt("RootNorth", static_cast<unsigned>(m_wpointRoot.Latitude()));
    ps.WriteAsInt("Altitude", static_cast<unsigned>(m_wpointRoot.Altitude()));
    // Written exactly: six significant digits of a day count keep only
    // tenths of a day.
    ps.WriteAsExactDouble("Time", m_wpointRoot.Time());
    ps.WriteAsString("Group1", m_strGroup1);
    ps.WriteAsString("Group2", m_strGroup2);
    ps.WriteAsString("ShortName", m_strShortName);
    ps.WriteAsInt("FontSize", static_cast<unsigned>(m_nFontSize));
    ps.WriteAsInt("FontColor", m_nFontColor);
    ps.WriteAsInt("TrackColor", m_nTrackColor);
    ps.WriteAsInt("ReportPrintOrder", static_cast<unsigned>(m_nReportPrintOrder));
    ps.WriteAsInt("Symbol", static_cast<unsigned>(m_nSymbol));
    ps.WriteAsStringVector("PhotoPaths", &m_listPhotoPaths);
    ps.WriteAsInt("GPSColor", static_cast<unsigned>(m_nGPSColor));
    ps.WriteAsInt("GPSProximity", static_cast<unsigned>(m_nGPSProximity));
    ps.WriteAsInt("Layout", static_cast<unsigned>(m_nLayout));
    ps.WriteAsInt("LineStyle", static_cast<unsigned>(m_nLineStyle));
    ps.WriteAsString("url", m_strUrl);
    ps.WriteAsString("PopupFile", m_strPopupFile);
    ps.WriteAsInt("Alpha", static_cast<unsigned>(m_nAlpha));
    ps.WriteAsInt("FlyPitchAngle", static_cast<unsigned>(m_nFlyPitchAngle));
    ps.WriteAsInt("FlySpeed", static_cast<unsigned>(m_nFlySpeed));
    ps.WriteAsInt("FlyClearance", static_cast<unsigned>(m_nFlyClearance));
    ps.WriteAsBool("PresentPoint", m_bPresentPoint);
}

void CUserFeature::LoadAttributesFromByteStream(CByteStream* p_pStream)
{
    CParameterStreamer ps(p_pStream, eParameterRead);
    // Any number is kept as read: the name look-ups never index by it.
    m_nType = static_cast<TFeatureType>(ps.AsInt("Type"));
    m_bDontShowNameOnMap = ps.AsBool("DontShowNameOnMap");
    m_bHideOnScreen = ps.AsBool("HideOnScreen");
    m_bHideOnPrintout = ps.AsBool("HideOnPrintout");
    // Set takes north, east, altitude and time in that order, unlike the order they were written.
    m_wpointRoot.Set(ps.AsInt("RootNorth"), ps.AsInt("RootEast"), ps.AsInt("Altitude"), ps.AsFiniteDouble("Time"));
    // A point's box is its root, so it is valid without any stored Top, Left, Bottom or Right.
    if (IsPointFeature()) {
        m_nTop = m_nBottom = m_wpointRoot.Latitude();
        m_nLeft = m_nRight = m_wpointRoot.Longitude();
        m_bBoundsValid = true;
    } else {
        m_nTop = ps.AsInt64("Top");
        m_nLeft = ps.AsInt64("Left");
        m_nBottom = ps.AsInt64("Bottom");
        m_nRight = ps.AsInt64("Right");
        // An all-zero box is taken as never computed, so CalcBounds recomputes it.
        m_bBoundsValid = m_nTop != 0 || m_nLeft != 0 || m_nBottom != 0 || m_nRight != 0;
    }
    m_strGroup1 = ps.AsString("Group1");
    m_strGroup2 = ps.AsString("Group2");
    m_strShortName = ps.AsString("ShortName");
    m_nFontSize = ps.AsInt("FontSize");
    m_nFontColor = static_cast<uint32_t>(ps.AsInt("FontColor"));
    m_nTrackColor = static_cast<uint32_t>(ps.AsInt("TrackColor"));
    m_nReportPrintOrder = ps.AsInt("ReportPrintOrder");
    m_nSymbol = ps.AsInt("Symbol");
    ps.ReadStringVector("PhotoPaths", &m_listPhotoPaths);
    // A damaged text can end in an empty path, which the comma text cannot
    // write back (its last separator opens no field): such paths name no
    // photo and are dropped, so what is saved reads back the same.
    while (m_listPhotoPaths.Count() > 0 && !*m_listPhotoPaths.GetAtConst(m_listPhotoPaths.Count() - 1))
        m_listPhotoPaths.DeleteAt(m_listPhotoPaths.Count() - 1);
    m_nGPSColor = static_cast<TGPSColor>(ps.AsInt("GPSColor"));
    m_nGPSProximity = ps.AsInt("GPSProximity");
    m_nLayout = static_cast<ELayout>(ps.AsInt("Layout"));
    m_nLineStyle = static_cast<ELineStyle>(ps.AsInt("LineStyle"));
    m_strUrl = ps.AsString("url");
    m_strPopupFile = ps.AsString("PopupFile");
    // Loaded coordinates are in no projection; SetProjection converts them later when asked.
    m_proj = eProjNone;
    m_nAlpha = ps.AsInt("Alpha");
    m_nFlyPitchAngle = ps.AsInt("FlyPitchAngle");
    m_nFlySpeed = ps.AsInt("FlySpeed");
    m_nFlyClearance = ps.AsInt("FlyClearance");
    m_bPresentPoint = ps.AsBool("PresentPoint");
}

// ---------------------------------------------------------------- the row

void CUserFeature::SaveToDatabase(CSQLiteRecord* p_pRecord)
{
    // Fields 1 to 4 hold the name, the description, the attribute block and the path blob;
    // LoadFromDatabase reads them at the same positions.
    CDatabaseObject::SaveToDatabase(p_pRecord);
    p_pRecord->Field(1)->SetAsString(Name());
    p_pRecord->Field(2)->SetAsString(m_strDescription);
    auto* pAttributes = new CByteStream();
    SaveAttributesToByteStream(pAttributes);
    p_pRecord->Field(3)->SetAsByteStream(pAttributes);
    auto* pPath = new CByteStream();
    SavePathBlob(pPath);
    p_pRecord->Field(4)->SetAsByteStream(pPath);
}

void CUserFeature::SavePathBlob(CByteStream* p_pPath)
{
    if (IsNavigationRoute()) {
        // A route's blob is the integer 0 followed by its point definitions, so the row refers to
        // its points rather than holding their data.
        p_pPath->WriteInteger(0);
        // A route point appended before it was stored is held as the object
        // with no id: the row names it by the id it has been given since.
        CDatabaseObjectCollection* pPoints = NavigationPoints();
        for (int i = 0; i < pPoints->Count(); ++i) {
            CDatabaseObjectCollectionElement* pElement = pPoints->Element(i);
            if (pElement->Id() == 0 && pElement->DatabaseObject())
                pElement->SetId(pElement->DatabaseObject()->Id());
        }
        pPoints->SaveDefinitionsToByteStream(p_pPath);
    } else if (IsPointFeature()) {
        // A point feature writes only the leading 0, because it has no path.
        p_pPath->WriteInteger(0);
    } else {
        m_path.SaveToByteStream(p_pPath);
    }
}

bool CUserFeature::SameRow(CUserFeature& p_other)
{
    // Names and descriptions are compared case-sensitively here, unlike in SameFeature.
    if (std::strcmp(Name(), p_other.Name()) != 0 || std::strcmp(m_strDescription, p_other.m_strDescription) != 0)
        return false;
    CByteStream attributes, otherAttributes;
    SaveAttributesToByteStream(&attributes);
    p_other.SaveAttributesToByteStream(&otherAttributes);
    if (!attributes.IsIdentical(otherAttributes))
        return false;
    // The attribute blocks hold the type: both are of one kind here. A
    // track's path is compared point by point, as its stream holds it.
    if (IsTrackOrNavRoute() && !IsNavigationRoute())
        return m_path.SameStream(p_other.m_path);
    // Routes and point features compare their whole path blobs byte for byte; for a route this
    // means the same point ids in the same order.
    CByteStream path, otherPath;
    SavePathBlob(&path);
    p_other.SavePathBlob(&otherPath);
    return path.IsIdentical(otherPath);
}

void CUserFeature::LoadFromDatabase(CSQLiteRecord* p_pRecord)
{
    CDatabaseObject::LoadFromDatabase(p_pRecord);
    // A stored name stays whole, even one longer than SetName keeps.
    CDatabaseObject::SetName(p_pRecord->Field(1)->AsAsciiString());
    m_strDescription = p_pRecord->Field(2)->AsAsciiString();
    // A missing attribute block leaves the attributes as they were before the load.
    if (CByteStream* pAttributes = p_pRecord->Field(3)->AsByteStream()) {
        pAttributes->SetPosition(0);
        LoadAttributesFromByteStream(pAttributes);
    }
    CByteStream* pPath = p_pRecord->Field(4)->AsByteStream();
    if (pPath) {
        pPath->SetPosition(0);
        // For a route, the stream is not rewound after this read: the point definitions below are
        // read from where the path read stopped.
        m_path.LoadFromByteStream(pPath);
    }
    if (IsNavigationRoute()) {
        // Cleared even when there is no path blob, so a reloaded route never keeps its earlier
        // points.
        NavigationPoints()->Clear();
        if (pPath)
            m_pcollNavigationPoints->LoadDefinitionsFromByteStream(pPath);
    }
}

// ---------------------------------------------------------------- the byte stream

void CUserFeature::SaveToByteStream(CByteStream* p_pStream)
{
    // The 0 stands where an id would be. LoadFromByteStream reads it and discards it, then sets
    // the id to 0.
    p_pStream->WriteInteger(0);
    p_pStream->WriteRawMBSString(Name());
    p_pStream->WriteRawMBSString(m_strDescription);
    SaveAttributesToByteStream(p_pStream);
    // A route embeds its points' full streams, a track writes its path, and a point feature writes
    // nothing more.
    if (IsNavigationRoute())
        WriteRoutePoints(p_pStream);
    else if (IsTrackOrNavRoute())
        m_path.SaveToByteStream(p_pStream);
}

void CUserFeature::WriteRoutePoints(CByteStream* p_pStream)
{
    // The guard opens even when this route was met before; the count slot below is then still
    // written, as 0.
    CRouteWalk walk(eWalkStream, this);
    // The count cannot be known in advance, because routes met before are left out, so its slot is
    // reserved here and filled in at the end. For example, three points of which one is an
    // already-visited route give a count of 2.
    const int iCount = p_pStream->Position();
    p_pStream->WriteInteger(0);
    int nWritten = 0;
    CDatabaseObjectCollection* pPoints = NavigationPoints();
    for (int i = 0; walk.FirstVisit() && i < pPoints->Count(); ++i) {
        CUserFeature* pPoint = AsFeature(pPoints->Item(i));
        // A route point that is a route met before in this stream is left out
        // like one that cannot be loaded.
        if (!pPoint || (pPoint->IsNavigationRoute() && t_aRouteWalks[eWalkStream].setVisited.count(pPoint)))
            continue;
        pPoint->SaveToByteStream(p_pStream);
        ++nWritten;
    }
    const int iEnd = p_pStream->Position();
    p_pStream->SetPosition(iCount);
    p_pStream->WriteInteger(nWritten);
    // Leaves the stream positioned after the points, ready for whatever follows.
    p_pStream->SetPosition(iEnd);
}

void CUserFeature::LoadFromByteStream(CByteStream* p_pStream)
{
    p_pStream->ReadInteger();
    // A feature read from a stream has no row yet.
    SetId(0);
    std::unique_ptr<CAsciiString> pstrName(p_pStream->ReadNullTerminatedString());
    // Set through the base class, so a streamed name is kept whole, like a stored one.
    CDatabaseObject::SetName(*pstrName);
    std::unique_ptr<CAsciiString> pstrDescription(p_pStream->ReadNullTerminatedString());
    m_strDescription = *pstrDescription;
    LoadAttributesFromByteStream(p_pStream);
    if (IsNavigationRoute())
        ReadRoutePoints(p_pStream);
    else if (IsTrackOrNavRoute())
        m_path.LoadFromByteStream(p_pStream);
    SetProjection(eProjNone);
}

void CUserFeature::ReadRoutePoints(CByteStream* p_pStream)
{
    CDatabaseObjectCollection* pPoints = NavigationPoints();
    pPoints->Clear();
    // The bytes left after the current position, never negative.
    const int nLeft = std::max(0, p_pStream->Length() - p_pStream->Position());
    if (nLeft < 4)
        return;
    // The stored count is capped by what the remaining bytes could hold. For example, 104 bytes
    // left allow at most (104 - 4) / 10 = 10 points, whatever count the stream holds.
    int nCount = std::min(p_pStream->ReadInteger(), (nLeft - 4) / kMinimumFeatureStream);
    if (t_nStreamNesting >= kMaxStreamNesting) {
        // Nested deeper than any saved route: the rest of the stream is damage.
        p_pStream->SetPosition(p_pStream->Length());
        return;
    }
    // Raised around the loop, so nested LoadFromByteStream calls see the current depth.
    ++t_nStreamNesting;
    // Stops early when the stream runs out, even if fewer than nCount points were read.
    for (int i = 0; i < nCount && p_pStream->Position() < p_pStream->Length(); ++i) {
        auto* pPoint = new CUserFeature();
        pPoint->LoadFromByteStream(p_pStream);
        // Points read from a stream have id 0, so AddNavigationPoint keeps each one as the object.
        AddNavigationPoint(pPoint);
    }
    --t_nStreamNesting;
}

bool CUserFeature::SameFeature(CUserFeature* p_pFeature)
{
    if (!p_pFeature)
        return false;
    // A quick test ignoring case comes first. The full streams also hold the names and
    // descriptions, so in the end they must match exactly.
    if (!EqualNoCase(Name(), p_pFeature->Name()) || !EqualNoCase(m_strDescription, p_pFeature->m_strDescription))
        return false;
    CByteStream stream1, stream2;
    SaveToByteStream(&stream1);
    p_pFeature->SaveToByteStream(&stream2);
    return stream1.IsIdentical(stream2);
}

// ---------------------------------------------------------------- Assign and release

void CUserFeature::Assign(CDatabaseObject const& p_object)
{
    // Assigning a feature to itself changes nothing.
    if (&p_object == this)
        return;
    // An object of another class gets only its base part copied.
    auto* pOther = dynamic_cast<CUserFeature const*>(&p_object);
    if (!pOther) {
        CDatabaseObject::Assign(p_object);
        return;
    }
    AssignAllButPath(*pOther);
    // The path is copied after AssignAllButPath has cleared it.
    m_path = pOther->m_path;
}

void CUserFeature::AssignAllButPath(CUserFeature const& p_other)
{
    CDatabaseObject::Assign(p_other);
    // NavigationPoints, which may create the collection, is not const, so the source is cast to
    // non-const to call it.
    auto* pOther = const_cast<CUserFeature*>(&p_other);
    // The runtime class is copied too, so the copy reports the source's class.
    m_runtimeClass = pOther->m_runtimeClass;
    m_strDescription = pOther->m_strDescription;
    // SetType is used rather than a plain copy because, for a navigation route, it creates the
    // route-point collection that is assigned further down.
    SetType(pOther->m_nType);
    m_path.Clear();
    m_strGroup1 = pOther->m_strGroup1;
    m_strGroup2 = pOther->m_strGroup2;
    m_wpointRoot = pOther->m_wpointRoot;
    m_strShortName = pOther->m_strShortName;
    m_bDontShowNameOnMap = pOther->m_bDontShowNameOnMap;
    m_bHideOnPrintout = pOther->m_bHideOnPrintout;
    m_bHideOnScreen = pOther->m_bHideOnScreen;
    m_nFontColor = pOther->m_nFontColor;
    m_nTrackColor = pOther->m_nTrackColor;
    m_nFontSize = pOther->m_nFontSize;
    m_nReportPrintOrder = pOther->m_nReportPrintOrder;
    m_nSymbol = pOther->m_nSymbol;
    m_listPhotoPaths.Assign(&pOther->m_listPhotoPaths);
    if (IsNavigationRoute())
        NavigationPoints()->Assign(*pOther->NavigationPoints());
    m_nGPSColor = pOther->m_nGPSColor;
    m_nGPSProximity = pOther->m_nGPSProximity;
    m_proj = pOther->m_proj;
    m_nTop = pOther->m_nTop;
    m_nLeft = pOther->m_nLeft;
    m_nBottom = pOther->m_nBottom;
    m_nRight = pOther->m_nRight;
    m_bBoundsValid = pOther->m_bBoundsValid;
    m_nLayout = pOther->m_nLayout;
    m_nLineStyle = pOther->m_nLineStyle;
    m_strUrl = pOther->m_strUrl;
    m_strPopupFile = pOther->m_strPopupFile;
    m_nAlpha = pOther->m_nAlpha;
    m_nFlyPitchAngle = pOther->m_nFlyPitchAngle;
    m_nFlySpeed = pOther->m_nFlySpeed;
    m_nFlyClearance = pOther->m_nFlyClearance;
    m_bPresentPoint = pOther->m_bPresentPoint;
}

void CUserFeature::ReleaseInternalObjects()
{
    // A feature without a route-point collection has nothing to release.
    if (m_pcollNavigationPoints)
        m_pcollNavigationPoints->ReleaseObjects(0, -1);
}
