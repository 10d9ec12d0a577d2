/*
 * Breaks UTF-16 text into lines that fit a width measured by an ITextMeasurer, then cuts the
 * result to a line limit with an ellipsis. LayoutTextBox splits the text at line ends and hands
 * each paragraph to WrapParagraph, which fills lines word by word. It then works out the box
 * height from the font metrics.
 */
#include "platform/text/TextBox.h"

namespace platform {

namespace {

bool IsBlank(char16_t p_c)
{
    return p_c == u' ' || p_c == u'\t';
}

// Splits one paragraph (no line ends) into lines no wider than the width.
void WrapParagraph(const ITextMeasurer& p_measurer, const CFont& p_font, std::u16string_view p_str, double p_dWidth,
                   std::vector<std::u16string>& p_astrLines)
{
    std::u16string strLine;
    size_t i = 0;
    // An empty paragraph, as between two line ends, still takes one empty line.
    if (p_str.empty()) {
        p_astrLines.emplace_back();
        return;
    }
    while (i < p_str.size()) {
        // The next word with the blanks before it.
        size_t j = i;
        while (j < p_str.size() && IsBlank(p_str[j]))
            ++j;
        while (j < p_str.size() && !IsBlank(p_str[j]))
            ++j;
        const std::u16string_view strPiece = p_str.substr(i, j - i);
        const std::u16string strTry = strLine + std::u16string(strPiece);
        if (p_measurer.Advance(p_font, strTry) <= p_dWidth) {
            strLine = strTry;
            i = j;
            continue;
        }
        // At 10 units a character and width 40, "ab cd" measures 50, so "ab" closes its line, the
        // blank is dropped and "cd" starts the next.
        if (!strLine.empty()) {
            p_astrLines.push_back(strLine);
            strLine.clear();
            while (i < p_str.size() && IsBlank(p_str[i]))
                ++i;  // blanks at a break vanish
            continue;
        }
        // A word wider than the box: as many characters as fit, at least one.
        size_t k = i + 1;
        while (k < j && p_measurer.Advance(p_font, p_str.substr(i, k + 1 - i)) <= p_dWidth)
            ++k;
        p_astrLines.emplace_back(p_str.substr(i, k - i));
        i = k;
    }
    if (!strLine.empty())
        p_astrLines.push_back(strLine);
}

}  // namespace

STextBoxLayout LayoutTextBox(const ITextMeasurer& p_measurer, const CFont& p_font, std::u16string_view p_str,
                             double p_dWidth, int p_nMaxLines)
{
    STextBoxLayout layout;
    const SFontMetrics metrics = p_measurer.Metrics(p_font);
    layout.dAscent = metrics.dAscent;
    layout.dLineHeight = metrics.dAscent + metrics.dDescent + metrics.dLeading;
    size_t nStart = 0;
    // The <= lets text that ends in a line end give a final empty line: "a\n" and "a\r\n" both
    // give "a" and "".
    while (nStart <= p_str.size()) {
        size_t nEnd = p_str.find_first_of(u"\r\n", nStart);
        if (nEnd == std::u16string_view::npos)
            nEnd = p_str.size();
        WrapParagraph(p_measurer, p_font, p_str.substr(nStart, nEnd - nStart), p_dWidth, layout.astrLines);
        // A CR LF pair counts as one line end; a lone CR or LF is a line end too.
        if (nEnd + 1 < p_str.size() && p_str[nEnd] == u'\r' && p_str[nEnd + 1] == u'\n')
            ++nEnd;
        nStart = nEnd + 1;
    }
    // Empty text gives no lines and a height of 0, not one empty line.
    if (p_str.empty())
        layout.astrLines.clear();
    if (p_nMaxLines > 0 && layout.astrLines.size() > static_cast<size_t>(p_nMaxLines)) {
        layout.astrLines.resize(static_cast<size_t>(p_nMaxLines));
        std::u16string& strLast = layout.astrLines.back();
        // Characters come off the last line until it fits with the ellipsis; it may end as the
        // ellipsis alone.
        while (!strLast.empty() && p_measurer.Advance(p_font, strLast + u"\u2026") > p_dWidth)
            strLast.pop_back();
        strLast += u"\u2026";
    }
    // Ascent 10, descent 3 and leading 2 give a line height of 15; three lines are then 13 + 2 ×
    // 15 = 43 high.
    if (!layout.astrLines.empty())
        layout.dHeight = metrics.dAscent + metrics.dDescent +
                         static_cast<double>(layout.astrLines.size() - 1) * layout.dLineHeight;
    return layout;
}

}  // namespace platform
