#pragma once
// The values a new feature takes from the options, in one place for every
// road that makes features (the commands, the GPS and file imports, the
// import review, live capture): the label's size and colour, the line
// colour of its kind, the GPS colour and, for a track or a navigation
// route, the line style and the fly-through speed, clearance and pitch.

#include <cstdint>

class COrografOptions;
class CUserFeature;

// The options' line colour for the feature's type: a track's, a navigation
// route's or a point's.
uint32_t DefaultLineColor(const CUserFeature& p_feature, const COrografOptions& p_options);

// Gives the feature the options' label size and colour and the line colour
// of its kind.
void SetLabelDefaults(CUserFeature& p_feature, const COrografOptions& p_options);

// SetLabelDefaults, the GPS colour and, for a track or a navigation route,
// the line style.
void SetDrawingDefaults(CUserFeature& p_feature, const COrografOptions& p_options);

// Gives the feature every value above from the options.
void SetOptionDefaults(CUserFeature& p_feature, const COrografOptions& p_options);

// Gives an imported feature the options' values where it has none: font
// size 0, label or line colour -1, GPS colour 0. Line style and
// fly-through values stay as imported.
void FillUnsetOptionDefaults(CUserFeature& p_feature, const COrografOptions& p_options);
