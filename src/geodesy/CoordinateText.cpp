#include "geodesy/CoordinateText.h"

#include "foundation/MemoryTable.h"
#include "geodesy/DatumShift.h"
#include "geodesy/NZMapGrid.h"
#include "platform/system/NumberText.h"
#include "platform/text/TextEncoding.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

char const* const FriendlyDisplayFormat[8] = {"None", "NZMG", "NZTM", "UTM4", "CITM", "NZGD49", "NZGD2000", "WGS84"};

namespace {

// The bytes a field's text holds for characters beyond ASCII (the marks'
// and kchNothing, below) separate too.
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

// One decimal number as the reader takes it: number characters with at least
// one digit and at most one decimal point ("41.5.9" is a typo, never 41.5).
bool IsDecimalNumber(char const* p_sz)
{
    char const* pPoint = std::strchr(p_sz, '.');
    return AllNumberChars(p_sz) && p_sz[std::strspn(p_sz, ".")] != 0 && (!pPoint || !std::strchr(pPoint + 1, '.'));
}

// The characters beyond ASCII a field is read with, by what they say. The
// marks go into the text the tokenizer reads as single bytes: the degree
// mark as kchDegree, minute marks as the apostrophe, second marks as the
// double quote, dashes as the minus and blanks as the blank; every other
// character beyond ASCII as kchNothing, which separates and says nothing.
constexpr char kchDegree = '\xB0';
constexpr char kchMinute = MINUTE_SYMBOLS[0];
constexpr char kchSecond = SECOND_SYMBOLS[0];
constexpr char kchNothing = '\x80';

char FieldByte(char32_t p_nCode)
{
    switch (p_nCode) {
    // The degree sign, the masculine ordinal and the ring above, which users
    // type for it, and the infinity sign of DEGREE_SYMBOLS.
    case 0xB0:
    case 0xBA:
    case 0x2DA:
    case 0x221E:
        return kchDegree;
    // The prime, the single quotes word processors make of an apostrophe,
    // and the acute accent.
    case 0x2032:
    case 0x2018:
    case 0x2019:
    case 0xB4:
        return kchMinute;
    case 0x2033:
    case 0x201C:
    case 0x201D:
        return kchSecond;
    // The minus sign, hyphens, the figure, en and em dashes, the horizontal
    // bar, and the small and full-width forms: each is read as a typed '-'.
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
    case 0xFE58:
    case 0xFE63:
    case 0xFF0D:
        return '-';
    // No-break, figure, thin and other spaces.
    case 0xA0:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return ' ';
    default:
        return p_nCode >= 0x2000 && p_nCode <= 0x200A ? ' ' : kchNothing;
    }
}

// The text of one field as the tokenizer reads it: the bytes up to its first
// NUL, each character beyond ASCII (UTF-8, else a byte of Windows-1252 as
// spreadsheets write it) as its FieldByte, tabs and line ends as blanks;
// trimmed, in capitals, without the quotes a pasted value may stand in, and
// without a full stop ending the text, which ends a sentence, not a number.
// A null pointer is an empty field.
CAsciiString FieldText(void const* p_pText, unsigned long p_nLength)
{
    if (!p_pText)
        return CAsciiString();
    auto const* p = static_cast<unsigned char const*>(p_pText);
    void const* pNul = std::memchr(p, 0, p_nLength);
    unsigned long n = pNul ? static_cast<unsigned long>(static_cast<unsigned char const*>(pNul) - p) : p_nLength;
    if (n > static_cast<unsigned long>(INT_MAX))
        n = INT_MAX;
    std::string strBytes;
    strBytes.reserve(n);
    for (unsigned char const *pch = p, *pEnd = p + n; pch < pEnd;) {
        if (*pch < 0x80) {
            strBytes += std::strchr("\t\r\n\v\f", *pch) ? ' ' : static_cast<char>(*pch);
            ++pch;
            continue;
        }
        char32_t c = 0;
        const size_t nSequence =
            platform::Utf8CharacterAt(std::string_view(reinterpret_cast<char const*>(pch), size_t(pEnd - pch)), c);
        strBytes += FieldByte(nSequence > 0 ? c : platform::Windows1252Character(*pch));
        pch += nSequence > 0 ? nSequence : 1;
    }
    CAsciiString str(strBytes.data(), static_cast<int>(strBytes.size()));
    auto trim = [&str]() {
        str.Trim();
        const int nText = str.GetLength();
        if (nText >= 2 && str[nText - 1] == '.' && str[nText - 2] != '.') {
            str = str.Left(nText - 1);
            str.Trim();
        }
    };
    trim();
    const int nText = str.GetLength();
    if (nText >= 2 && (str[0] == kchSecond || str[0] == kchMinute) && str[nText - 1] == str[0]) {
        str = str.Mid(1, nText - 2);
        trim();
    }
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

bool IsOneOf(CAsciiString const& p_str, std::initializer_list<char const*> p_list)
{
    for (char const* sz : p_list)
        if (p_str.Compare(sz) == 0)
            return true;
    return false;
}

bool IsHemisphereWord(CAsciiString const& p_str)
{
    return IsOneOf(p_str, {"N", "S", "E", "W", "NORTH", "SOUTH", "EAST", "WEST"});
}

enum EAxis { eAxisNone, eAxisLatitude, eAxisLongitude };

// The part of an angle a number is, as its mark or unit word says.
enum EPart { ePartNone = -1, ePartDegrees = 0, ePartMinutes = 1, ePartSeconds = 2 };

// A unit word after the number it is the unit of ("41 deg 17 min").
EPart PartWord(CAsciiString const& p_str)
{
    // Not "DEGS", "MINS" or "SECS": "41 degS" may be a hemisphere glued on.
    if (IsOneOf(p_str, {"DEG", "DEGREE", "DEGREES"}))
        return ePartDegrees;
    if (IsOneOf(p_str, {"MIN", "MINUTE", "MINUTES"}))
        return ePartMinutes;
    if (IsOneOf(p_str, {"SEC", "SECOND", "SECONDS"}))
        return ePartSeconds;
    return ePartNone;
}

// Metres after a grid coordinate, as New Zealand grid positions are printed
// ("1748736mE 5427916mN"); mE and mN name the axis too.
bool IsMetresWord(CAsciiString const& p_str, EAxis& p_eAxis)
{
    p_eAxis = p_str.Compare("ME") == 0 ? eAxisLongitude : p_str.Compare("MN") == 0 ? eAxisLatitude : eAxisNone;
    return p_eAxis != eAxisNone || p_str.Compare("M") == 0;
}

// A label pasted before a value ("Lat: -41.28", "Easting 1748736"): the axis
// it names, an easting's being the east one as a longitude's is.
EAxis LabelAxis(CAsciiString const& p_str)
{
    if (IsOneOf(p_str, {"LAT", "LATITUDE", "NORTHING", "NORTHINGS"}))
        return eAxisLatitude;
    if (IsOneOf(p_str, {"LON", "LONG", "LNG", "LONGITUDE", "EASTING", "EASTINGS"}))
        return eAxisLongitude;
    return eAxisNone;
}

// Words written before a position that say nothing of its values ("GPS:
// -41.28, 174.77", "Grid ref BQ31 485380"): passed over.
bool IsPassedOverWord(CAsciiString const& p_str)
{
    return IsOneOf(p_str, {"GPS", "POSITION", "POS", "LOCATION", "LOC", "COORDINATES", "COORDINATE", "COORDS",
                           "COORD", "GRID", "REF", "REFERENCE", "GR", "MAP", "SHEET", "POINT", "DATUM"});
}

// The format a name before a position names: one of the eight names or a
// common spelling of one ("NZTM2000", "WGS 84" once joined); None for any
// other word.
EDisplayFormat NamedFormat(CAsciiString const& p_str)
{
    static constexpr struct {
        char const* sz;
        EDisplayFormat format;
    } kaSpellings[] = {
        {"NZTM2000", eDisplayNZTM},   {"UTM4S", eDisplayUTM4},     {"CITM2000", eDisplayCITM},
        {"NZGD1949", eDisplayNZGD49}, {"WGS1984", eDisplayWGS84},
    };
    for (auto const& spelling : kaSpellings)
        if (p_str.Compare(spelling.sz) == 0)
            return spelling.format;
    return StringToDisplayFormat(p_str);
}

bool IsFormatName(CAsciiString const& p_str)
{
    return NamedFormat(p_str) != eDisplayNone;
}

// One or two letters and one or two digits ("BQ31", "R27"): a map sheet's
// code, whether or not the sheets table knows it.
bool IsSheetCodeShape(CAsciiString const& p_str)
{
    const int n = p_str.GetLength();
    int nLetters = 0;
    while (nLetters < n && p_str[nLetters] >= 'A' && p_str[nLetters] <= 'Z')
        ++nLetters;
    if (nLetters < 1 || nLetters > 2 || n - nLetters < 1 || n - nLetters > 2)
        return false;
    for (int i = nLetters; i < n; ++i)
        if (p_str[i] < '0' || p_str[i] > '9')
            return false;
    return true;
}

// The tokens of one field, and whether it names a map sheet.
struct SFieldTokens {
    std::vector<CCoordinateItem> vItems;
    // A sheet code, known or shaped like one: the figures are a grid
    // reference, never degrees.
    bool bSheet = false;
};

// Splits the text into words, numbers and separator runs. A word of at most
// four bytes that names a map sheet moves the reference to the sheet's
// centre; a format's name is a word of its own, "WGS 84" and "NZGD-2000"
// one word too. A hemisphere letter or word, or a unit of an angle's part,
// glued to the figures after it ("S39", "SOUTH42", "41DEG17") is a word of
// its own, and any word glued to a number's end ("39.275S", "1748736ME")
// too. False for what is no typed position but a typo: a number with two
// decimal points, or any other word glued to digits ("X16", "0X10"), which
// would otherwise be passed over, digits and all.
bool Tokenize(CAsciiString const& p_str, SFieldTokens& p_field, EDisplayFormat p_format, CWorldPoint& p_ptReference,
              CMemoryTable* p_pSheets)
{
    char const* sz = p_str;
    char const* szEnd = sz + p_str.GetLength();
    bool bAfterNumber = false;
    while (sz < szEnd) {
        char const* szToken = sz;
        if (IsSeparator(*sz)) {
            while (sz < szEnd && IsSeparator(*sz))
                ++sz;
            p_field.vItems.emplace_back(CAsciiString(szToken, static_cast<int>(sz - szToken)),
                                        CCoordinateItem::eSeparators);
            bAfterNumber = false;
            continue;
        }
        if (IsNumberChar(*sz)) {
            while (sz < szEnd && IsNumberChar(*sz))
                ++sz;
            const CAsciiString strNumber(szToken, static_cast<int>(sz - szToken));
            if (!IsDecimalNumber(strNumber))
                return false;
            p_field.vItems.emplace_back(strNumber, CCoordinateItem::eNumber);
            bAfterNumber = true;
            continue;
        }
        // A word runs to the next separator, digits and points included.
        while (sz < szEnd && !IsSeparator(*sz))
            ++sz;
        const CAsciiString strRun(szToken, static_cast<int>(sz - szToken));
        if (!bAfterNumber) {
            if (p_pSheets && strRun.GetLength() <= 4 && DisplayFormatIsGrid(p_format)) {
                const CProjectedPoint ptCentre = SheetCenter(strRun, p_pSheets);
                if (!ptCentre.IsNull()) {
                    p_ptReference.SetFromProjectedCoordinates(ptCentre, 0, 0, DisplayFormatGrid(p_format));
                    p_field.bSheet = true;
                    continue;
                }
            }
            if (IsFormatName(strRun)) {
                p_field.vItems.emplace_back(strRun, CCoordinateItem::eWord);
                continue;
            }
            if (strRun.Compare("WGS") == 0 || strRun.Compare("NZGD") == 0) {
                char const* szNumber = sz < szEnd && (*sz == ' ' || *sz == '-') ? sz + 1 : sz;
                char const* szNumberEnd = szNumber;
                while (szNumberEnd < szEnd && *szNumberEnd >= '0' && *szNumberEnd <= '9')
                    ++szNumberEnd;
                const CAsciiString strName = strRun + CAsciiString(szNumber, static_cast<int>(szNumberEnd - szNumber));
                if (szNumberEnd > szNumber && (szNumberEnd == szEnd || IsSeparator(*szNumberEnd)) &&
                    IsFormatName(strName)) {
                    p_field.vItems.emplace_back(strName, CCoordinateItem::eWord);
                    sz = szNumberEnd;
                    continue;
                }
            }
        }
        char const* szDigits = szToken;
        while (szDigits < sz && !IsNumberChar(*szDigits))
            ++szDigits;
        const CAsciiString strWord(szToken, static_cast<int>(szDigits - szToken));
        if (szDigits == sz || IsHemisphereWord(strWord) || PartWord(strWord) != ePartNone) {
            p_field.vItems.emplace_back(strWord, CCoordinateItem::eWord);
            sz = szDigits;
            bAfterNumber = false;
            continue;
        }
        if (bAfterNumber || !IsSheetCodeShape(strRun))
            return false;
        p_field.bSheet = true;
    }
    return true;
}

// What the reader sees in a field: numbers (with the part of an angle their
// mark or unit names, and whether metres follow them), hemisphere marks (a
// letter, a word or a sign), breaks (a comma or semicolon, or a dash with
// blanks around it, between two values), labels that name a value's axis,
// and the names of formats the program writes before a position.
struct SAtom {
    enum EKind { eNumber, eMark, eBreak, eFormat, eLabel };
    EKind eKind;
    CAsciiString str;
    int nSign = 1;
    EAxis eAxis = eAxisNone;
    // A hemisphere letter or word, not a sign.
    bool bLetter = false;
    EPart ePart = ePartNone;
    bool bMetres = false;
};

SAtom MarkAtom(int p_nSign, EAxis p_eAxis, bool p_bLetter)
{
    SAtom atom{SAtom::eMark, CAsciiString()};
    atom.nSign = p_nSign;
    atom.eAxis = p_eAxis;
    atom.bLetter = p_bLetter;
    return atom;
}

// Gives the number the last atom is the part its mark names; false when the
// mark follows no number or the number has its mark already.
bool MarkPart(std::vector<SAtom>& p_vAtoms, bool p_bNumberOpen, EPart p_ePart)
{
    if (!p_bNumberOpen || p_vAtoms.back().ePart != ePartNone)
        return false;
    p_vAtoms.back().ePart = p_ePart;
    return true;
}

// How a dash that may be a divider or a minus is read (see SeparatorAtoms).
enum class EDashReading { eDivider, eMinus };

// The atoms of one separator run, in the order typed ("-39.275-, 174" has
// its second minus before the comma, on the first value). A mark of degrees,
// minutes or seconds (two apostrophes are the seconds') marks the number
// just before it, blanks between or not. A dash or plus is a sign only where
// one can stand: before a number, blanks between or not, and not glued to
// the end of the number before it. A dash with a blank on each side between
// two values divides them as a comma does ("-41.28 – 174.77", "S41 17.190 –
// E174 46.572"); where it stands right before the second value's number and
// no sign or hemisphere letter before it shows how the text marks a minus
// ("174.7762 - 41.2865"), it may be that value's minus as well: it is read
// as p_eAmbiguous says, and p_bAmbiguous tells the caller.
bool SeparatorAtoms(CAsciiString const& p_str, bool p_bAfterNumber, bool p_bBeforeNumber, bool p_bBetweenNumbers,
                    EDashReading p_eAmbiguous, bool& p_bAmbiguous, bool& p_bNumberOpen, std::vector<SAtom>& p_vAtoms)
{
    const int n = p_str.GetLength();
    const bool bBreak = p_str.FindOneOf(",;") >= 0;
    for (int i = 0; i < n; ++i) {
        const char ch = p_str[i];
        if (ch == ' ')
            continue;
        if (ch == kchDegree || ch == kchMinute || ch == kchSecond) {
            const bool bSeconds = ch == kchSecond || (i + 1 < n && p_str[i + 1] == kchMinute);
            if (!MarkPart(p_vAtoms, p_bNumberOpen,
                          ch == kchDegree ? ePartDegrees : bSeconds ? ePartSeconds : ePartMinutes))
                return false;
            i += ch == kchMinute && bSeconds ? 1 : 0;
            p_bNumberOpen = false;
            continue;
        }
        p_bNumberOpen = false;
        if (ch == ',' || ch == ';') {
            p_vAtoms.push_back({SAtom::eBreak, p_str});
            continue;
        }
        if (ch != '-' && ch != '+')
            continue;
        int iAfter = i + 1;
        while (iAfter < n && p_str[iAfter] == ' ')
            ++iAfter;
        const bool bSign = iAfter == n && p_bBeforeNumber && !(i == 0 && p_bAfterNumber);
        const bool bDivider = ch == '-' && !bBreak && p_bBetweenNumbers && i > 0 && p_str[i - 1] == ' ' &&
                              i + 1 < n && p_str[i + 1] == ' ';
        if (bDivider && bSign &&
            std::none_of(p_vAtoms.begin(), p_vAtoms.end(), [](SAtom const& a) { return a.eKind == SAtom::eMark; })) {
            p_bAmbiguous = true;
            if (p_eAmbiguous == EDashReading::eMinus) {
                p_vAtoms.push_back(MarkAtom(-1, eAxisNone, false));
                continue;
            }
        }
        if (bDivider) {
            p_vAtoms.push_back({SAtom::eBreak, p_str});
            continue;
        }
        if (!bSign)
            return false;
        p_vAtoms.push_back(MarkAtom(ch == '-' ? -1 : 1, eAxisNone, false));
    }
    return true;
}

// The atoms of one field's tokens, a dash that may be a divider or a minus
// read as p_eAmbiguous says. False for a word that is neither a hemisphere,
// a unit, a label nor a format ("SOUHT", "SS": a typo in one would otherwise
// leave a value in the other hemisphere), for a mark or unit that follows no
// number, and for a dash that is neither a sign nor a divider.
bool Atoms(std::vector<CCoordinateItem> const& p_vItems, EDashReading p_eAmbiguous, bool& p_bAmbiguous,
           std::vector<SAtom>& p_vAtoms)
{
    const size_t nItems = p_vItems.size();
    size_t iFirstNumber = nItems, iLastNumber = 0;
    for (size_t i = 0; i < nItems; ++i)
        if (p_vItems[i].Kind() == CCoordinateItem::eNumber) {
            iFirstNumber = std::min(iFirstNumber, i);
            iLastNumber = i;
        }
    // The last atom is a number that a mark or unit word may still follow.
    bool bNumberOpen = false;
    for (size_t i = 0; i < nItems; ++i) {
        CAsciiString const& str = p_vItems[i].Text();
        switch (p_vItems[i].Kind()) {
        case CCoordinateItem::eNumber:
            p_vAtoms.push_back({SAtom::eNumber, str});
            bNumberOpen = true;
            break;
        case CCoordinateItem::eSeparators: {
            const bool bAfterNumber = i > 0 && p_vItems[i - 1].Kind() == CCoordinateItem::eNumber;
            const bool bBeforeNumber = i + 1 < nItems && p_vItems[i + 1].Kind() == CCoordinateItem::eNumber;
            const bool bBetweenNumbers = iFirstNumber < i && i < iLastNumber;
            if (!SeparatorAtoms(str, bAfterNumber, bBeforeNumber, bBetweenNumbers, p_eAmbiguous, p_bAmbiguous,
                                bNumberOpen, p_vAtoms))
                return false;
            break;
        }
        case CCoordinateItem::eWord: {
            EAxis eAxis = eAxisNone;
            if (const EPart ePart = PartWord(str); ePart != ePartNone) {
                if (!MarkPart(p_vAtoms, bNumberOpen, ePart))
                    return false;
            } else if (IsMetresWord(str, eAxis)) {
                if (!bNumberOpen || p_vAtoms.back().bMetres)
                    return false;
                p_vAtoms.back().bMetres = true;
                if (eAxis != eAxisNone)
                    p_vAtoms.push_back(MarkAtom(1, eAxis, true));
            } else if (str.Compare("S") == 0 || str.Compare("SOUTH") == 0) {
                p_vAtoms.push_back(MarkAtom(-1, eAxisLatitude, true));
            } else if (str.Compare("W") == 0 || str.Compare("WEST") == 0) {
                p_vAtoms.push_back(MarkAtom(-1, eAxisLongitude, true));
            } else if (str.Compare("N") == 0 || str.Compare("NORTH") == 0) {
                p_vAtoms.push_back(MarkAtom(1, eAxisLatitude, true));
            } else if (str.Compare("E") == 0 || str.Compare("EAST") == 0) {
                p_vAtoms.push_back(MarkAtom(1, eAxisLongitude, true));
            } else if (IsFormatName(str)) {
                p_vAtoms.push_back({SAtom::eFormat, str});
            } else if ((eAxis = LabelAxis(str)) != eAxisNone) {
                SAtom atom{SAtom::eLabel, str};
                atom.eAxis = eAxis;
                p_vAtoms.push_back(atom);
            } else if (!IsPassedOverWord(str) &&
                       !((str.Compare("X") == 0 || str.Compare("Y") == 0) && i + 1 < nItems &&
                         p_vItems[i + 1].Kind() == CCoordinateItem::eSeparators &&
                         (p_vItems[i + 1].Text()[0] == ':' || p_vItems[i + 1].Text()[0] == '='))) {
                // "X: 1748736 Y: 5427916" as GIS programs write it: with its
                // colon, so that no mistyped letter is passed over.
                return false;
            }
            bNumberOpen = false;
            break;
        }
        }
    }
    return true;
}

// The atoms without the format names, which say nothing of the values.
std::vector<SAtom> ValueAtoms(std::vector<SAtom> const& p_vAtoms, size_t p_iBegin, size_t p_iEnd)
{
    std::vector<SAtom> v;
    for (size_t i = p_iBegin; i < p_iEnd; ++i)
        if (p_vAtoms[i].eKind != SAtom::eFormat)
            v.push_back(p_vAtoms[i]);
    return v;
}

int CountNumbers(std::vector<SAtom> const& p_vAtoms)
{
    int n = 0;
    for (SAtom const& atom : p_vAtoms)
        n += atom.eKind == SAtom::eNumber ? 1 : 0;
    return n;
}

// One value: degrees, then minutes and seconds if given, only the last with
// decimals, a label before them, and at most one mark: a sign before its
// numbers, or a hemisphere letter or word before or after them.
struct SValue {
    double dValue = 0;
    // The characters of its number when it is one number.
    int nLength = 0;
    EAxis eAxis = eAxisNone;
    // One token of digits, with no mark or only E or N: the figures of a grid
    // reference. Minutes, seconds, a decimal point, a mark of degrees,
    // metres, S, W or a sign make the value something else ("E174 2" with
    // "S39 16" is no reference).
    bool bFiguresOnly = false;
    // One number with no mark that makes it negative or an angle's part: a
    // full grid coordinate.
    bool bGridValue = false;
    // Metres follow it: a grid coordinate, never degrees.
    bool bMetres = false;
    // The unit of its last digit, in degrees or grid metres.
    double dStep = 1;
};

bool ReadValue(std::vector<SAtom> const& p_vAtoms, size_t p_iBegin, size_t p_iEnd, SValue& p_value)
{
    enum { eBefore, eInNumbers, eAfter } ePhase = eBefore;
    SAtom const* pMark = nullptr;
    SAtom const* pLabel = nullptr;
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
            // A sign stands before the numbers ("41.2-" is a typo); a
            // hemisphere letter before or after them.
            if (pMark || (ePhase != eBefore && !atom.bLetter))
                return false;
            pMark = &atom;
            if (ePhase == eInNumbers)
                ePhase = eAfter;
            break;
        case SAtom::eLabel:
            if (pLabel || ePhase != eBefore)
                return false;
            pLabel = &atom;
            break;
        case SAtom::eNumber:
            if (ePhase == eAfter || nNumbers == 3)
                return false;
            ePhase = eInNumbers;
            apNumbers[nNumbers++] = &atom;
            break;
        case SAtom::eFormat:
            break;
        }
    }
    if (nNumbers == 0)
        return false;
    // The parts run degrees, minutes, seconds, none left out: a number is the
    // part its mark names, or without one the part after the one before it.
    // "45°52.3″" leaves the minutes out and may be 52.3 seconds or minutes
    // mismarked: refused. Only the last part has decimals ("S39.1 10" is no
    // angle), and the parts after the degrees start with a digit ("174′.7633"
    // is a typo).
    EPart aeParts[3] = {};
    bool bMarked = false, bMetres = false;
    for (int i = 0; i < nNumbers; ++i) {
        SAtom const& number = *apNumbers[i];
        aeParts[i] = EPart(i);
        if (number.ePart != ePartNone && number.ePart != aeParts[i])
            return false;
        if ((i + 1 < nNumbers && number.str.Find('.') >= 0) || (i > 0 && number.str[0] == '.'))
            return false;
        bMarked = bMarked || number.ePart != ePartNone;
        bMetres = bMetres || number.bMetres;
    }
    const int iPoint = apNumbers[nNumbers - 1]->str.Find('.');
    const int nDecimals = iPoint < 0 ? 0 : apNumbers[nNumbers - 1]->str.GetLength() - iPoint - 1;
    p_value.dStep = std::pow(10.0, -nDecimals) / std::pow(60.0, aeParts[nNumbers - 1]);
    double dValue = platform::ParseDouble(apNumbers[0]->str);
    if (nNumbers >= 2 && !(dValue <= 180))
        return false;
    // Sixty minutes or seconds are still accepted.
    for (int i = 1; i < nNumbers; ++i) {
        const double dPart = platform::ParseDouble(apNumbers[i]->str);
        if (dPart > 60)
            return false;
        dValue += dPart / std::pow(60.0, aeParts[i]);
    }
    const int nSign = pMark ? pMark->nSign : 1;
    const EAxis eMarkAxis = pMark ? pMark->eAxis : eAxisNone;
    const EAxis eLabelAxis = pLabel ? pLabel->eAxis : eAxisNone;
    if (eMarkAxis != eAxisNone && eLabelAxis != eAxisNone && eMarkAxis != eLabelAxis)
        return false;
    p_value.dValue = dValue * nSign;
    p_value.nLength = apNumbers[0]->str.GetLength();
    p_value.eAxis = eMarkAxis != eAxisNone ? eMarkAxis : eLabelAxis;
    p_value.bGridValue = nNumbers == 1 && nSign > 0 && !bMarked;
    // Metres say a grid coordinate, whole: "485m 380m" is no reference.
    if (bMetres && !p_value.bGridValue)
        return false;
    p_value.bMetres = bMetres;
    p_value.bFiguresOnly =
        p_value.bGridValue && !bMetres && apNumbers[0]->str.Find('.') < 0 && (!pMark || pMark->bLetter);
    return true;
}

