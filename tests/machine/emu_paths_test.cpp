// Mapping of Windows paths onto the emulated machine's root: normalisation,
// letter case, names Windows refuses, and that no input leaves the root.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace {

// Stand-alone fixture: each test gets a fresh temporary root that contains only an empty drive_c.
class EmuPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so afterwards the pattern holds the name of the created
    // directory.
    char pattern[] = "/tmp/ovrixemu-paths-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The variable is set before ResetRoot, and ResetRoot runs again in TearDown, so each test
    // maps onto its own directory and none keeps a deleted root.
    setenv("OVRIXEMU_ROOT", root_.c_str(), 1);
    emu::ResetRoot();
    ASSERT_EQ(mkdir((root_ + "/drive_c").c_str(), 0755), 0);
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + root_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    emu::ResetRoot();
  }
  // On failure the result is "<fail N>" with the last error, so a mismatch in EXPECT_EQ prints the
  // error code.
  std::string Map(const char16_t* path) {
    std::string host;
    return emu::ToHostPath(path, &host) ? host : "<fail " + std::to_string(plat::GetLastError()) + ">";
  }
  std::string root_;
};

// The cases show the rules. The drive letter may be either case and either separator is accepted.
// Repeated and trailing separators vanish, and "." drops out. ".." removes one folder but never
// climbs above the drive, so C:\..\..\b gives /drive_c/b. Non-ASCII names become UTF-8.
TEST_F(EmuPaths, NormalisesLikeWindows) {
  struct Case {
    const char16_t* windows;
    const char* host;  // below the root
  } const cases[] = {
      {u"C:\\", "/drive_c"},
      {u"c:/", "/drive_c"},
      {u"C:\\a\\b.ini", "/drive_c/a/b.ini"},
      {u"C:/a//b\\\\c", "/drive_c/a/b/c"},
      {u"C:\\a\\", "/drive_c/a"},
      {u"C:\\a\\.\\b", "/drive_c/a/b"},
      {u"C:\\a\\..\\b", "/drive_c/b"},
      {u"C:\\..\\..\\b", "/drive_c/b"},
      {u"C:\\a\\..\\..\\..", "/drive_c"},
      {u"C:\\a.\\b", "/drive_c/a/b"},          // interior: one trailing dot goes
      {u"C:\\a..\\b", "/drive_c/a./b"},
      {u"C:\\a\\b. . ", "/drive_c/a/b"},       // last: all trailing dots and blanks
      {u"C:\\a\\ b", "/drive_c/a/ b"},         // leading blanks stay
      {u"C:\\a\\...", "/drive_c/a"},
      {u"D:\\x", "/drive_d/x"},
      {u"C:\\d\xE9j\xE0", "/drive_c/d\xC3\xA9j\xC3\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Map(c.windows), root_ + c.host) << "case " << emu::ToUtf8(c.windows);
  }
}

// A relative path, a rooted path without a drive, a drive-relative path or a non-letter drive
// gives path-not-found. UNC and device prefixes, reserved or control characters, an inner "..."
// component, device names even with an extension or a trailing blank, and a lone surrogate give
// invalid-name.
TEST_F(EmuPaths, RefusesWhatWindowsRefuses) {
  struct Case {
    const char16_t* windows;
    uint32_t error;
  } const cases[] = {
      {u"", plat::kErrorPathNotFound},
      {u"a\\b", plat::kErrorPathNotFound},
      {u"\\a", plat::kErrorPathNotFound},
      {u"C:", plat::kErrorPathNotFound},
      {u"C:a", plat::kErrorPathNotFound},
      {u"1:\\a", plat::kErrorPathNotFound},
      {u"\\\\server\\share\\a", plat::kErrorInvalidName},
      {u"\\\\?\\C:\\a", plat::kErrorInvalidName},
      {u"//./C:/a", plat::kErrorInvalidName},
      {u"C:\\a<b", plat::kErrorInvalidName},
      {u"C:\\a>b", plat::kErrorInvalidName},
      {u"C:\\a:b", plat::kErrorInvalidName},
      {u"C:\\a\"b", plat::kErrorInvalidName},
      {u"C:\\a|b", plat::kErrorInvalidName},
      {u"C:\\a?b", plat::kErrorInvalidName},
      {u"C:\\*", plat::kErrorInvalidName},
      {u"C:\\a\tb", plat::kErrorInvalidName},
      {u"C:\\a\x1F", plat::kErrorInvalidName},
      {u"C:\\...\\b", plat::kErrorInvalidName},  // would name ".." on the host
      {u"C:\\NUL", plat::kErrorInvalidName},
      {u"C:\\a\\com1.txt", plat::kErrorInvalidName},
      {u"C:\\a\\Lpt9 .log", plat::kErrorInvalidName},
      {u"C:\\a\xD800", plat::kErrorInvalidName},
  };
  for (const Case& c : cases) {
    // The output is preset and the error cleared, so the test sees that the call empties the
    // output and sets the error itself.
    std::string host = "unchanged";
    emu::SetLastError(0);
    EXPECT_FALSE(emu::ToHostPath(c.windows, &host)) << "case " << emu::ToUtf8(c.windows);
    EXPECT_EQ(plat::GetLastError(), c.error) << "case " << emu::ToUtf8(c.windows);
    EXPECT_TRUE(host.empty());
  }
  // Names that only start like device names (com10, console) are ordinary files.
  EXPECT_EQ(Map(u"C:\\com10"), root_ + "/drive_c/com10");
  EXPECT_EQ(Map(u"C:\\console"), root_ + "/drive_c/console");
}

TEST_F(EmuPaths, MatchesExistingNamesWithoutRegardToCase) {
  ASSERT_EQ(mkdir((root_ + "/drive_c/Program Files").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root_ + "/drive_c/Program Files/\xC3\x89t\xC3\xA9").c_str(), 0755), 0);
  // Each part of the path is matched to an existing entry regardless of case, non-ASCII letters
  // included. The last part, which does not exist, keeps its own spelling.
  EXPECT_EQ(Map(u"c:\\PROGRAM FILES\\\xE9T\xC9\\New.ini"),
            root_ + "/drive_c/Program Files/\xC3\x89t\xC3\xA9/New.ini");
  // An exact spelling wins when the host holds both.
  ASSERT_EQ(mkdir((root_ + "/drive_c/program files").c_str(), 0755), 0);
  // With both spellings on the host, the exact spelling is chosen over the case-insensitive match.
  EXPECT_EQ(Map(u"C:\\program files"), root_ + "/drive_c/program files");
  // Below a missing folder the rest is kept as given.
  EXPECT_EQ(Map(u"C:\\Missing\\PROGRAM FILES"), root_ + "/drive_c/Missing/PROGRAM FILES");
}

