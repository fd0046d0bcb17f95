// Emulation-only behaviour of the machine: failures injected into copies,
// shell folders that are missing or switched off, the registry's file
// format, the command line built from host arguments, debugger output and
// the fixed local time.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/emu/emu.h"
#include "machine.h"
#include "platform/platform.h"

namespace {

// Test fixture that adds a whole-file reader on top of EmulatedMachine; the tests work below the
// machine root held in root_.
class EmuMachine : public EmulatedMachine {
 protected:
  // Reads in binary mode, so CR/LF pairs and UTF-8 bytes compare exactly. A file that cannot be
  // opened yields an empty string rather than an error.
  static std::string Slurp(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

// Installed as emu::g_host.rename, so every rename the emulation makes reports ENOSPC, as a full
// disk would. The third argument is ignored.
int FailRename(const char*, const char*, unsigned int) {
  errno = ENOSPC;
  return -1;
}

// With every rename failing, both copies must fail: one onto an existing target and one onto a new
// name. The count of exactly 2 regular files (a.ini and b.ini) afterwards shows that neither a
// partial copy nor a temporary file stays in drive_c.
TEST_F(EmuMachine, AFailedCopyLeavesTheTargetAsItWas) {
  std::ofstream(root_ + "/drive_c/a.ini") << "new";
  std::ofstream(root_ + "/drive_c/b.ini") << "old";
  emu::g_host.rename = FailRename;
  EXPECT_FALSE(plat::CopyFileW(u"C:\\a.ini", u"C:\\b.ini", false));
  EXPECT_FALSE(plat::CopyFileW(u"C:\\a.ini", u"C:\\c.ini", false));
  // Restored right after the two copies, so only they see the failing rename and later host work
  // in the test uses the real call.
  emu::RestoreHostCalls();
  EXPECT_EQ(Slurp(root_ + "/drive_c/b.ini"), "old");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/drive_c/c.ini"));
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root_ + "/drive_c")) {
    entries += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(entries, 2u);
}

TEST_F(EmuMachine, HandlesAreCheckedAndReleased) {
  int garbage = 0;
  // The three handles are the invalid marker, null, and the address of a local int that
  // CreateFileW never returned. ReadFile and CloseHandle must refuse each one with
  // kErrorInvalidHandle.
  for (plat::Handle bad : {plat::kInvalidHandle, static_cast<plat::Handle>(nullptr), static_cast<plat::Handle>(&garbage)}) {
    uint32_t done = 0;
    EXPECT_FALSE(plat::ReadFile(bad, &garbage, 1, &done));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidHandle);
    EXPECT_FALSE(plat::CloseHandle(bad));
  }
  plat::Handle file = plat::CreateFileW(u"C:\\h.bin", plat::kGenericWrite, 0, plat::kCreateAlways, 0);
  ASSERT_NE(file, plat::kInvalidHandle);
  EXPECT_TRUE(plat::CloseHandle(file));
  // A second close of the same value fails, so the first close really released it.
  EXPECT_FALSE(plat::CloseHandle(file));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidHandle);
  // The slot is reused, so many open/close rounds do not grow anything.
  for (int i = 0; i < 2000; ++i) {
    // Each reopen must hand out the very value of the first handle. That is how 2000 rounds show
    // the freed slot is reused. ASSERT stops at the first mismatch instead of reporting 2000
    // failures.
    plat::Handle again = plat::CreateFileW(u"C:\\h.bin", plat::kGenericRead, 0, plat::kOpenExisting, 0);
    ASSERT_EQ(again, file);
    ASSERT_TRUE(plat::CloseHandle(again));
  }
}

