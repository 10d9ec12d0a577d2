// Typos in position texts: every one-character mutation (inserted, deleted,
// doubled, swapped) of the texts the program writes and of forms users type,
// with the marks, dashes and blanks people's keyboards and word processors
// make among the inserted characters. Each mutated text is refused or read
// to the value a small strict reading below gives it; a lenient reader would
// take many of them as another place without a word.
#include "geodesy/CoordinateDisplay.h"
#include "geodesy/CoordinateText.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace geodesytest;

// ---------------------------------------------------------------- the strict reading

// Characters as code points; the texts are UTF-8.
std::vector<char32_t> CodePoints(std::string const& p_str)
{
    std::vector<char32_t> v;
    for (size_t i = 0; i < p_str.size();) {
        const unsigned char ch = static_cast<unsigned char>(p_str[i]);
        const int n = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? ch : ch & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < p_str.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(p_str[i + k]) & 0x3F);
        v.push_back(c);
        i += n;
    }
    return v;
}

std::string Utf8(std::vector<char32_t> const& p_v)
{
    std::string str;
    for (char32_t c : p_v) {
        if (c < 0x80) {
            str += static_cast<char>(c);
        } else if (c < 0x800) {
            str += static_cast<char>(0xC0 | (c >> 6));
            str += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            str += static_cast<char>(0xE0 | (c >> 12));
            str += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            str += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return str;
}

// What a character is to the strict reading.
enum class EChar { eDigit, eLetter, eBlank, eDegree, eMinute, eSecond, eDash, ePlus, eBreak, eColon, eOther };

EChar Kind(char32_t c)
{
    if ((c >= '0' && c <= '9') || c == '.')
        return EChar::eDigit;
    if (c >= 'A' && c <= 'Z')
        return EChar::eLetter;
    switch (c) {
    case ' ':
    case '\t':
    case 0xA0:
        return EChar::eBlank;
    case 0xB0:  // degree sign
    case 0xBA:  // masculine ordinal
        return EChar::eDegree;
    case '\'':
    case 0x2032:  // prime
    case 0x2019:  // right single quote
        return EChar::eMinute;
    case '"':
    case 0x2033:  // double prime
    case 0x201D:  // right double quote
        return EChar::eSecond;
    case '-':
    case 0x2010:  // hyphen
    case 0x2011:  // non-breaking hyphen
    case 0x2013:  // en dash
    case 0x2014:  // em dash
    case 0x2212:  // minus sign
        return EChar::eDash;
    case '+':
        return EChar::ePlus;
    case ',':
    case ';':
        return EChar::eBreak;
    case ':':
        return EChar::eColon;
    default:
        return EChar::eOther;
    }
}

enum EStrictAxis { eNoAxis, eNorth, eEast };

struct SToken {
    enum EKind { eNumber, eHemisphere, eSign, eBreak, eLabel, eFormat } eKind;
    std::string str;
    int nSign = 1;
    EStrictAxis eAxis = eNoAxis;
    // A number's part (0 degrees, 1 minutes, 2 seconds) when marked, and
    // whether metres follow it.
    int nPart = -1;
    bool bMetres = false;
};

bool IsAnyOf(std::string const& p_str, std::initializer_list<char const*> p_list)
{
    return std::any_of(p_list.begin(), p_list.end(), [&p_str](char const* sz) { return p_str == sz; });
}

// Digits with one decimal point at most and a digit at least.
bool IsNumber(std::string const& p_str)
{
    int nPoints = 0, nDigits = 0;
    for (char ch : p_str)
        (ch == '.' ? nPoints : nDigits) += 1;
    return nPoints <= 1 && nDigits >= 1;
}

int PartOfWord(std::string const& p_str)
{
    return IsAnyOf(p_str, {"DEG", "DEGREE", "DEGREES"})    ? 0
           : IsAnyOf(p_str, {"MIN", "MINUTE", "MINUTES"}) ? 1
           : IsAnyOf(p_str, {"SEC", "SECOND", "SECONDS"}) ? 2
                                                          : -1;
}

// A text in quotes is the text; blanks around it and a full stop ending it,
// as a sentence ends, say nothing either.
std::vector<char32_t> Unwrapped(std::string const& p_str)
{
    std::vector<char32_t> v = CodePoints(p_str);
    for (char32_t& c : v)
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
    auto trim = [&v]() {
        while (!v.empty() && Kind(v.front()) == EChar::eBlank)
            v.erase(v.begin());
        while (!v.empty() && Kind(v.back()) == EChar::eBlank)
            v.pop_back();
        if (v.size() >= 2 && v.back() == '.' && v[v.size() - 2] != '.') {
            v.pop_back();
            while (!v.empty() && Kind(v.back()) == EChar::eBlank)
                v.pop_back();
        }
    };
    trim();
    // Quotes of any shape: two apostrophes, primes or double quotes.
    if (v.size() >= 2 && (Kind(v.front()) == EChar::eMinute || Kind(v.front()) == EChar::eSecond) &&
        Kind(v.back()) == Kind(v.front())) {
        v = std::vector<char32_t>(v.begin() + 1, v.end() - 1);
        trim();
    }
    return v;
}

// The tokens of one field. A mark or part word (°, ′, ″, two apostrophes,
// DEG, MIN, SEC) names the part of the number just before it, blanks
// between or not; M, ME and MN follow a grid coordinate. A dash with a blank
// on each side between two numbers, and no comma beside it, is a break; a
// dash or plus right before a number (blanks between or not), not glued to
// the number before it, is a sign; without a sign or hemisphere before it,
// a dash that stands for both is read as p_bMinus says, and p_bEither set.
// Letters make hemispheres, labels, units
// and format names; a word glued to the digits after it must be a
// hemisphere or a part's word, or make a map sheet's code. Anything else: no
// reading.
std::optional<std::vector<SToken>> Tokens(std::string const& p_str, bool p_bMinus, bool& p_bEither, bool& p_bSheet)
{
    const std::vector<char32_t> v = Unwrapped(p_str);
    auto kind = [&v](size_t i) { return i < v.size() ? Kind(v[i]) : EChar::eBlank; };
    bool bNumberBefore = false;
    size_t iLastDigit = 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (kind(i) == EChar::eDigit)
            iLastDigit = i;
    std::vector<SToken> vTokens;
    // The last token is a number a mark may still follow.
    bool bOpen = false;
    for (size_t i = 0; i < v.size();) {
        const EChar e = kind(i);
        if (e == EChar::eBlank) {
            ++i;
            continue;
        }
        if (e == EChar::eDegree || e == EChar::eMinute || e == EChar::eSecond) {
            const bool bDouble = e == EChar::eMinute && kind(i + 1) == EChar::eMinute;
            if (!bOpen || vTokens.back().nPart >= 0)
                return std::nullopt;
            vTokens.back().nPart = e == EChar::eDegree ? 0 : e == EChar::eSecond || bDouble ? 2 : 1;
            bOpen = false;
            i += bDouble ? 2 : 1;
            continue;
        }
        const bool bNumberOpen = bOpen;
        bOpen = false;
        if (e == EChar::eColon) {
            ++i;
            continue;
        }
        // A doubled break is one.
        if (e == EChar::eBreak && !vTokens.empty() && vTokens.back().eKind == SToken::eBreak) {
            ++i;
            continue;
        }
        if (e == EChar::eBreak) {
            vTokens.push_back({SToken::eBreak, ","});
            ++i;
            continue;
        }
        if (e == EChar::eDash || e == EChar::ePlus) {
            bool bBreakBeside = false;
            for (size_t k = i; k > 0 && kind(k - 1) != EChar::eDigit && kind(k - 1) != EChar::eLetter; --k)
                bBreakBeside = bBreakBeside || kind(k - 1) == EChar::eBreak;
            size_t iNext = i + 1;
            while (iNext < v.size() && kind(iNext) != EChar::eDigit && kind(iNext) != EChar::eLetter) {
                bBreakBeside = bBreakBeside || kind(iNext) == EChar::eBreak;
                ++iNext;
            }
            size_t iAfter = i + 1;
            while (kind(iAfter) == EChar::eBlank && iAfter < v.size())
                ++iAfter;
            const bool bSign =
                iAfter < v.size() && kind(iAfter) == EChar::eDigit && !(i > 0 && kind(i - 1) == EChar::eDigit);
            const bool bDivider = e == EChar::eDash && i > 0 && kind(i - 1) == EChar::eBlank && i + 1 < v.size() &&
                                  kind(i + 1) == EChar::eBlank && bNumberBefore && iLastDigit > i && !bBreakBeside;
            // Without a sign or hemisphere before it, a spaced dash before a
            // number may be either.
            const bool bEither = bDivider && bSign && std::none_of(vTokens.begin(), vTokens.end(), [](SToken const& t) {
                                     return t.eKind == SToken::eSign || t.eKind == SToken::eHemisphere;
                                 });
            p_bEither = p_bEither || bEither;
            if (bDivider && !(bEither && p_bMinus)) {
                vTokens.push_back({SToken::eBreak, "-"});
                ++i;
                continue;
            }
            if (!bSign)
                return std::nullopt;
            SToken sign{SToken::eSign, e == EChar::eDash ? "-" : "+"};
            sign.nSign = e == EChar::eDash ? -1 : 1;
            vTokens.push_back(sign);
            ++i;
            continue;
        }
        if (e == EChar::eDigit) {
            std::string str;
            while (kind(i) == EChar::eDigit && i < v.size())
                str += static_cast<char>(v[i++]);
            if (!IsNumber(str))
                return std::nullopt;
            vTokens.push_back({SToken::eNumber, str});
            bNumberBefore = true;
            bOpen = true;
            continue;
        }
        if (e != EChar::eLetter)
            return std::nullopt;
        // Format names, which may hold digits, first; "NZGD 2000" and
        // "WGS-84" are names too.
        bool bFormat = false;
        for (auto [szLetters, szDigits] : {std::pair{"NZTM", "2000"}, std::pair{"NZTM", ""},
                                           std::pair{"NZGD", "2000"}, std::pair{"WGS", "84"}}) {
            const std::vector<char32_t> vLetters = CodePoints(szLetters), vDigits = CodePoints(szDigits);
            size_t n = vLetters.size();
            if ((i > 0 && kind(i - 1) == EChar::eDigit) || i + n > v.size() ||
                !std::equal(vLetters.begin(), vLetters.end(), v.begin() + static_cast<long>(i)))
                continue;
            const bool bApart = !vDigits.empty() && std::string(szLetters) != "NZTM" &&
                                (kind(i + n) == EChar::eBlank || kind(i + n) == EChar::eDash) && i + n < v.size();
            n += bApart ? 1 : 0;
            if (i + n + vDigits.size() > v.size() ||
                !std::equal(vDigits.begin(), vDigits.end(), v.begin() + static_cast<long>(i + n)))
                continue;
            n += vDigits.size();
            if (kind(i + n) == EChar::eDigit || kind(i + n) == EChar::eLetter)
                continue;
            vTokens.push_back({SToken::eFormat, std::string(szLetters) + szDigits});
            i += n;
            bFormat = true;
            break;
        }
        if (bFormat)
            continue;
        const bool bAfterDigit = i > 0 && kind(i - 1) == EChar::eDigit;
        std::string str;
        while (kind(i) == EChar::eLetter && i < v.size())
            str += static_cast<char>(v[i++]);
        const bool bHemisphere = IsAnyOf(str, {"N", "S", "E", "W", "NORTH", "SOUTH", "EAST", "WEST"});
        if (kind(i) == EChar::eDigit && i < v.size() && !bHemisphere && PartOfWord(str) < 0) {
            // One or two letters and one or two digits on their own: a map
            // sheet's code, and the figures are a grid position.
            size_t iEnd = i;
            while (iEnd < v.size() && v[iEnd] >= '0' && v[iEnd] <= '9')
                ++iEnd;
            if (bAfterDigit || str.size() > 2 || iEnd - i > 2 || (iEnd < v.size() && (kind(iEnd) == EChar::eDigit ||
                                                                                        kind(iEnd) == EChar::eLetter)))
                return std::nullopt;
            p_bSheet = true;
            i = iEnd;
            continue;
        }
        if (bHemisphere) {
            SToken mark{SToken::eHemisphere, str};
            mark.nSign = str[0] == 'S' || str[0] == 'W' ? -1 : 1;
            mark.eAxis = str[0] == 'S' || str[0] == 'N' ? eNorth : eEast;
            vTokens.push_back(mark);
        } else if (PartOfWord(str) >= 0) {
            if (!bNumberOpen || vTokens.back().nPart >= 0)
                return std::nullopt;
            vTokens.back().nPart = PartOfWord(str);
        } else if (IsAnyOf(str, {"M", "ME", "MN"})) {
            if (!bNumberOpen || vTokens.back().bMetres)
                return std::nullopt;
            vTokens.back().bMetres = true;
            if (str.size() == 2) {
                SToken mark{SToken::eHemisphere, str.substr(1)};
                mark.eAxis = str[1] == 'N' ? eNorth : eEast;
                vTokens.push_back(mark);
            }
        } else if (IsAnyOf(str, {"LAT", "LATITUDE", "NORTHING", "NORTHINGS", "LON", "LONG", "LONGITUDE", "EASTING",
                                 "EASTINGS"})) {
            SToken label{SToken::eLabel, str};
            label.eAxis = IsAnyOf(str, {"LAT", "LATITUDE", "NORTHING", "NORTHINGS"}) ? eNorth : eEast;
            vTokens.push_back(label);
        } else if (!IsAnyOf(str, {"GPS", "LOCATION", "COORDINATES", "POSITION"})) {
            return std::nullopt;
        }
    }
    return vTokens;
}

struct SStrictValue {
    double d = 0;
    EStrictAxis eAxis = eNoAxis;
    // One number, none of S, W, a minus or a part's mark: a grid coordinate.
    bool bGrid = false;
    bool bMetres = false;
};

// Locale-free: the tests run under a decimal-comma locale.
double Number(std::string const& p_str)
{
    const std::string str = "0" + p_str;
    double d = 0;
    std::from_chars(str.data(), str.data() + str.size(), d);
    return d;
}

// Degrees, then minutes and seconds (sixty at most), each marked as what it
// is or not at all, only the last with decimals and the later ones starting
// with a digit; a label before them; a sign before them or a hemisphere
// before or after them; breaks only around them.
std::optional<SStrictValue> Value(std::vector<SToken> const& p_v, size_t p_iBegin, size_t p_iEnd)
{
    std::vector<SToken const*> vNumbers;
    SToken const* pMark = nullptr;
    SToken const* pLabel = nullptr;
    bool bAfter = false;
    for (size_t i = p_iBegin; i < p_iEnd; ++i) {
        SToken const& t = p_v[i];
        switch (t.eKind) {
        case SToken::eNumber:
            if (bAfter)
                return std::nullopt;
            vNumbers.push_back(&t);
            break;
        case SToken::eHemisphere:
        case SToken::eSign:
            if (pMark || (t.eKind == SToken::eSign && !vNumbers.empty()))
                return std::nullopt;
            pMark = &t;
            bAfter = !vNumbers.empty();
            break;
        case SToken::eLabel:
            if (pLabel || !vNumbers.empty() || pMark)
                return std::nullopt;
            pLabel = &t;
            break;
        case SToken::eBreak:
            bAfter = !vNumbers.empty();
            break;
        case SToken::eFormat:
            return std::nullopt;
        }
    }
    if (vNumbers.empty() || vNumbers.size() > 3)
        return std::nullopt;
    SStrictValue value;
    int nPart = -1;
    bool bMarked = false;
    for (size_t i = 0; i < vNumbers.size(); ++i) {
        std::string const& str = vNumbers[i]->str;
        const int nThis = nPart + 1;
        if (vNumbers[i]->nPart >= 0 && vNumbers[i]->nPart != nThis)
            return std::nullopt;
        if ((i + 1 < vNumbers.size() && str.find('.') != std::string::npos) || (i > 0 && str[0] == '.'))
            return std::nullopt;
        if (vNumbers[i]->bMetres && vNumbers.size() > 1)
            return std::nullopt;
        const double d = Number(str);
        if ((i == 0 && vNumbers.size() > 1 && d > 180) || (i > 0 && d > 60))
            return std::nullopt;
        value.d += d / std::pow(60.0, nThis);
        nPart = nThis;
        bMarked = bMarked || vNumbers[i]->nPart >= 0;
    }
    const bool bNegative = pMark && pMark->nSign < 0;
    value.d = bNegative ? -value.d : value.d;
    const EStrictAxis eMarkAxis = pMark ? pMark->eAxis : eNoAxis, eLabelAxis = pLabel ? pLabel->eAxis : eNoAxis;
    if (eMarkAxis != eNoAxis && eLabelAxis != eNoAxis && eMarkAxis != eLabelAxis)
        return std::nullopt;
    value.eAxis = eMarkAxis != eNoAxis ? eMarkAxis : eLabelAxis;
    value.bGrid = vNumbers.size() == 1 && !bNegative && !bMarked;
    value.bMetres = vNumbers[0]->bMetres;
    if (value.bMetres && !value.bGrid)
        return std::nullopt;
    return value;
}

// What a text names: latitude and longitude, or grid east and north.
struct SPlace {
    bool bGrid = false;
    double dLat = 0, dLon = 0;
    int nEast = 0, nNorth = 0;
};

// The values as latitude and longitude (their hemispheres or labels say
// which, else the first is the longitude if the window takes it so), else
// as grid coordinates of the format's grid.
std::optional<SPlace> Place(SStrictValue const& p_v1, SStrictValue const& p_v2, EDisplayFormat p_format,
                            bool p_bGridOnly)
{
    if (p_v1.eAxis != eNoAxis && p_v1.eAxis == p_v2.eAxis)
        return std::nullopt;
    const bool bFirstIsLat = p_v1.eAxis == eNorth || p_v2.eAxis == eEast;
    const bool bFirstIsLon = p_v1.eAxis == eEast || p_v2.eAxis == eNorth;
    if (!p_bGridOnly && std::fabs(p_v1.d) <= 180 && std::fabs(p_v2.d) <= 180 && !p_v1.bMetres && !p_v2.bMetres) {
        if (!bFirstIsLat && ValidateDisplayFormat(At(p_v2.d, p_v1.d), p_format) &&
            InDisplayFormatWindow(p_v2.d, p_v1.d, p_format))
            return SPlace{false, p_v2.d, p_v1.d};
        if (!bFirstIsLon && ValidateDisplayFormat(At(p_v1.d, p_v2.d), p_format) &&
            InDisplayFormatWindow(p_v1.d, p_v2.d, p_format))
            return SPlace{false, p_v1.d, p_v2.d};
    }
    if (!p_v1.bGrid || !p_v2.bGrid)
        return std::nullopt;
    for (bool bSwap : {false, true}) {
        if ((bSwap && bFirstIsLon) || (!bSwap && bFirstIsLat))
            continue;
        CWorldPoint pt;
        const int nEast = static_cast<int>(bSwap ? p_v2.d : p_v1.d);
        const int nNorth = static_cast<int>(bSwap ? p_v1.d : p_v2.d);
        if (GridInDisplayFormatWindow(nEast, nNorth, p_format, pt))
            return SPlace{true, 0, 0, nEast, nNorth};
    }
    return std::nullopt;
}

// Every place a whole position in one field may name: divided at its one
// break between numbers, else anywhere both halves are values. A format's
// name may stand first.
std::vector<SPlace> WholePlaces(std::vector<SToken> v, EDisplayFormat p_format, bool p_bGridOnly)
{
    while (!v.empty() && v.front().eKind == SToken::eBreak)
        v.erase(v.begin());
    if (!v.empty() && v.front().eKind == SToken::eFormat)
        v.erase(v.begin());
    std::vector<size_t> viBreaks;
    size_t iFirstNumber = v.size(), iLastNumber = 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].eKind == SToken::eNumber) {
            iFirstNumber = std::min(iFirstNumber, i);
            iLastNumber = i;
        }
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].eKind == SToken::eBreak && i > iFirstNumber && i < iLastNumber)
            viBreaks.push_back(i);
    std::vector<SPlace> vPlaces;
    if (viBreaks.size() > 1)
        return vPlaces;
    for (size_t k = 1; k < v.size(); ++k) {
        if (!viBreaks.empty() && k != viBreaks[0])
            continue;
        std::optional<SStrictValue> v1 = Value(v, 0, k), v2 = Value(v, k, v.size());
        if (!v1 || !v2)
            continue;
        if (std::optional<SPlace> place = Place(*v1, *v2, p_format, p_bGridOnly))
            vPlaces.push_back(*place);
    }
    return vPlaces;
}

