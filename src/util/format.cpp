// The printf-style formatter on UTF-16 text behind FormatBounded. It writes
// straight into the caller's buffer, cuts at capacity - 1 characters and
// always terminates. Floating-point numbers are converted with
// std::to_chars, which gives the digits C's printf gives in the "C" locale
// and never looks at the user's locale.
#include <charconv>
#include <cmath>
#include <cstring>

#include "util/text.h"

namespace {

constexpr size_t kMaxCapacity = 2147483647u;
// Precision of floating-point conversions is held to this, so that every
// double fits the conversion buffer below (309 integer digits at most).
constexpr int kMaxFloatPrecision = 150;

// Output cursor: characters past the capacity are dropped and remembered.
struct Output {
  char16_t* destination;
  size_t capacity;
  size_t length;
  bool truncated;
};

void Put(Output* out, char16_t c) {
  if (out->length + 1 < out->capacity) {
    out->destination[out->length++] = c;
  } else {
    out->truncated = true;
  }
}

// Stops at the capacity, so a huge width costs no more than the buffer.
void PutRepeated(Output* out, char16_t c, int count) {
  for (int i = 0; i < count && !out->truncated; ++i) Put(out, c);
}

void PutAscii(Output* out, const char* text, size_t count) {
  for (size_t i = 0; i < count; ++i) Put(out, static_cast<unsigned char>(text[i]));
}

// One conversion directive after the '%'.
struct Directive {
  bool left = false;       // '-'
  bool zero = false;       // '0'
  bool plus = false;       // '+'
  bool space = false;      // ' '
  bool alternate = false;  // '#'
  int width = 0;
  int precision = -1;  // -1: none given
};

// Sign or prefix, then leading zeros, then body, padded to the width as
// printf pads: spaces on the left (or right with '-'), or zeros after the
// prefix with '0'.
void PutPadded(Output* out, const Directive& directive, const char* prefix, int zeros,
               const char* body, size_t bodyLength, bool zeroPad) {
  const size_t prefixLength = std::strlen(prefix);
  const long long natural =
      static_cast<long long>(prefixLength) + zeros + static_cast<long long>(bodyLength);
  const int pad = directive.width > natural ? static_cast<int>(directive.width - natural) : 0;
  if (!directive.left && !zeroPad) PutRepeated(out, u' ', pad);
  PutAscii(out, prefix, prefixLength);
  if (!directive.left && zeroPad) PutRepeated(out, u'0', pad);
  PutRepeated(out, u'0', zeros);
  PutAscii(out, body, bodyLength);
  if (directive.left) PutRepeated(out, u' ', pad);
}

void PutInteger(Output* out, const Directive& directive, char conversion, uint32_t magnitude,
                bool negative) {
  char digits[16];
  size_t count = 0;
  const bool upper = conversion == 'X';
  const uint32_t base = (conversion == 'x' || conversion == 'X') ? 16 : conversion == 'o' ? 8 : 10;
  const char* const symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (uint32_t v = magnitude; v != 0; v /= base) digits[count++] = symbols[v % base];
  // An explicit precision of 0 prints no digits for the value 0.
  if (count == 0 && directive.precision != 0) digits[count++] = '0';
  for (size_t i = 0; i < count / 2; ++i) {
    const char t = digits[i];
    digits[i] = digits[count - 1 - i];
    digits[count - 1 - i] = t;
  }
  const char* prefix = "";
  if (conversion == 'd' || conversion == 'i') {
    prefix = negative ? "-" : directive.plus ? "+" : directive.space ? " " : "";
  } else if (directive.alternate && magnitude != 0 && base == 16) {
    prefix = upper ? "0X" : "0x";
  }
  int zeros = directive.precision > static_cast<int>(count)
                  ? directive.precision - static_cast<int>(count)
                  : 0;
  if (directive.alternate && base == 8 && zeros == 0 && (count == 0 || digits[0] != '0')) zeros = 1;
  const bool zeroPad = directive.zero && !directive.left && directive.precision < 0;
  PutPadded(out, directive, prefix, zeros, digits, count, zeroPad);
}

void PutFloat(Output* out, const Directive& directive, char conversion, double value) {
  char buffer[512];
  const bool upper = conversion >= 'A' && conversion <= 'Z';
  const char lower = static_cast<char>(upper ? conversion - 'A' + 'a' : conversion);
  int precision = directive.precision < 0 ? 6 : directive.precision;
  if (precision > kMaxFloatPrecision) precision = kMaxFloatPrecision;
  const std::chars_format format = lower == 'f'   ? std::chars_format::fixed
                                   : lower == 'e' ? std::chars_format::scientific
                                                  : std::chars_format::general;
  if (lower == 'g' && precision == 0) precision = 1;
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer - 2, magnitude, format, precision);
  size_t length = r.ec == std::errc() ? static_cast<size_t>(r.ptr - buffer) : 0;
  const bool finite = std::isfinite(value);
  if (finite && directive.alternate && std::memchr(buffer, '.', length) == nullptr) {
    // '#' keeps the decimal point; it goes before any exponent.
    char* exponent = static_cast<char*>(std::memchr(buffer, 'e', length));
    const size_t at = exponent != nullptr ? static_cast<size_t>(exponent - buffer) : length;
    std::memmove(buffer + at + 1, buffer + at, length - at);
    buffer[at] = '.';
    ++length;
  }
  if (upper) {
    for (size_t i = 0; i < length; ++i) {
      if (buffer[i] >= 'a' && buffer[i] <= 'z')
        buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
    }
  }
  const char* prefix = negative ? "-" : directive.plus ? "+" : directive.space ? " " : "";
  PutPadded(out, directive, prefix, 0, buffer, length, directive.zero && !directive.left && finite);
}

