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

// Bytes of characters beyond ASCII separate too, each on its own: the degree
// sign, the primes and the masculine ordinal users and files write read as
// the marks they are, in UTF-8 or Windows-1252.
bool IsSeparator(char p_ch)
{
    return p_ch != 0 && (static_cast<unsigned char>(p_ch) >= 0x80 || std::strchr(lpszDelimiters, p_ch) != nullptr);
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

// The bytes of one field up to its first NUL, trimmed and in capitals; a null
// pointer is an empty field.
CAsciiString FieldText(void const* p_pText, unsigned long p_nLength)
{
    if (!p_pText)
        return CAsciiString();
    char const* p = static_cast<char const*>(p_pText);
    void const* pNul = std::memchr(p, 0, p_nLength);
    unsigned long n = pNul ? static_cast<unsigned long>(static_cast<char const*>(pNul) - p) : p_nLength;
    if (n > static_cast<unsigned long>(INT_MAX))
        n = INT_MAX;
    CAsciiString str(p, static_cast<int>(n));
    str.Trim();
    str.MakeUpper();
    return str;
}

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

// Splits the text into words, numbers and separator runs; a token of at most
// four bytes that names a map sheet moves the reference to the sheet's centre.
// A letter N, S, E or W glued to the figures after it is a word of its own.
void Tokenize(CAsciiString const& p_str, std::vector<CCoordinateItem>& p_vItems, EDisplayFormat p_format,
              CWorldPoint& p_ptReference, CMemoryTable* p_pSheets)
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
        bool bSheet = false;
        if (p_pSheets && strToken.GetLength() <= 4 && DisplayFormatIsGrid(p_format)) {
            const CProjectedPoint ptCentre = SheetCenter(strToken, p_pSheets);
            bSheet = !ptCentre.IsNull();
            if (bSheet)
                p_ptReference.SetFromProjectedCoordinates(ptCentre, 0, 0, DisplayFormatGrid(p_format));
        }
        if (!bSheet && strToken.GetLength() > 1 && std::strchr("NSEW", strToken[0]) &&
            AllNumberChars(strToken.Mid(1))) {
            p_vItems.emplace_back(CAsciiString(strToken[0]), CCoordinateItem::eWord);
            strToken = strToken.Mid(1);
        }
        p_vItems.emplace_back(strToken, !bSheet && AllNumberChars(strToken) ? CCoordinateItem::eNumber
                                                                              : CCoordinateItem::eWord);
        skipBlanks();
    }
}

enum EAxis { eAxisNone, eAxisLatitude, eAxisLongitude };

// What the reader sees in a field: numbers, hemisphere marks (a letter, a
// word or a sign) and breaks (a comma or semicolon between two values).
// Other words, such as a datum's name before a pasted position, are passed
// over.
struct SAtom {
    enum EKind { eNumber, eMark, eBreak };
    EKind eKind;
    CAsciiString str;
    int nSign = 1;
    EAxis eAxis = eAxisNone;
    // A hemisphere letter or word, not a sign.
    bool bLetter = false;
};

std::vector<SAtom> Atoms(std::vector<CCoordinateItem> const& p_vItems)
{
    std::vector<SAtom> vAtoms;
    auto mark = [&vAtoms](int p_nSign, EAxis p_eAxis, bool p_bLetter) {
        SAtom atom{SAtom::eMark, CAsciiString()};
        atom.nSign = p_nSign;
        atom.eAxis = p_eAxis;
        atom.bLetter = p_bLetter;
        vAtoms.push_back(atom);
    };
    for (CCoordinateItem const& item : p_vItems) {
        CAsciiString const& str = item.Text();
        switch (item.Kind()) {
        case CCoordinateItem::eNumber:
            vAtoms.push_back({SAtom::eNumber, str});
            break;
        case CCoordinateItem::eSeparators:
            if (str.Find(',') >= 0 || str.Find(';') >= 0)
                vAtoms.push_back({SAtom::eBreak, str});
            if (str.Find('-') >= 0)
                mark(-1, eAxisNone, false);
            else if (str.Find('+') >= 0)
                mark(1, eAxisNone, false);
            break;
        case CCoordinateItem::eWord:
            if (str.Compare("S") == 0 || str.Compare("SOUTH") == 0)
                mark(-1, eAxisLatitude, true);
            else if (str.Compare("W") == 0 || str.Compare("WEST") == 0)
                mark(-1, eAxisLongitude, true);
            else if (str.Compare("N") == 0 || str.Compare("NORTH") == 0)
                mark(1, eAxisLatitude, true);
            else if (str.Compare("E") == 0 || str.Compare("EAST") == 0)
                mark(1, eAxisLongitude, true);
            break;
        }
    }
    return vAtoms;
}

