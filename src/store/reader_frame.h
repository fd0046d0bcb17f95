// Building blocks of the settings file readers: key tables (one row per known
// key: its name, hashed at compile time, and the conversion that stores its
// value in one field), the value conversions, and the frame every reader runs.
// Internal to src/store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "platform/platform.h"
#include "store/settings_record.h"
#include "store/settings_scan.h"
#include "util/numbers.h"
#include "util/text.h"

using ApplyValue = void (*)(SettingsRecord* record, const char16_t* value);

struct KeyRow {
  const char* name;
  ApplyValue apply;
  uint32_t hash = HashName(name);
};

// A reader recognises a key by its hash alone, so the known keys of one file
// must hash apart.
constexpr bool HashesDistinct(std::span<const KeyRow> first, std::span<const KeyRow> second = {}) {
  for (size_t i = 0; i < first.size() + second.size(); ++i) {
    const uint32_t a = i < first.size() ? first[i].hash : second[i - first.size()].hash;
    for (size_t j = i + 1; j < first.size() + second.size(); ++j) {
      const uint32_t b = j < first.size() ? first[j].hash : second[j - first.size()].hash;
      if (a == b) return false;
    }
  }
  return true;
}

// The first row whose hash equals key; nullptr when none does.
inline const KeyRow* FindKey(std::span<const KeyRow> table, uint32_t key) {
  for (const KeyRow& row : table) {
    if (row.hash == key) return &row;
  }
  return nullptr;
}

// Applies the row of key, if any; true when one was found.
inline bool ApplyKey(std::span<const KeyRow> table, SettingsRecord* record, uint32_t key,
                     const char16_t* value) {
  const KeyRow* row = FindKey(table, key);
  if (row != nullptr) row->apply(record, value);
  return row != nullptr;
}

// ---- conversions ------------------------------------------------------------
template <auto Field>
using FieldType = std::remove_reference_t<decltype(std::declval<SettingsRecord&>().*Field)>;

// ParseInteger into a 32-bit field (unsigned fields take its bit pattern).
template <auto Field>
void Integer(SettingsRecord* record, const char16_t* value) {
  record->*Field = static_cast<FieldType<Field>>(ParseInteger(value));
}

// The parsed integer's low 8 bits, into an 8-bit or a 32-bit field.
template <auto Field>
void Low8(SettingsRecord* record, const char16_t* value) {
  record->*Field = static_cast<FieldType<Field>>(static_cast<uint8_t>(ParseInteger(value)));
}

// The value's ANSI text parsed with a full stop as decimal separator; no
// number gives 0, magnitudes beyond float range give the largest float (so
// the value survives a save and a load).
float ParseDecimalValue(const char16_t* value);

template <auto Field>
void Decimal(SettingsRecord* record, const char16_t* value) {
  record->*Field = ParseDecimalValue(value);
}

// At most Capacity - 1 characters of the value (the field's own capacity
// unless given).
template <auto Field, size_t Capacity = std::extent_v<FieldType<Field>>>
void Text(SettingsRecord* record, const char16_t* value) {
  static_assert(Capacity <= std::extent_v<FieldType<Field>>);
  CopyBounded(record->*Field, Capacity, value);
}

// Text, then leading and trailing blanks removed.
template <auto Field, size_t Capacity = std::extent_v<FieldType<Field>>>
void TrimmedText(SettingsRecord* record, const char16_t* value) {
  Text<Field, Capacity>(record, value);
  plat::PathRemoveBlanksW(record->*Field);
}

// ---- visitors ---------------------------------------------------------------
// Accepts the table's keys in every section.
template <const auto& Table>
void AnySection(SettingsRecord* record, std::optional<uint32_t> /*section*/, uint32_t key,
                const char16_t* value) {
  ApplyKey(Table, record, key, value);
}

// Accepts the table's keys only in the section whose name hashes as Section.
template <uint32_t Section, const auto& Table>
void OnlyInSection(SettingsRecord* record, std::optional<uint32_t> section, uint32_t key,
                   const char16_t* value) {
  if (section == Section) ApplyKey(Table, record, key, value);
}

// ---- the frame ----------------------------------------------------------------
enum class Seeding : uint8_t { kSeedMissing, kNoSeeding };

// Optionally seeds a missing file from the default folder, sets the reader's
// defaults, and if the file exists hands every entry to visit. False when
// the file is there (or its default copy could not be made) but could not be
// read.
bool ReadSettingsFile(const char16_t* path, SettingsRecord* record, Seeding seeding,
                      void (*setDefaults)(SettingsRecord*), EntryVisitor visit);
