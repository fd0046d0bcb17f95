// The parsed form of a profile (.ini) file: encoding detection, line
// splitting and classification, the section and key indexes, and the mapping
// of a profile file argument to its host path. Everything here is linear in
// the size of the file.
#include <bit>
#include <cstring>
#include <string>

#include "platform/emu/codepage.h"
#include "platform/emu/emu.h"
#include "platform/emu/profile.h"

namespace emu::profile {
namespace {

// Only A to Z fold, so letters outside ASCII compare as they are; for example u'Q' (0x51) becomes
// 0x71, u'q'.
char16_t FoldAscii(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
}

// Equal units skip the fold, so only mismatches pay for it. Hashing folds the same way, which
// keeps names that match here in the same probe chain.
bool SameFolded(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// FNV-1a over the folded name, started from a seed (the section for keys).
uint32_t NameHash(std::u16string_view name, uint32_t seed) {
  // The seed is multiplied by 0x9E3779B9 so that keys of neighbouring sections, seeded 1, 2, 3 and
  // so on, start from spread-out hashes; seed 0 leaves the plain FNV-1a start.
  uint32_t hash = 2166136261u ^ (seed * 0x9E3779B9u);
  for (char16_t unit : name) hash = (hash ^ FoldAscii(unit)) * 16777619u;
  return hash;
}

// Slot count for n names: a power of two at least twice n.
std::vector<uint32_t> EmptySlots(size_t names) {
  // Example: 5 names need 10 slots, so the count goes from 8 to 16; 3 names keep 8. At least half
  // the slots stay empty, so every probe reaches an empty slot and ends.
  size_t count = 8;
  while (count < names * 2) count *= 2;
  return std::vector<uint32_t>(count, 0);
}

// The slot that holds the line whose name matches (section and name), or
// the empty slot where it would go.
template <typename Slots, typename Matches>
auto& Probe(Slots& slots, uint32_t hash, Matches matches) {
  // The size is a power of two, so hash & mask picks a slot and the linear walk wraps to slot 0
  // after the last.
  const size_t mask = slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    // A reference is returned so that BuildIndexes can fill an empty slot and the Find functions
    // can read it.
    if (slots[i] == 0 || matches(slots[i] - 1)) return slots[i];
  }
}

std::u16string Decode(const std::string& bytes, Encoding* encoding, uint32_t* textOffset) {
  // Only the FF FE byte-order mark selects UTF-16LE; textOffset 2 keeps ByteOffset past it.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    *encoding = Encoding::Utf16Le;
    *textOffset = 2;
    // An odd trailing byte is dropped: 7 bytes give (7 - 2) / 2 = 2 units.
    size_t units = (bytes.size() - 2) / 2;
    std::u16string text(units, u'\0');
    // On a little-endian host the bytes already have the char16_t layout; otherwise each unit is
    // built low byte first.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(text.data(), bytes.data() + 2, units * sizeof(char16_t));
      return text;
    }
    for (size_t i = 0; i < units; ++i) {
      auto low = static_cast<unsigned char>(bytes[2 + 2 * i]);
      auto high = static_cast<unsigned char>(bytes[3 + 2 * i]);
      text[i] = static_cast<char16_t>(low | (high << 8));
    }
    return text;
  }
  // Anything else, a UTF-8 or big-endian byte-order mark included, is ANSI.
  *encoding = Encoding::Ansi;
  *textOffset = 0;
  return DecodeCp1252(bytes.data(), bytes.size());
}

