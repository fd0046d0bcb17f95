// Bounded UTF-16 text: copy, append, length, comparison, the ASCII-folding
// search and replacement, and in-place trimming. Nothing here allocates;
// every write stays inside the capacity the caller names.
#include "util/text.h"

#include <cstring>

namespace {

// Largest capacity accepted, as the Windows safe-string functions accept.
constexpr size_t kMaxCapacity = 2147483647u;

char16_t FoldAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Copies at most kTextCapacity - 1 characters and folds ASCII letters, so
// that only the first 259 characters of a text take part in a search.
void CopyFolded(char16_t* out, const char16_t* text) {
  CopyBounded(out, kTextCapacity, text);
  for (char16_t* c = out; *c != 0; ++c) *c = FoldAscii(*c);
}

}  // namespace

// Copies until the source ends or capacity - 1 characters are written; the
// result is always terminated. A null source copies as an empty text.
uint32_t CopyBounded(char16_t* destination, size_t capacity, const char16_t* source) {
  if (destination == nullptr || capacity == 0) return kTextInvalidArg;
  if (capacity > kMaxCapacity) {
    destination[0] = 0;
    return kTextInvalidArg;
  }
  if (source == nullptr) {
    destination[0] = 0;
    return kTextOk;
  }
  // Find the length within the room first, then copy in one block: the same
  // characters are read as a copy one by one would read them.
  const size_t length = TextLength(source, capacity - 1);
  const bool truncated = source[length] != 0;
  std::memmove(destination, source, length * sizeof(char16_t));
  destination[length] = 0;
  return truncated ? kTextTruncated : kTextOk;
}

// Appends into the space left after the destination's terminator; a
// destination without a terminator inside its capacity is left unchanged.
uint32_t AppendBounded(char16_t* destination, size_t capacity, const char16_t* source) {
  if (destination == nullptr || capacity == 0 || capacity > kMaxCapacity) return kTextInvalidArg;
  const size_t used = TextLength(destination, capacity);
  if (used == capacity) return kTextInvalidArg;
  return CopyBounded(destination + used, capacity - used, source);
}

size_t TextLength(const char16_t* text, size_t limit) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

// Exact, case-sensitive equality; a null text equals the empty text.
bool TextEquals(const char16_t* a, const char16_t* b) {
  if (a == nullptr) a = u"";
  if (b == nullptr) b = u"";
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

const char16_t* FindNoCase(const char16_t* text, const char16_t* pattern) {
  if (text == nullptr || pattern == nullptr || text[0] == 0 || pattern[0] == 0) return nullptr;
  TextBuffer haystack;
  TextBuffer needle;
  CopyFolded(haystack, text);
  CopyFolded(needle, pattern);
  const size_t textLength = TextLength(haystack);
  const size_t patternLength = TextLength(needle);
  for (size_t at = 0; at + patternLength <= textLength; ++at) {
    if (std::memcmp(haystack + at, needle, patternLength * sizeof(char16_t)) == 0) {
      return text + at;
    }
  }
  return nullptr;
}

char16_t* FindNoCase(char16_t* text, const char16_t* pattern) {
  return const_cast<char16_t*>(FindNoCase(static_cast<const char16_t*>(text), pattern));
}

// Each replacement continues the search right after the inserted text, so a
// replacement that contains the pattern cannot loop. The text never grows to
// `bound` characters or more. An occurrence whose remaining text is shorter
// than the pattern (possible only for patterns past the 259-character search
// window) ends the work, so nothing beyond the terminator is ever moved.
void ReplaceNoCase(char16_t* text, const char16_t* pattern, const char16_t* replacement,
                   size_t bound) {
  if (text == nullptr || pattern == nullptr || replacement == nullptr) return;
  if (FindNoCase(text, pattern) == nullptr) return;
  size_t length = TextLength(text);
  const size_t patternLength = TextLength(pattern);
  const size_t replacementLength = TextLength(replacement);
  if (patternLength == 0) return;
  if (bound == 0) bound = length + 2;
  char16_t* from = text;
  while (length >= patternLength) {
    char16_t* hit = FindNoCase(from, pattern);
    if (hit == nullptr) return;
    const size_t tail = length - static_cast<size_t>(hit - text);
    if (tail < patternLength) return;
    const size_t newLength = length + replacementLength - patternLength;
    if (newLength >= bound) return;
    std::memmove(hit + replacementLength, hit + patternLength,
                 (tail - patternLength + 1) * sizeof(char16_t));
    std::memcpy(hit, replacement, replacementLength * sizeof(char16_t));
    length = newLength;
    from = hit + replacementLength;
  }
}

void ReplaceChar(char16_t* text, char16_t from, char16_t to) {
  if (text == nullptr) return;
  for (; *text != 0; ++text) {
    if (*text == from) *text = to;
  }
}

// A text of blanks only becomes empty.
void TrimBlanks(char16_t* text) {
  if (text == nullptr) return;
  size_t start = 0;
  while (text[start] == u' ') ++start;
  size_t end = start + TextLength(text + start);
  while (end > start && text[end - 1] == u' ') --end;
  std::memmove(text, text + start, (end - start) * sizeof(char16_t));
  text[end - start] = 0;
}

void CopyAscii(char16_t* destination, size_t capacity, const char* text) {
  if (capacity == 0) return;
  size_t i = 0;
  for (; i + 1 < capacity && text != nullptr && text[i] != 0; ++i) {
    destination[i] = static_cast<unsigned char>(text[i]);
  }
  destination[i] = 0;
}
