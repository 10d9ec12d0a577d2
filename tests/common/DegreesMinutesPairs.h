#pragma once
// Positions typed as degrees and whole minutes whose numbers, counted
// together, are as long as the figures of a grid reference ("174"+"2" and
// "39"+"16" take four characters each): the parser's tests and the
// spreadsheet import's read the same pairs.

namespace testsupport {

struct SDegreesMinutesPair {
    const char* szLon;
    const char* szLat;
    double dLat, dLon;
};

inline constexpr SDegreesMinutesPair kaDegreesMinutesPairs[] = {
    {"E174 2", "S39 16", -(39 + 16.0 / 60), 174 + 2.0 / 60},
    {"E174 5", "S41 20", -(41 + 20.0 / 60), 174 + 5.0 / 60},
    {"174 2", "-39 16", -(39 + 16.0 / 60), 174 + 2.0 / 60},
    {"E173 1", "S41 10", -(41 + 10.0 / 60), 173 + 1.0 / 60},
};

}  // namespace testsupport