// The places the strict reading gives two fields, a dash that may be a
// divider or a minus read as p_bMinus says; none when it refuses them.
std::vector<SPlace> StrictPlaces(std::string const& p_str1, std::string const& p_str2, EDisplayFormat p_format,
                                 bool p_bMinus, bool& p_bEither)
{
    bool bSheet = false;
    std::optional<std::vector<SToken>> v1 = Tokens(p_str1, p_bMinus, p_bEither, bSheet),
                                       v2 = Tokens(p_str2, p_bMinus, p_bEither, bSheet);
    if (!v1 || !v2)
        return {};
    auto numbers = [](std::vector<SToken> const& p_v) {
        return std::count_if(p_v.begin(), p_v.end(), [](SToken const& t) { return t.eKind == SToken::eNumber; });
    };
    if (numbers(*v1) > 0 && numbers(*v2) > 0) {
        std::optional<SStrictValue> value1 = Value(*v1, 0, v1->size()), value2 = Value(*v2, 0, v2->size());
        if (!value1 || !value2)
            return {};
        std::optional<SPlace> place = Place(*value1, *value2, p_format, bSheet);
        return place ? std::vector<SPlace>{*place} : std::vector<SPlace>{};
    }
    if (!v1->empty() && !v2->empty())
        return {};
    return WholePlaces(v1->empty() ? *v2 : *v1, p_format, bSheet);
}

