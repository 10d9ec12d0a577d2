#pragma once
// The style table of the vector map, one row per group of class codes that
// share a style: "codes : drawing". A drawing is one or more parts split by
// "; ", each optionally led by the variants it applies to ("0: ", ">=1: ",
// "2, >=5: "); a part is "nothing", "rule n" or operations joined by " + ":
//   line (r, g, b) WIDTH [dash L/L[/L/L]]     area (r, g, b)
//   polygons (r, g, b)                        pattern Name SCALE
//   disc (r, g, b) RADIUS [outline (r, g, b) WIDTH]
//   text (r, g, b) halo N [italic] [centred] [dark]
// Sizes: a number (metres at every layer), W(n) line width, FW(n) its whole
// metres, 3xW(n), W(n)/2, R(n) radius, D(n) dash length, P(ka) picture scale
// of k times the context's x scale a, ka or a/k that scale unscaled by layer.

extern const char* const g_aszSymbologyRows[];
extern const int g_nSymbologyRows;
