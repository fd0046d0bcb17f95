// The section and entry walk of the settings file readers, the entry split
// and the key hash.
#include "store/settings_scan.h"

#include "platform/platform.h"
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

void ScanSection(const char16_t* path, const char16_t* sectionName, SettingsRecord* record,
                 EntryVisitor visit) {
  char16_t entries[kSectionEntriesCapacity] = {};
  plat::GetPrivateProfileSectionW(sectionName, entries, kSectionEntriesCapacity, path);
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
  char bytes[kTextCapacity];
  if (plat::WideCharToMultiByte(plat::kCpAcp, text, -1, bytes, kTextCapacity) <= 0) {
    return std::nullopt;
  }
  bytes[kTextCapacity - 1] = 0;
  return HashName(bytes);
}

bool SplitEntry(const char16_t* entry, char16_t* key, char16_t* value) {
  TextBuffer copy;
  CopyBounded(copy, kTextCapacity, entry);
  if (TextLength(copy) < 3) return false;
  size_t equals = 0;
  while (copy[equals] != 0 && copy[equals] != u'=') ++equals;
  if (copy[equals] != u'=') return false;
  CopyBounded(value, kTextCapacity, copy + equals + 1);
  copy[equals] = 0;
  CopyBounded(key, kTextCapacity, copy);
  return true;
}

void ScanEntries(const char16_t* path, SettingsRecord* record, EntryVisitor visit) {
  char16_t names[kSectionNamesCapacity] = {};
  plat::GetPrivateProfileSectionNamesW(names, kSectionNamesCapacity, path);
  EndStringList(names, kSectionNamesCapacity);
  for (const char16_t* name = names[0] != 0 ? names : nullptr; name != nullptr;
       name = NextString(name)) {
    ScanSection(path, name, record, visit);
  }
}
