#pragma once
// What reading a file or a receiver left out of an import or changed in it,
// for the import review to tell the user.

#include <string>
#include <vector>

struct SImportNotes {
    // Waypoints, route points, tracks, routes and rows left out because they
    // have no usable position (none, not a number, out of range, no points).
    int nSkippedNoPosition = 0;
    // Points left out of the tracks that were read, for the same reason.
    int nSkippedTrackPoints = 0;
    // Some texts were not UTF-8 and were read as Windows-1252.
    bool bTextConverted = false;
    // The lines of a file the skipped items stood on, the first few of them,
    // where the reader knows them.
    std::vector<int> vSkippedLines;
    static constexpr size_t kSkippedLinesNamed = 5;
    // Names longer than a feature keeps, cut to its limit.
    int nNamesShortened = 0;
    // A TCX file held no activity, or held courses, which are not read.
    bool bNoActivities = false;
    bool bCoursesNotRead = false;

    void AddSkippedLine(int p_nLine)
    {
        if (vSkippedLines.size() < kSkippedLinesNamed)
            vSkippedLines.push_back(p_nLine);
    }
    void Add(SImportNotes const& p_notes)
    {
        nSkippedNoPosition += p_notes.nSkippedNoPosition;
        nSkippedTrackPoints += p_notes.nSkippedTrackPoints;
        nNamesShortened += p_notes.nNamesShortened;
        bTextConverted = bTextConverted || p_notes.bTextConverted;
        for (int nLine : p_notes.vSkippedLines)
            AddSkippedLine(nLine);
        bNoActivities = bNoActivities || p_notes.bNoActivities;
        bCoursesNotRead = bCoursesNotRead || p_notes.bCoursesNotRead;
    }
    // One line per note ("6 items skipped: no usable position (lines 4, 9,
    // 12, 13, 20, …)", "3 track points skipped: no usable position"); empty
    // when there is nothing to say.
    std::string Text() const;
};
