// Reading a file of assignments: decoding, line ends, comments, and the
// split of each line into key and value at its first '='.
#include "ctl/assignment_file.h"

#include <cstdlib>

namespace {

// A byte that is not part of valid UTF-8 becomes an unpaired low surrogate,
// which no valid text decodes to, so the line check finds it later.
constexpr char16_t kInvalidByteMark = 0xDC00;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 sequence at bytes (1 to 4) and its code point;
// 0 when the bytes there are no well-formed sequence (overlong forms,
// surrogates and code points past U+10FFFF included).
size_t DecodeUtf8Sequence(const unsigned char* bytes, size_t left, uint32_t* point) {
  const unsigned char lead = bytes[0];
  size_t length = 0;
  uint32_t lowest = 0;
  if (lead < 0x80) {
    *point = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80, *point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800, *point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000, *point = lead & 0x07;
  } else {
    return 0;
  }
  if (length > left) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(bytes[i])) return 0;
    *point = (*point << 6) | (bytes[i] & 0x3F);
  }
  if (*point < lowest || *point > 0x10FFFF || (*point >= 0xD800 && *point <= 0xDFFF)) return 0;
  return length;
}

// UTF-8 into UTF-16; out holds at least size units. Returns the units written.
size_t DecodeUtf8(const unsigned char* bytes, size_t size, char16_t* out) {
  size_t written = 0;
  for (size_t at = 0; at < size;) {
    uint32_t point = 0;
    const size_t length = DecodeUtf8Sequence(bytes + at, size - at, &point);
    if (length == 0) {
      out[written++] = static_cast<char16_t>(kInvalidByteMark | bytes[at]);
      ++at;
      continue;
    }
    if (point >= 0x10000) {
      point -= 0x10000;
      out[written++] = static_cast<char16_t>(0xD800 | (point >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 | (point & 0x3FF));
    } else {
      out[written++] = static_cast<char16_t>(point);
    }
    at += length;
  }
  return written;
}

// UTF-16LE into units; an odd last byte is marked invalid.
size_t DecodeUtf16Le(const unsigned char* bytes, size_t size, char16_t* out) {
  size_t written = 0;
  for (size_t at = 0; at + 1 < size; at += 2) {
    out[written++] = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
  }
  if (size % 2 != 0) out[written++] = static_cast<char16_t>(kInvalidByteMark | bytes[size - 1]);
  return written;
}

}  // namespace

char16_t* DecodeAssignmentText(const unsigned char* bytes, size_t size, size_t* units) {
  const bool utf16 = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  const bool utf8Mark = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  const size_t skip = utf16 ? 2 : utf8Mark ? 3 : 0;
  auto* text = static_cast<char16_t*>(std::malloc((size - skip + 1) * sizeof(char16_t)));
  if (text == nullptr) return nullptr;
  *units = utf16 ? DecodeUtf16Le(bytes + skip, size - skip, text)
                 : DecodeUtf8(bytes + skip, size - skip, text);
  text[*units] = 0;
  return text;
}

namespace {

// The first fault among a line's characters: encoding, NUL, a stray CR.
AssignmentFault CharacterFault(const char16_t* line, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char16_t unit = line[i];
    if (IsHighSurrogate(unit)) {
      if (i + 1 < length && IsLowSurrogate(line[i + 1])) {
        ++i;
        continue;
      }
      return AssignmentFault::kInvalidEncoding;
    }
    if (IsLowSurrogate(unit)) return AssignmentFault::kInvalidEncoding;
  }
  for (size_t i = 0; i < length; ++i) {
    if (line[i] == 0) return AssignmentFault::kNulCharacter;
    if (line[i] == u'\r') return AssignmentFault::kLineEnd;
  }
  return AssignmentFault::kNone;
}

// Blanks (U+0020) off both ends of [begin, end); returns the new begin and
// moves end.
char16_t* TrimRange(char16_t* begin, char16_t** end) {
  while (begin < *end && *begin == u' ') ++begin;
  while (*end > begin && (*end)[-1] == u' ') --*end;
  return begin;
}

enum class LineEnd : uint8_t { kUnknown, kLf, kCrLf };

struct Splitter {
  AssignmentFile* file;
  LineEnd style = LineEnd::kUnknown;
  uint32_t lineNumber = 0;
};

// Checks the line end of one line: the first line end sets the file's style.
bool LineEndAgrees(Splitter* splitter, bool hasLf, bool hasCr) {
  if (!hasLf) return true;  // the last line, without a line end
  const LineEnd end = hasCr ? LineEnd::kCrLf : LineEnd::kLf;
  if (splitter->style == LineEnd::kUnknown) splitter->style = end;
  return splitter->style == end;
}

