// Reading a printer description file line by line: the line reader, the
// keyword tests on lines, and the extent of a feature block.
#pragma once

#include <cstddef>

// One line of the template, without its terminator. Lines are views into the
// template: they may be of any length and may hold NUL bytes.
struct LineView {
  const char* text = nullptr;
  size_t length = 0;
};

// Walks the template from `position`. CR LF and LF CR are one terminator, a
// lone CR or LF another; a last line without terminator is a whole line.
struct LineReader {
  const char* data = nullptr;
  size_t size = 0;
  size_t position = 0;
};

LineReader MakeLineReader(const char* data, size_t size);
// Gives the next line; false (and an empty line) at the end of the data.
bool NextLine(LineReader* reader, LineView* line);

// After the leading spaces (not tabs), the line holds the whole keyword,
// compared without regard to ASCII case. A shorter line starts with nothing.
bool LineStartsWith(LineView line, const char* keyword);
// The word occurs anywhere in the line, without regard to ASCII case.
bool LineContains(LineView line, const char* word);

// Skips the rest of the feature block whose "*Feature:" line was just read:
// braces are counted wherever they stand, from that line on, until at least
// one "{" was seen and the counts are equal, or the template ends. A block
// whose braces balance on its "*Feature:" line is that line alone.
void SkipFeatureBlock(LineReader* reader, LineView featureLine);