int CountNumbers(std::vector<SAtom> const& p_vAtoms)
{
    int n = 0;
    for (SAtom const& atom : p_vAtoms)
        n += atom.eKind == SAtom::eNumber ? 1 : 0;
    return n;
}

// One value: degrees, then minutes and seconds if given, with at most one
// hemisphere mark before or after its numbers.
struct SValue {
    double dValue = 0;
    // The characters of its number when it is one number.
    int nLength = 0;
    EAxis eAxis = eAxisNone;
    // One token of digits, with no mark or only E or N: the figures of a grid
    // reference. Minutes, seconds, a decimal point, S, W or a sign make the
    // value degrees ("E174 2" with "S39 16" is no reference).
    bool bFiguresOnly = false;
    // One number with no mark that makes it negative: a full grid coordinate.
    bool bGridValue = false;
};

bool ReadValue(std::vector<SAtom> const& p_vAtoms, size_t p_iBegin, size_t p_iEnd, SValue& p_value)
{
    enum { eBefore, eInNumbers, eAfter } ePhase = eBefore;
    SAtom const* pMark = nullptr;
    SAtom const* apNumbers[3] = {};
    int nNumbers = 0;
    for (size_t i = p_iBegin; i < p_iEnd; ++i) {
        SAtom const& atom = p_vAtoms[i];
        switch (atom.eKind) {
        case SAtom::eBreak:
            if (ePhase == eInNumbers)
                ePhase = eAfter;
            break;
        case SAtom::eMark:
            if (pMark)
                return false;
            pMark = &atom;
            if (ePhase == eInNumbers)
                ePhase = eAfter;
            break;
        case SAtom::eNumber:
            if (ePhase == eAfter || nNumbers == 3)
                return false;
            ePhase = eInNumbers;
            apNumbers[nNumbers++] = &atom;
            break;
        }
    }
    if (nNumbers == 0)
        return false;
    double dValue = platform::ParseDouble(apNumbers[0]->str);
    if (nNumbers >= 2 && !(dValue <= 180))
        return false;
    // Sixty minutes or seconds are still accepted.
    for (int i = 1; i < nNumbers; ++i) {
        const double dPart = platform::ParseDouble(apNumbers[i]->str);
        if (dPart > 60)
            return false;
        dValue += dPart / (i == 1 ? 60 : 3600);
    }
    const int nSign = pMark ? pMark->nSign : 1;
    p_value.dValue = dValue * nSign;
    p_value.nLength = apNumbers[0]->str.GetLength();
    p_value.eAxis = pMark ? pMark->eAxis : eAxisNone;
    p_value.bGridValue = nNumbers == 1 && nSign > 0;
    p_value.bFiguresOnly =
        p_value.bGridValue && apNumbers[0]->str.Find('.') < 0 && (!pMark || pMark->bLetter);
    return true;
}

