// Layout of the emulated profile writes: each write changes only the lines it
// is about. Golden files in golden/profile/ hold the file before and after
// one write (<case>.before.ini, <case>.after.ini), compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "machine_fixture.h"
#include "platform/platform.h"

namespace {

std::string GoldenFile(const std::string& name) {
  std::filesystem::path path =
      std::filesystem::path(OVRIX_SOURCE_DIR) / "tests/machine/golden/profile" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProfileLayout : public EmulatedMachine {};

TEST_F(ProfileLayout, WritesMatchTheGoldenFiles) {
  struct Case {
    const char* name;
    const char16_t* section;
    const char16_t* key;    // nullptr removes the section
    const char16_t* value;  // nullptr removes the key
  };
  const Case cases[] = {
      {"change_value", u"FIRST", u"ALPHA", u"changed"},  // only the value changes
      {"add_key", u"First", u"newkey", u"new"},          // after the section's last line
      {"delete_key", u"First", u"beta", nullptr},
      {"delete_section", u"first", nullptr, u"ignored"},  // comments go with it
      {"same_value", u"First", u"beta", u"2"},
      {"add_section", u"New", u"k", u"v"},  // a line end is added first
      {"lf_file", u"B", u"y", u"5"},         // untouched line ends stay
      {"junk_before_header", u"S", u"n", u"2"},
      {"bare_entry", u"S", u"bare", u"v"},
      {"value_after_nul", u"S", u"k", u"new"},
      {"add_to_empty_section", u"T", u"t", u"2"},
  };
  const std::u16string file = u"C:\\layout\\test.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(file, GoldenFile(std::string(c.name) + ".before.ini"));
    ASSERT_TRUE(plat::WritePrivateProfileStringW(c.section, c.key, c.value, file.c_str()));
    EXPECT_EQ(FileBytes(file), GoldenFile(std::string(c.name) + ".after.ini"));
  }
}

TEST_F(ProfileLayout, WriteThatChangesNothingLeavesTheFileAlone) {
  const std::u16string file = u"C:\\layout\\same.ini";
  PutFile(file, "[S]\r\nk = \"q\"  \r\nstyle=tile \r\n");
  struct stat before {};
  ASSERT_EQ(stat(HostPath(file).c_str(), &before), 0);
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"s", u"K", u"\"q\"", file.c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"S", u"none", nullptr, file.c_str()));
  // A value ending in a blank reads back without it, but the line already
  // holds exactly what the write would put there.
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"S", u"style", u"tile ", file.c_str()));
  struct stat after {};
  ASSERT_EQ(stat(HostPath(file).c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
  EXPECT_EQ(FileBytes(file), "[S]\r\nk = \"q\"  \r\nstyle=tile \r\n");
  // Another number of blanks is a change.
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"S", u"style", u"tile  ", file.c_str()));
  EXPECT_EQ(FileBytes(file), "[S]\r\nk = \"q\"  \r\nstyle=tile  \r\n");
}

TEST_F(ProfileLayout, Utf16TextWithOddByteCount) {
  const std::u16string file = u"C:\\layout\\odd.ini";
  auto utf16 = [](std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
  };
  PutFile(file, "\xFF\xFE" + utf16(u"[S]\r\nk=1") + "X");
  char16_t value[8] = {};
  EXPECT_EQ(plat::GetPrivateProfileStringW(u"S", u"k", u"", value, 8, file.c_str()), 1u);
  EXPECT_EQ(value[0], u'1');
  // The new text goes before the stray byte, so the units stay aligned.
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"T", u"t", u"2", file.c_str()));
  EXPECT_EQ(FileBytes(file), "\xFF\xFE" + utf16(u"[S]\r\nk=1\r\n[T]\r\nt=2\r\n") + "X");
}

TEST_F(ProfileLayout, TextBeforeTheFirstHeaderIsReachedByEmptyName) {
  // Without a "[]" section the empty name selects the lines before the
  // first header, when there are any.
  const std::u16string file = u"C:\\layout\\top.ini";
  PutFile(file, "; note\r\ntop=x\r\n\r\n[S]\r\nk=1\r\n");
  char16_t value[8] = {};
  EXPECT_EQ(plat::GetPrivateProfileStringW(u"", u"top", u"", value, 8, file.c_str()), 1u);
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"", u"top", u"9", file.c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"", u"more", u"m", file.c_str()));
  EXPECT_EQ(FileBytes(file), "; note\r\ntop=9\r\nmore=m\r\n\r\n[S]\r\nk=1\r\n");

  const std::u16string bare = u"C:\\layout\\bare.ini";
  PutFile(bare, "[S]\r\nk=1\r\n");
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"", u"k", u"v", bare.c_str()));
  EXPECT_EQ(FileBytes(bare), "[S]\r\nk=1\r\n[]\r\nk=v\r\n");
}

TEST_F(ProfileLayout, BareFileNameLivesInTheWindowsFolder) {
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"S", u"k", u"v", u"ovrix-bare.ini"));
  EXPECT_EQ(FileBytes(u"C:\\Windows\\ovrix-bare.ini"), "[S]\r\nk=v\r\n");
  char16_t value[8] = {};
  EXPECT_EQ(plat::GetPrivateProfileStringW(u"S", u"k", u"", value, 8, u"ovrix-bare.ini"), 1u);
}

TEST_F(ProfileLayout, FailedReplaceLeavesTheOldFile) {
  const std::u16string file = u"C:\\layout\\fail.ini";
  PutFile(file, "[S]\r\nk=1\r\n");
  const std::set<std::string> before = Snapshot();
  emu::g_host.rename = [](const char*, const char*, unsigned int) {
    errno = EIO;
    return -1;
  };
  EXPECT_FALSE(plat::WritePrivateProfileStringW(u"S", u"k", u"2", file.c_str()));
  emu::RestoreHostCalls();
  EXPECT_EQ(FileBytes(file), "[S]\r\nk=1\r\n");
  EXPECT_EQ(plat::GetPrivateProfileIntW(u"S", u"k", 0, file.c_str()), 1u);
  EXPECT_EQ(Snapshot(), before) << "no temporary file is left behind";
}

}  // namespace