// Where a whole position typed into one field divides into its two values:
// the index of the first atom of the second. A label between the numbers
// starts the second value ("Lat 41 17 Lon 174 46 34"); else a mark between
// the numbers divides them (it starts the second value when the first has
// its mark in front or when it is a sign, and ends the first otherwise);
// else a break does ("E172 50.1, 45 48.416 S"); else a number marked as
// degrees starts the second ("41°17′ 174°46′34″"); and without hemisphere
// letters the count of numbers: 1 + 1, 2 + 2, 3 + 2 or 3 + 3.
bool DivideWholePosition(std::vector<SAtom> const& p_vAtoms, size_t& p_iSecond)
{
    std::vector<size_t> vNumbers;
    for (size_t i = 0; i < p_vAtoms.size(); ++i)
        if (p_vAtoms[i].eKind == SAtom::eNumber)
            vNumbers.push_back(i);
    const size_t nNumbers = vNumbers.size();
    if (nNumbers < 2)
        return false;
    std::vector<size_t> vLabels, vDegrees;
    for (size_t i = vNumbers.front() + 1; i < vNumbers.back(); ++i)
        if (p_vAtoms[i].eKind == SAtom::eLabel)
            vLabels.push_back(i);
    if (vLabels.size() > 1)
        return false;
    if (vLabels.size() == 1) {
        // Between the numbers a hemisphere letter may end the first value and
        // a break stand before the label, in that order.
        for (size_t i = vLabels[0] + 1; i < vNumbers.back(); ++i)
            if (p_vAtoms[i].eKind == SAtom::eBreak)
                return false;
        bool bMark = false;
        for (size_t i = vLabels[0]; i-- > vNumbers.front() && p_vAtoms[i].eKind != SAtom::eNumber;) {
            if (p_vAtoms[i].eKind == SAtom::eBreak && bMark)
                return false;
            bMark = bMark || p_vAtoms[i].eKind == SAtom::eMark;
        }
        p_iSecond = vLabels[0];
        return true;
    }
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
        if (p_vAtoms[vNumbers[k]].ePart == ePartDegrees)
            vDegrees.push_back(vNumbers[k]);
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
        // A comma between the numbers stands where the mark divides them
        // ("39 16.5 S, 174 2.25 E"), or the two say different things.
        for (size_t i : vBreaks)
            if (i != (bStartsSecond ? iMark - 1 : iMark + 1))
                return false;
        return true;
    }
    if (nGapsBroken == 1) {
        p_iSecond = vBreaks[0];
        return true;
    }
    if (nGapsBroken > 1 || vDegrees.size() > 1)
        return false;
    if (vDegrees.size() == 1) {
        p_iSecond = vDegrees[0];
        return true;
    }
    // With hemisphere letters and no comma each value carries its own:
    // "S41 0.000" is one latitude, not a position on the prime meridian.
    if (bLetters)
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

