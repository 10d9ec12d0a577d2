#include "app/StatusBarFit.h"

#include <algorithm>
#include <cmath>
#include <utility>

std::string SStatusParts::Whole() const
{
    std::string str = strText;
    for (const std::string& strField : astrFields)
        str += strField;
    return str;
}

namespace {

// The fields a segment keeps, with the mark of those left out.
std::string KeptFields(const SStatusParts& p_parts, size_t p_nKept)
{
    std::string str;
    for (size_t i = 0; i < p_nKept && i < p_parts.astrFields.size(); ++i)
        str += p_parts.astrFields[i];
    if (p_nKept < p_parts.astrFields.size())
        str += kStatusOmitted;
    return str;
}

}  // namespace

std::array<SStatusShown, 2> FitStatusBar(const std::array<SStatusParts, 2>& p_aParts, double p_dRoom,
                                         double p_dGap, double p_dFirstShare, const FStatusMeasure& p_fnMeasure,
                                         const FStatusShorten& p_fnShorten)
{
    // Whole pixels throughout: a segment is as wide as a widget can be, and
    // a text needs the pixels its width begins.
    const auto need = [&p_fnMeasure](const std::string& p_str) { return std::ceil(p_fnMeasure(p_str)); };
    const double dRoom = std::floor(std::max(0.0, p_dRoom - p_dGap));
    const double dFirst = std::floor(dRoom * std::clamp(p_dFirstShare, 0.0, 1.0));
    const std::string astrWhole[2] = {p_aParts[0].Whole(), p_aParts[1].Whole()};
    if (need(astrWhole[0]) <= dFirst && need(astrWhole[1]) <= dRoom - dFirst)
        return {SStatusShown{astrWhole[0], dFirst}, SStatusShown{astrWhole[1], dRoom - dFirst}};

    // A text shortened to go before its fields in the width. The shortened
    // text and the fields, measured together, may need a pixel more than
    // measured apart (the advance of the letters where they meet): then the
    // text is shortened by what is over, and where nothing of it fits, the
    // fields stand alone.
    const auto shortened = [&](const std::string& p_strText, const std::string& p_strFields, double p_dWidth) {
        double dText = p_dWidth - need(p_strFields);
        for (int i = 0; i < 4 && dText > 0; ++i) {
            const std::string str = p_fnShorten(p_strText, dText) + p_strFields;
            const double dOver = need(str) - p_dWidth;
            if (dOver <= 0)
                return str;
            dText -= std::max(1.0, dOver);
        }
        return p_strFields;
    };
    // Fields kept by each segment; they go in the order said above.
    size_t anKept[2] = {p_aParts[0].astrFields.size(), p_aParts[1].astrFields.size()};
    const auto leaveOut = [&]() {
        if (anKept[0] > 1)
            --anKept[0];
        else if (anKept[1] > 0)
            --anKept[1];
        else if (anKept[0] > 0)
            --anKept[0];
        else
            return false;
        return true;
    };
    for (;;) {
        const std::string strFields0 = KeptFields(p_aParts[0], anKept[0]);
        const std::string strFields1 = KeptFields(p_aParts[1], anKept[1]);
        // The first segment's text is shortened only once the second has no
        // text left to give.
        const double dFirstMin = need(strFields0);
        const double dSecondMin = need(strFields1);
        if (dFirstMin + dSecondMin <= dRoom) {
            const std::string strFirstWhole = p_aParts[0].strText + strFields0;
            const double dFirstWidth = std::min(need(strFirstWhole), dRoom - dSecondMin);
            const std::string strFirst = need(strFirstWhole) <= dFirstWidth
                                             ? strFirstWhole
                                             : shortened(p_aParts[0].strText, strFields0, dFirstWidth);
            const double dSecondWidth = dRoom - dFirstWidth;
            const std::string strSecondWhole = p_aParts[1].strText + strFields1;
            const std::string strSecond = need(strSecondWhole) <= dSecondWidth
                                              ? strSecondWhole
                                              : shortened(p_aParts[1].strText, strFields1, dSecondWidth);
            return {SStatusShown{strFirst, dFirstWidth}, SStatusShown{strSecond, dSecondWidth}};
        }
        if (!leaveOut())
            return {SStatusShown{"", dFirst}, SStatusShown{"", dRoom - dFirst}};
    }
}
