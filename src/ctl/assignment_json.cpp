// A small JSON reader for one shape: an object whose "settings" member is an
// object of strings or numbers. Strings are unescaped into one buffer that
// the assignments point into; everything else is only skipped. Nesting is
// bounded, so no input can exhaust the stack.
#include "ctl/assignment_json.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint32_t kDeepestNesting = 64;

struct Parser {
  const char16_t* text;
  size_t length;
  size_t at = 0;
  uint32_t line = 1;
  char16_t* store;  // unescaped strings, each terminated
  size_t capacity;  // of the store
  size_t assignmentRoom;
  size_t stored = 0;
};

// Never more than the text holds (a string is stored without its quotes),
// yet checked: a full store fails the parse.
bool Put(Parser& p, char16_t unit) {
  if (p.stored >= p.capacity) return false;
  p.store[p.stored++] = unit;
  return true;
}

bool AtEnd(const Parser& p) { return p.at >= p.length; }
char16_t Peek(const Parser& p) { return AtEnd(p) ? 0 : p.text[p.at]; }

void SkipBlanks(Parser& p) {
  while (!AtEnd(p)) {
    const char16_t c = p.text[p.at];
    if (c == u'\n') ++p.line;
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return;
    ++p.at;
  }
}

bool Expect(Parser& p, char16_t c) {
  SkipBlanks(p);
  if (Peek(p) != c) return false;
  ++p.at;
  return true;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The four hex digits after \u.
bool ReadHex(Parser& p, char16_t* unit) {
  if (p.length - p.at < 4) return false;
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexValue(p.text[p.at++]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  *unit = static_cast<char16_t>(value);
  return true;
}

char16_t Unescaped(char16_t c) {
  switch (c) {
    case u'"': return u'"';
    case u'\\': return u'\\';
    case u'/': return u'/';
    case u'b': return u'\b';
    case u'f': return u'\f';
    case u'n': return u'\n';
    case u'r': return u'\r';
    case u't': return u'\t';
    default: return 0;
  }
}

// A string at the current position, unescaped into the store; its start
// there, or nullptr when it is no well-formed string.
const char16_t* ReadString(Parser& p) {
  SkipBlanks(p);
  if (Peek(p) != u'"') return nullptr;
  ++p.at;
  char16_t* start = p.store + p.stored;
  while (!AtEnd(p)) {
    char16_t c = p.text[p.at++];
    if (c == u'"') return Put(p, 0) ? start : nullptr;
    if (c < 0x20) return nullptr;  // a control character must be escaped
    if (c == u'\\') {
      if (AtEnd(p)) return nullptr;
      const char16_t escape = p.text[p.at++];
      if (escape == u'u') {
        if (!ReadHex(p, &c)) return nullptr;
      } else if ((c = Unescaped(escape)) == 0) {
        return nullptr;
      }
    }
    if (!Put(p, c)) return nullptr;
  }
  return nullptr;
}

// A number as written, kept as text in the store.
const char16_t* ReadNumber(Parser& p) {
  SkipBlanks(p);
  char16_t* start = p.store + p.stored;
  const size_t first = p.at;
  while (!AtEnd(p)) {
    const char16_t c = p.text[p.at];
    const bool part =
        (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E';
    if (!part) break;
    if (!Put(p, c)) return nullptr;
    ++p.at;
  }
  if (p.at == first || !Put(p, 0)) return nullptr;
  return start;
}

bool SkipValue(Parser& p, uint32_t depth);

bool SkipWord(Parser& p, const char16_t* word) {
  for (; *word != 0; ++word, ++p.at) {
    if (Peek(p) != *word) return false;
  }
  return true;
}

// The members or items of an object or array, closed by close.
bool SkipContainer(Parser& p, char16_t close, bool object, uint32_t depth) {
  ++p.at;
  if (Expect(p, close)) return true;
  do {
    if (object) {
      const size_t mark = p.stored;
      if (ReadString(p) == nullptr || !Expect(p, u':')) return false;
      p.stored = mark;  // a skipped name keeps no room
    }
    if (!SkipValue(p, depth + 1)) return false;
  } while (Expect(p, u','));
  return Expect(p, close);
}

bool SkipValue(Parser& p, uint32_t depth) {
  if (depth > kDeepestNesting) return false;
  SkipBlanks(p);
  const size_t mark = p.stored;
  bool good = false;
  switch (Peek(p)) {
    case u'{': good = SkipContainer(p, u'}', true, depth); break;
    case u'[': good = SkipContainer(p, u']', false, depth); break;
    case u'"': good = ReadString(p) != nullptr; break;
    case u't': good = SkipWord(p, u"true"); break;
    case u'f': good = SkipWord(p, u"false"); break;
    case u'n': good = SkipWord(p, u"null"); break;
    default: good = ReadNumber(p) != nullptr; break;
  }
  p.stored = mark;
  return good;
}

// An unpaired surrogate (an invalid byte of the file, or an escape) or a NUL.
AssignmentFault TextFault(const char16_t* text) {
  for (const char16_t* c = text; *c != 0; ++c) {
    const bool high = *c >= 0xD800 && *c <= 0xDBFF;
    const bool low = *c >= 0xDC00 && *c <= 0xDFFF;
    if (high && c[1] >= 0xDC00 && c[1] <= 0xDFFF) {
      ++c;
    } else if (high || low) {
      return AssignmentFault::kInvalidEncoding;
    }
  }
  return AssignmentFault::kNone;
}

// One "key": value member of the settings object.
bool ReadSetting(Parser& p, AssignmentFile* file) {
  SkipBlanks(p);
  const uint32_t line = p.line;
  const size_t mark = p.stored;
  const char16_t* key = ReadString(p);
  if (key == nullptr || !Expect(p, u':')) return false;
  SkipBlanks(p);
  const char16_t first = Peek(p);
  const char16_t* value = nullptr;
  if (first == u'"') {
    value = ReadString(p);
  } else if (first == u'-' || (first >= u'0' && first <= u'9')) {
    value = ReadNumber(p);
  } else {
    p.stored = mark;
    if (!SkipValue(p, 1)) return false;
    AddLineFault(file, line, AssignmentFault::kNotText);
    return true;
  }
  if (value == nullptr) return false;
  // A NUL inside the text ends the stored string early; the length shows it.
  const size_t valueUnits = p.store + p.stored - 1 - value;
  AssignmentFault fault = TextFault(key);
  if (fault == AssignmentFault::kNone) fault = TextFault(value);
  for (size_t i = 0; fault == AssignmentFault::kNone && i < valueUnits; ++i) {
    if (value[i] == 0) fault = AssignmentFault::kNulCharacter;
  }
  if (key[0] == 0) fault = AssignmentFault::kNoKey;
  if (fault != AssignmentFault::kNone) {
    AddLineFault(file, line, fault);
    return true;
  }
  if (file->assignmentCount >= p.assignmentRoom) return false;
  file->assignments[file->assignmentCount++] = Assignment{line, key, value, first != u'"'};
  return true;
}

bool ReadSettings(Parser& p, AssignmentFile* file) {
  SkipBlanks(p);
  if (Peek(p) != u'{') return false;
  ++p.at;
  if (Expect(p, u'}')) return true;
  do {
    if (!ReadSetting(p, file)) return false;
  } while (Expect(p, u','));
  return Expect(p, u'}');
}

bool IsNamed(const char16_t* name, const char16_t* expected) {
  while (*name != 0 && *name == *expected) {
    ++name;
    ++expected;
  }
  return *name == *expected;
}

// One instance of the DSC resource: "printer" (a string) names the printer,
// members starting with '_' are the engine's (read only here) and skipped,
// every other member is a setting as in "settings".
bool ReadInstanceTop(Parser& p, AssignmentFile* file, const char16_t** printer) {
  if (!Expect(p, u'{')) return false;
  if (!Expect(p, u'}')) {
    do {
      SkipBlanks(p);
      const size_t at = p.at;
      const uint32_t line = p.line;
      const size_t mark = p.stored;
      const char16_t* name = ReadString(p);
      if (name == nullptr || !Expect(p, u':')) return false;
      if (IsNamed(name, u"printer")) {
        SkipBlanks(p);
        if (Peek(p) != u'"') return false;
        *printer = ReadString(p);
        if (*printer == nullptr) return false;
        if (TextFault(*printer) != AssignmentFault::kNone) {
          AddLineFault(file, line, AssignmentFault::kInvalidEncoding);
        }
      } else if (name[0] == u'_') {
        p.stored = mark;
        if (!SkipValue(p, 1)) return false;
      } else {
        p.stored = mark;
        p.at = at;
        if (!ReadSetting(p, file)) return false;
      }
    } while (Expect(p, u','));
    if (!Expect(p, u'}')) return false;
  }
  SkipBlanks(p);
  return AtEnd(p);
}

// The top object: "settings" read, every other member skipped.
bool ReadTop(Parser& p, AssignmentFile* file) {
  if (!Expect(p, u'{')) return false;
  bool settings = false;
  if (!Expect(p, u'}')) {
    do {
      const size_t mark = p.stored;
      const char16_t* name = ReadString(p);
      if (name == nullptr || !Expect(p, u':')) return false;
      const bool isSettings = IsNamed(name, u"settings");
      p.stored = mark;
      if (isSettings && !settings) {
        settings = true;
        if (!ReadSettings(p, file)) return false;
      } else if (!SkipValue(p, 1)) {
        return false;
      }
    } while (Expect(p, u','));
    if (!Expect(p, u'}')) return false;
  }
  SkipBlanks(p);
  return settings && AtEnd(p);
}

}  // namespace

namespace {

// The parser over the decoded bytes, with room for every string and
// assignment they can hold; false (the file's fault set) without memory.
bool OpenParser(const unsigned char* bytes, size_t size, AssignmentFile* file, Parser* parser,
                char16_t** text) {
  *file = AssignmentFile{};
  *text = nullptr;
  if (size > kMaxAssignmentFileBytes) {
    file->fileFault = AssignmentFault::kFileTooLarge;
    return false;
  }
  size_t units = 0;
  *text = DecodeAssignmentText(bytes, size, &units);
  // Unescaped strings are never longer than they are written, quotes included;
  // a member is at least 5 units ("":"" and a comma), so that bounds the count.
  const size_t storeUnits = units + 2;
  const size_t assignmentRoom = units / 5 + 1;
  file->text = static_cast<char16_t*>(std::malloc(storeUnits * sizeof(char16_t)));
  file->assignments = static_cast<Assignment*>(std::malloc(assignmentRoom * sizeof(Assignment)));
  if (*text == nullptr || file->text == nullptr || file->assignments == nullptr) {
    file->fileFault = AssignmentFault::kOutOfMemory;
    return false;
  }
  *parser = Parser{*text, units, 0, 1, file->text, storeUnits, assignmentRoom};
  return true;
}

}  // namespace

bool ReadAssignmentJson(const unsigned char* bytes, size_t size, AssignmentFile* file) {
  Parser parser{nullptr, 0, 0, 1, nullptr, 0, 0};
  char16_t* text = nullptr;
  if (!OpenParser(bytes, size, file, &parser, &text)) {
    std::free(text);
    return false;
  }
  if (!ReadTop(parser, file)) {
    AddLineFault(file, parser.line, AssignmentFault::kNotJson);
  } else if (!HasFaults(*file) && file->assignmentCount == 0) {
    file->fileFault = AssignmentFault::kNoAssignment;
  }
  std::free(text);
  return !HasFaults(*file);
}

bool ReadInstanceJson(const unsigned char* bytes, size_t size, AssignmentFile* file,
                      const char16_t** printer) {
  *printer = nullptr;
  Parser parser{nullptr, 0, 0, 1, nullptr, 0, 0};
  char16_t* text = nullptr;
  if (!OpenParser(bytes, size, file, &parser, &text)) {
    std::free(text);
    return false;
  }
  if (!ReadInstanceTop(parser, file, printer)) {
    AddLineFault(file, parser.line, AssignmentFault::kNotInstance);
    *printer = nullptr;
  }
  std::free(text);
  return !HasFaults(*file);
}