// Whether a format's name before a position says what the texts are read as:
// a grid's name the format's grid, a datum's name the datum its degrees are
// taken in. "WGS84 E174 S41" pasted while the format is NZGD49 would land
// some 200 m off, "UTM4 E0500000 N7650000" under NZTM elsewhere entirely.
bool FormatNameAgrees(CAsciiString const& p_strName, EDisplayFormat p_format)
{
    const EDisplayFormat named = NamedFormat(p_strName);
    if (DisplayFormatIsGrid(named))
        return DisplayFormatGrid(named) == DisplayFormatGrid(p_format);
    return DisplayFormatIsNZGD49(named) == DisplayFormatIsNZGD49(p_format);
}

// Whether a grid format shows a position again: its whole metres in the
// grid name a position in the format's window, as the display writes them.
// Any position for the other formats.
bool InDisplayFormatGrid(CWorldPoint p_pt, EDisplayFormat p_format)
{
    CWorldPoint ptBack;
    return !DisplayFormatIsGrid(p_format) || (p_pt.SetProjection(DisplayFormatGrid(p_format)) &&
                                               GridInDisplayFormatWindow(p_pt.East(), p_pt.North(), p_format, ptBack));
}

// A typed latitude and longitude in the format's datum; true when they lie in
// the format's window. Semicircles truncate toward zero, and the datum shift
// goes there and back: a position typed on the window's edge ("S33", "E164")
// would be stored a step beyond it, so the nearest steps inside are taken.
// A grid format shows whole metres of its grid, which on the edge may name a
// position beyond it: there the nearest whole metre inside is taken, or the
// position is refused, never stored where the format cannot show it again.
bool TryLatLon(double p_dLat, double p_dLon, EDisplayFormat p_format, CWorldPoint& p_ptResult)
{
    if (!InDisplayFormatWindow(p_dLat, p_dLon, p_format) ||
        (DisplayFormatIsNZGD49(p_format) && !NZGD49ToNZGD2000(p_dLat, p_dLon, p_dLat, p_dLon)))
        return false;
    int nLat = 0, nLon = 0;
    if (!DegreesToSemiCircles(p_dLat, p_dLon, nLat, nLon))
        return false;
    std::vector<CWorldPoint> vSteps;
    constexpr int knMaxSteps = 2;
    for (int nRing = 0; nRing <= knMaxSteps; ++nRing)
        for (int dLat = -nRing; dLat <= nRing; ++dLat)
            for (int dLon = -nRing; dLon <= nRing; ++dLon) {
                const int64_t nStepLat = int64_t(nLat) + dLat, nStepLon = int64_t(nLon) + dLon;
                if (std::max(std::abs(dLat), std::abs(dLon)) != nRing || nStepLat != ClampToInt(nStepLat) ||
                    nStepLon != ClampToInt(nStepLon))
                    continue;
                vSteps.emplace_back();
                vSteps.back().Set(static_cast<int>(nStepLat), static_cast<int>(nStepLon), 0, 0);
            }
    for (CWorldPoint const& pt : vSteps)
        if (ValidateDisplayFormat(pt, p_format)) {
            p_ptResult = pt;
            return true;
        }
    if (DisplayFormatIsGrid(p_format)) {
        for (CWorldPoint ptGrid : vSteps) {
            if (!ptGrid.SetProjection(DisplayFormatGrid(p_format)))
                continue;
            for (auto [nEast, nNorth] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1},
                                         std::pair{1, 1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{-1, -1}}) {
                CWorldPoint ptBack, pt;
                if (!GridInDisplayFormatWindow(ptGrid.East() + nEast, ptGrid.North() + nNorth, p_format, ptBack))
                    continue;
                pt.Set(ptBack.Latitude(), ptBack.Longitude(), 0, 0);
                if (ValidateDisplayFormat(pt, p_format)) {
                    p_ptResult = pt;
                    return true;
                }
            }
            break;
        }
        return false;
    }
    // NZGD49 values are held to the window as typed: where the datum grid's
    // shift back fails at its edge, the position stands as shifted.
    CWorldPoint pt;
    pt.Set(nLat, nLon, 0, 0);
    if (!DisplayFormatIsNZGD49(p_format))
        return false;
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

