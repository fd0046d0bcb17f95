// String lists (texts one after another, each terminated, ended by an empty
// text) and the recent-values list kept in such a list of fixed capacity.
#include "util/string_list.h"

#include <cstring>

#include "platform/platform.h"
#include "util/text.h"

namespace {

// Characters of the whole entries that lie inside the capacity, up to the
// list's empty text. Unlike StringListLength it never reads past the buffer,
// also when a full buffer left no room for the list's end.
size_t ListLengthWithin(const char16_t* list, size_t capacity) {
  size_t at = 0;
  while (at < capacity && list[at] != 0) {
    const size_t length = TextLength(list + at, capacity - at);
    if (at + length == capacity) break;  // an unterminated entry does not count
    at += length + 1;
  }
  return at;
}

// Offset of the first entry within the first `length` characters equal to
// text as lstrcmpiW compares, or -1.
long FindWithin(const char16_t* list, size_t length, const char16_t* text) {
  for (size_t at = 0; at < length; at += TextLength(list + at) + 1) {
    if (plat::lstrcmpiW(list + at, text) == 0) return static_cast<long>(at);
  }
  return -1;
}

// Trims U+0020 blanks from both ends of the first 260 characters of value;
// a value of blanks only stays as it is.
void TrimValue(char16_t* value) {
  const size_t length = TextLength(value, kTextCapacity);
  size_t start = 0;
  while (start < length && value[start] == u' ') ++start;
  if (start == length) return;
  size_t end = length;
  while (value[end - 1] == u' ') --end;
  if (start == 0 && end == length) return;
  std::memmove(value, value + start, (end - start) * sizeof(char16_t));
  value[end - start] = 0;
}

}  // namespace

size_t CountStringList(const char16_t* list) {
  if (list == nullptr) return 0;
  size_t count = 0;
  for (; *list != 0; list += TextLength(list) + 1) ++count;
  return count;
}

size_t StringListLength(const char16_t* list) {
  if (list == nullptr) return 0;
  const char16_t* at = list;
  while (*at != 0) at += TextLength(at) + 1;
  return static_cast<size_t>(at - list);
}

long FindInStringList(const char16_t* list, const char16_t* text) {
  if (list == nullptr || text == nullptr) return -1;
  return FindWithin(list, StringListLength(list), text);
}

// The new value goes to the front; an entry equal to it ignoring case is
// taken out first (so entries of any length are removed exactly), and what
// no longer fits is dropped from the end, a cut entry whole. Equal to the
// first entry: nothing changes, the stored letter case stays.
void InsertRecentValue(char16_t* list, size_t capacity, char16_t* value) {
  if (list == nullptr || value == nullptr || value[0] == 0 || capacity == 0) return;
  TrimValue(value);
  const size_t valueLength = TextLength(value, capacity);
  size_t listLength = ListLengthWithin(list, capacity);
  if (listLength == 0) {
    CopyBounded(list, capacity, value);
    return;
  }
  const long found = FindWithin(list, listLength, value);
  if (found == 0) return;
  if (found > 0) {
    // Take the equal entry out; the freed characters at the end become zero.
    const size_t at = static_cast<size_t>(found);
    const size_t entry = TextLength(list + at) + 1;
    std::memmove(list + at, list + at + entry, (listLength - at - entry) * sizeof(char16_t));
    std::memset(list + listLength - entry, 0, entry * sizeof(char16_t));
    listLength -= entry;
  }
  if (valueLength + 1 >= capacity) {
    listLength = 0;
  } else if (listLength > capacity - valueLength - 1) {
    listLength = capacity - valueLength - 1;
  }
  std::memmove(list + valueLength + 1, list, listLength * sizeof(char16_t));
  const size_t end = valueLength + 1 + listLength;
  if (end < capacity) list[end] = 0;  // the list's end
  CopyBounded(list, capacity, value);
  // An entry cut by the capacity disappears whole.
  for (size_t i = capacity - 1; i > valueLength && list[i] != 0; --i) list[i] = 0;
}
