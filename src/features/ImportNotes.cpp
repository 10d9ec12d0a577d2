/*
 * Builds the user-facing summary of an import from the counters and flags in SImportNotes, one
 * line per note, lines joined by line feeds. Zero counts and unset flags add nothing, so an import
 * with nothing to report gives an empty string.
 */
#include "features/ImportNotes.h"

#include "features/FeatureVocabulary.h"

namespace {

// "1 item skipped: no usable position", "6 items skipped: ...".
std::string Skipped(int p_n, char const* p_szOne, char const* p_szMany)
{
    return std::to_string(p_n) + (p_n == 1 ? p_szOne : p_szMany) + " skipped: no usable position";
}

}  // namespace

std::string SImportNotes::Text() const
{
    std::string str;
    auto Line = [&str](std::string const& p_strLine) {
        if (!str.empty())
            str += "\n";
        str += p_strLine;
    };
    if (nSkippedNoPosition > 0) {
        std::string strLine = Skipped(nSkippedNoPosition, " item", " items");
        // Recorded line numbers go in parentheses, "line" for one and "lines" for several, and a
        // trailing mark is added when more items were skipped than lines recorded.
        for (size_t i = 0; i < vSkippedLines.size(); ++i)
            strLine += (i == 0 ? (vSkippedLines.size() == 1 ? " (line " : " (lines ") : ", ") +
                       std::to_string(vSkippedLines[i]);
        if (!vSkippedLines.empty())
            strLine += static_cast<size_t>(nSkippedNoPosition) > vSkippedLines.size() ? ", \xE2\x80\xA6)" : ")";
        Line(strLine);
    }
    if (nSkippedTrackPoints > 0)
        Line(Skipped(nSkippedTrackPoints, " track point", " track points"));
    if (nNamesShortened > 0)
        Line(std::to_string(nNamesShortened) + (nNamesShortened == 1 ? " name" : " names") + " shortened to " +
             std::to_string(kMaxFeatureNameLength) + " characters");
    // When no activities were found, the courses note joins that line instead of standing alone.
    if (bNoActivities)
        Line(bCoursesNotRead ? "No activities found in the file; courses are not read" : "No activities found in the file");
    else if (bCoursesNotRead)
        Line("Courses in the file are not read");
    if (bTextConverted)
        Line("Names that were not UTF-8 were converted from Windows-1252");
    return str;
}
