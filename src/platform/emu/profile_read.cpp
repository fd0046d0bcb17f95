// The emulated profile reads: GetPrivateProfileStringW, GetPrivateProfileIntW,
// GetPrivateProfileSectionNamesW and GetPrivateProfileSectionW, with Windows'
// results for missing files, missing names and buffers too small.
#include <string>
#include <string_view>

#include "platform/emu/emu.h"
#include "platform/emu/profile.h"
#include "platform/os_calls.h"
#include "platform/platform.h"

namespace emu::profile {
namespace {

constexpr uint32_t kIntValueCapacity = 30;  // Windows reads the number into 30 units

// Copies text cut to size - 1 units and terminates it; returns the units
// copied. A zero size leaves the buffer untouched.
uint32_t DeliverText(std::u16string_view text, char16_t* out, uint32_t size) {
  if (size == 0) return 0;
  size_t count = text.size() < size - 1 ? text.size() : size - 1;
  text.copy(out, count);
  out[count] = 0;
  return static_cast<uint32_t>(count);
}

// Delivers a string list (each string with its terminator) closed by one more
// terminator. A list that does not fit with a cell to spare is cut to
// size - 2 units and closed with two terminators; the result is then size - 2.
uint32_t DeliverList(std::u16string_view list, char16_t* out, uint32_t size) {
  if (size == 0) return 0;
  if (list.size() + 1 < size) {
    list.copy(out, list.size());
    out[list.size()] = 0;
    return static_cast<uint32_t>(list.size());
  }
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  uint32_t count = size - 2;
  list.copy(out, count);
  out[count] = 0;
  out[count + 1] = 0;
  return count;
}

// An empty list that stands for a missing section: two terminators.
uint32_t DeliverMissing(char16_t* out, uint32_t size) {
  if (size >= 1) out[0] = 0;
  if (size >= 2) out[1] = 0;
  return 0;
}

// A value as GetString returns it: one pair of matching quotes removed.
std::u16string_view Unquote(std::u16string_view value) {
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == u'"' || value.front() == u'\'')) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The default as returned: trailing spaces (only spaces) removed.
std::u16string_view DefaultText(const char16_t* defaultValue) {
  std::u16string_view text = defaultValue == nullptr ? u"" : defaultValue;
  size_t end = text.size();
  while (end > 0 && text[end - 1] == u' ') --end;
  return text.substr(0, end);
}

// A file that cannot be read (held by a handle that does not share reading,
// or the host failed to open or read it) reads as missing, with the failure
// as the last error (*failed set when given); a missing file sets
// ERROR_FILE_NOT_FOUND.
const File* LoadProfile(const char16_t* file, bool* failed = nullptr) {
  bool unreadable = false;
  const File* parsed = LoadFile(file, &unreadable);
  if (parsed == nullptr && !unreadable) SetLastError(plat::kErrorFileNotFound);
  if (failed != nullptr) *failed = unreadable;
  return parsed;
}

std::u16string SectionNames(const File* file) {
  std::u16string list;
  if (file == nullptr) return list;
  for (const Section& section : file->sections) {
    if (!section.named) continue;
    std::u16string_view name = NameOf(*file, file->lines[section.firstLine]);
    if (name.empty()) continue;  // an empty string would end the list
    list.append(name);
    list.push_back(0);
  }
  return list;
}

uint32_t FirstEntryLine(const Section& section) {
  return section.named ? section.firstLine + 1 : section.firstLine;
}

// The names of a section's keys (entries with '=', comments left out).
std::u16string KeyNames(const File& file, const Section& section) {
  std::u16string list;
  for (uint32_t i = FirstEntryLine(section); i < section.lineEnd; ++i) {
    const Line& line = file.lines[i];
    if (line.kind != LineKind::Entry || !line.hasValue || line.nameBegin == line.nameEnd) continue;
    list.append(NameOf(file, line));
    list.push_back(0);
  }
  return list;
}

// A section's entries as name=value or bare names, comments left out.
std::u16string Entries(const File& file, const Section& section) {
  std::u16string list;
  for (uint32_t i = FirstEntryLine(section); i < section.lineEnd; ++i) {
    const Line& line = file.lines[i];
    if (line.kind != LineKind::Entry) continue;
    list.append(NameOf(file, line));
    if (line.hasValue) {
      list.push_back(u'=');
      list.append(ValueOf(file, line));
    }
    list.push_back(0);
  }
  return list;
}

// The value of section/key, unquoted; false when the file has no value there.
bool FindValue(const File* file, const char16_t* section, const char16_t* key,
               std::u16string_view* value) {
  if (file == nullptr) return false;
  int32_t s = FindSection(*file, Trim(section));
  if (s < 0) return false;
  int32_t line = FindKey(*file, static_cast<uint32_t>(s), Trim(key));
  if (line < 0 || !file->lines[static_cast<uint32_t>(line)].hasValue) return false;
  *value = Unquote(ValueOf(*file, file->lines[static_cast<uint32_t>(line)]));
  return true;
}

// Reads a number the way Windows converts profile integers: one sign, an
// optional lower-case 0x/0o/0b prefix, digits up to the first other
// character, the result taken modulo 2^32.
uint32_t ParseProfileInt(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  uint32_t base = 10;
  if (i + 1 < text.size() && text[i] == u'0') {
    char16_t mark = text[i + 1];
    base = mark == u'x' ? 16 : mark == u'o' ? 8 : mark == u'b' ? 2 : 10;
    if (base != 10) i += 2;
  }
  uint32_t result = 0;
  for (; i < text.size(); ++i) {
    char16_t unit = text[i];
    uint32_t digit = 36;
    if (unit >= u'0' && unit <= u'9') digit = unit - u'0';
    if (unit >= u'a' && unit <= u'z') digit = unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'Z') digit = unit - u'A' + 10;
    if (digit >= base) break;
    result = result * base + digit;
  }
  return negative ? 0u - result : result;
}

}  // namespace
}  // namespace emu::profile

