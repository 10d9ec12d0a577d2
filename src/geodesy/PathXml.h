#pragma once
// The XML form of positions and paths: a collection of objects named "Point",
// one per position, with the longitude and latitude in degrees ("LO", "LA"),
// the altitude ("A") and the time ("T"); "E" and "N" are read for grids.

// The property names a "Point" collection declares, ending with an empty name.
extern char const* const PointPropertyNames[7];

// A time (days since 1899-12-30) read from a file: not a number, or beyond
// the years 100 to 9999, is no time (0).
double TimeFromFile(double p_dDays);
