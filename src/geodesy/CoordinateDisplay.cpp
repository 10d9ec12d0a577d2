#include "geodesy/CoordinateDisplay.h"

#include "geodesy/DatumShift.h"
#include "platform/system/NumberText.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The degree sign as the display texts print it (U+00B0 in UTF-8).
#define DEGREE_SIGN "\xC2\xB0"

// A signed angle as its hemisphere letter and its size.
struct SHemisphereAngle {
    char chLetter;
    double dValue;
};

SHemisphereAngle Hemisphere(double p_dDegrees, char p_chPositive, char p_chNegative)
{
    if (p_dDegrees < 0)
        return {p_chNegative, -p_dDegrees};
    return {p_chPositive, p_dDegrees};
}

// Minutes are shown to this many decimals (the thousandth of a minute).
constexpr int kMinuteDecimals = 3;

// Whole degrees truncated, the text after them, the rest in minutes to
// kMinuteDecimals places and the text after those. The carry is decided on the
// minutes as printed, so it can never disagree with the text: a value a hair
// below 39 reads "39 0.000", never "38 60.000".
void AppendDegreesMinutes(CAsciiString& p_str, SHemisphereAngle const& p_angle, char const* p_szAfterDegrees,
                          char const* p_szAfterMinutes)
{
    int nDegrees = static_cast<int>(p_angle.dValue);
    std::string strMinutes = platform::FormatNumber("%.*f", kMinuteDecimals, (p_angle.dValue - nDegrees) * 60);
    if (platform::ParseDouble(strMinutes.c_str()) >= 60) {
        ++nDegrees;
        strMinutes = platform::FormatNumber("%.*f", kMinuteDecimals, 0.0);
    }
    p_str += p_angle.chLetter;
    p_str.Format("%d", nDegrees);
    p_str += p_szAfterDegrees;
    p_str += strMinutes.c_str();
    p_str += p_szAfterMinutes;
}

void AppendDecimalDegrees(CAsciiString& p_str, SHemisphereAngle const& p_angle, char const* p_szFormat)
{
    p_str += p_angle.chLetter;
    p_str.Format(p_szFormat, p_angle.dValue);
}

}  // namespace

CAsciiString CWorldPoint::FriendlyCoords() const
{
    CAsciiString str;
    if (m_proj < eProjNZMG || m_proj > eProjCITM)
        return str;
    str = FriendlyProjection[m_proj];
    str.Format(" E%.7d N%.7d", m_nEast, m_nNorth);
    return str;
}

CAsciiString CWorldPoint::EllipsoidFriendlyCoords(COrografOptions const* p_pOptions) const
{
    double dLat = LatitudeAsDegrees(), dLon = LongitudeAsDegrees();
    // Beyond the datum grid NZGD49 values come from the polynomial, as the map
    // grid's own conversions make them.
    if (m_proj == eProjNZMG)
        ShiftNZGD2000ToNZGD49(dLat, dLon, dLat, dLon);
    const SHemisphereAngle lon = Hemisphere(dLon, 'E', 'W');
    const SHemisphereAngle lat = Hemisphere(dLat, 'N', 'S');
    CAsciiString str;
    switch (p_pOptions->LatLonFormat()) {
    case eLatLonDegreesMinutes:
        AppendDegreesMinutes(str, lon, DEGREE_SIGN, "' ");
        AppendDegreesMinutes(str, lat, DEGREE_SIGN, "' ");
        break;
    case eLatLonDecimalDegrees:
        AppendDecimalDegrees(str, lon, "%.5f" DEGREE_SIGN " ");
        AppendDecimalDegrees(str, lat, "%.5f" DEGREE_SIGN " ");
        break;
    }
    str.ConcatFront(m_proj == eProjNZMG ? "NZGD49 " : m_proj == eProjNZTM ? "NZGD2000 " : "WGS84 ");
    return str;
}

namespace {

// The two fields of latitude and longitude in the options' format.
void LatLonFields(double p_dLat, double p_dLon, CAsciiString* p_pstrLon, CAsciiString* p_pstrLat,
                  COrografOptions const* p_pOptions)
{
    *p_pstrLon = "";
    *p_pstrLat = "";
    const SHemisphereAngle lon = Hemisphere(p_dLon, 'E', 'W');
    const SHemisphereAngle lat = Hemisphere(p_dLat, 'N', 'S');
    switch (p_pOptions->LatLonFormat()) {
    case eLatLonDegreesMinutes:
        AppendDegreesMinutes(*p_pstrLon, lon, " ", "");
        AppendDegreesMinutes(*p_pstrLat, lat, " ", "");
        break;
    case eLatLonDecimalDegrees:
        AppendDecimalDegrees(*p_pstrLon, lon, "%.5f");
        AppendDecimalDegrees(*p_pstrLat, lat, "%.5f");
        break;
    }
}

}  // namespace

void CWorldPoint::EllipsoidCoordsToString(EProjection p_proj, CAsciiString* p_pstrLon, CAsciiString* p_pstrLat,
                                          COrografOptions const* p_pOptions) const
{
    double dLat = 0, dLon = 0;
    if (DisplayFormatDegrees(*this, p_proj == eProjNZMG ? eDisplayNZGD49 : eDisplayWGS84, dLat, dLon)) {
        LatLonFields(dLat, dLon, p_pstrLon, p_pstrLat, p_pOptions);
        return;
    }
    *p_pstrLon = "";
    *p_pstrLat = "";
}

void CWorldPoint::ConvertToDisplay(EDisplayFormat p_format, CAsciiString* p_pstrEast, CAsciiString* p_pstrNorth,
                                   COrografOptions const* p_pOptions)
{
    // Only what reads back: a position outside the format's window, or whose
    // written grid coordinates would name one, leaves the texts as they were.
    switch (p_format) {
    case eDisplayNZMG:
    case eDisplayNZTM:
    case eDisplayUTM4:
    case eDisplayCITM: {
        CWorldPoint ptBack;
        if (SetProjection(DisplayFormatGrid(p_format)) &&
            GridInDisplayFormatWindow(m_nEast, m_nNorth, p_format, ptBack)) {
            *p_pstrEast = CAsciiString(m_nEast);
            *p_pstrNorth = CAsciiString(m_nNorth);
        }
        break;
    }
    case eDisplayNZGD49:
    case eDisplayNZGD2000:
    case eDisplayWGS84: {
        double dLat = 0, dLon = 0;
        if (DisplayFormatDegrees(*this, p_format, dLat, dLon) && InDisplayFormatWindow(dLat, dLon, p_format))
            LatLonFields(dLat, dLon, p_pstrEast, p_pstrNorth, p_pOptions);
        break;
    }
    default:
        break;
    }
}

CAsciiString* CWorldPoint::StatusBarText(int p_nAltitude, COrografOptions const* p_pOptions) const
{
    CAsciiString* pstr = new CAsciiString(FriendlyCoords());
    *pstr += "  ";
    *pstr += EllipsoidFriendlyCoords(p_pOptions);
    if (p_nAltitude >= 0) {
        *pstr += "(~";
        if (p_pOptions->AltitudeUnits() == eAltitudeMetres) {
            pstr->Format("%d", p_nAltitude);
            *pstr += "m)";
        }
        else {
            // In 64 bits: the largest altitudes in feet pass the int range.
            const long long nFeet = static_cast<long long>(p_nAltitude * kFeetPerMetre);
            *pstr += platform::FormatNumber("%lld", nFeet).c_str();
            *pstr += "ft)";
        }
    }
    return pstr;
}