// Every place the strict reading gives two fields, with such a dash read
// either way.
std::vector<SPlace> StrictPlaces(std::string const& p_str1, std::string const& p_str2, EDisplayFormat p_format)
{
    bool bEither = false;
    std::vector<SPlace> vPlaces = StrictPlaces(p_str1, p_str2, p_format, false, bEither);
    if (bEither) {
        const std::vector<SPlace> vMinus = StrictPlaces(p_str1, p_str2, p_format, true, bEither);
        vPlaces.insert(vPlaces.end(), vMinus.begin(), vMinus.end());
    }
    return vPlaces;
}

bool SamePlace(CWorldPoint const& p_pt, SPlace const& p_place)
{
    if (p_place.bGrid)
        return p_pt.Projection() != eProjNone && p_pt.East() == p_place.nEast && p_pt.North() == p_place.nNorth;
    // A position typed on a window's edge moves a step or two inside it.
    constexpr double kdSteps = 3 * 180.0 / 2147483648.0;
    return std::fabs(p_pt.LatitudeAsDegrees() - p_place.dLat) <= kdSteps &&
           std::fabs(p_pt.LongitudeAsDegrees() - p_place.dLon) <= kdSteps;
}

// ---------------------------------------------------------------- the texts

struct SBase {
    EDisplayFormat format;
    std::string str1, str2;
};

