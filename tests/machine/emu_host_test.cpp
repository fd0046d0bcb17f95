// Host helpers of the emulation: atomic whole-file writes under injected
// faults, and UTF-8 conversion of names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace {

// How many write calls WriteFailingAfter lets through. It is decremented on every call; once it is
// used up, each call fails with ENOSPC.
int g_callsLeft = 0;

ssize_t WriteFailingAfter(int fd, const void* buffer, size_t count) {
  if (g_callsLeft-- <= 0) {
    errno = ENOSPC;
    return -1;
  }
  // At most 3 bytes per call, so the writer must loop over partial writes. The 50-byte text would
  // take 17 calls.
  return ::write(fd, buffer, count < 3 ? count : 3);  // short writes on purpose
}

// Fails with EIO without touching either path.
int RenameFailing(const char*, const char*, unsigned int) {
  errno = EIO;
  return -1;
}

// Really closes the descriptor, then reports EIO, so the failure comes after the data has reached
// the file.
int CloseFailing(int fd) {
  ::close(fd);
  errno = EIO;
  return -1;
}

class EmuHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/ovrixemu-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    emu::RestoreHostCalls();
    const std::string command = "rm -rf '" + folder_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  // Counts entries, hidden ones included via ls -A, by testing 0 to 9 in turn. -1 means ten or
  // more, or that the command failed. Tests use it to prove no temporary file was left behind.
  int EntryCount() {
    const std::string command = "test $(ls -A '" + folder_ + "' | wc -l) -eq ";
    for (int n = 0; n < 10; ++n) {
      if (std::system((command + std::to_string(n)).c_str()) == 0) return n;
    }
    return -1;
  }
  std::string folder_;
};

TEST_F(EmuHost, WritesAndReadsWholeFiles) {
  const std::string path = folder_ + "/a.ini";
  std::string bytes;
  // A missing file and a missing folder map to different platform errors.
  EXPECT_FALSE(emu::ReadWholeFile(path, &bytes));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorFileNotFound);
  EXPECT_FALSE(emu::ReadWholeFile(folder_ + "/no/a.ini", &bytes));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorPathNotFound);

  // A mark, a zero byte and CRLF. The explicit length 8 keeps the zero byte in the string.
  const std::string content("\xFF\xFE[a]\0\r\n", 8);
  ASSERT_TRUE(emu::WriteWholeFile(path, content));
  ASSERT_TRUE(emu::ReadWholeFile(path, &bytes));
  EXPECT_EQ(bytes, content);
  ASSERT_TRUE(emu::WriteWholeFile(path, ""));
  ASSERT_TRUE(emu::ReadWholeFile(path, &bytes));
  EXPECT_EQ(bytes, "");
  // After three writes to one path, the folder holds one entry; no temporary file stayed behind.
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(EmuHost, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  const std::string path = folder_ + "/a.ini";
  const std::string old(100, 'o');
  ASSERT_TRUE(emu::WriteWholeFile(path, old));
  const std::string fresh(50, 'n');
  // The write fails after 0..N partial chunks, then close, then rename.
  for (int okWrites = 0; okWrites < 5; ++okWrites) {
    // With okWrites k, k chunks of at most 3 bytes succeed before ENOSPC. Even then the old 100
    // bytes must remain.
    g_callsLeft = okWrites;
    emu::g_host.write = WriteFailingAfter;
    EXPECT_FALSE(emu::WriteWholeFile(path, fresh)) << "case " << okWrites;
    EXPECT_NE(plat::GetLastError(), 0u);
    emu::RestoreHostCalls();
    std::string bytes;
    ASSERT_TRUE(emu::ReadWholeFile(path, &bytes));
    EXPECT_EQ(bytes, old) << "case " << okWrites;
    EXPECT_EQ(EntryCount(), 1) << "case " << okWrites;
  }
  // Unary + turns each captureless lambda into a plain function pointer, so both share one type in
  // the list.
  for (auto inject : {+[] { emu::g_host.rename = RenameFailing; },
                      +[] { emu::g_host.close = CloseFailing; }}) {
    inject();
    EXPECT_FALSE(emu::WriteWholeFile(path, fresh));
    emu::RestoreHostCalls();
    std::string bytes;
    ASSERT_TRUE(emu::ReadWholeFile(path, &bytes));
    EXPECT_EQ(bytes, old);
    EXPECT_EQ(EntryCount(), 1);
  }
  // A new file that fails to be written does not appear at all.
  emu::g_host.rename = RenameFailing;
  EXPECT_FALSE(emu::WriteWholeFile(folder_ + "/new.ini", fresh));
  emu::RestoreHostCalls();
  // Still only a.ini; the failed new file left neither itself nor a temporary.
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(EmuHost, RefusesToReplaceReadOnlyFilesAndFolders) {
  const std::string path = folder_ + "/ro.ini";
  ASSERT_TRUE(emu::WriteWholeFile(path, "old"));
  // Mode 0444 makes the writer refuse with access denied. Writing to the folder's own path is
  // refused the same way.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(emu::WriteWholeFile(path, "new"));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
  std::string bytes;
  ASSERT_TRUE(emu::ReadWholeFile(path, &bytes));
  EXPECT_EQ(bytes, "old");
  EXPECT_FALSE(emu::WriteWholeFile(folder_, "x"));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
  // The mode of a writable file survives the replacement.
  const std::string keep = folder_ + "/keep.ini";
  ASSERT_TRUE(emu::WriteWholeFile(keep, "1"));
  ASSERT_EQ(chmod(keep.c_str(), 0640), 0);
  ASSERT_TRUE(emu::WriteWholeFile(keep, "2"));
  struct stat info {};
  ASSERT_EQ(stat(keep.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(EmuUtf8, ConvertsBothWaysAndReplacesMalformedInput) {
  // A surrogate pair becomes one four-byte sequence and converts back. Each unpaired surrogate
  // becomes U+FFFD, and a null pointer gives an empty string.
  const std::u16string text = u"a\xE9\x20AC\xD83D\xDE00z";
  EXPECT_EQ(emu::ToUtf8(text.c_str()), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(emu::FromUtf8(emu::ToUtf8(text.c_str())), text);
  EXPECT_EQ(emu::ToUtf8(u"\xD800x\xDC00"), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(emu::ToUtf8(nullptr), "");
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } const cases[] = {
      {"truncated", "a\xC3", u"a\xFFFD"},
      {"stray continuation", "\x80z", u"\xFFFDz"},
      {"overlong", "\xC0\xAF", u"\xFFFD\xFFFD"},
      {"surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  // Overlong, surrogate and beyond-range sequences give one U+FFFD per byte, but a truncated
  // sequence gives a single one. An embedded zero is kept.
  for (const Case& c : cases) {
    EXPECT_EQ(emu::FromUtf8(c.utf8), c.utf16) << "case " << c.name;
  }
}

}  // namespace
