#include "features/ImportNotes.h"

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
        for (size_t i = 0; i < vSkippedLines.size(); ++i)
            strLine += (i == 0 ? (vSkippedLines.size() == 1 ? " (line " : " (lines ") : ", ") +
                       std::to_string(vSkippedLines[i]);
        if (!vSkippedLines.empty())
            strLine += static_cast<size_t>(nSkippedNoPosition) > vSkippedLines.size() ? ", \xE2\x80\xA6)" : ")";
        Line(strLine);
    }
    if (nSkippedTrackPoints > 0)
        Line(Skipped(nSkippedTrackPoints, " track point", " track points"));
    if (bTextConverted)
        Line("Names that were not UTF-8 were converted from Windows-1252");
    return str;
}
