#pragma once
// What the exchange-file readers and writers (XMLF, GPX, TCX, FIT) share:
// the progress-and-cancel seam of the long ones, the property names of the
// feature's XML object form, the reading of a whole file, the times of GPX
// and TCX files, and the duplicate test of the readers.

#include "foundation/AsciiString.h"
#include "foundation/Progress.h"

#include <functional>
#include <memory>

class CDatabaseObjectCollection;
class CFileMapper;
class CUserFeature;
class CXmlObject;
class CXmlObjectCollection;

// A writer or reader reports its progress here; a writer asks whether to stop.
class IExchangeProgress {
public:
    // p_dPercent: 0 to 100, or kProgressUnknown (foundation/Progress.h).
    virtual void Progress(char const* p_szCaption, double p_dPercent) = 0;
    virtual bool Canceled() = 0;

protected:
    ~IExchangeProgress() = default;
};

// How an export ended: cancelled writes nothing and reports nothing.
enum EExportResult { eExportWritten, eExportCanceled, eExportFailed };

// The 30 property names of a "UserFeature" object, ending with an empty name.
extern char const* const UserFeaturePropertyNames[31];
// A new "UserFeatures" collection of "UserFeature" objects with those names.
CXmlObjectCollection* NewUserFeatureXmlCollection(char const* p_szCollectionName);

// The message of a file that cannot be read (missing, a folder, 2 GB or more).
inline constexpr char kszCouldNotOpen[] = "Could not open.";

// The whole file in memory, or null when it cannot be read.
std::unique_ptr<CFileMapper> ReadExchangeFile(char const* p_szPath);

// Runs the parse and returns the error text the XML parser threw, or an
// empty text when it threw none.
CAsciiString CatchParserError(std::function<void()> const& p_fnParse);

// An ISO 8601 time as GPX and TCX files write it ("2009-05-01T21:14:07Z",
// with or without fractional seconds, or without the seconds, "Z" or an
// offset such as "+12:00"; without a zone the time is UTC; 24:00:00 is the
// next day's midnight), surrounded by blanks or not, as days since
// 1899-12-30 UTC. False (and 0) for anything else. Any one byte still
// separates the numbers, as older files were read.
bool ParseExchangeTime(char const* p_szText, double& p_dDays);

// True when an element of the collection, in index order, is the same
// feature (CUserFeature::SameFeature).
bool FeatureExists(CDatabaseObjectCollection* p_pCollection, CUserFeature* p_pFeature);

// Whether any text of a feature object, or of its route points, holds a
// letter beyond ASCII: in a file read as Windows-1252, a text converted.
bool FeatureObjectHasTextBeyondAscii(CXmlObject* p_pObject);

// Whether the object's "Root" holds a point whose position can be used: its
// coordinates numbers (absent ones are 0, as the format writes 0) within
// their range, in the object's "Grid".
bool FeatureObjectPlaced(CXmlObject* p_pObject);

// Removes the elements from p_iFrom on: what a failed read had added.
void TruncateCollection(CDatabaseObjectCollection* p_pCollection, int p_iFrom);
