// A user feature as the records a GPS unit takes: waypoint, track, route.

#include "features/UserFeature.h"

#include "features/DatabaseObjectCollection.h"
#include "features/GarminIdents.h"
#include "gps/records/GarminGPS.h"
#include "gps/records/GarminObject.h"
#include "gps/records/GarminObjectArray.h"

#include <cstdint>
#include <memory>

namespace {

// Runs p_fn with the export's book of names or, without one, with a book of
// the call's own that names its nameless records at once.
template <class F>
void WithIdents(CGarminIdents* p_pIdents, F const& p_fn)
{
    // A book passed in is used as it is, and this function does not call Finish on it; only the
    // book made here is finished.
    if (p_pIdents) {
        p_fn(*p_pIdents);
        return;
    }
    CGarminIdents idents;
    // Finish comes after p_fn, so the records p_fn deferred to this local book are named before
    // the call returns.
    p_fn(idents);
    idents.Finish();
}

// Without a unit the limit is 0, which MakeShortName reads as no length limit, so the name only
// loses the characters outside the allowed set.
int Limit(CGarminGPS const* p_pGPS, int (CGarminGPS::*p_pfnLimit)() const)
{
    return p_pGPS ? (p_pGPS->*p_pfnLimit)() : 0;
}

// Without a unit the extended set is assumed, so lowercase letters and the wider signs survive.
bool Extended(CGarminGPS const* p_pGPS)
{
    return !p_pGPS || p_pGPS->ExtendedCharSet();
}

}  // namespace

CAsciiString CUserFeature::GarminName(int p_nMaxLen, bool p_bExtended)
{
    return GarminName(Name(), m_strShortName, p_nMaxLen, p_bExtended);
}

CAsciiString CUserFeature::GarminName(char const* p_szName, char const* p_szShortName, int p_nMaxLen, bool p_bExtended)
{
    // The short name keeps its length (the record cuts it to the unit's
    // limit) but only the characters the unit holds.
    if (p_szShortName && *p_szShortName) {
        // A limit of 0 means MakeShortName only drops disallowed characters here. If nothing is
        // left, for example a short name made only of '%' signs, the full name below is used
        // instead.
        std::unique_ptr<CAsciiString> pstr(MakeShortName(p_szShortName, 0, p_bExtended));
        if (!pstr->IsEmpty())
            return *pstr;
    }
    // The full name is made to fit: vowels go first, then signs, then the end is cut.
    std::unique_ptr<CAsciiString> pstr(MakeShortName(p_szName, p_nMaxLen, p_bExtended));
    return *pstr;
}

CAsciiString CUserFeature::SentGarminName(char const* p_szName, char const* p_szShortName, int p_nMaxLen,
                                          bool p_bExtended)
{
    // The name gets the same limit again through garminrecord::Cut, and trailing blanks that the
    // cut may leave inside a spaced name are trimmed.
    CAsciiString str = garminrecord::Cut(GarminName(p_szName, p_szShortName, p_nMaxLen, p_bExtended), p_nMaxLen);
    str.TrimRight();
    return str;
}

void CUserFeature::NameGarminRecord(CGarminObject* p_pRecord, int p_nMaxLen, bool p_bExtended,
                                    CGarminIdents& p_idents)
{
    const CAsciiString str = GarminName(p_nMaxLen, p_bExtended);
    // The record gets its name first, empty or not. An empty name is handed to the book with the
    // feature's id to be filled in later. A non-empty one is registered with Take.
    p_pRecord->SetName(str);
    if (str.IsEmpty())
        p_idents.Defer(p_pRecord, Id(), p_nMaxLen);
    else
        p_idents.Take(str, p_nMaxLen);
}

void CUserFeature::LoadGarminFields(CGarminObject* p_pObject)
{
    p_pObject->SetComment(Description());
    p_pObject->SetPosition(Root());
    p_pObject->SetShowName(true);
    // Units keep a 16-bit symbol code: larger codes wrap as the record does.
    p_pObject->SetSymbol(static_cast<short>(static_cast<int16_t>(static_cast<uint16_t>(m_nSymbol))));
    p_pObject->SetColor(static_cast<int>(m_nGPSColor));
    p_pObject->SetProximity(m_nGPSProximity);
}

void CUserFeature::LoadGarminObject(CGarminObject* p_pObject, CGarminGPS const* p_pGPS, CGarminIdents* p_pIdents)
{
    LoadGarminFields(p_pObject);
    WithIdents(p_pIdents, [&](CGarminIdents& p_idents) {
        // The waypoint name limit applies to single points.
        NameGarminRecord(p_pObject, Limit(p_pGPS, &CGarminGPS::MaxPointName), Extended(p_pGPS), p_idents);
    });
}

void CUserFeature::LoadGarminTrack(CGarminTrack* p_pTrack, CGarminGPS const* p_pGPS, CGarminIdents* p_pIdents)
{
    LoadGarminFields(p_pTrack);
    WithIdents(p_pIdents, [&](CGarminIdents& p_idents) {
        NameGarminRecord(p_pTrack, Limit(p_pGPS, &CGarminGPS::MaxTrackName), Extended(p_pGPS), p_idents);
    });
    // The path is loaded after the shared fields and the name, so it is the only step that is
    // specific to tracks.
    p_pTrack->SetPath(Path());
}

void CUserFeature::LoadGarminRoute(CGarminRoute* p_pRoute, CGarminGPS const* p_pGPS, CGarminIdents* p_pIdents)
{
    LoadGarminFields(p_pRoute);
    WithIdents(p_pIdents, [&](CGarminIdents& p_idents) {
        NameGarminRecord(p_pRoute, Limit(p_pGPS, &CGarminGPS::MaxRouteName), Extended(p_pGPS), p_idents);
        // Each navigation point that is a CUserFeature becomes a new waypoint record. Items of any
        // other type are skipped.
        CDatabaseObjectCollection* pPoints = NavigationPoints();
        for (int i = 0; i < pPoints->Count(); ++i) {
            auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(i));
            if (!pPoint)
                continue;
            auto* pWayPoint = new CGarminWayPoint();
            // Passing the route's book keeps the point's own WithIdents from finishing a book per
            // point. This way the route and all its points share one set of names.
            pPoint->LoadGarminObject(pWayPoint, p_pGPS, &p_idents);
            p_pRoute->AddWayPoint(pWayPoint);
        }
    });
}