std::string Text(CAsciiString const& p_str)
{
    return std::string(p_str, p_str.GetLength());
}

const std::string kstrDegree = "\xC2\xB0", kstrPrime = "\xE2\x80\xB2", kstrDoublePrime = "\xE2\x80\xB3";
const std::string kstrEnDash = "\xE2\x80\x93", kstrEmDash = "\xE2\x80\x94", kstrMinus = "\xE2\x88\x92";

std::vector<SBase> Bases()
{
    std::vector<SBase> v = {
        {eDisplayNZGD2000, "E174 2", "S39 16"},
        {eDisplayNZGD2000, "E174 2.25", "S39" + kstrDegree + "16'30\""},
        {eDisplayNZGD2000, "174.0375", "-39.275"},
        {eDisplayNZGD2000, "174 45 E", "39 30 S"},
        {eDisplayNZGD2000, "174.0375E", "39.275S"},
        {eDisplayNZGD2000, "174" + kstrDegree + "2'15\"E", "39" + kstrDegree + "16'30\"S"},
        {eDisplayNZGD2000, "174 2.25 east", "39 16.5 south"},
        {eDisplayNZGD2000, "E174" + kstrDegree + "2.25'", "S39" + kstrDegree + "16.5'"},
        {eDisplayNZGD2000, "176 30 W", "44 S"},
        {eDisplayWGS84, "174.7762", kstrMinus + "41.2865"},
        {eDisplayWGS84, "East 174.22", "South 42 49.0"},
        {eDisplayWGS84, "-39.275, 174.0375", ""},
        {eDisplayNZGD2000, "S39 16.5 E174 2.25", ""},
        {eDisplayNZGD2000, "", "39 16.5 S 174 2.25 E"},
        {eDisplayNZGD2000, "39.275S 174.0375E", ""},
        {eDisplayNZGD2000, "-39 16 30, 174 2 15", ""},
        {eDisplayNZGD2000, "E172 50.1', 45 48.416" + kstrPrime + " S", ""},
        {eDisplayWGS84, "N47 22.600 E8 32.500", ""},
        {eDisplayNZTM, "1748776", "5427998"},
        {eDisplayNZTM, "E1748776", "N5427998"},
        // Marks that say which part a number is: seconds after no minutes,
        // seconds marked with two apostrophes, typographic primes.
        {eDisplayNZGD2000, "170" + kstrDegree + "E", "45" + kstrDegree + "0'52.3" + kstrDoublePrime + "S"},
        {eDisplayNZGD2000, "170" + kstrDegree + "30'E", "45" + kstrDegree + "52'18.4''S"},
        {eDisplayNZGD2000, "E174\xC2\xBA" "46\xE2\x80\x99" "34.3\xE2\x80\x9D", "S41\xC2\xBA" "17\xE2\x80\x99"},
        {eDisplayWGS84, "41 deg 17' 11.4\" S", "174 deg 46' 34.3\" E"},
        {eDisplayNZGD2000, "S41" + kstrDegree + "17" + kstrPrime + " 174" + kstrDegree + "46" + kstrPrime + "34" +
                               kstrDoublePrime + "E",
         ""},
        // Dashes between two values, and before one.
        {eDisplayNZGD2000, "-41.2865 " + kstrEnDash + " 174.7762", ""},
        {eDisplayWGS84, "-36.8485 - 174.7633", ""},
        {eDisplayNZGD2000, "Lat: -41.2865 " + kstrEnDash + " Lon: 174.7762", ""},
        {eDisplayNZGD2000, "S41 17.190 " + kstrEnDash + " E174 46.572", ""},
        {eDisplayWGS84, "174.7762", kstrEmDash + "41.2865"},
        {eDisplayWGS84, "-41.2865, " + kstrEnDash + "174.7762", ""},
        {eDisplayNZTM, "1748736 " + kstrEnDash + " 5427916", ""},
        {eDisplayNZGD2000, "174.7762 - 41.2865", ""},
        // Units and labels written with a position.
        {eDisplayNZTM, "1748736mE 5427916mN", ""},
        {eDisplayNZTM, "1748736 mE", "5427916 mN"},
        {eDisplayNZTM, "1748736m", "5427916m"},
        {eDisplayNZTM, "Easting 1748736", "Northing 5427916"},
        {eDisplayNZTM, "Easting: 1748736, Northing: 5427916", ""},
        {eDisplayNZTM, "NZTM2000 E1748736 N5427916", ""},
        {eDisplayWGS84, "GPS: -41.2865, 174.7762", ""},
        {eDisplayNZGD2000, "Location: -41.2865, 174.7762", ""},
        {eDisplayWGS84, "Lon: 174.7762", "Lat: -41.2865"},
    };
    // What the program writes: the fields of each format and style, and the
    // one-line texts.
    for (CWorldPoint const& ptAt : {At(-39.275, 174.0375), At(-41.2865, 174.7762), At(-43.95, -176.56)}) {
        for (ELatLonFormat eLatLon : {eLatLonDegreesMinutes, eLatLonDecimalDegrees}) {
            COrografOptions options;
            options.SetLatLonFormat(eLatLon);
            for (EDisplayFormat format : {eDisplayNZGD2000, eDisplayWGS84, eDisplayNZTM}) {
                CWorldPoint pt = ptAt;
                CAsciiString strEast, strNorth;
                pt.ConvertToDisplay(format, &strEast, &strNorth, &options);
                if (!strEast.IsEmpty())
                    v.push_back({format, Text(strEast), Text(strNorth)});
            }
            CWorldPoint pt = ptAt;
            if (pt.SetProjection(eProjNZTM)) {
                v.push_back({eDisplayNZTM, Text(pt.FriendlyCoords()), ""});
                v.push_back({eDisplayNZGD2000, Text(pt.EllipsoidFriendlyCoords(&options)), ""});
            }
        }
    }
    return v;
}

