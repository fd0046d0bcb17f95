// Conversions of command-line and file values to numbers. Both are
// locale-independent and have defined results for any input.
#include "util/numbers.h"

#include <charconv>
#include <cstring>

#include "util/text.h"

namespace {

template <typename Char>
bool IsWhiteSpace(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Unsigned arithmetic wraps modulo 2^32, which is the documented result for
// numbers beyond the 32-bit range.
int32_t ParseInteger(const char16_t* text) {
  if (text == nullptr) return 0;
  while (IsWhiteSpace(*text)) ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  uint32_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10u + (*text - u'0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

// Only "digits[.digits][e[sign]digits]" (or ".digits...") is taken, so
// "inf", "nan" and hexadecimal forms give 0; so does a number beyond the
// range of double, which would otherwise turn into an infinity.
double ParseDecimal(const char* text) {
  if (text == nullptr) return 0.0;
  while (IsWhiteSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (!IsDecimalDigit(text[0]) && !(text[0] == '.' && IsDecimalDigit(text[1]))) return 0.0;
  double value = 0.0;
  const std::from_chars_result r =
      std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
  if (r.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}
