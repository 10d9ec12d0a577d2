/*
 * Holds Garmin objects in an owning list and turns routes and tracks into packet sequences and
 * back. CGarminObjectArray deletes what it holds; a route keeps its waypoints in one such list, so
 * they are freed with the route. Saving creates packets through the packet array's CreatePacket,
 * sets each packet id and adds them in send order: a header, then one packet per point, with route
 * links between points where the format has them. Loading walks an array whose first packet is the
 * header, except for D300 tracks, and rewinds each payload before reading it. Waypoint records are
 * read and written through CGarminWayPoint member-function pointers chosen by each format's entry
 * point.
 */
#include "gps/records/GarminObjectArray.h"

#include "foundation/XmlObjectDocument.h"
#include "gps/records/GarminGPS.h"
#include "gps/records/GarminPacket.h"

#include <memory>

using namespace garminrecord;

namespace {

constexpr int kFixedRouteName = 20;
// 15 / 1440 of a day. A track point this long or longer after the last kept point, at very nearly
// the same place, is dropped.
constexpr double kKeepGapDays = 0.010416666666666666;  // 15 minutes

}  // namespace

// ---- List ----

CGarminObjectArray::~CGarminObjectArray()
{
    // The destructor frees every owned object through Clear.
    Clear();
}

void CGarminObjectArray::Clear()
{
    for (CGarminObject* p : m_vp)
        delete p;
    m_vp.clear();
}

void CGarminObjectArray::RemoveAt(int p_i)
{
    // at() throws on a bad index before anything is deleted, so the list stays unchanged.
    delete m_vp.at(static_cast<size_t>(p_i));
    m_vp.erase(m_vp.begin() + p_i);
}

bool CGarminObjectArray::Contains(char const* p_szName) const
{
    for (CGarminObject* p : m_vp) {
        // Null entries are passed over rather than dereferenced.
        if (p == nullptr)
            continue;
        // The virtual Contains lets a route match on one of its points; a null name compares as an
        // empty one.
        if (p->Contains(p_szName) || CAsciiString(p->Name()).CompareNoCase(p_szName ? p_szName : "") == 0)
            return true;
    }
    return false;
}

void CGarminObjectArray::Append(CGarminObjectArray* p_pArray)
{
    // Appending to itself would copy the same pointers and then empty the list, so it does
    // nothing.
    if (p_pArray == this)
        return;
    m_vp.insert(m_vp.end(), p_pArray->m_vp.begin(), p_pArray->m_vp.end());
    // Clearing without deleting hands ownership over; otherwise both lists would delete the same
    // objects.
    p_pArray->m_vp.clear();
}

bool CGarminObjectArray::HasDuplicates(int p_nMaximum) const
{
    std::vector<CAsciiString> vstr;
    vstr.reserve(m_vp.size());
    for (CGarminObject* p : m_vp)
        vstr.push_back(Cut(p ? p->Name() : "", p_nMaximum));
    for (size_t i = 0; i < vstr.size(); ++i)
        for (size_t j = i + 1; j < vstr.size(); ++j)
            if (CAsciiString::CompareNoCase(vstr[i], vstr[j]) == 0)
                return true;
    // Every pair is compared, so the check grows with the square of the count.
    return false;
}

// ---- Routes ----

CGarminRoute::CGarminRoute(CXmlObject* p_pObject) : CGarminObject(p_pObject)
{
    CXmlObjectCollection* pPoints = p_pObject->AsXmlObjectCollection("NavigationPoints");
    // A missing collection leaves the route with no points.
    for (int i = 0; pPoints && i < pPoints->Count(); ++i)
        AddWayPoint(new CGarminWayPoint(pPoints->Item(i)));
}

bool CGarminRoute::Contains(char const* p_szName)
{
    // Only the points are searched; the route's own name is checked by the list.
    for (int i = 0; i < m_points.GetSize(); ++i)
        if (CAsciiString(m_points.GetAt(i)->Name()).CompareNoCase(p_szName ? p_szName : "") == 0)
            return true;
    return false;
}

void CGarminRoute::SaveFixedHeader(CGarminPacketBaseArray* p_pArray, unsigned char p_nNumber)
{
    CGarminPacketBase* pHeader = p_pArray->CreatePacket();
    pHeader->SetPacketID(kPidRteHdr);
    // The fixed header is the route number byte and the 20-character padded name.
    pHeader->WriteByte(p_nNumber);
    WriteFixed(pHeader, m_strName, kFixedRouteName);
    p_pArray->Add(pHeader);
}

