// The texts a user reads about a feature (statistics, tool tips, positions,
// altitudes) and the names given to features made by splitting, joining or
// importing, including the short names sent to GPS units.
#include "features/UserFeature.h"
#include "foundation/DateTime.h"
#include "foundation/LetterFolding.h"
#include "foundation/Options.h"

#include <cstring>

namespace {

// The signs a GPS unit shows besides letters and digits; the first three
// are all a unit without the extended character set takes.
constexpr char kszExtendedSigns[] = "-+ ():;?*/\"$!#";
constexpr char kszPlainSigns[] = "-+ ";

bool IsUpperLetter(char p_ch) { return p_ch >= 'A' && p_ch <= 'Z'; }
bool IsLowerLetter(char p_ch) { return p_ch >= 'a' && p_ch <= 'z'; }
bool IsDigit(char p_ch) { return p_ch >= '0' && p_ch <= '9'; }

// The zero test is needed because strchr finds the terminator for '\0', which would otherwise
// count as a sign.
bool IsSign(char p_ch, bool p_bExtended)
{
    return p_ch != 0 && strchr(p_bExtended ? kszExtendedSigns : kszPlainSigns, p_ch) != nullptr;
}

bool IsAllowed(char p_ch, bool p_bExtended)
{
    if (IsUpperLetter(p_ch) || IsDigit(p_ch) || IsSign(p_ch, p_bExtended))
        return true;
    return p_bExtended && IsLowerLetter(p_ch);
}

// A lowercase vowel only counts with the extended set; without it, names are already uppercased.
bool IsVowel(char p_ch, bool p_bExtended)
{
    if (p_ch == 0)
        return false;
    if (strchr("AEIOU", p_ch) != nullptr)
        return true;
    return p_bExtended && strchr("aeiou", p_ch) != nullptr;
}

} // namespace

// The string is allocated on the heap and the caller owns it: GarminName holds it in a unique_ptr,
// and SetNewName deletes it.
CAsciiString* CUserFeature::MakeShortName(char const* p_szText, int p_nMaxLen, bool p_bExtended)
{
    // A marked letter goes to the unit as its plain letter ("Pātea" as
    // PATEA); what has no plain form is dropped below with the other bytes
    // outside the unit's set.
    auto* pstr = new CAsciiString(FoldMarkedLetters(p_szText ? p_szText : "").c_str());
    CAsciiString& str = *pstr;
    // Uppercasing before the filter keeps lowercase letters as capitals on units without the
    // extended set, instead of dropping them.
    if (!p_bExtended)
        str.MakeUpper();
    str.Trim();
    // The loop walks backwards, so a deletion never shifts a character that has not been checked
    // yet.
    for (int i = str.GetLength() - 1; i >= 0; --i)
        if (!IsAllowed(str[i], p_bExtended))
            str.Delete(static_cast<unsigned long>(i), 1);
    // A limit of 0 or less only filters the characters; GarminName relies on this for short names.
    if (p_nMaxLen <= 0)
        return pstr;
    // Vowels are removed from the end towards the front, and removal stops as soon as the name
    // fits. Index 0 is kept, so a leading vowel stays. For example, "ORAKEI" with limit 4 loses
    // 'I' and then 'E', giving "ORAK".
    for (int i = str.GetLength() - 1; i >= 1 && str.GetLength() > p_nMaxLen; --i)
        if (IsVowel(str[i], p_bExtended))
            str.Delete(static_cast<unsigned long>(i), 1);
    // Signs are removed next, and unlike vowels this includes the first character.
    for (int i = str.GetLength() - 1; i >= 0 && str.GetLength() > p_nMaxLen; --i)
        if (IsSign(str[i], p_bExtended))
            str.Delete(static_cast<unsigned long>(i), 1);
    if (str.GetLength() > p_nMaxLen)
        str.Delete(static_cast<unsigned long>(p_nMaxLen));
    return pstr;
}

// ---------------------------------------------------------------- lengths, areas, altitudes

namespace {

constexpr double kFeetPerMetre = 3.281;
constexpr double kNauticalMilesPerKm = 0.5396;
constexpr double kStatuteMilesPerKm = 0.6214;
constexpr double kAcresPerHectare = 2.471;
constexpr char kszTimePattern[] = "dd/MM/y H:mm";
// The degree sign in UTF-8.
constexpr char kszDegree[] = "\xC2\xB0";

}  // namespace

// Below 1000 m a smaller unit or more decimals are used. For example, 850 m gives "850 m", "2788
// ft" (850 × 3.281 = 2788.85, truncated) or "0.459 nm". An unknown unit setting gives an empty
// string.
CAsciiString CUserFeature::FriendlyLength(double p_dMetres, COrografOptions* p_pOptions)
{
    CAsciiString str;
    const bool bShort = p_dMetres < 1000;
    switch (p_pOptions->DistanceUnits()) {
    case eDistanceKilometres:
        if (bShort)
            str.Format("%d m", pathmath::Truncate(p_dMetres));
        else
            str.Format("%5.2f km", p_dMetres / 1000);
        break;
    case eDistanceNauticalMiles:
        str.Format(bShort ? "%5.3f nm" : "%5.2f nm", p_dMetres / 1000 * kNauticalMilesPerKm);
        break;
    case eDistanceStatuteMiles:
        if (bShort)
            str.Format("%d ft", pathmath::Truncate(p_dMetres * kFeetPerMetre));
        else
            str.Format("%5.2f mi", p_dMetres / 1000 * kStatuteMilesPerKm);
        break;
    default:
        break;
    }
    return str;
}

