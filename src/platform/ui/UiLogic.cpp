// The window-system rules that need no window system: save panel names, key
// equivalents, colour wells, the installed window system.
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Services.h"
#include "platform/ui/Table.h"
#include "platform/ui/WindowSystem.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace platform {
namespace {

// The installed window system that WindowSystem answers and SetWindowSystem replaces; it is not
// owned here and stays null until something installs one.
IWindowSystem* s_pWindowSystem = nullptr;

// The text after the last dot of the path's last component, or empty. For example "a/b.txt" gives
// "txt", "x.d/b" gives empty (the dot lies before the last slash), "a/.profile" and ".txt" give
// empty (the name starts with the dot), and "a/b." gives empty too.
std::string Extension(const std::string& p_strPath)
{
    const size_t nSlash = p_strPath.find_last_of('/');
    const size_t nDot = p_strPath.find_last_of('.');
    // A dot right after the slash, or at index 0 when there is no slash, starts a hidden name, not
    // an extension.
    if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash) ||
        nDot == (nSlash == std::string::npos ? 0 : nSlash + 1))
        return {};
    return p_strPath.substr(nDot + 1);
}

}  // namespace

// A colour set by the program clears m_bPicked, so only ChooserEnded marks the well's colour as
// the user's choice.
void CColorWellBase::SetColor(const CColor& p_color)
{
    m_color = p_color;
    m_bPicked = false;
    ShowColor();
}

// The colour the chooser opens with: the well's own colour, but with an alpha of 0 or below raised
// to 1. The stored colour keeps its alpha.
CColor CColorWellBase::ChooserStart() const
{
    CColor color = m_color;
    if (color.a <= 0)
        color.a = 1;
    return color;
}

// A nullopt means the chooser was cancelled: the colour, the picked flag and the display all stay
// as they were.
void CColorWellBase::ChooserEnded(const std::optional<CColor>& p_color)
{
    if (!p_color)
        return;
    m_color = *p_color;
    m_bPicked = true;
    ShowColor();
}

IWindowSystem* WindowSystem()
{
    return s_pWindowSystem;
}

// Answering the old system lets a caller put it back later, as the fake's destructor does.
IWindowSystem* SetWindowSystem(IWindowSystem* p_pSystem)
{
    IWindowSystem* pOld = s_pWindowSystem;
    s_pWindowSystem = p_pSystem;
    return pOld;
}

