#pragma once
// What the display tests share: the demo installation the build wrote, and
// its series as the application roots them.

#include "mapdata/SourceMap.h"

#include <memory>
#include <string>

namespace displaytest {

// The map root holding the demo series ("Demo/...").
std::string DemoMapRoot();

// The series of that name from the resources' Series table, rooted at a
// map root (the demo installation by default); fails the test when missing.
std::unique_ptr<CSourceMap> DemoSeries(const char* p_szName, const std::string& p_strRoot = DemoMapRoot());

}  // namespace displaytest
