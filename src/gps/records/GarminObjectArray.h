#pragma once
// Routes and tracks as exchanged with a Garmin receiver, and the owning list
// every transfer fills or drains. A route is a header, one waypoint record
// per point and links between points; a track an optional header and one
// track-point record per point.

#include "geodesy/WorldPath.h"
#include "gps/records/GarminObject.h"

#include <vector>

class CGarminPacketBaseArray;

class CGarminObjectArray {
public:
    CGarminObjectArray() = default;
    virtual ~CGarminObjectArray();
    CGarminObjectArray(CGarminObjectArray const&) = delete;
    CGarminObjectArray& operator=(CGarminObjectArray const&) = delete;

    // The array owns the object from now on.
    void Add(CGarminObject* p_pObject) { m_vp.push_back(p_pObject); }
    CGarminObject* GetAt(int p_i) const { return m_vp.at(static_cast<size_t>(p_i)); }
    int GetSize() const { return static_cast<int>(m_vp.size()); }
    void Clear();
    // Deletes the object and closes the gap.
    void RemoveAt(int p_i);
    // An object of that name (case ignored), or a route with a point of it.
    bool Contains(char const* p_szName) const;
    // Moves the other list's objects to the end of this one.
    void Append(CGarminObjectArray* p_pArray);
    // Two names equal (case ignored) once cut to p_nMaximum characters.
    bool HasDuplicates(int p_nMaximum) const;

private:
    std::vector<CGarminObject*> m_vp;
};

class CGarminRoute : public CGarminObject {
public:
    CGarminRoute() = default;
    explicit CGarminRoute(CXmlObject* p_pObject);
    bool Contains(char const* p_szName) override;

    using CGarminObject::Position;
    int Count() const { return m_points.GetSize(); }
    char const* Name() const { return m_strName; }
    char const* Name(int p_i) const { return m_points.GetAt(p_i)->Name(); }
    CWorldPoint Position(int p_i) const { return m_points.GetAt(p_i)->Position(); }
    short GetSymbol(int p_i) const { return m_points.GetAt(p_i)->Symbol(); }
    CGarminWayPoint* Point(int p_i) const { return static_cast<CGarminWayPoint*>(m_points.GetAt(p_i)); }
    // The route owns the point from now on.
    void AddWayPoint(CGarminWayPoint* p_pPoint) { m_points.Add(p_pPoint); }

    void SaveToD103Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS, unsigned char p_nNumber);
    void SaveToD154Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS, unsigned char p_nNumber);
    void SaveToD108Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS);
    void SaveToD109Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS);
    void SaveToD110Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS);

    // The packets of one route, header first. Link packets are passed over
    // by their id, so a route with or without links reads whole.
    void LoadFromD103Format(CGarminPacketBaseArray* p_pArray);
    void LoadFromD154Format(CGarminPacketBaseArray* p_pArray);
    void LoadFromD108Format(CGarminPacketBaseArray* p_pArray);
    void LoadFromD109Format(CGarminPacketBaseArray* p_pArray);
    void LoadFromD110Format(CGarminPacketBaseArray* p_pArray);

private:
    using WayPointSaver = void (CGarminWayPoint::*)(CGarminPacketBase*, CGarminGPS*);
    using WayPointLoader = void (CGarminWayPoint::*)(CGarminPacketBase*);
    void SaveFixedHeader(CGarminPacketBaseArray* p_pArray, unsigned char p_nNumber);
    void SavePoints(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS, WayPointSaver p_save, bool p_bLinks);
    void SaveVariable(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS, WayPointSaver p_save);
    void Load(CGarminPacketBaseArray* p_pArray, bool p_bFixedHeader, WayPointLoader p_load);

    CGarminObjectArray m_points;
};

class CGarminTrack : public CGarminObject {
public:
    CGarminTrack() = default;
    explicit CGarminTrack(CXmlObject* p_pObject);

    int Count() const { return m_path.Count(); }
    CWorldPoint Position(int p_i) const { return m_path.Item(static_cast<unsigned long>(p_i)); }
    CWorldPoint Position() const { return m_wpoint; }
    CWorldPath const& Path() const { return m_path; }
    void SetPath(CWorldPath* p_pPath) { m_path.Assign(p_pPath); }

    // The path is first reduced to the receiver's MaxTrackPoints() (0: all).
    void SaveToD300Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS);
    void SaveToD301Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS);
    void SaveToD302Format(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS);

    void LoadFromD300Format(CGarminPacketBaseArray* p_pArray);
    void LoadFromD301Format(CGarminPacketBaseArray* p_pArray);
    void LoadFromD302Format(CGarminPacketBaseArray* p_pArray) { LoadFromD301Format(p_pArray); }

private:
    void Save(CGarminPacketBaseArray* p_pArray, CGarminGPS* p_pGPS, int p_nFormat);

    CWorldPath m_path;
};

// The name an A300 receiver's headerless track gets.
inline constexpr char kszActiveLog[] = "ACTIVE LOG";