// One line, [begin, end) without its line end: a comment, an assignment or
// a fault. The line is cut in place: key and value become terminated texts.
void TakeLine(Splitter* splitter, char16_t* begin, char16_t* end, bool hasLf, bool hasCr) {
  AssignmentFile* file = splitter->file;
  const uint32_t number = ++splitter->lineNumber;
  AssignmentFault fault = CharacterFault(begin, static_cast<size_t>(end - begin));
  if (fault == AssignmentFault::kNone && !LineEndAgrees(splitter, hasLf, hasCr))
    fault = AssignmentFault::kLineEnd;
  if (fault == AssignmentFault::kNone && static_cast<size_t>(end - begin) > kMaxAssignmentLine)
    fault = AssignmentFault::kLineTooLong;
  if (fault != AssignmentFault::kNone) return AddLineFault(file, number, fault);

  begin = TrimRange(begin, &end);
  if (begin == end || *begin == u'#' || *begin == u';') return;
  char16_t* equals = begin;
  while (equals < end && *equals != u'=') ++equals;
  if (equals == end) return AddLineFault(file, number, AssignmentFault::kNoEquals);
  char16_t* keyEnd = equals;
  char16_t* key = TrimRange(begin, &keyEnd);
  if (key == keyEnd) return AddLineFault(file, number, AssignmentFault::kNoKey);
  char16_t* value = TrimRange(equals + 1, &end);
  *keyEnd = 0;
  *end = 0;
  file->assignments[file->assignmentCount++] = {number, key, value};
}

size_t CountLines(const char16_t* text, size_t units) {
  size_t lines = 1;
  for (size_t i = 0; i < units; ++i) lines += text[i] == u'\n' ? 1 : 0;
  return lines;
}

void SplitLines(AssignmentFile* file, size_t units) {
  Splitter splitter{file};
  char16_t* text = file->text;
  size_t start = 0;
  for (size_t i = 0; i <= units; ++i) {
    const bool hasLf = i < units && text[i] == u'\n';
    if (!hasLf && i < units) continue;
    size_t end = i;
    const bool hasCr = hasLf && end > start && text[end - 1] == u'\r';
    if (hasCr) --end;
    // A file ending in a line end has no further line after it.
    if (!(i == units && start == units && units != 0)) {
      TakeLine(&splitter, text + start, text + end, hasLf, hasCr);
    }
    start = i + 1;
  }
}

}  // namespace

bool ReadAssignmentFile(const unsigned char* bytes, size_t size, AssignmentFile* file) {
  *file = AssignmentFile{};
  if (size > kMaxAssignmentFileBytes) {
    file->fileFault = AssignmentFault::kFileTooLarge;
    return false;
  }
  size_t units = 0;
  file->text = DecodeAssignmentText(bytes, size, &units);
  const size_t lines = file->text != nullptr ? CountLines(file->text, units) : 0;
  if (file->text != nullptr)
    file->assignments = static_cast<Assignment*>(std::malloc(lines * sizeof(Assignment)));
  if (file->assignments == nullptr) {
    file->fileFault = AssignmentFault::kOutOfMemory;
    return false;
  }
  SplitLines(file, units);
  if (!HasFaults(*file) && file->assignmentCount == 0)
    file->fileFault = AssignmentFault::kNoAssignment;
  return !HasFaults(*file);
}

void FreeAssignmentFile(AssignmentFile* file) {
  std::free(file->assignments);
  std::free(file->text);
  file->assignments = nullptr;
  file->text = nullptr;
  file->assignmentCount = 0;
}

void AddLineFault(AssignmentFile* file, uint32_t lineNumber, AssignmentFault fault,
                  const char16_t* key) {
  if (file->faultCount < kMaxReportedLineFaults) {
    file->faults[file->faultCount++] = {lineNumber, fault, key};
  } else {
    ++file->faultsUnlisted;
  }
}

bool HasFaults(const AssignmentFile& file) {
  return file.fileFault != AssignmentFault::kNone || file.faultCount != 0;
}

const char* AssignmentFaultText(AssignmentFault fault) {
  switch (fault) {
    case AssignmentFault::kNone: return "no fault";
    case AssignmentFault::kNoEquals: return "no '=' between key and value";
    case AssignmentFault::kNoKey: return "no key before the '='";
    case AssignmentFault::kInvalidEncoding:
      return "not UTF-8 text (or UTF-16LE after its byte-order mark)";
    case AssignmentFault::kNulCharacter: return "a NUL character";
    case AssignmentFault::kLineTooLong: return "longer than 32767 characters";
    case AssignmentFault::kLineEnd:
      return "a line end unlike the file's first (LF or CR LF), or a lone CR";
    case AssignmentFault::kUnknownKey: return "the key matches no setting";
    case AssignmentFault::kDuplicateKey: return "the setting was given on an earlier line";
    case AssignmentFault::kValueTooLong: return "a value longer than 259 characters";
    case AssignmentFault::kFileTooLarge: return "the file is larger than 16 MiB";
    case AssignmentFault::kNoAssignment: return "the file holds no assignment";
    case AssignmentFault::kOutOfMemory: return "not enough memory to read the file";
    case AssignmentFault::kNotJson:
      return "not a JSON object with a \"settings\" object of key and value";
    case AssignmentFault::kNotText: return "a value that is neither a string nor a number";
    case AssignmentFault::kNotInstance:
      return "not a JSON object of \"printer\" and settings (key: value)";
    case AssignmentFault::kWrongType: return "a value of another type than the key takes";
    case AssignmentFault::kAction: return "the key is an action, not a property";
  }
  return "unknown fault";
}
