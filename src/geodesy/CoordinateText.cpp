#include "geodesy/CoordinateText.h"

#include "foundation/MemoryTable.h"
#include "geodesy/DatumShift.h"
#include "geodesy/NZMapGrid.h"
#include "platform/system/NumberText.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

char const* const FriendlyDisplayFormat[8] = {"None", "NZMG", "NZTM", "UTM4", "CITM", "NZGD49", "NZGD2000", "WGS84"};

namespace {

bool IsSeparator(char p_ch)
{
    return p_ch != 0 && std::strchr(lpszDelimiters, p_ch) != nullptr;
}

bool IsNumberChar(char p_ch)
{
    return p_ch != 0 && std::strchr(lpszNumeric, p_ch) != nullptr;
}

// Every byte a number character; an empty text counts as one.
bool AllNumberChars(char const* p_sz)
{
    return p_sz[std::strspn(p_sz, lpszNumeric)] == 0;
}

// The bytes of one field up to its first NUL; a null pointer is an empty field.
CAsciiString FieldText(void const* p_pText, unsigned long p_nLength)
{
    if (!p_pText)
        return CAsciiString();
    char const* p = static_cast<char const*>(p_pText);
    void const* pNul = std::memchr(p, 0, p_nLength);
    unsigned long n = pNul ? static_cast<unsigned long>(static_cast<char const*>(pNul) - p) : p_nLength;
    if (n > static_cast<unsigned long>(INT_MAX))
        n = INT_MAX;
    return CAsciiString(p, static_cast<int>(n));
}

// One value of the parse, the characters of its first number, and whether it
// was written as figures alone: one token of digits, without minutes or
// seconds, a decimal point, a hemisphere word or a sign. Only such values can
// be the figures of an abbreviated grid reference: "E174 2" with "S39 16" is
// degrees and minutes, however many characters the two values take.
struct SValue {
    double dValue = 0;
    int nLength = 0;
    bool bFiguresOnly = false;
};

// |p_d| truncated, when an int holds it.
bool TruncatedMagnitude(double p_d, int& p_n)
{
    const double d = std::fabs(p_d);
    if (!(d < 2147483648.0))
        return false;
    p_n = static_cast<int>(d);
    return true;
}

int ClampToInt(int64_t p_n)
{
    return p_n > INT_MAX ? INT_MAX : p_n < INT_MIN ? INT_MIN : static_cast<int>(p_n);
}

// One coordinate of an abbreviated reference: the digits p_nDigits in units of
// p_nUnit metres, placed in the 100 km square of p_nReference or a neighbour.
int BestOf(int p_nDigits, int p_nReference, int p_nThreshold, int p_nUnit)
{
    if (p_nDigits >= p_nThreshold)
        return p_nDigits;
    const int64_t nR = p_nReference;
    int64_t nFloor = nR / 100000;
    if (nR % 100000 < 0)
        --nFloor;
    const int64_t nCeil = nFloor + (nR % 100000 != 0 ? 1 : 0);
    const int64_t nOffset = int64_t(p_nUnit) * p_nDigits;
    const int64_t c1 = nFloor * 100000 + nOffset;
    const int64_t c2 = nCeil * 100000 + nOffset;
    const int64_t c3 = (nFloor - 1) * 100000 + nOffset;
    auto distance = [nR](int64_t c) { return c > nR ? c - nR : nR - c; };
    int64_t nChoice = c1;
    if (distance(c2) < distance(nChoice))
        nChoice = c2;
    if (distance(c3) < distance(nChoice))
        nChoice = c3;
    return ClampToInt(nChoice);
}

enum EAbbreviation { eFull, eSixFigure, eEightFigure };

// Abbreviated grid references, by how many figures were typed: one value of
// six or eight, or two of three or four each, every value figures alone.
EAbbreviation AbbreviationOf(int p_nValues, SValue const (&p_aValues)[2])
{
    const int nLength1 = p_aValues[0].nLength, nLength2 = p_aValues[1].nLength;
    if (p_nValues < 1 || p_nValues > 2 || !p_aValues[0].bFiguresOnly ||
        (p_nValues == 2 && !p_aValues[1].bFiguresOnly))
        return eFull;
    if (p_nValues == 1 && (nLength1 == 6 || nLength1 == 8))
        return nLength1 == 6 ? eSixFigure : eEightFigure;
    if (p_nValues == 2 && nLength1 == nLength2 && (nLength1 == 3 || nLength1 == 4))
        return nLength1 == 3 ? eSixFigure : eEightFigure;
    return eFull;
}

// Hemisphere words and signs, in the order they stand; a word after the
// first number belongs to the second value.
struct SHemispheres {
    int anSign[2] = {1, 1};
    // Whether a hemisphere word or a sign stands for the value.
    bool abMarked[2] = {false, false};
    int nCount = 0;
    bool bLastWasLatitude = true;
};

SHemispheres ReadHemispheres(std::vector<CCoordinateItem> const& p_vItems)
{
    SHemispheres hemispheres;
    for (CCoordinateItem const& item : p_vItems) {
        CAsciiString const& strItem = item.Text();
        if (item.Kind() == CCoordinateItem::eNumber) {
            if (hemispheres.nCount == 0)
                hemispheres.nCount = 1;
            continue;
        }
        if (hemispheres.nCount >= 2)
            continue;
        int nSign = 0;
        if (strItem.Compare("S") == 0 || strItem.FindWholeWordNoCase("SOUTH") >= 0) {
            nSign = -1;
            hemispheres.bLastWasLatitude = true;
        }
        else if (strItem.Compare("W") == 0 || strItem.FindWholeWordNoCase("WEST") >= 0) {
            nSign = -1;
            hemispheres.bLastWasLatitude = false;
        }
        else if (strItem.Find('-') >= 0) {
            nSign = -1;
            hemispheres.bLastWasLatitude = true;
        }
        else if (strItem.Compare("N") == 0 || strItem.FindWholeWordNoCase("NORTH") >= 0) {
            nSign = 1;
            hemispheres.bLastWasLatitude = true;
        }
        else if (strItem.Compare("E") == 0 || strItem.FindWholeWordNoCase("EAST") >= 0) {
            nSign = 1;
            hemispheres.bLastWasLatitude = false;
        }
        else if (strItem.Find('+') >= 0)
            nSign = 1;
        if (nSign != 0) {
            hemispheres.abMarked[hemispheres.nCount] = true;
            hemispheres.anSign[hemispheres.nCount++] = nSign;
        }
    }
    return hemispheres;
}

// Up to two values; with four or more numbers each value below 181 takes the
// next number as minutes, with five or more the one after as seconds. False
// when minutes or seconds pass 60.
bool ReadValues(std::vector<CCoordinateItem> const& p_vItems, int p_nNumbers, SHemispheres& p_hemispheres,
                SValue (&p_aValues)[2], int& p_nValues)
{
    p_nValues = 0;
    const size_t nItems = p_vItems.size();
    auto nextNumber = [&](size_t i) {
        while (i < nItems && p_vItems[i].Kind() != CCoordinateItem::eNumber)
            ++i;
        return i;
    };
    // The next number after item p_i as minutes (60 a degree) or seconds (3600);
    // false when it passes 60.
    auto addPart = [&](SValue& p_value, size_t& p_i, double p_dPerDegree) {
        const size_t iPart = nextNumber(p_i + 1);
        if (iPart >= nItems)
            return true;
        const double dPart = platform::ParseDouble(p_vItems[iPart].Text());
        if (dPart > 60)
            return false;
        p_value.dValue += dPart / p_dPerDegree;
        p_value.bFiguresOnly = false;
        p_i = iPart;
        return true;
    };
    for (size_t i = nextNumber(0); i < nItems && p_nValues < 2; i = nextNumber(i + 1)) {
        SValue& value = p_aValues[p_nValues];
        CAsciiString const& strNumber = p_vItems[i].Text();
        value.dValue = platform::ParseDouble(strNumber);
        value.nLength = strNumber.GetLength();
        value.bFiguresOnly = strNumber.Find('.') < 0 && !p_hemispheres.abMarked[p_nValues];
        if (value.dValue <= 180 && p_nNumbers >= 4) {
            if (!addPart(value, i, 60) || (p_nNumbers >= 5 && !addPart(value, i, 3600)))
                return false;
        }
        ++p_nValues;
        if (p_nValues > p_hemispheres.nCount)
            p_hemispheres.nCount = p_nValues;
    }
    return true;
}

void CompleteReference(EAbbreviation p_e, int& p_nEast, int& p_nNorth, CWorldPoint const& p_ptReference)
{
    if (p_e == eSixFigure)
        Best6(p_nEast, p_nNorth, p_ptReference);
    else if (p_e == eEightFigure)
        Best8(p_nEast, p_nNorth, p_ptReference);
}

// The typed pair as latitude/longitude in the format's datum; true when the
// position lies on the earth and inside the format's window.
bool TryLatLon(double p_dLat, double p_dLon, EDisplayFormat p_format, CWorldPoint& p_ptResult)
{
    if (p_format == eDisplayNZMG || p_format == eDisplayNZGD49)
        NZGD49ToNZGD2000(p_dLat, p_dLon, p_dLat, p_dLon);
    int nLat = 0, nLon = 0;
    // Latitudes beyond ±90° are refused here, so a pair typed in the other
    // order still gets its turn.
    if (!DegreesToSemiCircles(p_dLat, p_dLon, nLat, nLon))
        return false;
    CWorldPoint pt;
    pt.Set(nLat, nLon, 0, 0);
    if (!ValidateDisplayFormat(pt, p_format))
        return false;
    p_ptResult = pt;
    return true;
}

// Splits the text into words, numbers and separator runs; a token of at most
// four bytes that names a map sheet moves the reference to the sheet's centre.
void Tokenize(CAsciiString const& p_str, std::vector<CCoordinateItem>& p_vItems, int& p_nNumbers,
              EDisplayFormat p_format, CWorldPoint& p_ptReference, CMemoryTable* p_pSheets)
{
    char const* sz = p_str;
    char const* szEnd = sz + p_str.GetLength();
    auto skipBlanks = [&]() {
        while (sz < szEnd && *sz == ' ')
            ++sz;
    };
    while (sz < szEnd) {
        if (IsSeparator(*sz)) {
            char const* szRun = sz;
            while (sz < szEnd && IsSeparator(*sz))
                ++sz;
            p_vItems.emplace_back(CAsciiString(szRun, static_cast<int>(sz - szRun)), CCoordinateItem::eSeparators);
            skipBlanks();
        }
        char const* szToken = sz;
        if (sz < szEnd && *sz >= '0' && *sz <= '9') {
            while (sz < szEnd && IsNumberChar(*sz))
                ++sz;
        }
        else {
            while (sz < szEnd && !IsSeparator(*sz))
                ++sz;
        }
        if (sz == szToken)
            continue;
        CAsciiString strToken(szToken, static_cast<int>(sz - szToken));
        if (p_pSheets && strToken.GetLength() <= 4 && DisplayFormatIsGrid(p_format)) {
            const CProjectedPoint ptCentre = SheetCenter(strToken, p_pSheets);
            if (!ptCentre.IsNull())
                p_ptReference.SetFromProjectedCoordinates(ptCentre, 0, 0, DisplayFormatGrid(p_format));
        }
        else if (strToken.GetLength() > 1 && std::strchr("NSEW", strToken[0]) && AllNumberChars(strToken.Mid(1))) {
            p_vItems.emplace_back(CAsciiString(strToken[0]), CCoordinateItem::eWord);
            strToken = strToken.Mid(1);
        }
        if (AllNumberChars(strToken)) {
            p_vItems.emplace_back(strToken, CCoordinateItem::eNumber);
            ++p_nNumbers;
        }
        else
            p_vItems.emplace_back(strToken, CCoordinateItem::eWord);
        skipBlanks();
    }
}

}  // namespace