// Trims surrounding whitespace, rejects any space or control character left inside, then parses
// strictly. Only an absolute http, https or ftp URL with a host is accepted, or a mailto URL with
// a path and no authority. The result is the fully encoded form; anything else gives an empty
// string.
std::string ExternalUrl(const std::string& p_strText)
{
    const size_t nFirst = p_strText.find_first_not_of(" \t\r\n");
    if (nFirst == std::string::npos)
        return {};
    // nFirst was found, so find_last_not_of also finds a character, and the length is at least 1.
    const std::string strText = p_strText.substr(nFirst, p_strText.find_last_not_of(" \t\r\n") - nFirst + 1);
    // Strict parsing lets some of these through percent-encoded; none
    // belongs in an address typed or written by a program.
    for (const char ch : strText)
        if (static_cast<unsigned char>(ch) <= ' ' || ch == 0x7f)
            return {};
    const QUrl url(QString::fromUtf8(strText.data(), static_cast<qsizetype>(strText.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return {};
    const QString strScheme = url.scheme();
    if (strScheme == "http" || strScheme == "https" || strScheme == "ftp") {
        if (url.host().isEmpty())
            return {};
    } else if (strScheme == "mailto") {
        // For mailto the address is the path, so an empty path or an authority (written with "//")
        // is refused.
        if (url.path().isEmpty() || !url.authority().isEmpty())
            return {};
    } else {
        return {};
    }
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// The comparison ignores case through strcasecmp, so "CSV" matches a type "csv". A path without an
// extension never matches.
bool HasOneOfTypes(const std::string& p_strPath, const std::vector<std::string>& p_astrTypes)
{
    const std::string strExtension = Extension(p_strPath);
    if (strExtension.empty())
        return false;
    for (const std::string& strType : p_astrTypes)
        if (strcasecmp(strType.c_str(), strExtension.c_str()) == 0)
            return true;
    return false;
}

// Appends the first allowed type when the name lacks all of them. With types {"csv","txt"},
// "report" becomes "report.csv", "report.TXT" stays as typed, and "report.tar" becomes
// "report.tar.csv". An empty name, a panel allowing other types, or a panel with no types leaves
// the name as typed.
std::string SavePanelPath(const std::string& p_strTyped, const SFilePanel& p_panel)
{
    if (p_strTyped.empty() || p_panel.bAllowOtherTypes || p_panel.astrTypes.empty() ||
        HasOneOfTypes(p_strTyped, p_panel.astrTypes))
        return p_strTyped;
    return p_strTyped + "." + p_panel.astrTypes.front();
}

// For {"csv","txt","tsv"} this gives "CSV, TXT or TSV files (*.csv *.txt *.tsv)", and for {"csv"}
// it gives "CSV files (*.csv)". With no types the result is empty.
std::string PanelNameFilter(const SFilePanel& p_panel)
{
    const std::vector<std::string>& astrTypes = p_panel.astrTypes;
    std::string strNames, strPatterns;
    for (size_t i = 0; i < astrTypes.size(); ++i) {
        if (i > 0)
            strNames += i + 1 == astrTypes.size() ? " or " : ", ";
        for (const char ch : astrTypes[i])
            strNames += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        strPatterns += (i > 0 ? " *." : "*.") + astrTypes[i];
    }
    return astrTypes.empty() ? std::string() : strNames + " files (" + strPatterns + ")";
}

// Example with room 400: column A (width 80, needed 120, not chosen) and column B (width 200,
// chosen). The first pass gives 120 + 200 = 320, which fits. Then nLeft = 80 all goes to A, the
// only shared column, giving {200, 200}. With room 300 and A at width 300 (needed 100), the first
// pass gives 450 > 300, so A drops to 100. The left 50 then makes A 150.
std::vector<int> FitColumnWidths(const std::vector<SColumnFit>& p_aColumns, int p_nRoom)
{
    // Each column keeps its width while its values fit it, if all of them
    // then fit the room; else the columns fit their values.
    std::vector<int> anWidths;
    int nTotal = 0;
    for (const SColumnFit& column : p_aColumns) {
        // A chosen width is kept exactly; an unchosen column is never made narrower than it is now
        // in this pass.
        anWidths.push_back(column.bChosen ? column.nWidth : std::max(column.nWidth, column.nNeeded));
        nTotal += anWidths.back();
    }
    // Only when the room is known and the first pass overflows do unchosen columns fall to their
    // needed width, possibly narrowing them. Chosen widths still stand, so the total may stay
    // above the room; nLeft is then negative and nothing is shared.
    if (p_nRoom > 0 && nTotal > p_nRoom) {
        nTotal = 0;
        for (size_t i = 0; i < p_aColumns.size(); ++i) {
            if (!p_aColumns[i].bChosen)
                anWidths[i] = p_aColumns[i].nNeeded;
            nTotal += anWidths[i];
        }
    }
    // What is left of the room goes to the columns not chosen, in proportion
    // to their widths, the last taking the pixels rounding leaves.
    int nShared = 0;
    for (size_t i = 0; i < p_aColumns.size(); ++i)
        if (!p_aColumns[i].bChosen)
            nShared += anWidths[i];
    const int nLeft = p_nRoom - nTotal;
    // When every column is chosen, nShared is 0 and iLast would stay -1; this return is what keeps
    // the index below valid.
    if (p_nRoom <= 0 || nLeft <= 0 || nShared <= 0)
        return anWidths;
    int nGiven = 0, iLast = -1;
    for (size_t i = 0; i < p_aColumns.size(); ++i) {
        if (p_aColumns[i].bChosen)
            continue;
        // The product is taken in 64 bits so a large room times a wide column cannot overflow int.
        // The division floors, leaving a remainder.
        const int nMore = static_cast<int>(int64_t{nLeft} * anWidths[i] / nShared);
        anWidths[i] += nMore;
        nGiven += nMore;
        iLast = static_cast<int>(i);
    }
    // Example: nLeft 10 over widths 100 and 200 gives 3 and 6. The missing 1 goes to the last
    // shared column.
    anWidths[static_cast<size_t>(iLast)] += nLeft - nGiven;
    return anWidths;
}

// Separators carry no identifier and are skipped; the other items keep their order.
std::vector<std::string> ToolbarIdentifiers(const std::vector<SToolbarItem>& p_aItems)
{
    std::vector<std::string> astr;
    for (const SToolbarItem& item : p_aItems)
        if (!item.bSeparator)
            astr.push_back(item.strIdentifier);
    return astr;
}

// Builds a Qt-style sequence with modifiers ordered Ctrl, Meta, Alt, Shift. The command modifier
// maps to Ctrl and the control modifier to Meta. A single-character key is upper-cased, and an
// upper-case one implies Shift: "s" with command gives "Ctrl+S", "S" with command gives
// "Ctrl+Shift+S". Longer key names pass unchanged.
std::string KeySequenceText(const std::string& p_strKey, unsigned p_nModifiers)
{
    if (p_strKey.empty())
        return {};
    std::string strKey = p_strKey;
    unsigned nModifiers = p_nModifiers;
    if (strKey.size() == 1) {
        const unsigned char ch = static_cast<unsigned char>(strKey[0]);
        if (std::isupper(ch))
            nModifiers |= kModShift;
        strKey[0] = static_cast<char>(std::toupper(ch));
    }
    std::string str;
    if (nModifiers & kModCommand)
        str += "Ctrl+";
    if (nModifiers & kModControl)
        str += "Meta+";
    if (nModifiers & kModOption)
        str += "Alt+";
    if (nModifiers & kModShift)
        str += "Shift+";
    return str + strKey;
}

}  // namespace platform
