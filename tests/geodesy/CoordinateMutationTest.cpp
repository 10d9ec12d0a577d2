// Typos in position texts: thousands of random one-character mutations
// (inserted, deleted, doubled, swapped) of the texts the program writes and of
// forms users type. Each mutated text is refused or read to the value a small
// strict reading below gives it; a lenient reader would take many of them
// as another place without a word.
#include "geodesy/CoordinateDisplay.h"
#include "geodesy/CoordinateText.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <random>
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

struct SToken {
    enum EKind { eNumber, eWord, eSign, eBreak, eFormat } eKind;
    std::string str;
    // Touches the token before it.
    bool bGlued = false;
};

bool IsHemisphere(std::string const& p_str)
{
    for (char const* sz : {"N", "S", "E", "W", "NORTH", "SOUTH", "EAST", "WEST"})
        if (p_str == sz)
            return true;
    return false;
}

// Digits with one decimal point at most and a digit at least.
bool IsNumber(std::string const& p_str)
{
    int nPoints = 0, nDigits = 0;
    for (char ch : p_str)
        (ch == '.' ? nPoints : nDigits) += 1;
    return nPoints <= 1 && nDigits >= 1;
}

// Blanks, the degree sign, primes and quotes separate; a comma or semicolon
// breaks; a minus (ASCII or U+2212) or plus is a sign; letters and figures
// make words and numbers. Anything else, a word that is no hemisphere or
// format name, or a word glued to a number other than a hemisphere's: no
// reading.
std::optional<std::vector<SToken>> Tokens(std::string const& p_str)
{
    std::vector<char32_t> v = CodePoints(p_str);
    for (char32_t& c : v)
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
    std::vector<SToken> vTokens;
    bool bGlued = false;
    for (size_t i = 0; i < v.size();) {
        const char32_t c = v[i];
        if (c == ' ' || c == 0xB0 || c == '\'' || c == '"' || c == 0x2032 || c == 0x2033) {
            bGlued = false;
            ++i;
            continue;
        }
        if (c == ',' || c == ';' || c == '-' || c == 0x2212 || c == '+') {
            const SToken::EKind eKind = c == ',' || c == ';' ? SToken::eBreak : SToken::eSign;
            const std::string str = eKind == SToken::eBreak ? "," : c == '+' ? "+" : "-";
            // A doubled mark is one, blanks between or not.
            if (!vTokens.empty() && vTokens.back().eKind == eKind && vTokens.back().str == str) {
                ++i;
                continue;
            }
            vTokens.push_back({eKind, str, bGlued});
            bGlued = false;
            ++i;
            continue;
        }
        const bool bDigit = (c >= '0' && c <= '9') || c == '.';
        const bool bLetter = c >= 'A' && c <= 'Z';
        if (!bDigit && !bLetter)
            return std::nullopt;
        if (bLetter && !bGlued) {
            bool bFormat = false;
            for (char const* szFormat : {"NZTM", "NZGD2000", "WGS84"}) {
                const std::vector<char32_t> vFormat = CodePoints(szFormat);
                const size_t n = vFormat.size();
                if (i + n <= v.size() && std::equal(vFormat.begin(), vFormat.end(), v.begin() + i) &&
                    (i + n == v.size() || !((v[i + n] >= 'A' && v[i + n] <= 'Z') || (v[i + n] >= '0' && v[i + n] <= '9') || v[i + n] == '.'))) {
                    vTokens.push_back({SToken::eFormat, szFormat, false});
                    i += n;
                    bFormat = true;
                    break;
                }
            }
            if (bFormat) {
                bGlued = true;
                continue;
            }
        }
        std::string str;
        while (i < v.size() && (bDigit ? ((v[i] >= '0' && v[i] <= '9') || v[i] == '.') : (v[i] >= 'A' && v[i] <= 'Z')))
            str += static_cast<char>(v[i++]);
        if (bDigit ? !IsNumber(str) : !IsHemisphere(str))
            return std::nullopt;
        vTokens.push_back({bDigit ? SToken::eNumber : SToken::eWord, str, bGlued});
        bGlued = true;
    }
    return vTokens;
}

