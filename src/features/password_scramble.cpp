// Scrambling and unscrambling of the stored e-mail password.
#include "features/password_scramble.h"

#include <cstdint>

#include "platform/platform.h"

namespace {

constexpr char16_t kMarker = u'*';
constexpr size_t kMarkerLength = 8;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Stored texts are converted to 8-bit text into this many bytes.
constexpr int kAnsiCapacity = 260;

// Value of a Base64 character, -1 outside the alphabet.
int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The password's byte at position i of its UTF-16LE form, scrambled.
unsigned char ScrambledByte(const char16_t* plain, size_t i) {
  const char16_t unit = plain[i / 2];
  const auto byte = static_cast<unsigned char>(i % 2 == 0 ? unit & 0xFF : unit >> 8);
  return static_cast<unsigned char>(byte ^ (i & 0xFF));
}

bool IsScrambled(const char* text) {
  for (size_t i = 0; i < kMarkerLength; ++i) {
    if (text[i] != kMarker) return false;
  }
  return true;
}

// Base64 of text (up to '=' or its end, other characters skipped) into out;
// returns the number of bytes, at most the capacity.
size_t DecodeBase64(const char* text, unsigned char* out, size_t capacity) {
  size_t count = 0;
  uint32_t bits = 0;
  int pending = 0;
  for (const char* c = text; *c != 0 && *c != '='; ++c) {
    const int value = Base64Value(static_cast<unsigned char>(*c));
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      if (count < capacity) out[count++] = static_cast<unsigned char>(bits >> pending);
      bits &= (1u << pending) - 1;
    }
  }
  return count;
}

}  // namespace

bool ScramblePassword(const char16_t* plain, char16_t* stored) {
  stored[0] = 0;
  const size_t length = TextLength(plain, kTextCapacity);
  if (length == 0) return true;
  if (length > kLongestScrambledPassword) return false;
  size_t at = 0;
  for (; at < kMarkerLength; ++at) stored[at] = kMarker;
  const size_t byteCount = 2 * length;
  for (size_t i = 0; i < byteCount; i += 3) {
    const size_t inGroup = byteCount - i < 3 ? byteCount - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < inGroup ? ScrambledByte(plain, i + k) : 0u);
    }
    for (size_t k = 0; k < 4; ++k) {
      stored[at++] =
          k <= inGroup ? static_cast<char16_t>(kAlphabet[(group >> (18 - 6 * k)) & 63]) : u'=';
    }
  }
  stored[at] = 0;
  return true;
}

// The decoded bytes pair up into UTF-16LE units; a last odd byte stands
// alone as a unit of its own.
void UnscramblePassword(const char16_t* stored, char16_t* plain) {
  plain[0] = 0;
  if (stored == nullptr) return;
  char ansi[kAnsiCapacity] = {};
  const int converted = plat::WideCharToMultiByte(plat::kCpAcp, stored, -1, ansi, kAnsiCapacity);
  if (converted <= 0 || !IsScrambled(ansi)) {
    CopyBounded(plain, kTextCapacity, stored);
    return;
  }
  unsigned char bytes[kAnsiCapacity] = {};
  const size_t count = DecodeBase64(ansi + kMarkerLength, bytes, sizeof bytes);
  size_t units = 0;
  for (size_t i = 0; i < count && units < kTextCapacity - 1; i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i] ^ (i & 0xFF));
    const auto high =
        static_cast<unsigned char>(i + 1 < count ? bytes[i + 1] ^ ((i + 1) & 0xFF) : 0);
    const auto unit = static_cast<char16_t>(low | high << 8);
    if (unit == 0) break;
    plain[units++] = unit;
  }
  plain[units] = 0;
}