// The characters a slip of the finger or a word processor puts in: figures,
// points, blanks, separators, hemisphere letters and others, the marks of
// degrees, minutes and seconds in their ASCII and typographic forms, the
// dashes, the no-break space and the tab.
const std::vector<char32_t> kaInserted =
    CodePoints("0123456789.. -,:'\"SNEWXO" + kstrDegree + kstrPrime + kstrDoublePrime +
               "\xE2\x80\x99\xE2\x80\x9D\xC2\xBA\xC2\xA0\t\xE2\x80\x90\xE2\x80\x91" + kstrEnDash + kstrEmDash +
               kstrMinus);

// Every one-character mutation of a text: each character deleted, doubled
// or swapped with the next, and each inserted character put before it and
// at the end.
std::vector<std::string> Mutations(std::string const& p_str)
{
    const std::vector<char32_t> v = CodePoints(p_str);
    std::vector<std::string> vMutated;
    for (size_t i = 0; i <= v.size(); ++i) {
        for (char32_t c : kaInserted) {
            std::vector<char32_t> w = v;
            w.insert(w.begin() + static_cast<long>(i), c);
            vMutated.push_back(Utf8(w));
        }
        if (i == v.size())
            break;
        std::vector<char32_t> w = v;
        w.erase(w.begin() + static_cast<long>(i));
        vMutated.push_back(Utf8(w));
        w = v;
        w.insert(w.begin() + static_cast<long>(i), v[i]);
        vMutated.push_back(Utf8(w));
        if (i + 1 < v.size()) {
            w = v;
            std::swap(w[i], w[i + 1]);
            vMutated.push_back(Utf8(w));
        }
    }
    return vMutated;
}

