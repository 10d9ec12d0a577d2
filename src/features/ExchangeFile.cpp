/*
 * Shared helpers for the feature exchange readers and writers: building the XML collection that
 * holds feature objects, mapping a whole file into memory, turning an XML parse exception into
 * message text, and reading ISO 8601 times as day counts. Readers also get a duplicate test, a way
 * to drop what a failed read appended, and checks on a parsed object's text bytes and first Root
 * point. The public time parser tries a six-number form, then a five-number one, and each pass
 * rescans the text from its start.
 */
#include "features/ExchangeFile.h"

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/DateTime.h"
#include "foundation/FileMapper.h"
#include "foundation/XmlObjectDocument.h"
#include "geodesy/PathXml.h"
#include "geodesy/WorldPoint.h"

// Thirty names, then the empty name that ends the list.
char const* const UserFeaturePropertyNames[31] = {
    "Name",      "Description", "Group1",   "Group2",    "Path",          "Root",         "ShortName",
    "DontShowNameOnMap", "HideOnPrintout", "HideOnScreen", "FontColor", "TrackColor", "FontSize", "Type",
    "Grid",      "GPSColor",    "GPSProximity", "Symbol", "Layout",       "PhotoPaths",   "ReportPrintOrder",
    "NavigationPoints", "url",  "PopupFile", "Alpha",    "FlyPitchAngle", "FlySpeed",     "FlyClearance",
    "PresentPoint", "LineStyle", ""};

CXmlObjectCollection* NewUserFeatureXmlCollection(char const* p_szCollectionName)
{
    // The caller owns the returned collection; with a null name, SetCollectionName is not called.
    CXmlObjectCollection* pCollection = new CXmlObjectCollection;
    if (p_szCollectionName)
        pCollection->SetCollectionName(p_szCollectionName);
    pCollection->SetObjectName("UserFeature");
    pCollection->AddPropertyNames(UserFeaturePropertyNames);
    return pCollection;
}

std::unique_ptr<CFileMapper> ReadExchangeFile(char const* p_szPath)
{
    auto pFile = std::make_unique<CFileMapper>(p_szPath);
    // A mapper without memory could not read the file, so callers need only test for null.
    if (pFile->Memory() == nullptr)
        return nullptr;
    return pFile;
}

CAsciiString CatchParserError(std::function<void()> const& p_fnParse)
{
    // Only CXmlParseError is caught; any other exception leaves this function.
    try {
        p_fnParse();
    } catch (const CXmlParseError& error) {
        return CAsciiString(error.what());
    }
    return CAsciiString();
}

namespace {

bool IsBlank(char p_ch)
{
    return p_ch == ' ' || p_ch == '\t' || p_ch == '\r' || p_ch == '\n';
}

bool IsDigit(char p_ch)
{
    return p_ch >= '0' && p_ch <= '9';
}

// Up to nine digits; false when there are none.
bool ReadNumber(char const*& p, long long& p_n)
{
    if (!IsDigit(*p))
        return false;
    p_n = 0;
    int nDigits = 0;
    // p advances past each digit read; a tenth digit fails, which keeps each number below 10^9, so
    // the int casts later hold it.
    while (IsDigit(*p)) {
        if (++nDigits > 9)
            return false;
        p_n = p_n * 10 + (*p++ - '0');
    }
    return true;
}

}  // namespace