void PutText(Output* out, const Directive& directive, const char16_t* text) {
  if (text == nullptr) text = u"(null)";
  const size_t limit =
      directive.precision < 0 ? SIZE_MAX : static_cast<size_t>(directive.precision);
  const size_t length = TextLength(text, limit);
  const int pad = directive.width > static_cast<long long>(length)
                      ? static_cast<int>(directive.width - static_cast<long long>(length))
                      : 0;
  if (!directive.left) PutRepeated(out, u' ', pad);
  // The analyzer cannot follow a text taken through va_arg; length units are there.
  for (size_t i = 0; i < length; ++i)
    Put(out, text[i]);  // NOLINT(clang-analyzer-core.CallAndMessage)
  if (directive.left) PutRepeated(out, u' ', pad);
}

// Reads digits or '*' for a width or precision; widths past the largest
// buffer any caller has are meaningless, so the number saturates.
int ReadCount(const char16_t** cursor, va_list* arguments, bool* fromArgument) {
  *fromArgument = false;
  if (**cursor == u'*') {
    ++*cursor;
    *fromArgument = true;
    return va_arg(*arguments, int);
  }
  int value = 0;
  while (**cursor >= u'0' && **cursor <= u'9') {
    if (value < 100000) value = value * 10 + (**cursor - u'0');
    ++*cursor;
  }
  return value;
}

// Parses the conversion directive at *cursor (just after '%') and prints one
// argument. Returns false for an unknown conversion, which consumes none.
bool FormatOne(Output* out, const char16_t** cursor, va_list* arguments) {
  Directive directive;
  for (;; ++*cursor) {
    const char16_t c = **cursor;
    if (c == u'-') directive.left = true;
    else if (c == u'0') directive.zero = true;
    else if (c == u'+') directive.plus = true;
    else if (c == u' ') directive.space = true;
    else if (c == u'#') directive.alternate = true;
    else break;
  }
  bool fromArgument = false;
  directive.width = ReadCount(cursor, arguments, &fromArgument);
  if (directive.width < 0) {  // a negative '*' width means left-justified
    directive.left = true;
    directive.width = directive.width == INT32_MIN ? INT32_MAX : -directive.width;
  }
  if (**cursor == u'.') {
    ++*cursor;
    directive.precision = ReadCount(cursor, arguments, &fromArgument);
    if (directive.precision < 0)
      directive.precision = -1;  // a negative '*' precision counts as none
  }
  const char16_t conversion = **cursor;
  switch (conversion) {
    case u'd':
    case u'i': {
      const int32_t v = va_arg(*arguments, int32_t);
      const uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
      PutInteger(out, directive, static_cast<char>(conversion), magnitude, v < 0);
      break;
    }
    case u'u':
    case u'x':
    case u'X':
    case u'o':
      PutInteger(out, directive, static_cast<char>(conversion), va_arg(*arguments, uint32_t),
                 false);
      break;
    case u'c': {
      const char16_t c = static_cast<char16_t>(va_arg(*arguments, int));
      Directive text = directive;
      text.precision = -1;
      const char16_t one[2] = {c, 0};
      if (c == 0) {  // printf writes the zero itself; the text ends there
        PutRepeated(out, u' ', directive.left ? 0 : directive.width - 1);
        Put(out, 0);
      } else {
        PutText(out, text, one);
      }
      break;
    }
    case u's': PutText(out, directive, va_arg(*arguments, const char16_t*)); break;
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
      PutFloat(out, directive, static_cast<char>(conversion), va_arg(*arguments, double));
      break;
    default: return false;
  }
  ++*cursor;
  return true;
}

}  // namespace

uint32_t FormatBoundedV(char16_t* destination, size_t capacity, const char16_t* format,
                        va_list arguments) {
  if (destination == nullptr || capacity == 0) return kTextInvalidArg;
  if (capacity > kMaxCapacity || format == nullptr) {
    destination[0] = 0;
    return kTextInvalidArg;
  }
  Output out{destination, capacity, 0, false};
  va_list args;
  va_copy(args, arguments);
  const char16_t* cursor = format;
  while (*cursor != 0) {
    if (*cursor != u'%') {
      Put(&out, *cursor++);
      continue;
    }
    const char16_t* start = cursor++;
    if (*cursor == u'%') {
      Put(&out, u'%');
      ++cursor;
      continue;
    }
    if (!FormatOne(&out, &cursor, &args)) {
      // Unknown conversion: copy the directive as it stands.
      if (*cursor != 0) ++cursor;
      while (start != cursor) Put(&out, *start++);
    }
  }
  va_end(args);
  destination[out.length] = 0;
  return out.truncated ? kTextTruncated : kTextOk;
}

uint32_t FormatBounded(char16_t* destination, size_t capacity, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const uint32_t result = FormatBoundedV(destination, capacity, format, arguments);
  va_end(arguments);
  return result;
}
