// 8-bit text operations of the printer description generator: search with
// ASCII letters folded, bounded comparison, and in-place replacement.
#include "util/ansi_text.h"

#include <cstring>

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

const char* FindNoCaseA(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  if (pattern[0] == 0) return text;
  for (; *text != 0; ++text) {
    size_t i = 0;
    while (pattern[i] != 0 && UpperAscii(text[i]) == UpperAscii(pattern[i])) ++i;
    if (pattern[i] == 0) return text;
  }
  return nullptr;
}

int CompareNoCaseA(const char* a, const char* b, size_t n) {
  if (a == nullptr || b == nullptr) return 0;
  for (size_t i = 0; i < n; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    }
    if (a[i] == 0) return 0;
  }
  return 0;
}

// Same rules as the UTF-16 ReplaceNoCase: the text stays below `bound`
// characters and inserted text is never searched again.
void ReplaceAllA(char* text, const char* pattern, const char* replacement, size_t bound) {
  if (text == nullptr || pattern == nullptr || replacement == nullptr) return;
  size_t length = std::strlen(text);
  const size_t patternLength = std::strlen(pattern);
  const size_t replacementLength = std::strlen(replacement);
  if (patternLength == 0) return;
  if (bound == 0) bound = length + 1;
  char* from = text;
  while (length >= patternLength) {
    char* hit = std::strstr(from, pattern);
    if (hit == nullptr) return;
    const size_t newLength = length + replacementLength - patternLength;
    if (newLength >= bound) return;
    const size_t tail = length - static_cast<size_t>(hit - text);
    std::memmove(hit + replacementLength, hit + patternLength, tail - patternLength + 1);
    // The terminator was moved with the tail just above.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(hit, replacement, replacementLength);
    length = newLength;
    from = hit + replacementLength;
  }
}
