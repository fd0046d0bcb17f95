// The line reader and the line tests of the printer description generator.
#include "printer/gpd_lines.h"

#include <cstring>

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const char* a, const char* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsTerminator(char c) { return c == '\r' || c == '\n'; }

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

bool Balanced(const BraceCount& count) { return count.opened > 0 && count.opened == count.closed; }

}  // namespace

LineReader MakeLineReader(const char* data, size_t size) { return LineReader{data, size, 0}; }

bool NextLine(LineReader* reader, LineView* line) {
  if (reader->position >= reader->size) {
    *line = LineView{reader->data + reader->size, 0};
    return false;
  }
  const char* start = reader->data + reader->position;
  size_t left = reader->size - reader->position;
  size_t length = 0;
  while (length < left && !IsTerminator(start[length])) ++length;
  size_t skip = 0;
  if (length < left) {
    skip = 1;
    bool pair = length + 1 < left && IsTerminator(start[length + 1]) &&
                start[length + 1] != start[length];
    if (pair) skip = 2;
  }
  *line = LineView{start, length};
  reader->position += length + skip;
  return true;
}

bool LineStartsWith(LineView line, const char* keyword) {
  size_t first = 0;
  while (first < line.length && line.text[first] == ' ') ++first;
  size_t keywordLength = std::strlen(keyword);
  if (line.length - first < keywordLength) return false;
  return EqualNoCase(line.text + first, keyword, keywordLength);
}

bool LineContains(LineView line, const char* word) {
  size_t wordLength = std::strlen(word);
  if (wordLength == 0) return true;
  if (line.length < wordLength) return false;
  for (size_t i = 0; i + wordLength <= line.length; ++i) {
    if (EqualNoCase(line.text + i, word, wordLength)) return true;
  }
  return false;
}

void SkipFeatureBlock(LineReader* reader, LineView featureLine) {
  BraceCount count;
  CountBraces(featureLine, &count);
  LineView line;
  while (!Balanced(count) && NextLine(reader, &line)) CountBraces(line, &count);
}