void CGarminRoute::SavePoints(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS, WayPointSaver p_save,
                              bool p_bLinks)
{
    static constexpr unsigned char kSubclass[18] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < m_points.GetSize(); ++i) {
        CGarminPacketBase* pPoint = p_pArray->CreatePacket();
        pPoint->SetPacketID(kPidRteWpt);
        (static_cast<CGarminWayPoint*>(m_points.GetAt(i))->*p_save)(pPoint, p_pGPS);
        p_pArray->Add(pPoint);
        // Links go only between consecutive points, so n points send n - 1 links.
        if (p_bLinks && i + 1 < m_points.GetSize()) {
            CGarminPacketBase* pLink = p_pArray->CreatePacket();
            pLink->SetPacketID(kPidRteLink);
            pLink->WriteShort(3);
            pLink->WriteData(kSubclass, sizeof kSubclass);
            pLink->WriteString("L-1");
            p_pArray->Add(pLink);
        }
    }
}

void CGarminRoute::SaveToD103Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS, unsigned char p_nNumber)
{
    SaveFixedHeader(p_pArray, p_nNumber);
    SavePoints(p_pArray, p_pGPS, &CGarminWayPoint::SaveToD103Format, true);
}

void CGarminRoute::SaveToD154Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS, unsigned char p_nNumber)
{
    SaveFixedHeader(p_pArray, p_nNumber);
    SavePoints(p_pArray, p_pGPS, &CGarminWayPoint::SaveToD154Format, false);
}

void CGarminRoute::SaveVariable(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS, WayPointSaver p_save)
{
    CGarminPacketBase* pHeader = p_pArray->CreatePacket();
    pHeader->SetPacketID(kPidRteHdr);
    CAsciiString strName = Cut(m_strName, p_pGPS ? p_pGPS->MaxRouteName() : 0);
    // The name and its terminating NUL must fit one payload.
    if (strName.GetLength() >= kMaxSerialPayload)
        strName = strName.Left(kMaxSerialPayload - 1);
    pHeader->WriteString(strName);
    p_pArray->Add(pHeader);
    // Variable-length routes always send links.
    SavePoints(p_pArray, p_pGPS, p_save, true);
}

void CGarminRoute::SaveToD108Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS)
{
    SaveVariable(p_pArray, p_pGPS, &CGarminWayPoint::SaveToD108Format);
}

void CGarminRoute::SaveToD109Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS)
{
    SaveVariable(p_pArray, p_pGPS, &CGarminWayPoint::SaveToD109Format);
}

void CGarminRoute::SaveToD110Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS)
{
    SaveVariable(p_pArray, p_pGPS, &CGarminWayPoint::SaveToD110Format);
}

void CGarminRoute::Load(CGarminPacketBaseArray* p_pArray, bool p_bFixedHeader, WayPointLoader p_load)
{
    // An empty array leaves the route as it was.
    if (p_pArray->GetSize() == 0)
        return;
    CGarminPacketBase* pHeader = p_pArray->GetAt(0);
    // Rewinding lets a packet that was already read be read again from its start.
    pHeader->Payload()->SetPosition(0);
    if (p_bFixedHeader) {
        // Skips the route number byte.
        pHeader->Skip(1);
        m_strName = ReceivedText(ReadFixed(pHeader, kFixedRouteName));
    } else {
        m_strName = ReceivedText(pHeader->ReadString());
    }
    for (int i = 1; i < p_pArray->GetSize(); ++i) {
        CGarminPacketBase* pPacket = p_pArray->GetAt(i);
        // Links carry no point, so they are skipped by id.
        if (pPacket->PacketID() == kPidRteLink)
            continue;
        pPacket->Payload()->SetPosition(0);
        CGarminWayPoint* pPoint = new CGarminWayPoint;
        (pPoint->*p_load)(pPacket);
        AddWayPoint(pPoint);
    }
    if (m_points.GetSize() > 0)
        m_wpoint = m_points.GetAt(0)->Position();
}

void CGarminRoute::LoadFromD103Format(CGarminPacketBaseArray* p_pArray)
{
    Load(p_pArray, true, &CGarminWayPoint::LoadFromD103Format);
}

void CGarminRoute::LoadFromD154Format(CGarminPacketBaseArray* p_pArray)
{
    Load(p_pArray, true, &CGarminWayPoint::LoadFromD154Format);
}

void CGarminRoute::LoadFromD108Format(CGarminPacketBaseArray* p_pArray)
{
    Load(p_pArray, false, &CGarminWayPoint::LoadFromD108Format);
}

void CGarminRoute::LoadFromD109Format(CGarminPacketBaseArray* p_pArray)
{
    Load(p_pArray, false, &CGarminWayPoint::LoadFromD109Format);
}

void CGarminRoute::LoadFromD110Format(CGarminPacketBaseArray* p_pArray)
{
    Load(p_pArray, false, &CGarminWayPoint::LoadFromD110Format);
}

// ---- Tracks ----

CGarminTrack::CGarminTrack(CXmlObject* p_pObject) : CGarminObject(p_pObject)
{
    // The same Grid rule as for waypoints: only "WGS84" loads plain coordinates.
    const EProjection proj = p_pObject->AsString("Grid").CompareNoCase("WGS84") == 0 ? eProjNone : eProjNZMG;
    m_path.LoadFromXmlObjectCollection(p_pObject->AsXmlObjectCollection("Path"), proj);
}

