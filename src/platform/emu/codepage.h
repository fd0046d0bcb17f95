// Code page 1252 and UTF-8 conversions of the emulated machine, shared by the
// Win32 conversion calls and the profile (.ini) functions.
#pragma once

#include <cstddef>
#include <string>

namespace emu {

// Windows' own code page 1252: all 256 bytes map, the five bytes the code
// page leaves undefined (81 8D 8F 90 9D) to the control characters U+0081...
char16_t Cp1252ToUnit(unsigned char byte);
// The byte that stands for the unit in code page 1252, else its best-fit
// byte as Windows spells it by default, else '?'.
char UnitToCp1252(char16_t unit);

// Whole-text conversions used by the profile files; linear, never failing.
std::u16string DecodeCp1252(const char* bytes, size_t count);
std::string EncodeCp1252(const char16_t* text, size_t count);

}  // namespace emu
