#pragma once
// The zoom steps of the map views as factors: what the map series and the
// map views share about zooming.

#include "foundation/Options.h"  // EScaling, kept with the options that store it

// The zoom factor of a step: -5 is 0.02 (2 %), 3 is 1 (100 %), 10 is 12
// (1200 %); a value outside the steps gives 1.
double ScalingAsDouble(EScaling p_eScaling);