TEST_F(EmuPaths, NeverLeavesTheRoot) {
  const char16_t* const attempts[] = {
      u"C:\\..\\..\\..\\..\\etc\\passwd", u"C:/../../etc", u"C:\\a\\..\\..\\..\\drive_d",
      u"C:\\.\\..\\.\\..\\x", u"C:\\a\\....\\..\\..",
  };
  for (const char16_t* path : attempts) {
    std::string host;
    // A failure to map is allowed. A successful mapping must stay below drive_c and contain no
    // ".." component.
    if (emu::ToHostPath(path, &host)) {
      EXPECT_EQ(host.rfind(root_ + "/drive_c", 0), 0u) << "case " << emu::ToUtf8(path);
      EXPECT_EQ(host.find("/.."), std::string::npos) << "case " << emu::ToUtf8(path);
    }
  }
}

TEST_F(EmuPaths, RefusesSymbolicLinksBelowTheRoot) {
  ASSERT_EQ(symlink("/etc", (root_ + "/drive_c/out").c_str()), 0);
  ASSERT_EQ(symlink("/etc", (root_ + "/drive_c/Inner").c_str()), 0);
  for (const char16_t* path : {u"C:\\out", u"C:\\out\\passwd", u"C:\\inner\\passwd"}) {
    std::string host;
    emu::SetLastError(0);
    // A link is refused with access-denied whether it is the target itself, a folder on the way,
    // or reached through a case-insensitive match ("inner" matching "Inner").
    EXPECT_FALSE(emu::ToHostPath(path, &host)) << "case " << emu::ToUtf8(path);
    EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
  }
  // A drive folder that is a link is refused as well.
  ASSERT_EQ(symlink("/", (root_ + "/drive_d").c_str()), 0);
  std::string host;
  EXPECT_FALSE(emu::ToHostPath(u"D:\\etc", &host));
}

TEST_F(EmuPaths, HostPathsMapBackToWindowsPaths) {
  std::u16string windows;
  // The reverse mapping turns drive_<letter> into the drive and slashes into backslashes. The
  // drive folder alone becomes D:\.
  ASSERT_TRUE(emu::ToWindowsPath(root_ + "/drive_c/Program Files/x.gpd", &windows));
  EXPECT_EQ(windows, u"C:\\Program Files\\x.gpd");
  ASSERT_TRUE(emu::ToWindowsPath(root_ + "/drive_d", &windows));
  EXPECT_EQ(windows, u"D:\\");
  // Refused: a path outside the root, a root folder that is not a drive, "drive_cc" with more than
  // one letter, and "drive_" with none.
  for (const std::string& outside : {std::string("/etc/passwd"), root_ + "/system/registry",
                                     root_ + "/drive_cc/x", root_ + "/drive_"}) {
    EXPECT_FALSE(emu::ToWindowsPath(outside, &windows)) << "case " << outside;
  }
}

}  // namespace
