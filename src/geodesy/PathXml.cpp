/*
 * Converts positions and paths to and from "Point" XML collections. Writing turns stored
 * semicircles into degrees and keeps the altitude and time. Reading checks each number text as a
 * whole and refuses a point whose coordinates are not numbers or are out of range. NumberFromFile,
 * DoubleToInt and the degree and time checks make up the reading path, and loading a path keeps
 * only the points that load.
 */
#include "geodesy/PathXml.h"

#include "foundation/XmlObjectDocument.h"
#include "geodesy/WorldPath.h"
#include "platform/system/NumberText.h"

#include <cmath>
#include <limits>

char const* const PointPropertyNames[7] = {"E", "N", "A", "T", "LA", "LO", ""};

namespace {

// 2^31 semicircles are 180°, so degrees = semicircles * 180 / kTwoTo31; for example, -2^30 gives
// -90.
constexpr double kTwoTo31 = 2147483648.0;

CXmlObjectCollection* NewPointCollection()
{
    // The caller receives a collection allocated with new.
    CXmlObjectCollection* pCollection = new CXmlObjectCollection;
    pCollection->SetObjectName("Point");
    pCollection->AddPropertyNames(PointPropertyNames);
    return pCollection;
}

void AddPointObject(CXmlObjectCollection* p_pCollection, CWorldPoint const& p_pt)
{
    CXmlObject* pObject = p_pCollection->CreateXmlObject();
    pObject->SetProperty("LO", p_pt.Longitude() * 180.0 / kTwoTo31);
    pObject->SetProperty("LA", p_pt.Latitude() * 180.0 / kTwoTo31);
    pObject->SetProperty("A", p_pt.Altitude());
    // The time with every digit it has: six decimals of a day are ±43 ms,
    // and a whole second stored as ...x.9999 would come back a second early.
    if (p_pt.Time() != 0)
        pObject->SetProperty("T", platform::FormatNumber("%.17g", p_pt.Time()).c_str());
}

}  // namespace

bool NumberFromFile(char const* p_szText, double& p_d)
{
    p_d = 0;
    // An absent or empty text returns true with p_d left at this 0, and the parser is not called.
    return !p_szText || !*p_szText || platform::ParseDecimalText(p_szText, p_d, platform::EDecimalForm::kExponent);
}

bool DoubleToInt(double p_d, int& p_n)
{
    if (!std::isfinite(p_d))
        return false;
    // Truncation comes before the range check, so 2147483647.9 is accepted as 2147483647 and
    // -2147483648.7 as the int minimum.
    const double d = std::trunc(p_d);
    if (d < static_cast<double>(std::numeric_limits<int>::min()) ||
        d > static_cast<double>(std::numeric_limits<int>::max()))
        return false;
    p_n = static_cast<int>(d);
    return true;
}

bool GridMetresFromFile(char const* p_szText, int& p_n)
{
    double d = 0;
    // When the text fails to parse, the && stops early and p_n is left untouched.
    return NumberFromFile(p_szText, d) && DoubleToInt(d, p_n);
}

bool DegreesFromFile(double p_dLatitude, double p_dLongitude, int& p_nLatitude, int& p_nLongitude)
{
    if (!std::isfinite(p_dLatitude) || !std::isfinite(p_dLongitude) || std::fabs(p_dLatitude) > 90 ||
        std::fabs(p_dLongitude) > 180)
        return false;
    // A latitude within ±90° gives at most ±2^30. Only a longitude of +180° reaches 2^31, and it
    // is stored as the int minimum; -180° is exactly -2^31 and fits.
    const double dLongitude = p_dLongitude * kTwoTo31 / 180;
    p_nLatitude = static_cast<int>(p_dLatitude * kTwoTo31 / 180);
    p_nLongitude = dLongitude >= kTwoTo31 ? std::numeric_limits<int>::min() : static_cast<int>(dLongitude);
    return true;
}

double TimeFromFile(double p_dDays)
{
    // 0100-01-01 and 9999-12-31 as day counts.
    if (!std::isfinite(p_dDays) || p_dDays < -657434.0 || p_dDays > 2958466.0)
        return 0;
    return p_dDays;
}

CXmlObjectCollection* CWorldPoint::AsXmlObjectCollection(char const*) const
{
    CXmlObjectCollection* pCollection = NewPointCollection();
    AddPointObject(pCollection, *this);
    return pCollection;
}

void CWorldPoint::LoadFromXmlObjectCollection(CXmlObjectCollection* p_pCollection, EProjection p_proj)
{
    // A null or empty collection leaves the point as it was, and objects after the first are not
    // read.
    if (p_pCollection != nullptr && p_pCollection->Count() > 0)
        LoadFromXmlObject(p_pCollection->Item(0), p_proj);
}

bool CWorldPoint::LoadFromXmlObject(CXmlObject* p_pObject, EProjection p_proj)
{
    const int nAltitude = p_pObject->AsInteger("A");
    // A time that is no number is no time; degrees that are no numbers are
    // no position.
    double dTime = 0;
    // Only a parsed value goes through TimeFromFile; for example, 3000000 days is beyond its upper
    // bound and becomes 0.
    if (NumberFromFile(p_pObject->AsConstString("T"), dTime))
        dTime = TimeFromFile(dTime);
    // With a grid, the point comes from E and N alone, and LA and LO are not read.
    if (p_proj != eProjNone) {
        // Grid metres are the values of their whole texts ("2.6e6" is
        // 2600000), never a leading part of them or their low 32 bits.
        int nEast = 0, nNorth = 0;
        if (!GridMetresFromFile(p_pObject->AsConstString("E"), nEast) ||
            !GridMetresFromFile(p_pObject->AsConstString("N"), nNorth))
            return false;
        return SetFromProjectedCoordinates(nEast, nNorth, nAltitude, dTime, p_proj);
    }
    double dLatitude = 0, dLongitude = 0;
    int nLatitude = 0, nLongitude = 0;
    if (!NumberFromFile(p_pObject->AsConstString("LA"), dLatitude) ||
        !NumberFromFile(p_pObject->AsConstString("LO"), dLongitude) ||
        !DegreesFromFile(dLatitude, dLongitude, nLatitude, nLongitude))
        return false;
    // The members change only after every check has passed, so a refused point keeps its previous
    // state.
    m_nLatitude = nLatitude;
    m_nLongitude = nLongitude;
    m_nAltitude = nAltitude;
    m_dTime = dTime;
    m_proj = eProjNone;
    return true;
}

CXmlObjectCollection* CWorldPath::AsXmlObjectCollection(const char*) const
{
    CXmlObjectCollection* pCollection = NewPointCollection();
    for (const CWorldPoint& pt : m_apt)
        AddPointObject(pCollection, pt);
    return pCollection;
}

void CWorldPath::LoadFromXmlObjectCollection(CXmlObjectCollection* p_pCollection, EProjection p_proj)
{
    Clear();
    // The projection is set before the null check, so a null collection still leaves an empty path
    // in p_proj.
    m_proj = p_proj;
    if (p_pCollection == nullptr)
        return;
    for (int i = 0; i < p_pCollection->Count(); ++i) {
        // Each object loads into a fresh point, so a refused object drops only that point and the
        // others keep their order.
        CWorldPoint pt;
        if (pt.LoadFromXmlObject(p_pCollection->Item(i), p_proj))
            Add(pt);
    }
}