// Where a whole position typed into one field divides into its two values:
// the index of the first atom of the second. A mark between the numbers
// divides them (it starts the second value when the first has its mark in
// front or when it is a sign, and ends the first otherwise); without
// hemisphere letters a comma or semicolon does, else the count of numbers:
// 1 + 1, 2 + 2, 3 + 2 or 3 + 3.
bool DivideWholePosition(std::vector<SAtom> const& p_vAtoms, size_t& p_iSecond)
{
    std::vector<size_t> vNumbers;
    for (size_t i = 0; i < p_vAtoms.size(); ++i)
        if (p_vAtoms[i].eKind == SAtom::eNumber)
            vNumbers.push_back(i);
    const size_t nNumbers = vNumbers.size();
    if (nNumbers < 2)
        return false;
    bool bMarkInFront = false, bMarkBehind = false, bLetters = false;
    for (size_t i = 0; i < p_vAtoms.size(); ++i)
        if (p_vAtoms[i].eKind == SAtom::eMark) {
            bMarkInFront = bMarkInFront || i < vNumbers.front();
            bMarkBehind = bMarkBehind || i > vNumbers.back();
            bLetters = bLetters || p_vAtoms[i].bLetter;
        }
    std::vector<size_t> vMarks, vBreaks;
    int nGapsMarked = 0, nGapsBroken = 0;
    for (size_t k = 1; k < nNumbers; ++k) {
        const size_t nMarks = vMarks.size(), nBreaks = vBreaks.size();
        for (size_t i = vNumbers[k - 1] + 1; i < vNumbers[k]; ++i)
            (p_vAtoms[i].eKind == SAtom::eMark ? vMarks : vBreaks).push_back(i);
        nGapsMarked += vMarks.size() > nMarks ? 1 : 0;
        nGapsBroken += vBreaks.size() > nBreaks ? 1 : 0;
    }
    if (nGapsMarked > 1 || vMarks.size() > 2)
        return false;
    if (vMarks.size() == 2) {
        p_iSecond = vMarks[1];
        return true;
    }
    if (vMarks.size() == 1) {
        const size_t iMark = vMarks[0];
        bool bBreakBefore = false;
        for (size_t i : vBreaks)
            bBreakBefore = bBreakBefore || (i < iMark && i + 1 == iMark);
        const bool bStartsSecond = bMarkInFront || (!bMarkBehind && (!p_vAtoms[iMark].bLetter || bBreakBefore));
        p_iSecond = bStartsSecond ? iMark : iMark + 1;
        return true;
    }
    // With hemisphere letters each value carries its own: "S41 0.000" is one
    // latitude, not a position on the prime meridian.
    if (bLetters)
        return false;
    if (nGapsBroken == 1) {
        p_iSecond = vBreaks[0];
        return true;
    }
    if (nGapsBroken > 1)
        return false;
    static constexpr size_t kanFirst[] = {0, 0, 1, 0, 2, 3, 3};
    if (nNumbers >= std::size(kanFirst) || kanFirst[nNumbers] == 0)
        return false;
    p_iSecond = vNumbers[kanFirst[nNumbers] - 1] + 1;
    return true;
}

enum EAbbreviation { eFull, eSixFigure, eEightFigure };

// Two values of three or four figures each are the halves of a six- or
// eight-figure reference.
EAbbreviation AbbreviationOf(SValue const& p_v1, SValue const& p_v2)
{
    if (!p_v1.bFiguresOnly || !p_v2.bFiguresOnly || p_v1.nLength != p_v2.nLength)
        return eFull;
    return p_v1.nLength == 3 ? eSixFigure : p_v1.nLength == 4 ? eEightFigure : eFull;
}

void CompleteReference(EAbbreviation p_e, int& p_nEast, int& p_nNorth, CWorldPoint const& p_ptReference)
{
    if (p_e == eSixFigure)
        Best6(p_nEast, p_nNorth, p_ptReference);
    else if (p_e == eEightFigure)
        Best8(p_nEast, p_nNorth, p_ptReference);
}

bool DisplayFormatIsNZGD49(EDisplayFormat p_format)
{
    return p_format == eDisplayNZMG || p_format == eDisplayNZGD49;
}

// A typed latitude and longitude in the format's datum; true when they lie in
// the format's window.
bool TryLatLon(double p_dLat, double p_dLon, EDisplayFormat p_format, CWorldPoint& p_ptResult)
{
    if (!InDisplayFormatWindow(p_dLat, p_dLon, p_format) ||
        (DisplayFormatIsNZGD49(p_format) && !NZGD49ToNZGD2000(p_dLat, p_dLon, p_dLat, p_dLon)))
        return false;
    int nLat = 0, nLon = 0;
    if (!DegreesToSemiCircles(p_dLat, p_dLon, nLat, nLon))
        return false;
    CWorldPoint pt;
    pt.Set(nLat, nLon, 0, 0);
    if (DisplayFormatIsGrid(p_format)) {
        CWorldPoint ptGrid = pt;
        if (!ptGrid.SetProjection(DisplayFormatGrid(p_format)) ||
            !ValidProjectedCoords(ptGrid.East(), ptGrid.North(), ptGrid.Projection()))
            return false;
    }
    p_ptResult = pt;
    return true;
}

