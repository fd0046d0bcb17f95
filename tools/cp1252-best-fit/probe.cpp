// Runs every Basic Multilingual Plane code point but the surrogates through
// WideCharToMultiByte(1252, 0, ...) and prints "UNIT BYTE" (hexadecimal) for
// each one that converts without the default character to a byte whose own
// character is another code point: the best-fit pairs of code page 1252.
#include <windows.h>

#include <cstdio>

int main() {
  for (unsigned code = 0x80; code <= 0xFFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    const wchar_t unit = static_cast<wchar_t>(code);
    char byte[4] = {};
    BOOL usedDefault = FALSE;
    if (WideCharToMultiByte(1252, 0, &unit, 1, byte, sizeof byte, nullptr, &usedDefault) != 1 ||
        usedDefault)
      continue;
    wchar_t back = 0;
    if (MultiByteToWideChar(1252, 0, byte, 1, &back, 1) == 1 && back == unit) continue;
    std::printf("%04X %02X\n", code, static_cast<unsigned char>(byte[0]));
  }
  return 0;
}
