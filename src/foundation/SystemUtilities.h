#pragma once
// The system's folders (settings, maps, database, resources), folder listing
// and file dates, the seconds clock of every cache age and time-out, and small
// helpers for paths, numbers and XML text. Paths are POSIX paths in UTF-8;
// functions returning CAsciiString* hand a new string to the caller.

#include "foundation/AsciiString.h"
#include "foundation/DateTime.h"
#include "platform/geometry/Rect2D.h"

#include <string>

class CAsciiStringVector;
class CByteStream;
class CStringVector;
class CStringDoublePairVector;

// The folder below Preferences that holds the settings, and the folder names
// below Application Support and Documents.
extern const char* const kSettingsFolderName;   // "Orograf"
extern const char* const kMapFileName;          // "DefaultMapPath.txt"

CAsciiString* CurrentUserPath();
CAsciiString* SettingsPath();
CAsciiString* DefaultMapPath();
// The folder named by DefaultMapPath.txt beside the default map folder when
// it exists, else the default map folder. The file's first line names it,
// without the blanks around it; a named folder that does not exist, or a
// path too long to be one, is said on stderr.
CAsciiString* InstalledMapPath();
CAsciiString* DefaultDatabasePath();
CAsciiString* GetResourcePath();
bool ResourceFileExists(char const* p_szName);
CAsciiString* GetDemoMapPath();
CAsciiString GetExePath();

// CreateFile of home + "/" + the name (a descriptor, or 0).
int CreateCurrentUserFile(char const* p_szName);
// Appends folder + name (no separator is added) for each entry of the folder,
// files and subfolders alike; the flag changes nothing.
void GetFileNames(char const* p_szFolder, CAsciiStringVector* p_plist, bool p_bFlag);
// The content modification date; now when it cannot be read.
COleDateTime GetFileModifiedDate(char const* p_szPath);
CByteStream* ReadCurrentUserFile(char const* p_szName);
// Appends the text to home + "/Debug/Log.txt".
void Debug(char const* p_sz);

// Seconds since 2001-01-01 00:00:00 GMT.
double GetTickCount();
// to - from when from < to, else 0.
double Elapsed(double p_dFrom, double p_dTo);
double ElapsedSince(double p_dStamp);

CAsciiString Extension(CAsciiString p_strPath);
bool HasCompressedExtension(CAsciiString p_strPath);
// Splits at the last backslash; a path without one that holds a colon is all
// folder, any other (POSIX paths included) all file.
void SplitPath(CAsciiString& p_strPath, CAsciiString& p_strFolder, CAsciiString& p_strFile);
// A backslash path shortened with "..\" to about 40 to 50 characters.
CAsciiString ShortPath(CAsciiString p_strPath);
// Takes the number before the first comma, and the comma, off the text.
unsigned int ExtractUINT(CAsciiString& p_str);
char const* stristr(char const* p_szText, char const* p_szFind);
int CompareNumeric(char const* p_sz1, char const* p_sz2);
// Equal, or within a relative difference of 0.001.
bool Equal(double p_d1, double p_d2);
// Text as XML 1.0 character data or attribute value, the same for every
// file we write: UTF-8 (a text that is not UTF-8 is read as Windows-1252),
// the five markup characters escaped, control characters XML does not allow
// dropped (tab, line feed and carriage return stay), and the noncharacters
// it refuses and broken sequences as U+FFFD.
std::string XmlText(char const* p_szText);
CAsciiString FriendlyFileLength(unsigned long p_nLength);

// Moves a block of 32-bit pixels within a bitmap of p_nWidth by p_nHeight
// pixels whose rows count from the bottom. Blocks may overlap; a block that
// does not lie wholly within the bitmap moves nothing.
void ScrollBitmap(void* p_pBits, int p_nWidth, int p_nHeight, platform::CRect2D& p_rectTo,
                  platform::CRect2D& p_rectFrom);

// Fixed answers kept for callers written for other systems.
bool IsWin9XOS();
bool IsWin2000OrLater();
bool FileTimeStoredAsUTC(CAsciiString p_strPath);
CAsciiString GetFullExePath();
CAsciiString GetAppDataPath();
CAsciiString BrowsePath(char const* p_szTitle);
CAsciiString GetFileVersion(char const* p_szPath);
unsigned long FileSize(char const* p_szPath);
CByteStream* ReadFile(char const* p_szPath);
void GetDirectoryNames(CAsciiString p_strFolder, CStringVector* p_plist);
void GetFileNames(CAsciiString p_strFolder, CAsciiString p_strPattern, bool p_bFlag,
                  CStringDoublePairVector* p_plist);
void Debug(CByteStream* p_pStream);
bool CreatePath(CAsciiString p_strFolder, CAsciiString p_strName);
bool CreatePath(char const* p_szPath);