bool DisplayFormatIsGrid(EDisplayFormat p_format)
{
    return p_format >= eDisplayNZMG && p_format <= eDisplayCITM;
}

EProjection DisplayFormatGrid(EDisplayFormat p_format)
{
    switch (p_format) {
    case eDisplayNZMG:
    case eDisplayNZGD49:
        return eProjNZMG;
    case eDisplayNZTM:
    case eDisplayNZGD2000:
    case eDisplayWGS84:
        return eProjNZTM;
    case eDisplayUTM4:
        return eProjUTM4;
    case eDisplayCITM:
        return eProjCITM;
    default:
        return eProjNone;
    }
}

bool StrToWorldCoord(void const* p_pText1, unsigned long p_nLength1, void const* p_pText2, unsigned long p_nLength2,
                     CWorldPoint& p_ptResult, EDisplayFormat p_format, CWorldPoint p_ptReference, void* p_pSheets)
{
    CAsciiString str = FieldText(p_pText1, p_nLength1);
    CAsciiString str2 = FieldText(p_pText2, p_nLength2);
    str.Trim();
    str2.Trim();
    str += ' ';
    str += str2;
    str.MakeUpper();

    std::vector<CCoordinateItem> vItems;
    int nNumbers = 0;
    Tokenize(str, vItems, nNumbers, p_format, p_ptReference, static_cast<CMemoryTable*>(p_pSheets));

    SHemispheres hemispheres = ReadHemispheres(vItems);
    SValue aValues[2];
    int nValues = 0;
    if (!ReadValues(vItems, nNumbers, hemispheres, aValues, nValues))
        return false;

    const EAbbreviation eAbbreviation = AbbreviationOf(nValues, aValues);
    if (nValues == 1 && eAbbreviation != eFull) {
        const double dSplit = eAbbreviation == eSixFigure ? 1000 : 10000;
        const double dWhole = aValues[0].dValue;
        aValues[0].dValue = std::trunc(dWhole / dSplit);
        aValues[1].dValue = std::trunc(dWhole - dSplit * aValues[0].dValue);
        nValues = 2;
    }
    if (nValues < 2)
        return false;

    for (int i = 0; i < hemispheres.nCount && i < 2; ++i)
        aValues[i].dValue *= hemispheres.anSign[i];
    const double dValue1 = aValues[0].dValue, dValue2 = aValues[1].dValue;

    if (std::fabs(dValue1) <= 180 && std::fabs(dValue2) <= 180 && eAbbreviation == eFull) {
        // With no hemisphere word the flag keeps its first value, so the
        // east/longitude field comes first.
        const double dLat = hemispheres.bLastWasLatitude ? dValue2 : dValue1;
        const double dLon = hemispheres.bLastWasLatitude ? dValue1 : dValue2;
        if (TryLatLon(dLat, dLon, p_format, p_ptResult) || TryLatLon(dValue1, dValue2, p_format, p_ptResult))
            return true;
    }

    const EProjection grid = DisplayFormatGrid(p_format);
    int nEast = 0, nNorth = 0;
    if (!TruncatedMagnitude(dValue1, nEast) || !TruncatedMagnitude(dValue2, nNorth))
        return false;
    p_ptReference.SetProjection(grid);
    CompleteReference(eAbbreviation, nEast, nNorth, p_ptReference);
    if (!ValidProjectedCoords(nEast, nNorth, grid)) {
        TruncatedMagnitude(dValue2, nEast);
        TruncatedMagnitude(dValue1, nNorth);
        CompleteReference(eAbbreviation, nEast, nNorth, p_ptReference);
    }
    if (!ValidProjectedCoords(nEast, nNorth, grid))
        return false;
    return p_ptResult.SetFromProjectedCoordinates(nEast, nNorth, 0, 0, grid);
}

