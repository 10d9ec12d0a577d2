#pragma once
// The XML form of positions and paths: a collection of objects named "Point",
// one per position, with the longitude and latitude in degrees ("LO", "LA"),
// the altitude ("A") and the time ("T"); "E" and "N" are read for grids.

// The property names a "Point" collection declares, ending with an empty name.
extern char const* const PointPropertyNames[7];

// A number of a "Point" object's text as a file holds it: an absent or
// empty text is 0 (the form writes nothing for 0); any other text must be
// a decimal number, the whole of it, an exponent allowed. False for
// anything else ("0x29", "inf", "-41,5"), with p_d 0.
bool NumberFromFile(char const* p_szText, double& p_d);

// A double from a file as an int, truncated toward zero; absent (false) when
// not a number or outside the int range.
bool DoubleToInt(double p_d, int& p_n);

// Metres of a grid from a file: the value of the whole text (as
// NumberFromFile reads it), truncated toward zero to whole metres. False
// when the text is no number or its value lies beyond the int range.
bool GridMetresFromFile(char const* p_szText, int& p_n);

// A time (days since 1899-12-30) read from a file: not a number, or beyond
// the years 100 to 9999, is no time (0).
double TimeFromFile(double p_dDays);

// Degrees from a file to semicircles, truncated toward zero. Values beyond
// the poles or the date line, or not numbers at all, are refused (false)
// rather than overflowing; 180° east is the meridian of -2^31.
bool DegreesFromFile(double p_dLatitude, double p_dLongitude, int& p_nLatitude, int& p_nLongitude);
