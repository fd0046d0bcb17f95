// UTF-16 text written out as UTF-8, plain or as a JSON string, into a
// bounded byte buffer that notes when it ran out of room.
#pragma once

#include <cstddef>

struct JsonOutput {
  char* bytes;
  size_t capacity;
  size_t length;
  bool overflow;  // something did not fit; what did is kept
};

void PutJsonByte(JsonOutput* out, char byte);
void PutJsonAscii(JsonOutput* out, const char* text);
// At most maxUnits units of text, up to its terminator, as UTF-8; a
// surrogate without its partner becomes U+FFFD.
void PutUtf8Text(JsonOutput* out, const char16_t* text, size_t maxUnits);
// The same, quoted and escaped as a JSON string requires.
void PutJsonString(JsonOutput* out, const char16_t* text, size_t maxUnits);
