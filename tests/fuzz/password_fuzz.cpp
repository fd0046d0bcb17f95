// libFuzzer target: the stored e-mail password. The input's bytes, taken
// two by two as UTF-16LE units (at most 259), are a stored text. Checked on
// every input:
//  - unscrambling gives a terminated password of at most 259 characters;
//  - a password that fits is scrambled into a stored form of at most 259
//    characters that unscrambles to it exactly; a longer one is refused;
//  - the input taken as a password round-trips the same way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "features/password_scramble.h"
#include "util/text.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "password_fuzz: %s\n", what);
  std::abort();
}

void RequireRoundTrip(const char16_t* plain) {
  const size_t length = TextLength(plain, kTextCapacity);
  if (length >= kTextCapacity) Fail("password not terminated");
  TextBuffer stored;
  const bool fits = ScramblePassword(plain, stored);
  if (fits != (length <= kLongestScrambledPassword)) Fail("refusal does not follow the length");
  if (!fits) {
    if (stored[0] != 0) Fail("refused password left a stored text");
    return;
  }
  if (TextLength(stored, kTextCapacity) >= kTextCapacity) Fail("stored text not terminated");
  TextBuffer back;
  UnscramblePassword(stored, back);
  if (!TextEquals(back, plain)) Fail("stored password does not come back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TextBuffer text = {};
  const size_t units = size / 2 < kTextCapacity - 1 ? size / 2 : kTextCapacity - 1;
  for (size_t i = 0; i < units; ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  text[units] = 0;
  TextBuffer plain;
  std::memset(plain, 0xAB, sizeof plain);
  UnscramblePassword(text, plain);
  RequireRoundTrip(plain);
  RequireRoundTrip(text);
  return 0;
}