SCoordinateField ReadCoordinateField(void const* p_pText, unsigned long p_nLength, EDisplayFormat p_format,
                                     void* p_pSheets)
{
    CAsciiString str = FieldText(p_pText, p_nLength);
    str.Trim();
    str.MakeUpper();
    std::vector<CCoordinateItem> vItems;
    SCoordinateField field;
    CWorldPoint ptReference;
    Tokenize(str, vItems, field.nNumbers, p_format, ptReference, static_cast<CMemoryTable*>(p_pSheets));
    // Read as StrToWorldCoord reads it; a third number makes it no reference.
    if (field.nNumbers > 2)
        return field;
    SHemispheres hemispheres = ReadHemispheres(vItems);
    SValue aValues[2];
    int nValues = 0;
    field.bGridReference = ReadValues(vItems, field.nNumbers, hemispheres, aValues, nValues) &&
                           AbbreviationOf(nValues, aValues) != eFull;
    return field;
}

EDisplayFormat StringToDisplayFormat(char const* p_szName)
{
    if (!p_szName)
        return eDisplayNone;
    for (int i = 0; i < 8; ++i)
        if (CAsciiString(FriendlyDisplayFormat[i]).CompareNoCase(p_szName) == 0)
            return static_cast<EDisplayFormat>(i);
    return eDisplayNone;
}

