// The section and entry walk of the settings file readers, the entry split
// and the key hash.
#include "store/settings_scan.h"

#include <cstring>

#include "platform/platform.h"
#include "util/read_guard.h"
#include "util/text.h"

namespace {

// Makes sure a string list ends within its buffer whatever the platform
// left there, so the walks below stay inside it.
void EndStringList(char16_t* list, size_t capacity) {
  list[capacity - 2] = 0;
  list[capacity - 1] = 0;
}

// Next string of a list ended by EndStringList, or nullptr at its end.
const char16_t* NextString(const char16_t* current) {
  current += TextLength(current) + 1;
  return *current != 0 ? current : nullptr;
}

void ScanSection(ProfileReads* reads, const char16_t* sectionName, SettingsRecord* record,
                 EntryVisitor visit) {
  char16_t entries[kSectionEntriesCapacity] = {};
  ReadProfileSection(reads, sectionName, entries, kSectionEntriesCapacity);
  EndStringList(entries, kSectionEntriesCapacity);
  const std::optional<uint32_t> section = KeyHash(sectionName);
  for (const char16_t* entry = entries[0] != 0 ? entries : nullptr; entry != nullptr;
       entry = NextString(entry)) {
    TextBuffer key;
    TextBuffer value;
    if (!SplitEntry(entry, key, value)) continue;
    const std::optional<uint32_t> keyHash = KeyHash(key);
    if (keyHash) visit(record, section, *keyHash, value);
  }
}

}  // namespace

std::optional<uint32_t> KeyHash(const char16_t* text) {
  // ASCII is the same bytes in every ANSI code page, so the common case
  // needs no conversion.
  uint32_t hash = 0;
  for (size_t i = 0; i < kTextCapacity; ++i) {
    if (text[i] == 0) return hash;
    if (text[i] >= 0x80) break;
    hash = hash * 33u + text[i];
  }
  char bytes[kTextCapacity];
  if (plat::WideCharToMultiByte(plat::kCpAcp, text, -1, bytes, kTextCapacity) <= 0) {
    return std::nullopt;
  }
  bytes[kTextCapacity - 1] = 0;
  return HashName(bytes);
}

bool SplitEntry(const char16_t* entry, char16_t* key, char16_t* value) {
  const size_t length = TextLength(entry, kTextCapacity - 1);  // the entry as cut to 259
  if (length < 3) return false;
  size_t equals = 0;
  while (equals < length && entry[equals] != u'=') ++equals;
  if (equals == length) return false;
  const size_t valueLength = length - equals - 1;
  std::memcpy(value, entry + equals + 1, valueLength * sizeof(char16_t));
  value[valueLength] = 0;
  std::memcpy(key, entry, equals * sizeof(char16_t));
  key[equals] = 0;
  return true;
}

bool ScanEntries(const char16_t* path, SettingsRecord* record, EntryVisitor visit) {
  ProfileReads reads{path};
  char16_t names[kSectionNamesCapacity] = {};
  ReadProfileSectionNames(&reads, names, kSectionNamesCapacity);
  EndStringList(names, kSectionNamesCapacity);
  for (const char16_t* name = names[0] != 0 ? names : nullptr; name != nullptr && !reads.failed;
       name = NextString(name)) {
    ScanSection(&reads, name, record, visit);
  }
  return !reads.failed;
}
