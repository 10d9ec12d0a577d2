// A user feature as the records a GPS unit takes: waypoint, track, route.

#include "features/UserFeature.h"

#include "features/DatabaseObjectCollection.h"
#include "gps/records/GarminObject.h"
#include "gps/records/GarminObjectArray.h"

#include <cstdint>

void CUserFeature::LoadGarminObject(CGarminObject* p_pObject)
{
    p_pObject->SetName(ShortName());
    p_pObject->SetComment(Description());
    p_pObject->SetPosition(Root());
    p_pObject->SetShowName(true);
    // Units keep a 16-bit symbol code: larger codes wrap as the record does.
    p_pObject->SetSymbol(static_cast<short>(static_cast<int16_t>(static_cast<uint16_t>(m_nSymbol))));
    p_pObject->SetColor(static_cast<int>(m_nGPSColor));
    p_pObject->SetProximity(m_nGPSProximity);
}

void CUserFeature::LoadGarminTrack(CGarminTrack* p_pTrack)
{
    LoadGarminObject(p_pTrack);
    p_pTrack->SetPath(Path());
}

void CUserFeature::LoadGarminRoute(CGarminRoute* p_pRoute)
{
    LoadGarminObject(p_pRoute);
    CDatabaseObjectCollection* pPoints = NavigationPoints();
    for (int i = 0; i < pPoints->Count(); ++i) {
        auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(i));
        if (!pPoint)
            continue;
        auto* pWayPoint = new CGarminWayPoint();
        pPoint->LoadGarminObject(pWayPoint);
        p_pRoute->AddWayPoint(pWayPoint);
    }
}
