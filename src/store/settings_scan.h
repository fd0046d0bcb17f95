// The walk shared by the settings file readers: every section of a profile
// file, every entry of each section split into key and value, keys and
// section names recognised by a 32-bit hash of their ANSI text (so matching
// is case-sensitive). Fixed buffers, nothing allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct SettingsRecord;

constexpr size_t kSectionNamesCapacity = 260;     // characters of the section list
constexpr size_t kSectionEntriesCapacity = 1024;  // characters of one section

// h = h * 33 + b over the bytes, each taken as a signed 8-bit value, wrapping
// at 32 bits. For the known names, which are ASCII.
constexpr uint32_t HashName(const char* name) {
  uint32_t hash = 0;
  for (; *name != 0; ++name) {
    hash =
        hash * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*name)));
  }
  return hash;
}

// HashName of the text in the system ANSI code page; nothing when the 8-bit
// form does not fit in 260 bytes (such a text matches no known name).
std::optional<uint32_t> KeyHash(const char16_t* text);

// Splits one profile entry at its first '=' into key (possibly empty, blanks
// kept) and value (possibly empty). False when the entry, cut to 259
// characters, is shorter than 3 characters or has no '='. key and value hold
// kTextCapacity characters.
bool SplitEntry(const char16_t* entry, char16_t* key, char16_t* value);

// Called for each split entry in file order; section is the hash of the
// section's name, when it has one.
using EntryVisitor = void (*)(SettingsRecord* record, std::optional<uint32_t> section, uint32_t key,
                              const char16_t* value);

// Walks the sections of the file (as many as the 260-character name list
// holds) and the entries of each (as many as 1024 characters hold), handing
// every entry with a hashable key to visit. False when a read of the file
// failed (the walk stops there).
bool ScanEntries(const char16_t* path, SettingsRecord* record, EntryVisitor visit);
