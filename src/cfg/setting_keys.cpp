// The table of setting keys and the lookup that runs a key's handler.
//
// Adding a row: write the handler next to the field or file it changes,
// declare it in that subsystem's header, and add one line below in the
// table's order: {u"section.key", u"alias or empty", Handler}. A numbered
// row spells its number as %d and receives the instance 0..9.
#include "cfg/setting_keys.h"

#include <array>

#include "platform/platform.h"
#include "util/text.h"

namespace {

constexpr int32_t kHighestNumber = 10;  // numbered keys run from 1 to 10

constexpr std::array<SettingKey, 0> kSettingKeys = {};

bool HoldsPercent(const char16_t* text) {
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p == u'%') return true;
  }
  return false;
}

bool SameKey(const char16_t* a, const char16_t* b) {
  return a != nullptr && a[0] != 0 && plat::lstrcmpiW(a, b) == 0;
}

}  // namespace

// Tries the numbers in order, so the first (smallest) that fits wins.
int32_t MatchNumberedKey(const char16_t* rowKey, const char16_t* key) {
  if (rowKey == nullptr || key == nullptr || !HoldsPercent(rowKey)) return -1;
  for (int32_t n = 1; n <= kHighestNumber; ++n) {
    TextBuffer candidate;
    FormatBounded(candidate, kTextCapacity, rowKey, n);
    if (plat::lstrcmpiW(candidate, key) == 0) return n - 1;
  }
  return -1;
}

// A numbered row matches by its number only: its key spelled with the
// literal "%d" carries no instance for the handler.
bool DispatchSettingIn(const SettingKey* rows, size_t rowCount, const char16_t* key,
                       const char16_t* value) {
  if (key == nullptr || value == nullptr) return false;
  for (size_t i = 0; i < rowCount; ++i) {
    const SettingKey& row = rows[i];
    const int32_t instance = MatchNumberedKey(row.key, key);
    const bool numbered = HoldsPercent(row.key);
    const bool matches =
        instance >= 0 || (!numbered && SameKey(row.key, key)) || SameKey(row.alias, key);
    if (!matches) continue;
    if (row.handler != nullptr) row.handler(instance, value);
    return true;
  }
  return false;
}

bool DispatchSetting(const char16_t* key, const char16_t* value) {
  return DispatchSettingIn(kSettingKeys.data(), kSettingKeys.size(), key, value);
}