// The two values of a whole position typed into one field, or the halves of
// a six- or eight-figure reference typed whole. Two labels before the
// numbers name the values in their order ("Lat/Lon: -41.28, 174.77").
bool ReadWholePosition(std::vector<SAtom> const& p_vAtoms, SValue& p_v1, SValue& p_v2, EAbbreviation& p_eAbbreviation)
{
    std::vector<EAxis> vHeader;
    size_t iValues = 0;
    for (; iValues < p_vAtoms.size(); ++iValues) {
        SAtom const& atom = p_vAtoms[iValues];
        if (atom.eKind == SAtom::eLabel)
            vHeader.push_back(atom.eAxis);
        else if (atom.eKind != SAtom::eBreak || vHeader.empty())
            break;
    }
    if (vHeader.size() < 2) {
        vHeader.clear();
        iValues = 0;
    }
    if (vHeader.size() > 2 || (vHeader.size() == 2 && vHeader[0] == vHeader[1]))
        return false;
    const std::vector<SAtom> vAtoms(p_vAtoms.begin() + static_cast<long>(iValues), p_vAtoms.end());
    SValue whole;
    size_t iSecond = 0;
    if (ReadValue(vAtoms, 0, vAtoms.size(), whole) && whole.bFiguresOnly &&
        (whole.nLength == 6 || whole.nLength == 8)) {
        p_eAbbreviation = whole.nLength == 6 ? eSixFigure : eEightFigure;
        const double dSplit = p_eAbbreviation == eSixFigure ? 1000 : 10000;
        p_v1 = p_v2 = whole;
        p_v1.dValue = std::trunc(whole.dValue / dSplit);
        p_v2.dValue = std::trunc(whole.dValue - dSplit * p_v1.dValue);
        p_v1.eAxis = p_v2.eAxis = eAxisNone;
    } else {
        if (!DivideWholePosition(vAtoms, iSecond) || !ReadValue(vAtoms, 0, iSecond, p_v1) ||
            !ReadValue(vAtoms, iSecond, vAtoms.size(), p_v2))
            return false;
        p_eAbbreviation = AbbreviationOf(p_v1, p_v2);
    }
    if (vHeader.size() == 2) {
        // The header's labels and the values' own marks or labels agree.
        for (auto [pValue, eAxis] : {std::pair{&p_v1, vHeader[0]}, std::pair{&p_v2, vHeader[1]}}) {
            if (pValue->eAxis != eAxisNone && pValue->eAxis != eAxis)
                return false;
            pValue->eAxis = eAxis;
        }
    }
    return true;
}