struct SStrictValue {
    double d = 0;
    // 'N' or 'E' for a hemisphere's axis, 0 for none.
    char chAxis = 0;
    // One number, none of S, W or a minus: a grid coordinate.
    bool bGrid = false;
};

// Locale-free: the tests run under a decimal-comma locale.
double Number(std::string const& p_str)
{
    const std::string str = "0" + p_str;
    double d = 0;
    std::from_chars(str.data(), str.data() + str.size(), d);
    return d;
}

// Degrees, then minutes and seconds (sixty at most), only the last with
// decimals; a sign before them or a hemisphere before or after them.
std::optional<SStrictValue> Value(std::vector<SToken> const& p_v, size_t p_iBegin, size_t p_iEnd)
{
    std::vector<std::string> vNumbers;
    SToken const* pMark = nullptr;
    bool bMarkAfter = false;
    for (size_t i = p_iBegin; i < p_iEnd; ++i) {
        SToken const& t = p_v[i];
        switch (t.eKind) {
        case SToken::eNumber:
            if (bMarkAfter)
                return std::nullopt;
            if (!vNumbers.empty() && i > 0 && p_v[i - 1].eKind == SToken::eBreak)
                return std::nullopt;
            vNumbers.push_back(t.str);
            break;
        case SToken::eWord:
        case SToken::eSign:
            if (pMark || (t.eKind == SToken::eSign && !vNumbers.empty()))
                return std::nullopt;
            pMark = &t;
            bMarkAfter = !vNumbers.empty();
            break;
        case SToken::eBreak:
            break;
        case SToken::eFormat:
            return std::nullopt;
        }
    }
    if (vNumbers.empty() || vNumbers.size() > 3)
        return std::nullopt;
    SStrictValue value;
    for (size_t i = 0; i < vNumbers.size(); ++i) {
        if (i + 1 < vNumbers.size() && vNumbers[i].find('.') != std::string::npos)
            return std::nullopt;
        const double d = Number(vNumbers[i]);
        if ((i == 0 && vNumbers.size() > 1 && d > 180) || (i > 0 && d > 60))
            return std::nullopt;
        value.d += d / (i == 0 ? 1 : i == 1 ? 60 : 3600);
    }
    const std::string strMark = pMark ? pMark->str : "";
    const bool bNegative = strMark == "-" || strMark == "S" || strMark == "SOUTH" || strMark == "W" || strMark == "WEST";
    value.d = bNegative ? -value.d : value.d;
    value.chAxis = strMark.empty() || pMark->eKind == SToken::eSign ? 0 : strMark[0] == 'S' || strMark[0] == 'N' ? 'N' : 'E';
    value.bGrid = vNumbers.size() == 1 && !bNegative;
    return value;
}

// What a text names: latitude and longitude, or grid east and north.
struct SPlace {
    bool bGrid = false;
    double dLat = 0, dLon = 0;
    int nEast = 0, nNorth = 0;
};

// The values as latitude and longitude (their hemispheres say which, else the
// first is the longitude if the window takes it so), else as grid
// coordinates of the format's grid.
std::optional<SPlace> Place(SStrictValue const& p_v1, SStrictValue const& p_v2, EDisplayFormat p_format)
{
    if (p_v1.chAxis != 0 && p_v1.chAxis == p_v2.chAxis)
        return std::nullopt;
    auto inWindow = [p_format](double p_dLat, double p_dLon) {
        return InDisplayFormatWindow(p_dLat, p_dLon, p_format) &&
               (!DisplayFormatIsGrid(p_format) || ValidateDisplayFormat(At(p_dLat, p_dLon), p_format));
    };
    const bool bFirstIsLat = p_v1.chAxis == 'N' || p_v2.chAxis == 'E';
    const bool bFirstIsLon = p_v1.chAxis == 'E' || p_v2.chAxis == 'N';
    if (std::fabs(p_v1.d) <= 180 && std::fabs(p_v2.d) <= 180) {
        if (!bFirstIsLat && inWindow(p_v2.d, p_v1.d))
            return SPlace{false, p_v2.d, p_v1.d};
        if (!bFirstIsLon && inWindow(p_v1.d, p_v2.d))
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
// comma between numbers, else anywhere both halves are values. A format's
// name may stand first.
std::vector<SPlace> WholePlaces(std::vector<SToken> v, EDisplayFormat p_format)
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
        if (std::optional<SPlace> place = Place(*v1, *v2, p_format))
            vPlaces.push_back(*place);
    }
    return vPlaces;
}