// The strict reading reads every text it mutates, as the program does.
TEST(CoordinateMutation, TheStrictReadingReadsTheUnmutatedTexts)
{
    for (SBase const& base : Bases()) {
        SCOPED_TRACE(FriendlyDisplayFormat[base.format] + std::string(" '") + base.str1 + "' '" + base.str2 + "'");
        const std::vector<SPlace> vPlaces = StrictPlaces(base.str1, base.str2, base.format);
        ASSERT_FALSE(vPlaces.empty());
        CWorldPoint pt;
        ASSERT_TRUE(StrToWorldCoord(base.str1.data(), base.str1.size(), base.str2.data(), base.str2.size(), pt,
                                    base.format, At(-41, 174), nullptr));
        EXPECT_TRUE(std::any_of(vPlaces.begin(), vPlaces.end(), [&pt](SPlace const& p) { return SamePlace(pt, p); }))
            << pt.LatitudeAsDegrees() << ", " << pt.LongitudeAsDegrees();
    }
}

TEST(CoordinateMutation, EveryMutatedTextIsRefusedOrReadAsTheStrictReadingReadsIt)
{
    int nMutations = 0, nRead = 0, nOther = 0;
    std::string strFirstOthers;
    for (SBase const& base : Bases()) {
        for (bool bSecond : {false, true}) {
            std::string const& strMutated = bSecond ? base.str2 : base.str1;
            if (strMutated.empty())
                continue;
            for (std::string const& str : Mutations(strMutated)) {
                SBase c = base;
                (bSecond ? c.str2 : c.str1) = str;
                ++nMutations;
                CWorldPoint pt;
                if (!StrToWorldCoord(c.str1.data(), c.str1.size(), c.str2.data(), c.str2.size(), pt, c.format,
                                     At(-41, 174), nullptr))
                    continue;
                ++nRead;
                const std::vector<SPlace> vPlaces = StrictPlaces(c.str1, c.str2, c.format);
                if (std::any_of(vPlaces.begin(), vPlaces.end(), [&pt](SPlace const& p) { return SamePlace(pt, p); }))
                    continue;
                if (++nOther <= 30)
                    strFirstOthers += "\n  " + std::string(FriendlyDisplayFormat[c.format]) + " '" + c.str1 +
                                      "' '" + c.str2 + "' read as " + std::to_string(pt.LatitudeAsDegrees()) + ", " +
                                      std::to_string(pt.LongitudeAsDegrees()) +
                                      (vPlaces.empty() ? " (no strict reading)" : "");
            }
        }
    }
    EXPECT_EQ(nOther, 0) << "of " << nMutations << " mutations, " << nRead << " read:" << strFirstOthers;
    // Most typos are refused, not all: a changed digit is another position.
    EXPECT_GT(nRead, nMutations / 20);
}

}  // namespace