// Classifies the line [begin, contentEnd); a NUL ends what is read of it.
Line Classify(const std::u16string& text, uint32_t begin, uint32_t contentEnd, uint32_t end) {
  // The line starts as Blank with empty spans and is returned that way when only blanks come
  // before a NUL.
  Line line{begin, contentEnd, end, 0, 0, 0, 0, 0, LineKind::Blank, false};
  uint32_t stop = begin;
  while (stop < contentEnd && text[stop] != 0) ++stop;
  // Units after a NUL stay within contentEnd and end, so the line's bytes are still kept whole
  // when the file is edited.
  std::u16string_view raw(text.data() + begin, stop - begin);
  std::u16string_view body = Trim(raw);
  if (body.empty()) return line;
  // Turns a view into an offset in text; this works because every view here is a slice of text.
  auto at = [&](std::u16string_view part) {
    return static_cast<uint32_t>(part.data() - text.data());
  };
  if (body.front() == u'[') {
    // The last ']' closes the name, so "[a]b]" names "a]b". A '[' with no ']' falls through and
    // becomes an Entry whose name starts with '['.
    size_t close = body.rfind(u']');
    if (close != std::u16string_view::npos && close > 0) {
      std::u16string_view name = Trim(body.substr(1, close - 1));
      line.kind = LineKind::Header;
      line.nameBegin = at(name);
      line.nameEnd = line.nameBegin + static_cast<uint32_t>(name.size());
      return line;
    }
  }
  // A comment gets a name and value like an entry, so ";x=1" is indexed as ";x" and FindKey can
  // find it.
  line.kind = body.front() == u';' ? LineKind::Comment : LineKind::Entry;
  size_t equals = body.find(u'=');
  std::u16string_view name = Trim(body.substr(0, equals));
  // For "=v" the name is empty; nameBegin then points at the body so the zero-length span stays
  // inside the line.
  line.nameBegin = name.empty() ? at(body) : at(name);
  line.nameEnd = line.nameBegin + static_cast<uint32_t>(name.size());
  if (equals != std::u16string_view::npos) {
    std::u16string_view after = body.substr(equals + 1);
    std::u16string_view value = Trim(after);
    line.hasValue = true;
    // For "a =  " the trimmed value is empty, so valueBegin is the unit right after '=', where a
    // new value can be spliced in.
    line.valueBegin = value.empty() ? at(after) : at(value);
    line.valueEnd = line.valueBegin + static_cast<uint32_t>(value.size());
  }
  return line;
}

// The number of lines SplitLines makes: one per line end (CR LF counts
// once) and one more for text after the last.
size_t CountLines(const std::u16string& text) {
  // Example "a\r\nb\rc": CR LF counts once at its LF, the lone CR counts, and the trailing "c"
  // adds one, giving 3. This matches SplitLines exactly, so its reserve never reallocates.
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
      ++count;
  }
  const bool trailing = !text.empty() && text.back() != u'\r' && text.back() != u'\n';
  return count + (trailing ? 1 : 0);
}

void SplitLines(File* file) {
  const std::u16string& text = file->text;
  file->lines.reserve(CountLines(text));
  uint32_t size = static_cast<uint32_t>(text.size());
  uint32_t begin = 0;
  while (begin < size) {
    uint32_t contentEnd = begin;
    while (contentEnd < size && text[contentEnd] != u'\r' && text[contentEnd] != u'\n') {
      ++contentEnd;
    }
    uint32_t end = contentEnd;
    if (end < size) {
      // A lone CR or a lone LF also ends a line.
      bool crlf = text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n';
      end += crlf ? 2 : 1;
    }
    file->lines.push_back(Classify(text, begin, contentEnd, end));
    begin = end;
  }
}

void BuildSections(File* file) {
  // Section 0 always exists for the part before the first header, even when empty, so FindSection
  // can use sections.front().
  file->sections.push_back(Section{0, 0, false});
  for (uint32_t i = 0; i < file->lines.size(); ++i) {
    if (file->lines[i].kind == LineKind::Header) {
      // A header closes the previous section and is the first line of the one it starts.
      file->sections.back().lineEnd = i;
      file->sections.push_back(Section{i, i, true});
    }
    file->lines[i].section = static_cast<uint32_t>(file->sections.size() - 1);
  }
  file->sections.back().lineEnd = static_cast<uint32_t>(file->lines.size());
}

bool IsKeyLine(const Line& line) {
  return line.kind == LineKind::Entry || line.kind == LineKind::Comment;
}

// The slot of a name in an index (File or const File).
template <typename FileT>
auto& SectionSlot(FileT& file, std::u16string_view name) {
  // Only header lines enter this table, so matching compares names alone.
  return Probe(file.sectionSlots, NameHash(name, 0),
               [&](uint32_t line) { return SameFolded(NameOf(file, file.lines[line]), name); });
}

template <typename FileT>
auto& KeySlot(FileT& file, uint32_t section, std::u16string_view name) {
  // Keys of different sections share one table, so a match must also check the section.
  return Probe(file.keySlots, NameHash(name, section + 1), [&](uint32_t line) {
    return file.lines[line].section == section && SameFolded(NameOf(file, file.lines[line]), name);
  });
}

