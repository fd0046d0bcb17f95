// UTF-8 and JSON strings from UTF-16 text.
#include "util/json_text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Standard UTF-8 by ranges: one byte below 0x80, two below 0x800, three below 0x10000 and four
// above, so U+00E9 gives 0xC3 0xA9.
void PutUtf8(JsonOutput* out, char32_t c) {
  if (c < 0x80) {
    PutJsonByte(out, static_cast<char>(c));
  } else if (c < 0x800) {
    PutJsonByte(out, static_cast<char>(0xC0 | (c >> 6)));
    PutJsonByte(out, static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    PutJsonByte(out, static_cast<char>(0xE0 | (c >> 12)));
    PutJsonByte(out, static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    PutJsonByte(out, static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    PutJsonByte(out, static_cast<char>(0xF0 | (c >> 18)));
    PutJsonByte(out, static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    PutJsonByte(out, static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    PutJsonByte(out, static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void PutEscaped(JsonOutput* out, char32_t c) {
  constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case u'"': PutJsonAscii(out, "\\\""); return;
    case u'\\': PutJsonAscii(out, "\\\\"); return;
    case u'\n': PutJsonAscii(out, "\\n"); return;
    case u'\r': PutJsonAscii(out, "\\r"); return;
    case u'\t': PutJsonAscii(out, "\\t"); return;
    default: break;
  }
  if (c >= 0x20) {
    PutUtf8(out, c);
    return;
  }
  PutJsonAscii(out, "\\u00");
  PutJsonByte(out, kHex[c >> 4]);
  PutJsonByte(out, kHex[c & 0xF]);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void PutCodePoints(JsonOutput* out, const char16_t* text, size_t maxUnits, bool escaped) {
  for (size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
    const char16_t c = text[i];
    char32_t point = c;
    if (IsHighSurrogate(c) && i + 1 < maxUnits && IsLowSurrogate(text[i + 1])) {
      // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The pair must lie wholly within maxUnits; otherwise the high half alone becomes
      // U+FFFD.
      point = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      point = kReplacement;
    }
    if (escaped) {
      PutEscaped(out, point);
    } else {
      PutUtf8(out, point);
    }
  }
}

}  // namespace

void PutJsonByte(JsonOutput* out, char byte) {
  // Once the buffer is full, each further byte is dropped and overflow is set, so the kept bytes
  // are a prefix of the whole output.
  if (out->length < out->capacity) {
    out->bytes[out->length++] = byte;
  } else {
    out->overflow = true;
  }
}

void PutJsonAscii(JsonOutput* out, const char* text) {
  for (; *text != 0; ++text) PutJsonByte(out, *text);
}

void PutUtf8Text(JsonOutput* out, const char16_t* text, size_t maxUnits) {
  PutCodePoints(out, text, maxUnits, false);
}

void PutJsonString(JsonOutput* out, const char16_t* text, size_t maxUnits) {
  // The quotes go through the same bounded output, so the closing one is lost when the text
  // overflows.
  PutJsonByte(out, '"');
  PutCodePoints(out, text, maxUnits, true);
  PutJsonByte(out, '"');
}