// Two values as latitude and longitude, else as grid coordinates; after a
// map sheet's code or with metres only as grid coordinates.
bool TryPosition(SValue const& p_v1, SValue const& p_v2, EAbbreviation p_eAbbreviation, bool p_bSheet,
                 EDisplayFormat p_format, CWorldPoint const& p_ptReference, CWorldPoint& p_ptResult)
{
    if (!p_bSheet && p_eAbbreviation == eFull && !p_v1.bMetres && !p_v2.bMetres && std::fabs(p_v1.dValue) <= 180 &&
        std::fabs(p_v2.dValue) <= 180 && TryDegrees(p_v1, p_v2, p_format, p_ptResult))
        return true;
    return TryGrid(p_v1, p_v2, p_eAbbreviation, p_format, p_ptReference, p_ptResult);
}

constexpr double kdMetresPerDegree = 111320;

// Half of the status bar's line: a whole position after a format's name. The
// position and the unit of its texts' last digits, in metres.
bool ReadHalfLine(std::vector<SAtom> const& p_vAtoms, size_t p_iBegin, size_t p_iEnd, EDisplayFormat p_format,
                  CWorldPoint const& p_ptReference, CWorldPoint& p_pt, double& p_dStepMetres)
{
    const std::vector<SAtom> vAtoms = ValueAtoms(p_vAtoms, p_iBegin, p_iEnd);
    SValue v1, v2;
    EAbbreviation eAbbreviation = eFull;
    if (!ReadWholePosition(vAtoms, v1, v2, eAbbreviation) || eAbbreviation != eFull ||
        !TryPosition(v1, v2, eAbbreviation, false, p_format, p_ptReference, p_pt))
        return false;
    const double dStep = std::max(v1.dStep, v2.dStep);
    // Grid coordinates are read to the metre.
    p_dStepMetres = p_pt.Projection() != eProjNone ? std::max(dStep, 1.0) : dStep * kdMetresPerDegree;
    return true;
}

