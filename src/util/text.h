// Bounded UTF-16 text: copy, append and format never overrun the destination,
// always terminate, and report truncation. Capacities count characters
// including the terminator; the standard buffer is kTextCapacity.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr size_t kTextCapacity = 260;  // at most 259 characters of text

using TextBuffer = char16_t[kTextCapacity];

// Result codes, in the Windows result-code convention.
constexpr uint32_t kTextOk = 0;
constexpr uint32_t kTextTruncated = 0x8007007Au;   // insufficient buffer
constexpr uint32_t kTextInvalidArg = 0x80070057u;  // bad capacity, unterminated destination

uint32_t CopyBounded(char16_t* destination, size_t capacity, const char16_t* source);
uint32_t AppendBounded(char16_t* destination, size_t capacity, const char16_t* source);
// printf-style: %s takes a const char16_t* (nullptr prints "(null)"), %d/%i
// a 32-bit int, %u/%x/%X/%o a 32-bit unsigned, %c one UTF-16 unit, %f/%e/%g
// a double (exactly as C's printf in the "C" locale), %%; flags "-0+ #",
// width and precision, also as "*". No length modifiers: an unknown
// conversion is copied as text and takes no argument.
uint32_t FormatBounded(char16_t* destination, size_t capacity, const char16_t* format, ...);
uint32_t FormatBoundedV(char16_t* destination, size_t capacity, const char16_t* format,
                        va_list arguments);

// '0' to '9'; also takes an 8-bit character.
inline bool IsDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Length of a terminated text, counting at most `limit` characters.
size_t TextLength(const char16_t* text, size_t limit = SIZE_MAX);
bool TextEquals(const char16_t* a, const char16_t* b);
// ASCII text widened into destination (capacity units), cut and terminated.
void CopyAscii(char16_t* destination, size_t capacity, const char* text);

// First occurrence of pattern in text, folding ASCII letters only and looking
// at the first 259 characters of each; nullptr when absent or either is empty.
const char16_t* FindNoCase(const char16_t* text, const char16_t* pattern);
char16_t* FindNoCase(char16_t* text, const char16_t* pattern);
// Replaces every occurrence in place while the result stays below `bound`
// characters (0: length + 2); replaced text is never searched again.
void ReplaceNoCase(char16_t* text, const char16_t* pattern, const char16_t* replacement,
                   size_t bound);
// Replaces every occurrence of one character by another.
void ReplaceChar(char16_t* text, char16_t from, char16_t to);
// Removes leading and trailing U+0020 blanks in place.
void TrimBlanks(char16_t* text);
