// Internals of the emulated profile (.ini) functions: the parsed form of a
// profile file (encoding, lines, sections and a name index), the run-wide
// cache of parsed files, and name matching. Only src/platform/emu/profile_*
// and the emulation's own tests include this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emu/emu.h"

namespace emu::profile {

enum class Encoding { Ansi, Utf16Le };

enum class LineKind : uint8_t {
  Blank,    // empty or blanks only (also a line that starts with NUL)
  Header,   // [name]
  Entry,    // name=value or a bare name
  Comment,  // starts with ';': found by name, left out of the lists
};

// One line of the decoded text. Offsets are in UTF-16 units of File::text;
// `contentEnd` excludes the line end, `end` includes it. Name and value are
// trimmed spans; a header's name is between its '[' and its last ']'.
struct Line {
  uint32_t begin;
  uint32_t contentEnd;
  uint32_t end;
  uint32_t nameBegin;
  uint32_t nameEnd;
  uint32_t valueBegin;  // with hasValue: the first unit after '=' when the value is empty
  uint32_t valueEnd;
  uint32_t section;  // the section the line belongs to (a header: the one it starts)
  LineKind kind;
  bool hasValue;
};

// A section: its header line (or, for the part before the first header, its
// first line) and one past its last line.
struct Section {
  uint32_t firstLine;
  uint32_t lineEnd;
  bool named;  // false for the part before the first header
};

struct File {
  std::string bytes;  // the file as read; edits splice into these
  Encoding encoding = Encoding::Ansi;
  uint32_t textOffset = 0;  // bytes before the text (the byte-order mark)
  std::u16string text;      // decoded text, an odd trailing UTF-16 byte left out
  std::vector<Line> lines;
  std::vector<Section> sections;
  // Open-addressed indexes, looked up by a hash of the name folded to lower
  // case (and, for keys, the section): a slot holds a line number plus one,
  // 0 when empty. sectionSlots finds the first header of a name, keySlots
  // the first entry or comment of a name within its section.
  std::vector<uint32_t> sectionSlots;
  std::vector<uint32_t> keySlots;
};

// Profile blanks: tab to CR, space and Ctrl-Z.
bool IsBlank(char16_t unit);
// Trims profile blanks from both ends.
std::u16string_view Trim(std::u16string_view text);
std::u16string_view TrimLeading(std::u16string_view text);

// Parses file bytes; linear in their length.
std::unique_ptr<File> Parse(std::string bytes);
// The text of a span of the file.
std::u16string_view Span(const File& file, uint32_t begin, uint32_t end);
std::u16string_view NameOf(const File& file, const Line& line);
std::u16string_view ValueOf(const File& file, const Line& line);
// The section a requested (already trimmed) name selects: the first section
// of that name ignoring ASCII case; "" selects the first "[]" section, else
// the part before the first header when it holds anything. -1 when absent.
int32_t FindSection(const File& file, std::u16string_view name);
// The first line of the section whose name matches (trimmed), -1 when absent.
int32_t FindKey(const File& file, uint32_t section, std::u16string_view key);
// Byte offset in File::bytes of a text offset.
size_t ByteOffset(const File& file, uint32_t textOffset);
// Encodes text the way the file stores it.
std::string Encode(const File& file, std::u16string_view text);

// Maps the profile file argument to its host path: nullptr means win.ini, a
// bare file name lives in the Windows folder. False when it cannot be mapped.
bool ProfileHostPath(const char16_t* file, std::string* hostPath);

// Run-wide cache of parsed files. Load gives the parsed file, nullptr when it
// does not exist or cannot be read; for the latter *failed is set (when
// given) with the host's error as the last error. Store records the bytes
// just written.
const File* Load(const std::string& hostPath, bool* failed = nullptr);
// Load for a profile file argument as ProfileHostPath takes it; nullptr with
// *failed set and the last error also when the argument cannot be mapped or
// another handle does not let the file be read (ERROR_SHARING_VIOLATION).
const File* LoadFile(const char16_t* file, bool* failed);
// How the profile functions open a file, as measured on Wine: a read opens it
// for reading, a write for reading and writing, both sharing read and write.
constexpr uint32_t kReadAccess = kShareRead;
constexpr uint32_t kWriteAccess = kShareRead | kShareWrite;
constexpr uint32_t kReadWriteSharing = kShareRead | kShareWrite;
void Store(const std::string& hostPath, std::string bytes);
void Forget(const std::string& hostPath);
// Forgets every parsed file (another machine: nothing kept holds).
void ForgetAll();
// Changes whenever a parsed file is kept, replaced or forgotten.
uint64_t CacheStamp();
// Parses done so far, for tests of the cache.
uint64_t ParseCount();

}  // namespace emu::profile
