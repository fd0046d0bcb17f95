// Contract of GetPrivateProfileIntW: the value is read as GetString reads it
// (trimmed, unquoted, at most 29 units) and converted with one sign, an
// optional lower-case base prefix and digits up to the first other
// character, modulo 2^32.
#include <gtest/gtest.h>

#include <string>

#include "contract_env.h"
#include "platform/platform.h"
#include "profile_calls.h"

namespace contract {
namespace {

constexpr int32_t kDefault = -77;

TEST(ProfileInt, ValuesConvertLikeWindows) {
  struct Case {
    const char* value;  // written after "k="
    int64_t expected;   // as the 32-bit result reads, signed or unsigned
  };
  const Case cases[] = {
      {"42", 42},
      {"  42", 42},
      {"42  ", 42},
      {"\t9", 9},
      {"+7", 7},
      {"-7", -7},
      {"- 7", 0},
      {"--7", 0},
      {"+-7", 0},
      {"12abc", 12},
      {"1.9", 1},
      {"1e3", 1},
      {"1A", 1},
      {"42A9", 42},
      {"abc", 0},
      {"B42", 0},
      {"010", 10},
      {"0x1A", 26},
      {"-0x10", -16},
      {"0X1a", 0},
      {"0x", 0},
      {"0xG", 0},
      {"0b101", 5},
      {"0o17", 15},
      {"\"-3\"", -3},
      {"'5'", 5},
      {"2147483648", 2147483648},
      {"4294967296", 0},
      {"4294967297", 1},
      {"-2147483649", 2147483647},
      {"-4294967297", -1},
      {"99999999999999999999", 1661992959},
      {"0xFFFFFFFF", 4294967295},
      {"0x100000000", 0},
      {"000000000000000000000000000000042", 0},  // cut at 29 units
      {"00000000000000000000000000042", 42},     // 29 units fit
      {"\"\"", kDefault},
      {"", kDefault},
  };
  std::string text = "[S]\r\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    text += "k" + std::to_string(i) + "=" + cases[i].value + "\r\n";
  }
  text += "noequals\r\n";
  std::u16string file = PutProfile(u"int.ini", text);
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::u16string key = u"k";
    for (char digit : std::to_string(i)) key.push_back(static_cast<char16_t>(digit));
    uint32_t result = plat::GetPrivateProfileIntW(u"S", key.c_str(), kDefault, file.c_str());
    EXPECT_EQ(result, static_cast<uint32_t>(cases[i].expected)) << "value \"" << cases[i].value << "\"";
  }
  for (const char16_t* key : {u"noequals", u"missing"}) {
    EXPECT_EQ(plat::GetPrivateProfileIntW(u"S", key, kDefault, file.c_str()),
              static_cast<uint32_t>(kDefault))
        << Show(key);
  }
}

TEST(ProfileInt, MissingNamesOrFileGiveTheDefault) {
  std::u16string missing = ScratchPath(u"missing.ini");
  EXPECT_EQ(plat::GetPrivateProfileIntW(u"S", u"k", 5, missing.c_str()), 5u);
  EXPECT_EQ(plat::GetPrivateProfileIntW(nullptr, u"k", 5, missing.c_str()), 5u);
  EXPECT_EQ(plat::GetPrivateProfileIntW(u"S", nullptr, 5, missing.c_str()), 5u);
}

}  // namespace
}  // namespace contract