// Indexes the first header and the first entry of each name.
void BuildIndexes(File* file) {
  // The key table is sized to the entries and comments, the section table to the sections, which
  // are at least as many as the headers.
  size_t keys = 0;
  for (const Line& line : file->lines) keys += IsKeyLine(line) ? 1 : 0;
  file->sectionSlots = EmptySlots(file->sections.size());
  file->keySlots = EmptySlots(keys);
  for (uint32_t i = 0; i < file->lines.size(); ++i) {
    const Line& line = file->lines[i];
    if (line.kind == LineKind::Header) {
      uint32_t& slot = SectionSlot(*file, NameOf(*file, line));
      // A slot is filled only while empty, so with "[a]" and later "[A]" the first header wins;
      // the same holds for repeated keys in a section.
      if (slot == 0) slot = i + 1;
    } else if (IsKeyLine(line)) {
      uint32_t& slot = KeySlot(*file, line.section, NameOf(*file, line));
      if (slot == 0) slot = i + 1;
    }
  }
}

}  // namespace

bool IsBlank(char16_t unit) {
  // 0x09 to 0x0D covers tab, LF, VT, FF and CR; 0x1A is Ctrl-Z.
  return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x1A;
}

std::u16string_view TrimLeading(std::u16string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  return text.substr(begin);
}

std::u16string_view Trim(std::u16string_view text) {
  text = TrimLeading(text);
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return text.substr(0, end);
}

std::unique_ptr<File> Parse(std::string bytes) {
  auto file = std::make_unique<File>();
  file->bytes = std::move(bytes);
  // Returns nullptr for files this large, and Remember then forgets the path.
  if (file->bytes.size() > UINT32_MAX / 2) return nullptr;  // offsets are 32-bit
  file->text = Decode(file->bytes, &file->encoding, &file->textOffset);
  SplitLines(file.get());
  // Sections need each line's kind, and the indexes need each line's section, so the order of
  // these steps matters.
  BuildSections(file.get());
  BuildIndexes(file.get());
  return file;
}

std::u16string_view Span(const File& file, uint32_t begin, uint32_t end) {
  return std::u16string_view(file.text.data() + begin, end - begin);
}

std::u16string_view NameOf(const File& file, const Line& line) {
  return Span(file, line.nameBegin, line.nameEnd);
}

std::u16string_view ValueOf(const File& file, const Line& line) {
  return line.hasValue ? Span(file, line.valueBegin, line.valueEnd) : std::u16string_view();
}

int32_t FindSection(const File& file, std::u16string_view name) {
  const uint32_t slot = SectionSlot(file, name);
  // The slot holds the header's line plus one, and a header's section is the one it starts.
  if (slot != 0) return static_cast<int32_t>(file.lines[slot - 1].section);
  // "" with no "[]" header falls back to section 0 only when it holds a non-blank line; a comment
  // counts.
  if (!name.empty()) return -1;
  const Section& unnamed = file.sections.front();
  for (uint32_t i = unnamed.firstLine; i < unnamed.lineEnd; ++i) {
    if (file.lines[i].kind != LineKind::Blank) return 0;
  }
  return -1;
}

int32_t FindKey(const File& file, uint32_t section, std::u16string_view key) {
  const uint32_t slot = KeySlot(file, section, key);
  // An empty slot gives -1, otherwise the line number.
  return static_cast<int32_t>(slot) - 1;
}

size_t ByteOffset(const File& file, uint32_t textOffset) {
  // Example: in UTF-16 text offset 5 is byte 2 + 5 * 2 = 12.
  size_t unitSize = file.encoding == Encoding::Utf16Le ? 2 : 1;
  return file.textOffset + static_cast<size_t>(textOffset) * unitSize;
}

std::string Encode(const File& file, std::u16string_view text) {
  if (file.encoding == Encoding::Ansi) return EncodeCp1252(text.data(), text.size());
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    // Low byte first, the order Decode reads.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

bool ProfileHostPath(const char16_t* file, std::string* hostPath) {
  const char16_t* given = file == nullptr ? u"win.ini" : file;
  // An empty name cannot be mapped.
  if (given[0] == 0) return false;
  // A path with a folder or drive is mapped as given, without a copy.
  for (const char16_t* p = given; *p != 0; ++p) {
    if (*p == u'\\' || *p == u'/' || *p == u':') return ToHostPath(given, hostPath);
  }
  const std::u16string path = u"C:\\Windows\\" + std::u16string(given);
  return ToHostPath(path.c_str(), hostPath);
}

}  // namespace emu::profile