TEST_F(EmuMachine, ShellFoldersFollowThePrefixLayout) {
  // A fixed user name makes the per-user paths in the table predictable. Each case pairs a folder
  // id with its expected path and with the environment variable that switches it off.
  setenv("USER", "tester", 1);
  struct Case {
    int csidl;
    const char16_t* path;
    const char* variable;
  } const cases[] = {
      {plat::kCsidlPersonal, u"C:\\users\\tester\\Documents", "OVRIXEMU_NO_PERSONAL"},
      {plat::kCsidlAppData, u"C:\\users\\tester\\AppData\\Roaming", "OVRIXEMU_NO_APPDATA"},
      {plat::kCsidlCommonAppData, u"C:\\ProgramData", "OVRIXEMU_NO_COMMON_APPDATA"},
      {plat::kCsidlProgramFiles, u"C:\\Program Files", "OVRIXEMU_NO_PROGRAM_FILES"},
  };
  // The folders are created on the host first, because a folder that does not exist is reported as
  // an error further down.
  ASSERT_TRUE(emu::CreateShellFolders());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    char16_t path[plat::kMaxPath];
    ASSERT_EQ(plat::SHGetFolderPathW(c.csidl, path), 0);
    EXPECT_EQ(std::u16string(path), c.path);
    // Switched off for a test: the query fails and gives no path.
    setenv(c.variable, "1", 1);
    // While switched off, the call returns a negative value and empties the path buffer.
    EXPECT_LT(plat::SHGetFolderPathW(c.csidl, path), 0);
    EXPECT_EQ(path[0], 0);
    // Unset again so the next case, and the missing-folder checks below, run with the folder
    // switched on.
    unsetenv(c.variable);
  }
  // A missing folder is reported as Windows reports it, path included.
  std::filesystem::remove_all(root_ + "/drive_c/ProgramData");
  char16_t path[plat::kMaxPath];
  // Unlike a switched-off folder, a missing one still fills in the path alongside the error value.
  EXPECT_EQ(plat::SHGetFolderPathW(plat::kCsidlCommonAppData, path), static_cast<int32_t>(0x80070002u));
  EXPECT_EQ(std::u16string(path), u"C:\\ProgramData");
  // A user name that is no valid folder name is replaced.
  std::filesystem::remove_all(root_ + "/drive_c/users/user");
  // The four user names are empty, one containing a slash, "..", and one containing a colon. Each
  // of them must come out as "user".
  for (const char* user : {"", "a/b", "..", "x:y"}) {
    setenv("USER", user, 1);
    EXPECT_EQ(plat::SHGetFolderPathW(plat::kCsidlPersonal, path), static_cast<int32_t>(0x80070002u)) << user;
    EXPECT_EQ(std::u16string(path), u"C:\\users\\user\\Documents") << user;
  }
}

TEST_F(EmuMachine, RegistryFileIsReadableAndKeepsAnyText) {
  // The value mixes a percent sign, CR LF, "=", brackets and a non-ASCII character, all of which
  // could clash with the file's line syntax.
  const std::u16string awkward = u"50% off\r\nline=2 [x] \x00E9";
  // The value name itself holds "=" and brackets, which would otherwise read as a separator and a
  // section header.
  ASSERT_TRUE(emu::RegSetValue(plat::RegRoot::LocalMachine, u"Software\\A", u"name=[1]", awkward.c_str()));
  // A null value name sets the key's default value, which the file writes as "@=".
  ASSERT_TRUE(emu::RegSetValue(plat::RegRoot::LocalMachine, u"Software\\A\\Sub", nullptr, u"default"));
  ASSERT_TRUE(emu::RegSetValue(plat::RegRoot::CurrentUser, u"Software\\A", u"v", u"user"));
  const std::string file = Slurp(root_ + "/system/registry.txt");
  // Names escape "=", "[" and "]" as %XX, so "name=[1]" becomes name%3D%5B1%5D. Values escape only
  // "%" and the line breaks: "50%" becomes 50%25 and CR LF becomes %0D%0A. "=" and brackets stay
  // as they are in values, and non-ASCII text is written as UTF-8.
  EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\Software\\A]\nname%3D%5B1%5D=50%25 off%0D%0Aline=2 [x] \xC3\xA9\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\Software\\A\\Sub]\n@=default\n"), std::string::npos) << file;

  char16_t out[100];
  uint32_t bytes = sizeof out;
  // Key and value name are given in a different letter case than they were stored in, so the
  // lookup ignores case.
  ASSERT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, u"software\\a", u"NAME=[1]", out, &bytes), 0);
  EXPECT_EQ(std::u16string(out), awkward);
  bytes = sizeof out;
  // An empty value name reads the same default value that a null name wrote.
  ASSERT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, u"Software\\A\\Sub", u"", out, &bytes), 0);
  EXPECT_EQ(std::u16string(out), u"default");

  // Deleting a key takes its subkeys, not its namesakes under the other root.
  ASSERT_TRUE(emu::RegDeleteKey(plat::RegRoot::LocalMachine, u"SOFTWARE\\A"));
  bytes = sizeof out;
  // The subkey went with its parent, even though the delete spelled the key in upper case.
  EXPECT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, u"Software\\A\\Sub", nullptr, out, &bytes),
            static_cast<int32_t>(plat::kErrorFileNotFound));
  bytes = sizeof out;
  // The same key path under CurrentUser keeps its value.
  EXPECT_EQ(plat::RegGetValueW(plat::RegRoot::CurrentUser, u"Software\\A", u"v", out, &bytes), 0);
  // Deleting a key that does not exist still reports success.
  EXPECT_TRUE(emu::RegDeleteKey(plat::RegRoot::LocalMachine, u"Software\\Never"));

  // A damaged store reads as far as it makes sense and never crashes.
  std::ofstream(root_ + "/system/registry.txt") << "garbage\n=x\n[\n[K]\nv=%4\nw=%zz%\n";
  bytes = sizeof out;
  // All that is required here is a clean not-found result from such a store, not a crash or a
  // match.
  ASSERT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, u"..\\K", u"v", out, &bytes),
            static_cast<int32_t>(plat::kErrorFileNotFound));
}

