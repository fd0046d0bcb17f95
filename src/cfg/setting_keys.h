// The setting-key table: every key a command line may assign, an optional
// second name, and the handler that carries the assignment out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cfg/key_reading.h"
#include "store/key_context.h"

// Carries out one assignment. instance is 0 to 9 for a numbered row (the
// numbers 1 to 10 in the key) and -1 otherwise; value holds at most 259
// characters without blanks at either end.
using SettingHandler = KeyOutcome (*)(KeyContext& context, int32_t instance, const char16_t* value);

// What a key does and where its value is read back from.
// recordOnly: the handler changes the settings record and nothing else, so
// keys of this kind in a row may share one load and one save.
// plainNumber: besides, the handler stores a number converted from the value
// alone in one field, reading nothing of the record.
struct SettingAccess {
  SettingHandler handler;
  SettingReader reader;
  bool recordOnly = false;
  bool plainNumber = false;
};

struct SettingKey {
  const char16_t* key;    // "section.key"; a numbered row holds "%d" once
  const char16_t* alias;  // second name, or empty
  SettingHandler handler;
  SettingReader reader;  // every row of the table has one
  bool recordOnly;
  bool plainNumber;

  constexpr SettingKey(const char16_t* rowKey, const char16_t* rowAlias, SettingAccess access)
      : key(rowKey),
        alias(rowAlias),
        handler(access.handler),
        reader(access.reader),
        recordOnly(access.recordOnly),
        plainNumber(access.plainNumber) {}
  constexpr SettingKey(const char16_t* rowKey, const char16_t* rowAlias, SettingHandler rowHandler,
                       SettingReader rowReader = nullptr)
      : key(rowKey),
        alias(rowAlias),
        handler(rowHandler),
        reader(rowReader),
        recordOnly(false),
        plainNumber(false) {}
};

// Numbered keys run from 1 to this number.
constexpr int32_t kHighestKeyNumber = 10;
// True for a numbered row's key, which holds "%d".
bool IsNumberedKey(const char16_t* rowKey);
// Instance 0..9 when key equals rowKey with "%d" replaced by 1..10 (no
// leading zeros, lstrcmpiW); -1 when rowKey is not numbered or nothing fits.
int32_t MatchNumberedKey(const char16_t* rowKey, const char16_t* key);
// The row's key as a file names it (its first name): a numbered row's with
// its number (instance 0..9 gives 1..10), into name (kTextCapacity).
void SettingKeyName(const SettingKey& row, int32_t instance, char16_t* name);
// The index of the first row whose key or second name matches key (without
// regard to case), with the instance as MatchNumberedKey gives it (-1 for a
// row without a number); -1 when no row matches. Runs nothing.
int32_t FindSettingRow(const char16_t* key, int32_t* instance);
int32_t FindSettingRowIn(const SettingKey* rows, size_t rowCount, const char16_t* key,
                         int32_t* instance);
// Runs the handler of the first row matching key, once; false when no row
// matches. A key spelled with a literal "%d" matches no numbered row.
// What the handler decided into *outcome.
bool DispatchSetting(KeyContext& context, const char16_t* key, const char16_t* value,
                     KeyOutcome* outcome);
// The same over a given table.
bool DispatchSettingIn(KeyContext& context, const SettingKey* rows, size_t rowCount,
                       const char16_t* key, const char16_t* value, KeyOutcome* outcome);
// The table itself, in matching order; for listing and checking the keys.
const SettingKey* SettingKeyTable(size_t* rowCount);