CAsciiString CUserFeature::FriendlyRiseAndFall(COrografOptions* p_pOptions)
{
    CAsciiString str;
    // A feature that cannot be drawn, or a path of one point or none, gives an empty string.
    if (!CanDraw() || m_path.Count() <= 1)
        return str;
    int nRise = 0, nFall = 0;
    m_path.CalculateRiseAndFall(nRise, nFall);
    switch (p_pOptions->DistanceUnits()) {
    case eDistanceKilometres:
        str.Format("Rise/Fall %d/%d m", nRise, nFall);
        break;
    case eDistanceNauticalMiles:
    case eDistanceStatuteMiles:
        // Both mile settings show feet. For example, a rise of 100 m becomes 328 ft.
        str.Format("Rise/Fall %d/%d ft", pathmath::Truncate(nRise * kFeetPerMetre),
                   pathmath::Truncate(nFall * kFeetPerMetre));
        break;
    default:
        break;
    }
    return str;
}

// The string is allocated on the heap and the caller owns it; GraphTitle deletes it after copying
// it.
CAsciiString* CUserFeature::StatisticsText(COrografOptions* p_pOptions)
{
    auto* pstr = new CAsciiString();
    if (!CanDraw() && !(IsNavigationRoute() && m_path.Count() > 1))
        return pstr;
    *pstr += FriendlyLength(Length(), p_pOptions);
    // Without a projection no area is measured, so the area line and the rise and fall are both
    // left out.
    const double dArea = m_path.Projection() == eProjNone ? 0 : m_path.AreaEnclosed();
    if (dArea > 0) {
        const EDistanceUnits eUnits = p_pOptions->DistanceUnits();
        if (eUnits == eDistanceKilometres)
            pstr->Format("\nArea %6.2f ha", dArea);
        else if (eUnits == eDistanceNauticalMiles || eUnits == eDistanceStatuteMiles)
            pstr->Format("\nArea %6.2f acres", dArea * kAcresPerHectare);
        // The rise and fall text is only added when the path encloses an area greater than 0.
        const CAsciiString strRiseAndFall = FriendlyRiseAndFall(p_pOptions);
        if (!strRiseAndFall.IsEmpty()) {
            *pstr += "\n";
            *pstr += strRiseAndFall;
        }
    }
    return pstr;
}

CAsciiString* CUserFeature::GraphTitle(CProjectedPoint, COrografOptions* p_pOptions)
{
    auto* pstr = new CAsciiString(Name());
    *pstr += "\n";
    CAsciiString* pstrStatistics = StatisticsText(p_pOptions);
    *pstr += *pstrStatistics;
    delete pstrStatistics;
    return pstr;
}

// Feet are rounded by adding 0.5 before truncating. For example, 20 m is 65.62 ft and shows as 66
// ft. A grade of 0 is left out.
CAsciiString CUserFeature::FriendlyAltitude(int p_nAltitude, COrografOptions* p_pOptions, int p_nGrade)
{
    CAsciiString str("(Alt: ");
    if (p_pOptions->AltitudeUnits() == eAltitudeFeet) {
        str += CAsciiString(pathmath::Truncate(p_nAltitude * kFeetPerMetre + 0.5));
        str += " ft";
    } else {
        str += CAsciiString(p_nAltitude);
        str += " m";
    }
    if (p_nGrade != 0) {
        str += "; Grade: ";
        str += CAsciiString(p_nGrade);
        str += kszDegree;
    }
    str += ")";
    return str;
}

namespace {

void AppendLocalTime(CAsciiString& p_str, double p_dTime)
{
    // FormatLocal may give no string; then nothing is added. The returned string is deleted here.
    CAsciiString* pstrTime = COleDateTime(p_dTime).FormatLocal(kszTimePattern);
    if (pstrTime)
        p_str += *pstrTime;
    delete pstrTime;
}

}  // namespace

CAsciiString CUserFeature::FriendlyAltitudeTime(CProjectedPoint p_pt, COrografOptions* p_pOptions)
{
    CAsciiString str;
    if (!CanDraw())
        return str;
    double dTime = 0;
    int nAltitude = 0, nGrade = 0;
    // The time, altitude and grade come from the path at the given point. A value of 0 or less
    // counts as unknown and is left out, so a point at exactly 0 m shows no altitude.
    m_path.CalcAltitudeTime(p_pt, dTime, nAltitude, nGrade);
    if (dTime > 0)
        AppendLocalTime(str, dTime);
    if (nAltitude > 0)
        str += FriendlyAltitude(nAltitude, p_pOptions, nGrade);
    return str;
}

