// The key reference ovrixctl prints, made from docs/setting-keys.md: every
// row of the key table has its kind, meaning and place there.
#include <gtest/gtest.h>

#include <string>

#include "cfg/setting_keys.h"
#include "ctl/key_reference.h"

namespace {

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

TEST(KeyReference, EveryKeyHasItsKindMeaningAndPlace) {
  size_t count = 0;
  const SettingKey* rows = SettingKeyTable(&count);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(Narrow(rows[i].key));
    const KeyReference* reference = FindKeyReference(rows[i].key);
    ASSERT_NE(reference, nullptr);
    EXPECT_NE(reference->kind[0], 0);
    EXPECT_NE(reference->meaning[0], 0);
    EXPECT_NE(reference->stored[0], 0);
  }
  EXPECT_EQ(FindKeyReference(u"no.such.key"), nullptr);
}

}  // namespace
