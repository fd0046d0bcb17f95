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
  // Where the next CR and LF at or after position stand (size: none). Each
  // is searched again only once position has passed it, so a template of
  // one kind of line end is not searched to its end for the other per line.
  size_t nextCr = 0;
  size_t nextLf = 0;
};

LineReader MakeLineReader(const char* data, size_t size);
// Gives the next line; false (and an empty line) at the end of the data.
bool NextLine(LineReader* reader, LineView* line);
// The line just read was ended by CR LF (as the generator writes lines).
inline bool EndedByCrLf(const LineReader& reader, LineView line) {
  const size_t end = static_cast<size_t>(line.text - reader.data) + line.length;
  return reader.position == end + 2 && reader.data[end] == '\r';
}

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