bool ValidateDisplayFormat(CWorldPoint const& p_pt, EDisplayFormat p_format)
{
    const double dLat = p_pt.LatitudeAsDegrees();
    const double dLon = p_pt.LongitudeAsDegrees();
    const bool bNZLat = -49 < dLat && dLat < -33;
    const bool bNZLon = 164 < dLon && dLon < 179;
    const bool bChathamLon = -178 < dLon && dLon < -174;
    switch (p_format) {
    case eDisplayNZMG:
    case eDisplayNZTM:
    case eDisplayNZGD49:
        return bNZLat && bNZLon;
    case eDisplayUTM4:
        return -23 < dLat && dLat < -17 && -161 < dLon && dLon < -155;
    case eDisplayCITM:
        return -45 < dLat && dLat < -42 && bChathamLon;
    case eDisplayNZGD2000:
        return bNZLat && (bNZLon || bChathamLon);
    default:
        return true;
    }
}

CProjectedPoint SheetCenter(char const* p_szCode, CMemoryTable* p_pSheets)
{
    if (!p_szCode || !p_pSheets)
        return CProjectedPoint();
    const int iY0 = p_pSheets->FieldIndexOf("fY0");
    const int iX0 = p_pSheets->FieldIndexOf("fX0");
    const int iY1 = p_pSheets->FieldIndexOf("fY1");
    const int iX1 = p_pSheets->FieldIndexOf("fX1");
    const int iSheet = p_pSheets->FieldIndexOf("sSheet");
    const CAsciiString strCode(p_szCode);
    for (int iRow = 0; iRow < p_pSheets->Count(); ++iRow) {
        char const* szSheet = p_pSheets->AsConstString(iRow, iSheet);
        if (!szSheet || strCode.CompareNoCase(szSheet) != 0)
            continue;
        const int64_t nEast = (int64_t(p_pSheets->AsInt(iRow, iX0)) + p_pSheets->AsInt(iRow, iX1)) / 2;
        const int64_t nNorth = (int64_t(p_pSheets->AsInt(iRow, iY0)) + p_pSheets->AsInt(iRow, iY1)) / 2;
        return CProjectedPoint(static_cast<int>(nEast), static_cast<int>(nNorth));
    }
    return CProjectedPoint();
}

