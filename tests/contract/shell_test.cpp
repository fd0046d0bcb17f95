// Shell folders and the shell's path helpers through the platform seam,
// including their edge cases at the drive root and at MAX_PATH.
#include <gtest/gtest.h>

#include <string>

#include "contract_env.h"
#include "platform/platform.h"
#include "util/text.h"

namespace {

// Turns each UTF-16 unit into a char for trace text only.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(ShellFolders, AreExistingFoldersWithDrivePaths) {
  contract::ScratchFolder();  // the machine is set up
  // Each of these folders must resolve to an existing directory with a drive path.
  for (int csidl : {plat::kCsidlPersonal, plat::kCsidlAppData, plat::kCsidlCommonAppData,
                    plat::kCsidlProgramFiles}) {
    SCOPED_TRACE(csidl);
    char16_t path[plat::kMaxPath];
    ASSERT_EQ(plat::SHGetFolderPathW(csidl, path), 0);
    const std::u16string text = path;
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(1, 2), u":\\");
    EXPECT_NE(text.back(), u'\\');
    const uint32_t attributes = plat::GetFileAttributesW(path);
    ASSERT_NE(attributes, plat::kInvalidFileAttributes);
    EXPECT_NE(attributes & plat::kFileAttributeDirectory, 0u);
  }
  char16_t path[plat::kMaxPath];
  // 0 means success above; an id outside the four tried is expected to give a negative result.
  EXPECT_LT(plat::SHGetFolderPathW(0x7FFF, path), 0);
}

TEST(PathHelpers, AddBackslash) {
  // fails means the call returns null and leaves the string as it was; otherwise expected is the
  // text with one backslash at its end, added only if none was there.
  struct Case {
    std::u16string path;
    std::u16string expected;
    bool fails;
  } const cases[] = {
      {u"", u"", false},
      {u"C:", u"C:\\", false},
      {u"C:\\", u"C:\\", false},
      {u"C:\\a", u"C:\\a\\", false},
      {u"a/b", u"a/b\\", false},
      {std::u16string(258, u'x'), std::u16string(258, u'x') + u"\\", false},   // fills 260 exactly
      {std::u16string(258, u'x') + u"\\", std::u16string(258, u'x') + u"\\", false},
      {std::u16string(260, u'x'), std::u16string(260, u'x'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size());
    std::u16string buffer = c.path;
    // The ~ filler after the terminator means the call must write its own new terminator after the
    // backslash; otherwise the filler would run into the compared string.
    buffer.resize(400, u'~');
    buffer[c.path.size()] = 0;
    char16_t* end = plat::PathAddBackslashW(buffer.data());
    EXPECT_EQ(end == nullptr, c.fails);
    EXPECT_EQ(std::u16string(buffer.c_str()), c.expected);
    if (end != nullptr) {
      EXPECT_EQ(end, buffer.data() + c.expected.size());
    }
  }
  EXPECT_EQ(plat::PathAddBackslashW(nullptr), nullptr);
  {
    // A 259-character path has no room for the backslash in 260 characters.
    std::u16string buffer(259, u'x');
    buffer.resize(400, u'~');
    buffer[259] = 0;
    // Nothing is written on refusal: the terminator stays at index 259 and the filler at 260 is
    // untouched.
    EXPECT_EQ(plat::PathAddBackslashW(buffer.data()), nullptr);
    EXPECT_EQ(buffer[259], 0);
    EXPECT_EQ(buffer[260], u'~');
  }
}

TEST(PathHelpers, RemoveFileSpec) {
  struct Case {
    const char16_t* path;
    const char16_t* expected;
    bool changed;
  } const cases[] = {
      {u"C:\\a\\b.ini", u"C:\\a", true},  {u"C:\\a", u"C:\\", true},
      {u"C:\\", u"C:\\", false},          {u"C:\\a\\", u"C:\\a", true},
      {u"C:", u"C:", false},              {u"b.ini", u"", true},
      {u"", u"", false},                  {u"\\a", u"\\", true},
      {u"\\", u"\\", false},              {u"\\\\server\\share", u"\\\\server", true},
      {u"C:a", u"C:", true},              {u"a/b", u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    TextBuffer buffer;
    CopyBounded(buffer, kTextCapacity, c.path);
    EXPECT_EQ(plat::PathRemoveFileSpecW(buffer), c.changed);
    EXPECT_EQ(std::u16string(buffer), c.expected);
  }
  EXPECT_FALSE(plat::PathRemoveFileSpecW(nullptr));
}

TEST(PathHelpers, FindFileName) {
  struct Case {
    const char16_t* path;
    size_t offset;
  } const cases[] = {
      {u"C:\\a\\b.ini", 5}, {u"C:\\a\\", 3}, {u"C:\\", 0},  {u"b.ini", 0}, {u"C:b", 2},
      {u"a/b", 2},          {u"a\\\\", 0},   {u"", 0},      {u"\\a", 1},   {u"C:\\a\\b\\\\", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(plat::PathFindFileNameW(c.path), c.path + c.offset);
  }
}

TEST(PathHelpers, RemoveBlanksAndIsFileSpec) {
  struct Blanks {
    const char16_t* text;
    // Only spaces are trimmed, at both ends; tabs stay, and inner spaces stay.
    const char16_t* expected;
  } const blanks[] = {
      {u"  a b  ", u"a b"}, {u"a  ", u"a"}, {u"  a", u"a"}, {u"   ", u""},
      {u"", u""},           {u"\ta\t", u"\ta\t"},
  };
  for (const Blanks& c : blanks) {
    SCOPED_TRACE(Narrow(c.text));
    TextBuffer buffer;
    CopyBounded(buffer, kTextCapacity, c.text);
    plat::PathRemoveBlanksW(buffer);
    EXPECT_EQ(std::u16string(buffer), c.expected);
  }
  // A null pointer must simply be accepted, without crashing.
  plat::PathRemoveBlanksW(nullptr);

  struct BareNameCase {
    const char16_t* path;
    // bare means no backslash and no colon; a forward slash does not count, so a/b.log is bare,
    // and so is empty text.
    bool bare;
  } const bareNameCases[] = {
      {u"ovrix.log", true}, {u"a/b.log", true}, {u"", true},       {u"C:a.log", false},
      {u"\\a.log", false},  {u"a\\b", false},   {u"C:\\x", false},
  };
  for (const BareNameCase& c : bareNameCases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(plat::PathIsFileSpecW(c.path), c.bare);
  }
  EXPECT_FALSE(plat::PathIsFileSpecW(nullptr));
}

}  // namespace
