// Number conversions of command-line and file values.
#pragma once

#include <cstdint>

// Leading white space, optional sign, decimal digits up to the first other
// character; no digits give 0; wraps in 32 bits (no overflow check).
int32_t ParseInteger(const char16_t* text);
// 8-bit text: optional sign, digits, optional fraction after a full stop and
// optional exponent, whatever the locale; no number gives 0.
double ParseDecimal(const char* text);
