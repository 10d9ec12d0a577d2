// A user feature as the records a GPS unit takes: waypoint, track, route.

#include "features/UserFeature.h"

#include "features/DatabaseObjectCollection.h"
#include "gps/records/GarminGPS.h"
#include "gps/records/GarminObject.h"
#include "gps/records/GarminObjectArray.h"

#include <cstdint>
#include <memory>

CAsciiString CUserFeature::GarminName(int p_nMaxLen, bool p_bExtended)
{
    if (!m_strShortName.IsEmpty())
        return m_strShortName;
    std::unique_ptr<CAsciiString> pstr(MakeShortName(Name(), p_nMaxLen, p_bExtended));
    if (!pstr->IsEmpty())
        return *pstr;
    CAsciiString str(kszDefaultNamePrefix);
    str += CAsciiString(static_cast<int>(Id()));
    return str;
}

void CUserFeature::LoadGarminObject(CGarminObject* p_pObject, CGarminGPS const* p_pGPS)
{
    p_pObject->SetName(GarminName(p_pGPS ? p_pGPS->MaxPointName() : 0, !p_pGPS || p_pGPS->ExtendedCharSet()));
    p_pObject->SetComment(Description());
    p_pObject->SetPosition(Root());
    p_pObject->SetShowName(true);
    // Units keep a 16-bit symbol code: larger codes wrap as the record does.
    p_pObject->SetSymbol(static_cast<short>(static_cast<int16_t>(static_cast<uint16_t>(m_nSymbol))));
    p_pObject->SetColor(static_cast<int>(m_nGPSColor));
    p_pObject->SetProximity(m_nGPSProximity);
}

void CUserFeature::LoadGarminTrack(CGarminTrack* p_pTrack, CGarminGPS const* p_pGPS)
{
    LoadGarminObject(p_pTrack, p_pGPS);
    p_pTrack->SetName(GarminName(p_pGPS ? p_pGPS->MaxTrackName() : 0, !p_pGPS || p_pGPS->ExtendedCharSet()));
    p_pTrack->SetPath(Path());
}

void CUserFeature::LoadGarminRoute(CGarminRoute* p_pRoute, CGarminGPS const* p_pGPS)
{
    LoadGarminObject(p_pRoute, p_pGPS);
    p_pRoute->SetName(GarminName(p_pGPS ? p_pGPS->MaxRouteName() : 0, !p_pGPS || p_pGPS->ExtendedCharSet()));
    CDatabaseObjectCollection* pPoints = NavigationPoints();
    for (int i = 0; i < pPoints->Count(); ++i) {
        auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(i));
        if (!pPoint)
            continue;
        auto* pWayPoint = new CGarminWayPoint();
        pPoint->LoadGarminObject(pWayPoint, p_pGPS);
        p_pRoute->AddWayPoint(pWayPoint);
    }
}
