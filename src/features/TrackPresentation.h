#pragma once
// CTrackPresentation: the prepared walk along a track or route that the map
// view's presentation mode shows stop by stop. A stop is a track point with
// the point features first reached there (within a radius, in the order of
// the candidate query); the first and the last track points are always
// stops. A cursor over the stops and their features moves both ways.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/WorldPoint.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDatabaseObjectCollection;
class CObjectManager;
class CQuery;
class CUserFeature;

class CTrackPresentation {
public:
    // p_pNear: candidate rows with the fields "Id", "East" and "North"
    // (longitude and latitude in semicircles); null stands for none.
    // p_nRadius: metres. The feature is not owned and must outlive the
    // presentation unchanged.
    CTrackPresentation(CUserFeature* p_pFeature, CQuery* p_pNear, int p_nRadius, CObjectManager* p_pManager);
    virtual ~CTrackPresentation();
    CTrackPresentation(const CTrackPresentation&) = delete;
    CTrackPresentation& operator=(const CTrackPresentation&) = delete;

    // A new collection (the caller's) of the ids of the rows not yet in
    // p_pSeen that lie closer than the radius to p_at, in row order; each is
    // added to p_pSeen as well.
    static CDatabaseObjectCollection* GetPresentFeatures(CQuery* p_pNear, CWorldPoint p_at, int p_nRadius,
                                                         CDatabaseObjectCollection* p_pSeen,
                                                         CObjectManager* p_pManager);

    int Count() const { return static_cast<int>(m_aStops.size()); }
    void Start();
    void Finish();
    // False when the cursor cannot move; it then stays where it is.
    bool MoveNext();
    bool MovePrevious();
    // The current feature, loaded on demand and held by its stop; null at a
    // stop without features.
    CUserFeature* CurrentFeature();
    int CurrentTrackPoint() const;
    // That track point in the feature's grid; 0, 0 when the path no longer has it.
    CProjectedPoint CurrentTrackPosition();

    int CurrentStop() const { return m_iStop; }
    int CurrentItem() const { return m_iItem; }
    int PreviousTrackPoint() const { return m_iPreviousTrackPoint; }
    int StopTrackPoint(int p_i) const { return m_aStops.at(static_cast<size_t>(p_i)).iTrackPoint; }
    CDatabaseObjectCollection* StopFeatures(int p_i) const
    {
        return m_aStops.at(static_cast<size_t>(p_i)).pFeatures.get();
    }

private:
    struct SStop {
        int iTrackPoint;
        std::unique_ptr<CDatabaseObjectCollection> pFeatures;
    };
    // Features of the current stop.
    int ItemCount() const;

    CUserFeature* m_pFeature;
    std::vector<SStop> m_aStops;
    int m_iStop = 0;
    int m_iItem = 0;
    int m_iPreviousTrackPoint = 0;
};