TEST_F(EmuMachine, CommandLineRoundTripsHostArguments) {
  // The cases cover spaces, an empty argument, embedded quotes, trailing backslashes, backslash
  // runs before a quote, a tab, a UNC path and an argument wrapped in quotes.
  const std::vector<std::u16string> cases[] = {
      {u"C:\\Program Files\\ovrixcfg.exe", u"My Fax", u"save.folder=D:\\Out Box\\"},
      {u"prog", u"", u"a\"b", u"a\\", u"a\\\\\"b", u"tab\there", u"\\\\server\\share", u"\"quoted\""},
      {u"prog", u"-show"},
  };
  for (const auto& arguments : cases) {
    const std::u16string line = emu::BuildCommandLine(arguments);
    SCOPED_TRACE(emu::ToUtf8(line.c_str()));
    int count = 0;
    // Splitting the built line must give back the same number of arguments with the same text, so
    // building and splitting are exact inverses for each case.
    char16_t** split = plat::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(static_cast<size_t>(count), arguments.size());
    for (int i = 0; i < count; ++i) EXPECT_EQ(std::u16string(split[i]), arguments[static_cast<size_t>(i)]);
    // Frees the array that CommandLineToArgvW allocated.
    plat::LocalFree(split);
  }
  EXPECT_EQ(emu::BuildCommandLine({u"p", u"a b", u"x\"y", u"c\\"}), u"p \"a b\" x\\\"y c\\");
  int count = 0;
  // Without a place to store the count, the call returns null.
  EXPECT_EQ(plat::CommandLineToArgvW(u"p", nullptr), nullptr);
  // A null line splits the process's own command line, which is the program path alone.
  char16_t** self = plat::CommandLineToArgvW(nullptr, &count);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(std::u16string(self[0]).rfind(u"Z:\\", 0), 0u);  // the test binary lies outside the root
  plat::LocalFree(self);
}

TEST_F(EmuMachine, DebugOutputGoesToTheLogFileOnlyWhenNamed) {
  const std::string log = root_ + "/debug.log";
  // With the variable unset, output is dropped and no log file is created.
  unsetenv("OVRIXEMU_DEBUG_LOG");
  plat::OutputDebugStringW(u"unseen");
  EXPECT_FALSE(std::filesystem::exists(log));
  setenv("OVRIXEMU_DEBUG_LOG", log.c_str(), 1);
  plat::OutputDebugStringW(u"first \x00E9");
  plat::OutputDebugStringW(u"second");
  // A null string adds no line; the expected log holds only the two earlier messages, each as
  // UTF-8 followed by a newline.
  plat::OutputDebugStringW(nullptr);
  // Unset before reading, so no later output can be appended to the file.
  unsetenv("OVRIXEMU_DEBUG_LOG");
  EXPECT_EQ(Slurp(log), "first \xC3\xA9\nsecond\n");
}

TEST_F(EmuMachine, LocalTimeCanBeFixed) {
  plat::SystemTime time{};
  // A full date and time string; the day is a valid leap day.
  setenv("OVRIXEMU_LOCAL_TIME", "2024-02-29 23:59:58", 1);
  plat::GetLocalTime(&time);
  EXPECT_EQ(time.wYear, 2024);
  EXPECT_EQ(time.wMonth, 2);
  EXPECT_EQ(time.wDay, 29);
  EXPECT_EQ(time.wDayOfWeek, 4);  // a Thursday
  EXPECT_EQ(time.wHour, 23);
  EXPECT_EQ(time.wMinute, 59);
  EXPECT_EQ(time.wSecond, 58);
  EXPECT_EQ(time.wMilliseconds, 0);
  // A time-only string sets the clock fields, while the date still comes from the host. That is
  // why the year is checked only loosely.
  setenv("OVRIXEMU_LOCAL_TIME", "07:08:09", 1);
  plat::GetLocalTime(&time);
  EXPECT_EQ(time.wHour, 7);
  EXPECT_EQ(time.wMinute, 8);
  EXPECT_EQ(time.wSecond, 9);
  EXPECT_GE(time.wYear, 2024);
  // Malformed or impossible times fall back to the host clock, whose
  // fields stay in range.
  for (const char* bad : {"24:00:00", "7:8", "12:00:00x", "2023-02-29 10:00:00", "nonsense"}) {
    setenv("OVRIXEMU_LOCAL_TIME", bad, 1);
    plat::GetLocalTime(&time);
    EXPECT_LE(time.wHour, 23) << bad;
    EXPECT_NE(time.wYear, 2023) << bad;
  }
  // Cleared so that later tests read the host clock.
  unsetenv("OVRIXEMU_LOCAL_TIME");
}

}  // namespace
