#include "app/StatusBarFit.h"

#include <algorithm>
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
    const double dRoom = std::max(0.0, p_dRoom - p_dGap);
    const double dFirst = dRoom * std::clamp(p_dFirstShare, 0.0, 1.0);
    const std::string astrWhole[2] = {p_aParts[0].Whole(), p_aParts[1].Whole()};
    if (p_fnMeasure(astrWhole[0]) <= dFirst && p_fnMeasure(astrWhole[1]) <= dRoom - dFirst)
        return {SStatusShown{astrWhole[0], dFirst}, SStatusShown{astrWhole[1], dRoom - dFirst}};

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
        const double dFirstMin = p_fnMeasure(strFields0);
        const double dSecondMin = p_fnMeasure(strFields1);
        if (dFirstMin + dSecondMin <= dRoom) {
            const std::string strFirstWhole = p_aParts[0].strText + strFields0;
            const double dFirstWidth = std::min(p_fnMeasure(strFirstWhole), dRoom - dSecondMin);
            const std::string strFirst =
                dFirstWidth >= p_fnMeasure(strFirstWhole)
                    ? strFirstWhole
                    : p_fnShorten(p_aParts[0].strText, dFirstWidth - dFirstMin) + strFields0;
            const double dSecondWidth = dRoom - dFirstWidth;
            const std::string strSecondWhole = p_aParts[1].strText + strFields1;
            const std::string strSecond =
                p_fnMeasure(strSecondWhole) <= dSecondWidth
                    ? strSecondWhole
                    : p_fnShorten(p_aParts[1].strText, dSecondWidth - dSecondMin) + strFields1;
            return {SStatusShown{strFirst, dFirstWidth}, SStatusShown{strSecond, dSecondWidth}};
        }
        if (!leaveOut())
            return {SStatusShown{"", dFirst}, SStatusShown{"", dRoom - dFirst}};
    }
}