namespace {

// The time's text read with six numbers, or with five (a time without its
// seconds, as "2009-05-01T21:14Z").
bool ParseExchangeTime(char const* p_szText, int p_nNumbers, double& p_dDays)
{
    char const* p = p_szText;
    while (IsBlank(*p))
        ++p;
    long long an[6] = {0, 0, 0, 0, 0, 0};
    // "2009-05-01T21:14Z" read with six numbers gets 2009, 5, 1, 21 and 14, takes 'Z' as a
    // separator, then finds no digit and fails; the five-number pass stops after 14 and accepts
    // the 'Z'.
    for (int i = 0; i < p_nNumbers; ++i) {
        if (!ReadNumber(p, an[i]))
            return false;
        // One separator of any kind between the numbers.
        if (i < p_nNumbers - 1) {
            if (*p == 0)
                return false;
            ++p;
        }
    }
    double dFraction = 0;
    // Fractional seconds may only follow a six-number time, starting with '.' or ',' and needing
    // at least one digit: ".07" gives 0.07.
    if (p_nNumbers == 6 && (*p == '.' || *p == ',')) {
        ++p;
        if (!IsDigit(*p))
            return false;
        double dScale = 0.1;
        while (IsDigit(*p)) {
            dFraction += (*p++ - '0') * dScale;
            dScale /= 10;
        }
    }
    long long nOffsetSeconds = 0;
    if (*p == 'Z' || *p == 'z') {
        ++p;
    } else if (*p == '+' || *p == '-') {
        // The hours need two digits, while the colon and minutes are optional; "+12:00" gives
        // 43200 seconds, subtracted below, so 12:00 local becomes 00:00 UTC.
        const int nSign = *p++ == '-' ? -1 : 1;
        long long nHours = 0, nMinutes = 0;
        if (!IsDigit(p[0]) || !IsDigit(p[1]))
            return false;
        nHours = (p[0] - '0') * 10 + (p[1] - '0');
        p += 2;
        if (*p == ':')
            ++p;
        if (IsDigit(p[0]) && IsDigit(p[1])) {
            nMinutes = (p[0] - '0') * 10 + (p[1] - '0');
            p += 2;
        }
        if (nHours > 14 || nMinutes > 59)
            return false;
        nOffsetSeconds = nSign * (nHours * 3600 + nMinutes * 60);
    }
    while (IsBlank(*p))
        ++p;
    // Only blanks may follow the zone.
    if (*p != 0)
        return false;
    // 24:00:00 is the end of the day, the next day's midnight.
    const bool bEndOfDay = an[3] == 24 && an[4] == 0 && an[5] == 0 && dFraction == 0;
    // The calendar check of the program's own dates.
    COleDateTime dtCheck;
    // For 24:00:00, Set gets hour 0 so the date itself is checked, but the seconds below still add
    // 24 hours.
    if (an[0] > 9999 || an[1] > 12 || an[2] > 31 || (an[3] > 23 && !bEndOfDay) || an[4] > 59 || an[5] > 59 ||
        dtCheck.Set(static_cast<int>(an[0]), static_cast<int>(an[1]), static_cast<int>(an[2]),
                    bEndOfDay ? 0 : static_cast<int>(an[3]), static_cast<int>(an[4]), static_cast<int>(an[5])) == 0)
        return false;
    // As COleDateTime counts: whole seconds since 2001-01-01, so a time
    // without fraction and zone gives exactly the value Set gives.
    const long long nDays = DaysFromCivil(an[0], static_cast<unsigned>(an[1]), static_cast<unsigned>(an[2])) -
                            DaysFromCivil(2001, 1, 1);
    // 2001-01-01T00:00:00Z gives nDays 0 and nSeconds 0, so the result is exactly
    // kDaysAtAbsoluteTimeZero; 21:00 that day adds 0.875.
    const long long nSeconds = nDays * 86400 + an[3] * 3600 + an[4] * 60 + an[5] - nOffsetSeconds;
    p_dDays = kDaysAtAbsoluteTimeZero + (static_cast<double>(nSeconds) + dFraction) / 86400.0;
    return true;
}

}  // namespace

bool ParseExchangeTime(char const* p_szText, double& p_dDays)
{
    p_dDays = 0;
    if (!p_szText)
        return false;
    // The inner parser writes p_dDays only on success; every false leaves 0.
    if (ParseExchangeTime(p_szText, 6, p_dDays) || ParseExchangeTime(p_szText, 5, p_dDays))
        return true;
    p_dDays = 0;
    return false;
}

bool FeatureExists(CDatabaseObjectCollection* p_pCollection, CUserFeature* p_pFeature)
{
    if (!p_pCollection || !p_pFeature)
        return false;
    // Elements that are not CUserFeature are skipped.
    for (int i = 0; i < p_pCollection->Count(); ++i) {
        auto* pOther = dynamic_cast<CUserFeature*>(p_pCollection->Item(i));
        if (pOther && pOther->SameFeature(p_pFeature))
            return true;
    }
    return false;
}

void TruncateCollection(CDatabaseObjectCollection* p_pCollection, int p_iFrom)
{
    if (!p_pCollection)
        return;
    // Removing from the last index down keeps each RemoveAt index valid: with Count 5 and p_iFrom
    // 3 it removes 4, then 3. A p_iFrom at or past Count removes nothing, and a negative one
    // empties the collection.
    for (int i = p_pCollection->Count() - 1; i >= p_iFrom && i >= 0; --i)
        p_pCollection->RemoveAt(i);
}

bool FeatureObjectHasTextBeyondAscii(CXmlObject* p_pObject)
{
    if (!p_pObject)
        return false;
    // Any byte of 0x80 or more in any property counts; null texts are skipped.
    for (int i = 0; i < p_pObject->Collection()->PropertyCount(); ++i)
        for (char const* p = p_pObject->AsConstString(i); p && *p; ++p)
            if (static_cast<unsigned char>(*p) >= 0x80)
                return true;
    if (CXmlObjectCollection* pPoints = p_pObject->AsXmlObjectCollection("NavigationPoints"))
        for (int i = 0; i < pPoints->Count(); ++i)
            if (FeatureObjectHasTextBeyondAscii(pPoints->Item(i)))
                return true;
    return false;
}

bool FeatureObjectPlaced(CXmlObject* p_pObject)
{
    CXmlObjectCollection* pRoot = p_pObject ? p_pObject->AsXmlObjectCollection("Root") : nullptr;
    // Only the first Root point is examined; a missing or empty Root is not placed.
    if (!pRoot || pRoot->Count() == 0)
        return false;
    CXmlObject* pPoint = pRoot->Item(0);
    // "WGS84" in any letter case reads the point in degrees; any other grid text reads it as
    // eProjNZMG.
    const bool bDegrees = p_pObject->AsString("Grid").CompareNoCase("WGS84") == 0;
    CWorldPoint wpt;
    return wpt.LoadFromXmlObject(pPoint, bDegrees ? eProjNone : eProjNZMG);
}