void Best6(int& p_nEast, int& p_nNorth, CWorldPoint const& p_ptReference)
{
    p_nEast = BestOf(p_nEast, p_ptReference.East(), 1000, 100);
    p_nNorth = BestOf(p_nNorth, p_ptReference.North(), 1000, 100);
}

void Best8(int& p_nEast, int& p_nNorth, CWorldPoint const& p_ptReference)
{
    p_nEast = BestOf(p_nEast, p_ptReference.East(), 10000, 10);
    p_nNorth = BestOf(p_nNorth, p_ptReference.North(), 10000, 10);
}

double StringToDegrees(char const* p_szText)
{
    constexpr double dNoValue = 999;
    CAsciiString str(p_szText);
    str.MakeUpper();
    const int iBlank = str.Find(' ');
    CAsciiString strDegrees = iBlank < 0 ? str : str.Left(iBlank);
    CAsciiString strRest = iBlank < 0 ? CAsciiString() : str.Mid(iBlank + 1);

    double dSign = 1;
    if (strDegrees.GetLength() > 1) {
        if (std::strchr("+EN", strDegrees[0]))
            strDegrees = strDegrees.Mid(1);
        else if (std::strchr("-WS", strDegrees[0])) {
            strDegrees = strDegrees.Mid(1);
            dSign = -1;
        }
    }
    // An empty first token is no value either.
    if (strDegrees.IsEmpty() || !AllNumberChars(strDegrees))
        return dNoValue;
    const double dDegrees = platform::ParseDouble(strDegrees);

    strRest.Trim();
    const int iSecondBlank = strRest.Find(' ');
    const CAsciiString strMinutes = iSecondBlank < 0 ? strRest : strRest.Left(iSecondBlank);
    CAsciiString strSeconds = iSecondBlank < 0 ? CAsciiString() : strRest.Mid(iSecondBlank + 1);
    strSeconds.Trim();
    if (!AllNumberChars(strSeconds) || !AllNumberChars(strMinutes))
        return dNoValue;
    const double dMinutes = platform::ParseDouble(strMinutes);
    if (dMinutes < 0 || dMinutes >= 60)
        return dNoValue;
    if (strSeconds.IsEmpty())
        return (dDegrees + dMinutes / 60) * dSign;
    const double dSeconds = platform::ParseDouble(strSeconds);
    if (dSeconds >= 60)
        return dNoValue;
    return (dDegrees + (dMinutes + dSeconds / 60) / 60) * dSign;
}

int StringToSemiCircles(char const* p_szText)
{
    const double dDegrees = StringToDegrees(p_szText);
    if (!(dDegrees >= -180 && dDegrees <= 180))
        return 0;
    const double d = dDegrees * kSemiCirclesPerDegree;
    return d >= 2147483648.0 ? INT_MIN : static_cast<int>(d);
}

int NMEAToSemiCircles(char const* p_szHemisphere, char const* p_szValue)
{
    CAsciiString str(p_szHemisphere ? p_szHemisphere : "");
    str += p_szValue ? p_szValue : "";
    str.Trim();
    int iPoint = str.Find('.');
    if (iPoint < 0)
        iPoint = str.GetLength();
    if (iPoint < 2)
        return 0;
    str.Insert(iPoint - 2, " ");
    return StringToSemiCircles(str);
}