// ---------------------------------------------------------------- tool tips and positions

CAsciiString* CUserFeature::ToolTipText(CProjectedPoint p_pt, COrografOptions* p_pOptions)
{
    auto* pstr = new CAsciiString(Name());
    // Lines show their length and the reading at the point. A single point shows only its own
    // altitude, and only when it is above 0.
    if (CanDraw() || IsNavigationRoute()) {
        *pstr += "(";
        *pstr += FriendlyLength(Length(), p_pOptions);
        *pstr += ") ";
        *pstr += FriendlyAltitudeTime(p_pt, p_pOptions);
    } else if (m_wpointRoot.Altitude() > 0) {
        *pstr += FriendlyAltitude(m_wpointRoot.Altitude(), p_pOptions, 0);
    }
    if (!m_strDescription.IsEmpty() && p_pOptions->ShowDescriptionOnPopups()) {
        *pstr += "\n";
        *pstr += m_strDescription;
    }
    return pstr;
}

CAsciiString* CUserFeature::ToolTipText(int p_i, COrografOptions* p_pOptions)
{
    auto* pstr = new CAsciiString(Name());
    *pstr += "(";
    *pstr += FriendlyLength(Length(), p_pOptions);
    *pstr += ") ";
    // An index outside the path gives the name and length only.
    if (p_i < 0 || p_i >= m_path.Count())
        return pstr;
    const CWorldPoint& pt = m_path.Item(static_cast<unsigned long>(p_i));
    // As above, a time or altitude of 0 or less is left out.
    if (pt.Time() > 0)
        AppendLocalTime(*pstr, pt.Time());
    if (pt.Altitude() > 0)
        *pstr += FriendlyAltitude(pt.Altitude(), p_pOptions, m_path.AverageGradient(p_i));
    return pstr;
}

CAsciiString* CUserFeature::FriendlyPosition(CWorldPoint& p_pt, COrografOptions* p_pOptions)
{
    // A single point shows both the grid coordinates and the ellipsoid coordinates, one per line.
    auto* pstr = new CAsciiString(p_pt.FriendlyCoords());
    *pstr += "\n";
    *pstr += p_pt.EllipsoidFriendlyCoords(p_pOptions);
    return pstr;
}

CAsciiString* CUserFeature::FriendlyPosition(CWorldPoint p_ptA, CWorldPoint p_ptB, COrografOptions* p_pOptions)
{
    if (!CanDraw() && !IsNavigationRoute())
        return FriendlyPosition(p_ptA, p_pOptions);
    // A line shows its two points in grid coordinates when it has a projection, and in ellipsoid
    // coordinates otherwise.
    const bool bGrid = p_ptA.Projection() != eProjNone;
    auto* pstr = new CAsciiString(bGrid ? p_ptA.FriendlyCoords() : p_ptA.EllipsoidFriendlyCoords(p_pOptions));
    *pstr += "\n";
    *pstr += bGrid ? p_ptB.FriendlyCoords() : p_ptB.EllipsoidFriendlyCoords(p_pOptions);
    return pstr;
}

CAsciiString* CUserFeature::FriendlyPosition(COrografOptions* p_pOptions)
{
    if (!CanDraw() && !IsNavigationRoute())
        return FriendlyPosition(m_wpointRoot, p_pOptions);
    CWorldPath* pPath = Path();
    auto* pstr = new CAsciiString();
    // An empty path gives an empty string.
    if (pPath->Count() > 0) {
        *pstr += pPath->First().FriendlyCoords();
        *pstr += "\n";
        *pstr += pPath->Last().FriendlyCoords();
    }
    return pstr;
}

// ---------------------------------------------------------------- numbered names

void CUserFeature::SetNewName(int p_n, COrografOptions* p_pOptions)
{
    CAsciiString strName(Name());
    // The text after the last '_' is replaced by the number. For example, "Walk_3" with 7 gives
    // "Walk_7", and "Walk" gives "Walk_7". A name like "_3" has an empty base and takes the
    // default prefix instead.
    const int iLast = strName.ReverseFind('_');
    CAsciiString strBase = iLast >= 0 ? strName.Left(iLast) : strName;
    if (strBase.IsEmpty())
        strBase = kszDefaultNamePrefix;
    CAsciiString strSuffix("_");
    strSuffix += CAsciiString(p_n);
    // The number must survive the name's length limit, or every number
    // would give the same name.
    const int nRoom = kMaxFeatureNameLength - strSuffix.GetLength();
    if (strBase.GetLength() > nRoom)
        strBase = strBase.Left(nRoom);
    strBase += strSuffix;
    SetName(strBase);
    // The short name is made again from the new name, using the track name limit and character set
    // from the options.
    CAsciiString* pstrShort = MakeShortName(Name(), p_pOptions->MaxTrackName(), p_pOptions->GPSExtendedCharSet());
    m_strShortName = *pstrShort;
    delete pstrShort;
}