// The status bar's whole line, "NZTM E1689491 N5652193  NZGD2000 E174°2.250'
// S39°16.500'": its grid position and the same place's latitude and
// longitude, each after its format's name. Read as its first half when the
// two name one place to the texts' precision; a line whose halves part
// further holds a typo.
bool ReadStatusLine(std::vector<SAtom> const& p_vAtoms, size_t p_iSecondHalf, EDisplayFormat p_format,
                    CWorldPoint const& p_ptReference, CWorldPoint& p_ptResult)
{
    CWorldPoint pt1, pt2;
    double dStep1 = 0, dStep2 = 0;
    if (!ReadHalfLine(p_vAtoms, 0, p_iSecondHalf, p_format, p_ptReference, pt1, dStep1) ||
        !ReadHalfLine(p_vAtoms, p_iSecondHalf, p_vAtoms.size(), p_format, p_ptReference, pt2, dStep2))
        return false;
    const double dLat1 = pt1.LatitudeAsDegrees(), dLat2 = pt2.LatitudeAsDegrees();
    double dLon = std::fabs(pt1.LongitudeAsDegrees() - pt2.LongitudeAsDegrees());
    if (dLon > 180)
        dLon = 360 - dLon;
    const double dNorth = (dLat1 - dLat2) * kdMetresPerDegree;
    const double dEast = dLon * kdMetresPerDegree * std::cos(dLat1 * std::numbers::pi / 180);
    // Each half rounds or truncates to its last digit, in both directions; the
    // datum shift, there and back, adds a few centimetres.
    const double dTolerance = std::sqrt(2.0) * (dStep1 + dStep2) + 0.1;
    if (!(std::hypot(dNorth, dEast) <= dTolerance))
        return false;
    p_ptResult = pt1;
    return true;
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

namespace {

// The position two fields' atoms name.
bool ReadAtoms(std::vector<SAtom> const& p_vAtoms1, std::vector<SAtom> const& p_vAtoms2, bool p_bSheet,
               EDisplayFormat p_format, CWorldPoint const& p_ptReference, CWorldPoint& p_ptResult)
{
    for (std::vector<SAtom> const* pvAtoms : {&p_vAtoms1, &p_vAtoms2})
        for (SAtom const& atom : *pvAtoms)
            if (atom.eKind == SAtom::eFormat && !FormatNameAgrees(atom.str, p_format))
                return false;
    const int nNumbers1 = CountNumbers(p_vAtoms1), nNumbers2 = CountNumbers(p_vAtoms2);
    SValue v1, v2;
    EAbbreviation eAbbreviation = eFull;
    if (nNumbers1 > 0 && nNumbers2 > 0) {
        // Each field holds one value: no number crosses from one to the other.
        const std::vector<SAtom> vValue1 = ValueAtoms(p_vAtoms1, 0, p_vAtoms1.size());
        const std::vector<SAtom> vValue2 = ValueAtoms(p_vAtoms2, 0, p_vAtoms2.size());
        if (!ReadValue(vValue1, 0, vValue1.size(), v1) || !ReadValue(vValue2, 0, vValue2.size(), v2))
            return false;
        eAbbreviation = AbbreviationOf(v1, v2);
        return TryPosition(v1, v2, eAbbreviation, p_bSheet, p_format, p_ptReference, p_ptResult);
    }
    // One field holds the whole position, or a six- or eight-figure
    // reference; the other holds nothing, or a map sheet's code.
    std::vector<SAtom> const& vAtoms = nNumbers1 > 0 ? p_vAtoms1 : p_vAtoms2;
    for (SAtom const& atom : nNumbers1 > 0 ? p_vAtoms2 : p_vAtoms1)
        if (atom.eKind == SAtom::eMark || atom.eKind == SAtom::eLabel)
            return false;
    std::vector<size_t> viFormats;
    for (size_t i = 0; i < vAtoms.size(); ++i)
        if (vAtoms[i].eKind == SAtom::eFormat)
            viFormats.push_back(i);
    if (viFormats.size() == 2 && !p_bSheet && CountNumbers(ValueAtoms(vAtoms, 0, viFormats[1])) > 0)
        return ReadStatusLine(vAtoms, viFormats[1], p_format, p_ptReference, p_ptResult);
    if (viFormats.size() > 1)
        return false;
    return ReadWholePosition(ValueAtoms(vAtoms, 0, vAtoms.size()), v1, v2, eAbbreviation) &&
           TryPosition(v1, v2, eAbbreviation, p_bSheet, p_format, p_ptReference, p_ptResult);
}

// The fields' position with their dashes read one way.
bool ReadFields(SFieldTokens const& p_field1, SFieldTokens const& p_field2, EDashReading p_eAmbiguous,
                bool& p_bAmbiguous, EDisplayFormat p_format, CWorldPoint const& p_ptReference, CWorldPoint& p_ptResult)
{
    std::vector<SAtom> vAtoms1, vAtoms2;
    return Atoms(p_field1.vItems, p_eAmbiguous, p_bAmbiguous, vAtoms1) &&
           Atoms(p_field2.vItems, p_eAmbiguous, p_bAmbiguous, vAtoms2) &&
           ReadAtoms(vAtoms1, vAtoms2, p_field1.bSheet || p_field2.bSheet, p_format, p_ptReference, p_ptResult);
}

bool SamePosition(CWorldPoint const& p_pt1, CWorldPoint const& p_pt2)
{
    return p_pt1.Latitude() == p_pt2.Latitude() && p_pt1.Longitude() == p_pt2.Longitude() &&
           p_pt1.Projection() == p_pt2.Projection() && p_pt1.East() == p_pt2.East() && p_pt1.North() == p_pt2.North();
}

}  // namespace

bool StrToWorldCoord(void const* p_pText1, unsigned long p_nLength1, void const* p_pText2, unsigned long p_nLength2,
                     CWorldPoint& p_ptResult, EDisplayFormat p_format, CWorldPoint p_ptReference, void* p_pSheets)
{
    CMemoryTable* pSheets = static_cast<CMemoryTable*>(p_pSheets);
    SFieldTokens field1, field2;
    if (!Tokenize(FieldText(p_pText1, p_nLength1), field1, p_format, p_ptReference, pSheets) ||
        !Tokenize(FieldText(p_pText2, p_nLength2), field2, p_format, p_ptReference, pSheets))
        return false;
    // A dash that may divide the values or be the second one's minus is read
    // both ways: the text stands where one way names a position in the
    // format's window, or both name the same.
    bool bAmbiguous = false;
    CWorldPoint ptDivided, ptMinus;
    const bool bDivided =
        ReadFields(field1, field2, EDashReading::eDivider, bAmbiguous, p_format, p_ptReference, ptDivided);
    const bool bMinus = bAmbiguous &&
                        ReadFields(field1, field2, EDashReading::eMinus, bAmbiguous, p_format, p_ptReference, ptMinus);
    if ((!bDivided && !bMinus) || (bDivided && bMinus && !SamePosition(ptDivided, ptMinus)))
        return false;
    p_ptResult = bDivided ? ptDivided : ptMinus;
    return true;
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
    return InDisplayFormatGrid(p_pt, p_format);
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
    if (!IsDecimalNumber(strDegrees))
        return dNoValue;
    const double dDegrees = platform::ParseDouble(strDegrees);

    strRest.Trim();
    const int iSecondBlank = strRest.Find(' ');
    const CAsciiString strMinutes = iSecondBlank < 0 ? strRest : strRest.Left(iSecondBlank);
    CAsciiString strSeconds = iSecondBlank < 0 ? CAsciiString() : strRest.Mid(iSecondBlank + 1);
    strSeconds.Trim();
    if ((!strSeconds.IsEmpty() && !IsDecimalNumber(strSeconds)) ||
        (!strMinutes.IsEmpty() && !IsDecimalNumber(strMinutes)))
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