// Without blanks around it and a full stop ending it, as a sentence ends.
std::string SentenceEnd(std::string p_str)
{
    p_str.erase(0, std::min(p_str.find_first_not_of(' '), p_str.size()));
    p_str.erase(p_str.find_last_not_of(' ') + 1);
    if (p_str.size() >= 2 && p_str.back() == '.' && p_str[p_str.size() - 2] != '.')
        p_str.pop_back();
    return p_str;
}

// The places the strict reading gives two fields; none when it refuses them.
std::vector<SPlace> StrictPlaces(std::string const& p_str1, std::string const& p_str2, EDisplayFormat p_format)
{
    std::optional<std::vector<SToken>> v1 = Tokens(SentenceEnd(p_str1)), v2 = Tokens(SentenceEnd(p_str2));
    if (!v1 || !v2)
        return {};
    auto numbers = [](std::vector<SToken> const& p_v) {
        return std::count_if(p_v.begin(), p_v.end(), [](SToken const& t) { return t.eKind == SToken::eNumber; });
    };
    if (numbers(*v1) > 0 && numbers(*v2) > 0) {
        std::optional<SStrictValue> value1 = Value(*v1, 0, v1->size()), value2 = Value(*v2, 0, v2->size());
        if (!value1 || !value2)
            return {};
        std::optional<SPlace> place = Place(*value1, *value2, p_format);
        return place ? std::vector<SPlace>{*place} : std::vector<SPlace>{};
    }
    if (!v1->empty() && !v2->empty())
        return {};
    return WholePlaces(v1->empty() ? *v2 : *v1, p_format);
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

std::vector<SBase> Bases()
{
    std::vector<SBase> v = {
        {eDisplayNZGD2000, "E174 2", "S39 16"},
        {eDisplayNZGD2000, "E174 2.25", "S39\xC2\xB0" "16'30\""},
        {eDisplayNZGD2000, "174.0375", "-39.275"},
        {eDisplayNZGD2000, "174 45 E", "39 30 S"},
        {eDisplayNZGD2000, "174.0375E", "39.275S"},
        {eDisplayNZGD2000, "174\xC2\xB0" "2'15\"E", "39\xC2\xB0" "16'30\"S"},
        {eDisplayNZGD2000, "174 2.25 east", "39 16.5 south"},
        {eDisplayNZGD2000, "E174\xC2\xB0" "2.25'", "S39\xC2\xB0" "16.5'"},
        {eDisplayNZGD2000, "176 30 W", "44 S"},
        {eDisplayWGS84, "174.7762", "\xE2\x88\x92" "41.2865"},
        {eDisplayWGS84, "East 174.22", "South 42 49.0"},
        {eDisplayWGS84, "-39.275, 174.0375", ""},
        {eDisplayNZGD2000, "S39 16.5 E174 2.25", ""},
        {eDisplayNZGD2000, "", "39 16.5 S 174 2.25 E"},
        {eDisplayNZGD2000, "39.275S 174.0375E", ""},
        {eDisplayNZGD2000, "-39 16 30, 174 2 15", ""},
        {eDisplayNZGD2000, "E172 50.1', 45 48.416\xE2\x80\xB2 S", ""},
        {eDisplayWGS84, "N47 22.600 E8 32.500", ""},
        {eDisplayNZTM, "1748776", "5427998"},
        {eDisplayNZTM, "E1748776", "N5427998"},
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

// One character inserted, deleted, doubled or swapped with the next.
std::string Mutated(std::string const& p_str, std::mt19937& p_random)
{
    static const std::vector<char32_t> kaInserted = CodePoints("0123456789.. -,'SNEWXO\xC2\xB0");
    std::vector<char32_t> v = CodePoints(p_str);
    if (v.empty())
        return p_str;
    const size_t i = std::uniform_int_distribution<size_t>(0, v.size() - 1)(p_random);
    switch (std::uniform_int_distribution<int>(0, 3)(p_random)) {
    case 0:
        v.insert(v.begin() + static_cast<long>(i),
                 kaInserted[std::uniform_int_distribution<size_t>(0, kaInserted.size() - 1)(p_random)]);
        break;
    case 1:
        v.erase(v.begin() + static_cast<long>(i));
        break;
    case 2:
        v.insert(v.begin() + static_cast<long>(i), v[i]);
        break;
    default:
        if (i + 1 < v.size())
            std::swap(v[i], v[i + 1]);
        break;
    }
    return Utf8(v);
}

// The strict reading reads every text it mutates, as the program does.
TEST(CoordinateMutation, TheStrictReadingReadsTheUnmutatedTexts)
{
    for (SBase const& base : Bases()) {
        SCOPED_TRACE(FriendlyDisplayFormat[base.format] + std::string(" '") + base.str1 + "' '" + base.str2 + "'");
        const std::vector<SPlace> vPlaces = StrictPlaces(base.str1, base.str2, base.format);
        ASSERT_EQ(vPlaces.size(), 1u);
        CWorldPoint pt;
        ASSERT_TRUE(StrToWorldCoord(base.str1.data(), base.str1.size(), base.str2.data(), base.str2.size(), pt,
                                    base.format, At(-41, 174), nullptr));
        EXPECT_TRUE(SamePlace(pt, vPlaces[0]));
    }
}

TEST(CoordinateMutation, EveryMutatedTextIsRefusedOrReadAsTheStrictReadingReadsIt)
{
    const std::vector<SBase> vBases = Bases();
    std::mt19937 random(20261215);
    constexpr int knMutations = 6000;
    int nRead = 0, nOther = 0;
    std::string strFirstOthers;
    for (int n = 0; n < knMutations; ++n) {
        SBase c = vBases[static_cast<size_t>(n) % vBases.size()];
        std::string& str = c.str2.empty() || (!c.str1.empty() && random() % 2 == 0) ? c.str1 : c.str2;
        str = Mutated(str, random);
        CWorldPoint pt;
        if (!StrToWorldCoord(c.str1.data(), c.str1.size(), c.str2.data(), c.str2.size(), pt, c.format, At(-41, 174),
                             nullptr))
            continue;
        ++nRead;
        const std::vector<SPlace> vPlaces = StrictPlaces(c.str1, c.str2, c.format);
        if (std::any_of(vPlaces.begin(), vPlaces.end(), [&pt](SPlace const& p) { return SamePlace(pt, p); }))
            continue;
        if (++nOther <= 20)
            strFirstOthers += "\n  " + std::string(FriendlyDisplayFormat[c.format]) + " '" + c.str1 + "' '" + c.str2 +
                              "' read as " + std::to_string(pt.LatitudeAsDegrees()) + ", " +
                              std::to_string(pt.LongitudeAsDegrees()) +
                              (vPlaces.empty() ? " (no strict reading)" : "");
    }
    EXPECT_EQ(nOther, 0) << "of " << knMutations << " mutations, " << nRead << " read:" << strFirstOthers;
    // Most typos are refused, not all: a changed digit is another position.
    EXPECT_GT(nRead, knMutations / 10);
}

}  // namespace
