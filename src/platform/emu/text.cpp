// Text comparison of the emulated machine: lstrcmpiW and the letter-case
// folding it shares with the path matching.
//
// lstrcmpiW on Windows compares linguistically in the user's locale. The
// emulation compares code units after folding letter case (ASCII, Latin-1,
// Latin Extended-A, Greek, Cyrillic), so equality of names matches Windows
// for these scripts; the order of punctuation against letters and digits,
// and letters of other scripts, may differ from Windows' word sort.
#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace emu {

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);  // Latin-1
  if (c == 0x178) return 0xFF;     // Y with diaeresis
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    const bool isUpper = oddUpper ? (c & 1) != 0 : (c & 1) == 0;
    return isUpper ? static_cast<char16_t>(c + 1) : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 0x20);  // Greek
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return static_cast<char16_t>(c + 0x25);
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return static_cast<char16_t>(c + 0x3F);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);  // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  return c;
}

}  // namespace emu

int plat::lstrcmpiW(const char16_t* a, const char16_t* b) {
  if (a == nullptr || b == nullptr) {
    return a == b ? 0 : (a == nullptr ? -1 : 1);
  }
  for (size_t i = 0;; ++i) {
    const char16_t x = emu::FoldCase(a[i]);
    const char16_t y = emu::FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}
