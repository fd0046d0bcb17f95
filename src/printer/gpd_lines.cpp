// The line reader and the line tests of the printer description generator.
#include "printer/gpd_lines.h"

#include <cstring>

#include "util/ansi_text.h"

namespace {

// Callers ensure both a and b hold count bytes; NUL bytes in a line compare like any other byte.
bool EqualNoCase(const char* a, const char* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsTerminator(char c) { return c == '\r' || c == '\n'; }

// Opening and closing braces are counted apart, not as a depth, so only the two totals matter.
struct BraceCount {
  size_t opened = 0;
  size_t closed = 0;
};

void CountBraces(LineView line, BraceCount* count) {
  for (size_t i = 0; i < line.length; ++i) {
    if (line.text[i] == '{') ++count->opened;
    if (line.text[i] == '}') ++count->closed;
  }
}

// At least one "{" is required, so a "*Feature: X" line without braces keeps the skip going: with
// "{" and then "}" on the next lines, it stops after the "}" at 1 and 1.
bool Balanced(const BraceCount& count) { return count.opened > 0 && count.opened == count.closed; }

}  // namespace

namespace {

// Position of the next `byte` at or after `from`, or size when none.
size_t Next(const LineReader& reader, size_t from, char byte) {
  if (from >= reader.size) return reader.size;
  const void* found = std::memchr(reader.data + from, byte, reader.size - from);
  return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - reader.data)
                          : reader.size;
}

}  // namespace

LineReader MakeLineReader(const char* data, size_t size) {
  LineReader reader;
  reader.data = data;
  reader.size = size;
  return reader;
}

bool NextLine(LineReader* reader, LineView* line) {
  const size_t at = reader->position;
  if (at >= reader->size) {
    *line = LineView{reader->data + reader->size, 0};
    return false;
  }
  const bool fresh = reader->searchedFrom > at;
  if (fresh || reader->nextCr < at) reader->nextCr = Next(*reader, at, '\r');
  if (fresh || reader->nextLf < at) reader->nextLf = Next(*reader, at, '\n');
  reader->searchedFrom = at;
  // The line ends at the nearer of CR and LF; with neither left, end is size, the rest is the last
  // line and skip stays 0.
  const size_t end = reader->nextCr < reader->nextLf ? reader->nextCr : reader->nextLf;
  size_t skip = 0;
  if (end < reader->size) {
    skip = 1;
    const char* terminator = reader->data + end;
    // Only a second terminator of the other kind joins the first: "a\r\n\r\nb" gives "a", an empty
    // line and "b", while "\r\r" gives two empty lines. A trailing terminator leaves position at
    // size, so no empty line follows it.
    if (end + 1 < reader->size && IsTerminator(terminator[1]) && terminator[1] != terminator[0]) {
      skip = 2;
    }
  }
  *line = LineView{reader->data + at, end - at};
  reader->position = end + skip;
  return true;
}

bool LineStartsWith(LineView line, const char* keyword) {
  size_t first = 0;
  while (first < line.length && line.text[first] == ' ') ++first;
  size_t keywordLength = std::strlen(keyword);
  // first never exceeds length, so the subtraction cannot wrap.
  if (line.length - first < keywordLength) return false;
  return EqualNoCase(line.text + first, keyword, keywordLength);
}

// Candidates are found by the word's first byte: with memchr where that byte
// has no other case, else by comparing it folded.
bool LineContains(LineView line, const char* word) {
  const size_t wordLength = std::strlen(word);
  if (wordLength == 0) return true;
  if (line.length < wordLength) return false;
  const char first = LowerAscii(word[0]);
  // caseless holds when the word's first byte is not a letter, as in "[%gpdfile]"; memchr then
  // jumps to the next exact candidate, searching no further than the last possible start.
  const bool caseless = first == word[0] && !(first >= 'a' && first <= 'z');
  const size_t last = line.length - wordLength;
  for (size_t i = 0; i <= last; ++i) {
    if (caseless) {
      const void* hit = std::memchr(line.text + i, first, last - i + 1);
      if (hit == nullptr) return false;
      i = static_cast<size_t>(static_cast<const char*>(hit) - line.text);
    } else if (LowerAscii(line.text[i]) != first) {
      continue;
    }
    // The other wordLength - 1 bytes fit because i never exceeds last; on a miss the loop moves on
    // from i + 1.
    if (EqualNoCase(line.text + i + 1, word + 1, wordLength - 1)) return true;
  }
  return false;
}

void SkipFeatureBlock(LineReader* reader, LineView featureLine) {
  BraceCount count;
  CountBraces(featureLine, &count);
  LineView line;
  while (!Balanced(count) && NextLine(reader, &line)) CountBraces(line, &count);
}