// Two values as latitude and longitude: their letters say which is which;
// without letters the east/longitude field comes first, then the other order.
bool TryDegrees(SValue const& p_v1, SValue const& p_v2, EDisplayFormat p_format, CWorldPoint& p_ptResult)
{
    const double d1 = p_v1.dValue, d2 = p_v2.dValue;
    if (p_v1.eAxis != eAxisNone && p_v1.eAxis == p_v2.eAxis)
        return false;
    if (p_v1.eAxis == eAxisLatitude || p_v2.eAxis == eAxisLongitude)
        return TryLatLon(d1, d2, p_format, p_ptResult);
    if (p_v1.eAxis == eAxisLongitude || p_v2.eAxis == eAxisLatitude)
        return TryLatLon(d2, d1, p_format, p_ptResult);
    return TryLatLon(d2, d1, p_format, p_ptResult) || TryLatLon(d1, d2, p_format, p_ptResult);
}

// Two values as grid east and north (E and N say which), completed from the
// reference when abbreviated.
bool TryGrid(SValue const& p_v1, SValue const& p_v2, EAbbreviation p_eAbbreviation, EDisplayFormat p_format,
             CWorldPoint p_ptReference, CWorldPoint& p_ptResult)
{
    if (!p_v1.bGridValue || !p_v2.bGridValue || DisplayFormatGrid(p_format) == eProjNone)
        return false;
    if (p_v1.eAxis != eAxisNone && p_v1.eAxis == p_v2.eAxis)
        return false;
    p_ptReference.SetProjection(DisplayFormatGrid(p_format));
    auto tryOrder = [&](SValue const& p_east, SValue const& p_north) {
        int nEast = 0, nNorth = 0;
        if (!TruncatedMagnitude(p_east.dValue, nEast) || !TruncatedMagnitude(p_north.dValue, nNorth))
            return false;
        CompleteReference(p_eAbbreviation, nEast, nNorth, p_ptReference);
        CWorldPoint pt;
        if (!GridInDisplayFormatWindow(nEast, nNorth, p_format, pt))
            return false;
        p_ptResult = pt;
        return true;
    };
    if (p_v1.eAxis == eAxisLatitude || p_v2.eAxis == eAxisLongitude)
        return tryOrder(p_v2, p_v1);
    if (p_v1.eAxis == eAxisLongitude || p_v2.eAxis == eAxisLatitude)
        return tryOrder(p_v1, p_v2);
    return tryOrder(p_v1, p_v2) || tryOrder(p_v2, p_v1);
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
    CMemoryTable* pSheets = static_cast<CMemoryTable*>(p_pSheets);
    std::vector<CCoordinateItem> vItems1, vItems2;
    Tokenize(FieldText(p_pText1, p_nLength1), vItems1, p_format, p_ptReference, pSheets);
    Tokenize(FieldText(p_pText2, p_nLength2), vItems2, p_format, p_ptReference, pSheets);
    const std::vector<SAtom> vAtoms1 = Atoms(vItems1), vAtoms2 = Atoms(vItems2);
    const int nNumbers1 = CountNumbers(vAtoms1), nNumbers2 = CountNumbers(vAtoms2);

    SValue v1, v2;
    EAbbreviation eAbbreviation = eFull;
    if (nNumbers1 > 0 && nNumbers2 > 0) {
        // Each field holds one value: no number crosses from one to the other.
        if (!ReadValue(vAtoms1, 0, vAtoms1.size(), v1) || !ReadValue(vAtoms2, 0, vAtoms2.size(), v2))
            return false;
        eAbbreviation = AbbreviationOf(v1, v2);
    }
    else {
        // One field holds the whole position, or a six- or eight-figure
        // reference; the other holds nothing, or a map sheet's code.
        std::vector<SAtom> const& vAtoms = nNumbers1 > 0 ? vAtoms1 : vAtoms2;
        for (CCoordinateItem const& item : nNumbers1 > 0 ? vItems2 : vItems1)
            if (item.Kind() == CCoordinateItem::eWord && SheetCenter(item.Text(), pSheets).IsNull())
                return false;
        for (SAtom const& atom : nNumbers1 > 0 ? vAtoms2 : vAtoms1)
            if (atom.eKind == SAtom::eMark)
                return false;
        SValue whole;
        size_t iSecond = 0;
        if (ReadValue(vAtoms, 0, vAtoms.size(), whole) && whole.bFiguresOnly &&
            (whole.nLength == 6 || whole.nLength == 8)) {
            eAbbreviation = whole.nLength == 6 ? eSixFigure : eEightFigure;
            const double dSplit = eAbbreviation == eSixFigure ? 1000 : 10000;
            v1 = v2 = whole;
            v1.dValue = std::trunc(whole.dValue / dSplit);
            v2.dValue = std::trunc(whole.dValue - dSplit * v1.dValue);
            v1.eAxis = v2.eAxis = eAxisNone;
        }
        else if (!DivideWholePosition(vAtoms, iSecond) || !ReadValue(vAtoms, 0, iSecond, v1) ||
                 !ReadValue(vAtoms, iSecond, vAtoms.size(), v2))
            return false;
        else
            eAbbreviation = AbbreviationOf(v1, v2);
    }

    if (eAbbreviation == eFull && std::fabs(v1.dValue) <= 180 && std::fabs(v2.dValue) <= 180 &&
        TryDegrees(v1, v2, p_format, p_ptResult))
        return true;
    return TryGrid(v1, v2, eAbbreviation, p_format, p_ptReference, p_ptResult);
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

bool InDisplayFormatWindow(double p_dLat, double p_dLon, EDisplayFormat p_format)
{
    if (!(p_dLat >= -90 && p_dLat <= 90 && p_dLon >= -180 && p_dLon <= 180))
        return false;
    // Closed: a value inside, written to the texts' precision, never rounds out.
    const bool bNZLat = -49 <= p_dLat && p_dLat <= -33;
    const bool bNZLon = 164 <= p_dLon && p_dLon <= 179;
    const bool bChathamLon = -178 <= p_dLon && p_dLon <= -174;
    switch (p_format) {
    case eDisplayNZMG:
    case eDisplayNZGD49:
        // NZGD49 values only where the datum grid shifts them both ways
        // (its cells end short of 34° S, 48.1° S and 165.9° E): beyond it
        // a position is refused, never taken unshifted.
        return -48.09 <= p_dLat && p_dLat <= -34.01 && 165.91 <= p_dLon && p_dLon <= 179;
    case eDisplayNZTM:
        return bNZLat && bNZLon;
    case eDisplayUTM4:
        return -23 <= p_dLat && p_dLat <= -17 && -161 <= p_dLon && p_dLon <= -155;
    case eDisplayCITM:
        return -45 <= p_dLat && p_dLat <= -42 && bChathamLon;
    case eDisplayNZGD2000:
        return bNZLat && (bNZLon || bChathamLon);
    default:
        return true;
    }
}

bool DisplayFormatDegrees(CWorldPoint const& p_pt, EDisplayFormat p_format, double& p_dLat, double& p_dLon)
{
    p_dLat = p_pt.LatitudeAsDegrees();
    p_dLon = p_pt.LongitudeAsDegrees();
    return !DisplayFormatIsNZGD49(p_format) || NZGD2000ToNZGD49(p_dLat, p_dLon, p_dLat, p_dLon);
}

bool GridInDisplayFormatWindow(int p_nEast, int p_nNorth, EDisplayFormat p_format, CWorldPoint& p_pt)
{
    const EProjection grid = DisplayFormatGrid(p_format);
    CWorldPoint pt;
    if (grid == eProjNone || !ValidProjectedCoords(p_nEast, p_nNorth, grid) ||
        !pt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, 0, grid))
        return false;
    double dLat = 0, dLon = 0;
    if (!DisplayFormatDegrees(pt, p_format, dLat, dLon) || !InDisplayFormatWindow(dLat, dLon, p_format))
        return false;
    p_pt = pt;
    return true;
}

bool ValidateDisplayFormat(CWorldPoint const& p_pt, EDisplayFormat p_format)
{
    double dLat = 0, dLon = 0;
    if (!DisplayFormatDegrees(p_pt, p_format, dLat, dLon) || !InDisplayFormatWindow(dLat, dLon, p_format))
        return false;
    if (!DisplayFormatIsGrid(p_format))
        return true;
    CWorldPoint pt = p_pt;
    return pt.SetProjection(DisplayFormatGrid(p_format)) &&
           ValidProjectedCoords(pt.East(), pt.North(), pt.Projection());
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
