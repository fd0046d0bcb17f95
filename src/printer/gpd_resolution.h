// The Resolution feature of a printer description file: the resolution
// groups, the include list and default text of a request, the master units
// they imply, and the generated feature block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "printer/gpd_request.h"

struct Resolution {
  int32_t x = 0;
  int32_t y = 0;
};

constexpr size_t kMaxResolutions = 14;

// Distinct pairs of one resolution group, in the order offered, with the
// position of the default pair (always a member).
struct ResolutionList {
  Resolution entries[kMaxResolutions];
  size_t count = 0;
  size_t defaultIndex = 0;
};

// Builds the list from an include list and chooses the default from the
// default text (nullptr counts as empty).
void BuildResolutionList(const char16_t* include, const char16_t* defaultText,
                         ResolutionList* list);
// Least common multiples of the x values and of the y values.
MasterUnits MasterUnitsOf(const ResolutionList& list);
void WriteResolutionFeature(const ResolutionList& list, GpdOutput* output);
