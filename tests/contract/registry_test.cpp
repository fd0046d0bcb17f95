// The registry read of the product's uninstall value through the platform
// seam, as the machine administration sets it up: sizes, a buffer too
// small, missing value and missing key.
#include <gtest/gtest.h>

#include <string>

#include "contract_env.h"
#include "machine.h"
#include "platform/platform.h"

namespace {

constexpr const char16_t* kUninstallKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qxpfaxprinter50";

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { contract::ScratchFolder(); }
  void TearDown() override { plat::MachineSetUninstallString(nullptr); }
};

TEST_F(Registry, ReadsTheUninstallStringWithBufferEdges) {
  const std::u16string value = u"\"C:\\Program Files\\qxpfaxprinter50\\unins000.exe\" /x";
  ASSERT_TRUE(plat::MachineSetUninstallString(value.c_str()));
  const uint32_t needed = static_cast<uint32_t>((value.size() + 1) * sizeof(char16_t));

  // Size queries and short buffers are answered with room for one more
  // character; a read gives the size used.
  const uint32_t asked = needed + 2;
  uint32_t bytes = 0;
  EXPECT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, kUninstallKey, u"UninstallString", nullptr, &bytes), 0);
  EXPECT_EQ(bytes, asked);

  struct Case {
    const char* name;
    uint32_t offered;
    int32_t result;
  } const cases[] = {
      {"large", 520, 0},
      {"exact", needed, 0},
      {"one character short", needed - 2, static_cast<int32_t>(plat::kErrorMoreData)},
      {"zero", 0, static_cast<int32_t>(plat::kErrorMoreData)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char16_t out[260];
    std::fill(std::begin(out), std::end(out), u'~');
    bytes = c.offered;
    EXPECT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, kUninstallKey, u"UninstallString", out, &bytes),
              c.result);
    EXPECT_EQ(bytes, c.result == 0 ? needed : asked);
    if (c.result == 0) {
      EXPECT_EQ(std::u16string(out), value);
    }
    EXPECT_EQ(out[needed / 2], u'~');  // nothing past the value
  }
  // Key and value names are not case-sensitive.
  char16_t out[260];
  bytes = sizeof out;
  EXPECT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine,
                               u"SOFTWARE\\microsoft\\Windows\\CurrentVersion\\UNINSTALL\\QXPFAXPRINTER50",
                               u"uninstallstring", out, &bytes),
            0);
}

TEST_F(Registry, MissingValueOrKeyIsFileNotFound) {
  ASSERT_TRUE(plat::MachineSetUninstallString(u"C:\\x\\uninstall.exe"));
  char16_t out[260];
  uint32_t bytes = sizeof out;
  EXPECT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, kUninstallKey, u"NoSuchValue", out, &bytes),
            static_cast<int32_t>(plat::kErrorFileNotFound));
  ASSERT_TRUE(plat::MachineSetUninstallString(nullptr));
  bytes = sizeof out;
  EXPECT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, kUninstallKey, u"UninstallString", out, &bytes),
            static_cast<int32_t>(plat::kErrorFileNotFound));
  // Replacing the value keeps one value.
  ASSERT_TRUE(plat::MachineSetUninstallString(u"first"));
  ASSERT_TRUE(plat::MachineSetUninstallString(u"second"));
  bytes = sizeof out;
  ASSERT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, kUninstallKey, u"UninstallString", out, &bytes), 0);
  EXPECT_EQ(std::u16string(out), u"second");
}

}  // namespace
