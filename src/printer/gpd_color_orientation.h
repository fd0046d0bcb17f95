// The ColorMode and Orientation features of a printer description file,
// chosen from a request's include list and default text.
#pragma once

#include "printer/gpd_request.h"

// include and defaultText may be nullptr (an absent default).
void WriteColorModeFeature(const char16_t* include, const char16_t* defaultText, GpdOutput* output);
void WriteOrientationFeature(const char16_t* include, const char16_t* defaultText,
                             GpdOutput* output);