namespace plat {

namespace profile = emu::profile;

uint32_t os::GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                      const char16_t* defaultValue, char16_t* out, uint32_t size,
                                      const char16_t* file) {
  if (out == nullptr) {
    emu::SetLastError(kErrorInvalidParameter);
    return 0;
  }
  bool failed = false;
  const profile::File* parsed = profile::LoadProfile(file, &failed);
  if (section == nullptr) return profile::DeliverList(profile::SectionNames(parsed), out, size);
  if (key == nullptr && parsed != nullptr) {
    int32_t s = profile::FindSection(*parsed, profile::Trim(section));
    if (s >= 0) {
      const profile::Section& found = parsed->sections[static_cast<uint32_t>(s)];
      return profile::DeliverList(profile::KeyNames(*parsed, found), out, size);
    }
  }
  std::u16string_view value;
  if (key != nullptr && profile::FindValue(parsed, section, key, &value)) {
    return profile::DeliverText(value, out, size);
  }
  if (!failed) emu::SetLastError(kErrorFileNotFound);
  return profile::DeliverText(profile::DefaultText(defaultValue), out, size);
}

uint32_t os::GetPrivateProfileIntW(const char16_t* section, const char16_t* key,
                                   int32_t defaultValue, const char16_t* file) {
  auto fallback = static_cast<uint32_t>(defaultValue);
  if (section == nullptr || key == nullptr) return fallback;
  std::u16string_view value;
  if (!profile::FindValue(profile::LoadProfile(file), section, key, &value)) return fallback;
  value = value.substr(0, profile::kIntValueCapacity - 1);
  if (value.empty()) return fallback;
  return profile::ParseProfileInt(value);
}

uint32_t os::GetPrivateProfileSectionNamesW(char16_t* out, uint32_t size, const char16_t* file) {
  if (out == nullptr) {
    emu::SetLastError(kErrorInvalidParameter);
    return 0;
  }
  return profile::DeliverList(profile::SectionNames(profile::LoadProfile(file)), out, size);
}

uint32_t os::GetPrivateProfileSectionW(const char16_t* section, char16_t* out, uint32_t size,
                                       const char16_t* file) {
  if (section == nullptr || out == nullptr) {
    emu::SetLastError(kErrorInvalidParameter);
    return 0;
  }
  const profile::File* parsed = profile::LoadProfile(file);
  int32_t s = parsed == nullptr ? -1 : profile::FindSection(*parsed, section);
  if (s < 0) return profile::DeliverMissing(out, size);
  const profile::Section& found = parsed->sections[static_cast<uint32_t>(s)];
  return profile::DeliverList(profile::Entries(*parsed, found), out, size);
}

}  // namespace plat