void CGarminTrack::SaveToD300Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS)
{
    Save(p_pArray, p_pGPS, 300);
}

void CGarminTrack::SaveToD301Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS)
{
    Save(p_pArray, p_pGPS, 301);
}

void CGarminTrack::SaveToD302Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS)
{
    Save(p_pArray, p_pGPS, 302);
}

void CGarminTrack::Save(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS, int p_nFormat)
{
    const int nMaximum = p_pGPS ? p_pGPS->MaxTrackPoints() : 0;
    // A maximum of 0 sends the whole path.
    std::unique_ptr<CWorldPath> pReduced(nMaximum > 0 ? m_path.RationPath(nMaximum) : nullptr);
    const CWorldPath& path = pReduced ? *pReduced : m_path;
    // D300 sends no header, only point packets.
    if (p_nFormat != 300) {
        CGarminPacketBase* pHeader = p_pArray->CreatePacket();
        pHeader->SetPacketID(kPidTrkHdr);
        pHeader->WriteByte(1);
        pHeader->WriteByte(static_cast<unsigned char>(m_nColor));
        CAsciiString strName = Cut(m_strName, p_pGPS ? p_pGPS->MaxTrackName() : 0);
        // The name is kept below the payload limit by 3 bytes: the two bytes before it and its
        // NUL.
        if (strName.GetLength() > kMaxSerialPayload - 3)
            strName = strName.Left(kMaxSerialPayload - 3);
        pHeader->WriteString(strName);
        p_pArray->Add(pHeader);
    }
    for (int i = 0; i < path.Count(); ++i) {
        const CWorldPoint& pt = path.Item(static_cast<unsigned long>(i));
        CGarminPacketBase* pPoint = p_pArray->CreatePacket();
        pPoint->SetPacketID(kPidTrkData);
        pPoint->WriteSemiCircles(pt);
        WriteTime(pPoint, pt.Time());
        if (p_nFormat != 300) {
            // An altitude of exactly 0 is sent as the no-value marker; LoadFromD301Format then
            // gives such a point the previous kept altitude, or 0.
            pPoint->WriteFloat(pt.Altitude() == 0 ? kGarminNoValue : static_cast<float>(pt.Altitude()));
            pPoint->WriteFloat(0.0f);
            if (p_nFormat == 302)
                pPoint->WriteFloat(kGarminNoValue);
        }
        // Every format ends the point with a zero byte.
        pPoint->WriteByte(0);
        p_pArray->Add(pPoint);
    }
}

void CGarminTrack::LoadFromD300Format(CGarminPacketBaseArray* p_pArray)
{
    // D300 carries no header, so every track gets this fixed name and every packet is a point.
    m_strName = kszActiveLog;
    for (int i = 0; i < p_pArray->GetSize(); ++i) {
        CGarminPacketBase* pPacket = p_pArray->GetAt(i);
        pPacket->Payload()->SetPosition(0);
        CWorldPoint pt = pPacket->ReadSemiCircles();
        pt.SetTime(ReadTime(pPacket));
        m_path.Add(pt);
    }
    if (m_path.Count() > 0)
        m_wpoint = m_path.First();
}

void CGarminTrack::LoadFromD301Format(CGarminPacketBaseArray* p_pArray)
{
    if (p_pArray->GetSize() == 0)
        return;
    CGarminPacketBase* pHeader = p_pArray->GetAt(0);
    pHeader->Payload()->SetPosition(0);
    pHeader->Skip(1);
    const unsigned char nColour = pHeader->ReadByte();
    // The same 0..16 colour rule as ColourFrom.
    m_nColor = nColour > 16 ? 0 : nColour;
    m_strName = ReceivedText(pHeader->ReadString());
    bool bKept = false;
    CWorldPoint ptLast;
    for (int i = 1; i < p_pArray->GetSize(); ++i) {
        CGarminPacketBase* pPacket = p_pArray->GetAt(i);
        pPacket->Payload()->SetPosition(0);
        CWorldPoint pt = pPacket->ReadSemiCircles();
        pt.SetTime(ReadTime(pPacket));
        // Fields after the altitude are not read, which lets D302 arrays load through this method.
        const double dAltitude = pPacket->ReadFloat();
        const int nAltitude = dAltitude < 29995.0 && dAltitude > -100.0 ? static_cast<int>(dAltitude)
                                                                         : (bKept ? ptLast.Altitude() : 0);
        pt.SetAltitude(nAltitude);
        if (bKept) {
            // Points earlier than the last kept one are dropped; this includes a no-time point of
            // 0.0 after a timed one.
            if (pt.Time() < ptLast.Time())
                continue;
            if (!(pt.Time() - ptLast.Time() < kKeepGapDays) && pt.VeryClose(ptLast))
                continue;
        }
        m_path.Add(pt);
        ptLast = pt;
        bKept = true;
    }
    if (m_path.Count() > 0)
        m_wpoint = m_path.First();
}
