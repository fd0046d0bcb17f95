// Replacing the description file: whatever fails or stops the run on the way
// (the temporary file, a full disk, the flush, the move, the process killed),
// the file is afterwards either the old one or the new one, byte for byte,
// a failure is logged, and the user forms change only with the file. Also
// the file too large to hold, and a path outside the ANSI code page.
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "gpd_test_support.h"
#include "spooler_forms_support.h"

namespace {

constexpr char16_t kConfigure[] = u"C:\\Program Files\\qxpfaxprinter50\\configure.ini";

// A template of some size with a feature to regenerate in its middle.
std::string LargeTemplate() {
  std::string bytes = "*% Description\r\n*GPDFileName: \"[%gpdfile]\"\r\n";
  for (int i = 0; i < 2000; ++i) bytes += "*% filler line " + std::to_string(i) + "\n";
  bytes += "*Feature: ColorMode\r\n{\r\n    *DefaultOption: Mono\r\n}\r\n";
  for (int i = 0; i < 2000; ++i) bytes += "*% more filler " + std::to_string(i) + "\r\n";
  return bytes;
}

bool EndsWith(const char* text, const char* tail) {
  const size_t length = std::strlen(text);
  const size_t tailLength = std::strlen(tail);
  return length >= tailLength && std::strcmp(text + length - tailLength, tail) == 0;
}

// State of the injected host calls.
size_t g_bytesLeft = 0;
bool g_exitInsteadOfFailing = false;

[[noreturn]] void Die() { _exit(137); }

int OpenRefusingTemporary(const char* path, int flags, mode_t mode) {
  if (EndsWith(path, ".new") && (flags & O_CREAT) != 0) {
    errno = EACCES;
    return -1;
  }
  return ::open(path, flags, mode);
}

ssize_t WriteUntilFull(int fd, const void* buffer, size_t count) {
  if (g_bytesLeft == 0) {
    if (g_exitInsteadOfFailing) Die();
    errno = ENOSPC;
    return -1;
  }
  const size_t now = count < g_bytesLeft ? count : g_bytesLeft;
  const ssize_t written = ::write(fd, buffer, now);
  if (written > 0) g_bytesLeft -= static_cast<size_t>(written);
  return written;
}

int FsyncFailing(int) {
  errno = EIO;
  return -1;
}

int RenameFailing(const char*, const char*, unsigned int) {
  if (g_exitInsteadOfFailing) Die();
  errno = EXDEV;
  return -1;
}

class GpdReplace : public GpdMachine {
 protected:
  void SetUp() override {
    GpdMachine::SetUp();
    debugLog_ = root_ + "/debug-output.txt";
    setenv("OVRIXEMU_DEBUG_LOG", debugLog_.c_str(), 1);
    MakeFolder(u"C:\\Program Files\\qxpfaxprinter50");
    ASSERT_TRUE(plat::WritePrivateProfileStringW(u"eventlog", u"logfile", u"", kConfigure));
    ASSERT_TRUE(plat::WritePrivateProfileStringW(u"eventlog", u"ui", u"1", kConfigure));
    old_ = LargeTemplate();
    PutFile(kGpdPath, old_);
    fresh_ = NewContents();
    PutFile(kGpdPath, old_);
    std::filesystem::remove(debugLog_);
  }
  void TearDown() override {
    unsetenv("OVRIXEMU_DEBUG_LOG");
    GpdMachine::TearDown();
  }

  static GpdTestRequest Request() { return {.colormode = u"mono", .defcolormode = u""}; }

  // What a successful run makes of the template.
  std::string NewContents() {
    EXPECT_EQ(Run(Request()), 0);
    return FileBytes(kGpdPath);
  }

  std::string DebugOutput() const {
    std::ifstream in(debugLog_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The failed replacement's line, with the error code the failure gave.
  std::string FailureMessage() const {
    return "GenerateGPDFile(" + emu::ToUtf8(kGpdPath) + ") failed, error ";
  }

  // The description file is the old one, no temporary file is left, and the
  // failure was logged.
  void ExpectOldFileKept() {
    EXPECT_EQ(FileBytes(kGpdPath), old_);
    EXPECT_FALSE(FileExists((std::u16string(kGpdPath) + u".new").c_str()));
    EXPECT_EQ(DebugOutput().rfind(FailureMessage(), 0), 0u) << DebugOutput();
    std::filesystem::remove(debugLog_);
  }

  // Runs the generator in a child process that the injected call ends.
  // Returns the child's exit status.
  int RunInChild(const std::function<void()>& inject) {
    const pid_t child = fork();
    if (child == 0) {
      inject();
      GeneratorRequest request;
      request.dstgpdfile = kGpdPath;
      request.logConfigFile = kConfigure;
      char16_t mono[] = u"mono";
      request.colormode = mono;
      GenerateGpdFile(&request);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  std::string debugLog_;
  std::string old_;
  std::string fresh_;
};

TEST_F(GpdReplace, TheNewContentsDifferFromTheOld) {
  EXPECT_NE(fresh_, old_);
  EXPECT_NE(fresh_.find("*Feature: ColorMode\r\n{\r\n    *rcNameID: =COLOR_PRINTING_MODE_DISPLAY"),
            std::string::npos);
  EXPECT_EQ(DebugOutput(), "");
}

TEST_F(GpdReplace, TemporaryFileCannotBeCreated) {
  emu::g_host.open = OpenRefusingTemporary;
  EXPECT_EQ(Run(Request()), kGpdNotReplaced);
  emu::RestoreHostCalls();
  ExpectOldFileKept();
  // A folder in the temporary file's place.
  MakeFolder(std::u16string(kGpdPath) + u".new");
  EXPECT_EQ(Run(Request()), kGpdNotReplaced);
  EXPECT_EQ(FileBytes(kGpdPath), old_);
  EXPECT_EQ(DebugOutput().rfind(FailureMessage(), 0), 0u) << DebugOutput();
}

TEST_F(GpdReplace, DiskFillsMidWrite) {
  for (size_t room : {size_t{0}, size_t{1}, size_t{4096}, fresh_.size() - 1}) {
    SCOPED_TRACE(room);
    g_bytesLeft = room;
    g_exitInsteadOfFailing = false;
    emu::g_host.write = WriteUntilFull;
    EXPECT_EQ(Run(Request()), kGpdNotReplaced);
    emu::RestoreHostCalls();
    ExpectOldFileKept();
  }
}

TEST_F(GpdReplace, FlushOrMoveFails) {
  for (auto inject : {+[] { emu::g_host.fsync = FsyncFailing; },
                      +[] { emu::g_host.rename = RenameFailing; }}) {
    g_exitInsteadOfFailing = false;
    inject();
    EXPECT_EQ(Run(Request()), kGpdNotReplaced);
    emu::RestoreHostCalls();
    ExpectOldFileKept();
  }
}

TEST_F(GpdReplace, ReadOnlyDescriptionFileIsNotReplaced) {
  ASSERT_TRUE(plat::SetFileAttributesW(kGpdPath, plat::kFileAttributeReadOnly));
  EXPECT_EQ(Run(Request()), kGpdNotReplaced);
  ExpectOldFileKept();
}

TEST_F(GpdReplace, ProcessKilledMidWriteOrBeforeTheMove) {
  struct Case {
    const char* name;
    size_t room;  // bytes written before the process ends
    bool atMove;
  } const cases[] = {
      {"killed before writing", 0, false},
      {"killed mid-write", 5000, false},
      {"killed before the move", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int status = RunInChild([&] {
      g_exitInsteadOfFailing = true;
      if (c.atMove) {
        emu::g_host.rename = RenameFailing;
      } else {
        g_bytesLeft = c.room;
        emu::g_host.write = WriteUntilFull;
      }
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 137);
    EXPECT_EQ(FileBytes(kGpdPath), old_);
    // The next run is not hindered by the temporary file left behind.
    EXPECT_EQ(Run(Request()), 0);
    EXPECT_EQ(FileBytes(kGpdPath), fresh_);
    EXPECT_FALSE(FileExists((std::u16string(kGpdPath) + u".new").c_str()));
    PutFile(kGpdPath, old_);
  }
  // A run that completes in the child leaves the new file.
  EXPECT_EQ(RunInChild([] {}), 0);
  EXPECT_EQ(FileBytes(kGpdPath), fresh_);
}

// The whole 64-bit size counts: a file of 4 GiB and 5 bytes is not taken for
// one of 5 bytes (and cut to them); it is too large and left untouched.
TEST_F(GpdReplace, FileTooLargeToHoldIsLeftUntouched) {
  const std::string host = HostPath(kGpdPath);
  std::filesystem::resize_file(host, (uint64_t{1} << 32) + 5);
  EXPECT_EQ(Run(Request()), -1);
  EXPECT_EQ(std::filesystem::file_size(host), (uint64_t{1} << 32) + 5);
  EXPECT_EQ(DebugOutput(), "");
  std::filesystem::remove(host);
}

// The file is read and replaced through its UTF-16 path, also where the
// path has no ANSI spelling; nothing else appears on the machine.
TEST_F(GpdReplace, PathOutsideTheAnsiCodePage) {
  const std::u16string path = u"C:\\drivers\\\u30d5\u30a1\u30af\u30b9\\qxfax.gpd";
  PutFile(path, "*GPDFileName: \"[%gpdfile]\"\n*Feature: ColorMode { }\n");
  const auto before = Snapshot();
  EXPECT_EQ(Run(Request(), path.c_str()), 0);
  EXPECT_EQ(Snapshot(), before);
  const std::string out = FileBytes(path);
  EXPECT_EQ(out.substr(0, 30), "*GPDFileName: \"qxfax.gpd\"\r\n*Fe");
  EXPECT_NE(out.find("    *DefaultOption: Mono\r\n"), std::string::npos);
}

// ---- the user forms follow only a replaced file -----------------------------

constexpr char16_t kPrinter[] = u"Qx Fax";

// A file name long enough that each "[%gpdfile]" line grows some twentyfold,
// so the output outgrows its first buffer well after the PaperSize block.
std::u16string LongGpdPath() {
  return u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax" + std::u16string(191, u'x') +
         u".gpd";
}

std::string PaperTemplate() {
  std::string bytes = "*Feature: PaperSize\r\n{\r\n    *DefaultOption: A4\r\n    *Option: A4\r\n"
                      "    {\r\n    }\r\n}\r\n";
  for (int i = 0; i < 50000; ++i) bytes += "[%gpdfile]\r\n";
  return bytes;
}

// VmSize of this process in bytes.
size_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

class GpdForms : public GpdReplace {
 protected:
  void SetUp() override {
    GpdReplace::SetUp();
    AddPrinter(kPrinter, "qxfax.gpd");
    path_ = LongGpdPath();
    PutFile(path_, PaperTemplate());
    ASSERT_EQ(Run({.papersizeinclude = u"default", .printername = kPrinter}, path_.c_str()), 0);
    ASSERT_EQ(CountUserForms(kPrinter), 18u);
    // Markers again, so that the output grows as it is built.
    old_ = PaperTemplate();
    PutFile(path_, old_);
    std::filesystem::remove(debugLog_);
  }

  static GpdTestRequest LetterAndA4() {
    return {.papersizeinclude = u"A4;LETTER", .defpapersize = u"A4", .printername = kPrinter};
  }

  // Generates in a child whose address space has room for the template and
  // the output's first buffer but not for the output's growth. The child's
  // exit code is 1 when the generator reported running out of memory.
  int RunWithMemoryRefused() {
    const pid_t child = fork();
    if (child == 0) {
      // Large blocks are mapped afresh rather than carved from the heap's
      // free space, so that each counts against the limit.
      mallopt(M_MMAP_THRESHOLD, 65536);
      malloc_trim(0);
      const size_t templateSize = old_.size();
      const size_t room = templateSize + templateSize + templateSize / 8 + (size_t{3} << 20);
      const rlimit limit{AddressSpaceInUse() + room, AddressSpaceInUse() + room};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
      _exit(Run(LetterAndA4(), path_.c_str()) == -1 ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  }

  std::u16string path_;
};

// A run that fails to replace the file, in whatever way, changes no form;
// only the failures to write the file are logged.
TEST_F(GpdForms, NoFileNoFormChanges) {
  const std::string failureLine = "GenerateGPDFile(" + emu::ToUtf8(path_.c_str()) + ") failed, error ";
  struct Row {
    const char* name;
    std::function<void()> inject;
    std::function<void()> undo;
    bool logged;
  } const rows[] = {
      {"read-only description file",
       [&] { ASSERT_TRUE(plat::SetFileAttributesW(path_.c_str(), plat::kFileAttributeReadOnly)); },
       [&] { ASSERT_TRUE(plat::SetFileAttributesW(path_.c_str(), plat::kFileAttributeNormal)); },
       true},
      {"temporary name blocked by a folder", [&] { MakeFolder(path_ + u".new"); },
       [&] { std::filesystem::remove(HostPath(path_ + u".new")); }, true},
      {"disk full during the write",
       [] {
         g_bytesLeft = 4096;
         g_exitInsteadOfFailing = false;
         emu::g_host.write = WriteUntilFull;
       },
       [] { emu::RestoreHostCalls(); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.inject();
    EXPECT_EQ(Run(LetterAndA4(), path_.c_str()), row.logged ? kGpdNotReplaced : 0);
    row.undo();
    EXPECT_TRUE(FileBytes(path_) == old_) << "the old file, byte for byte";
    EXPECT_EQ(CountUserForms(kPrinter), 18u);
    if (row.logged) {
      EXPECT_EQ(DebugOutput().rfind(failureLine, 0), 0u) << DebugOutput();
    } else {
      EXPECT_EQ(DebugOutput(), "");
    }
    std::filesystem::remove(debugLog_);
  }
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory does not fit under an address-space limit.
#else
  {
    SCOPED_TRACE("memory refused while the output grows");
    EXPECT_EQ(RunWithMemoryRefused(), 1);
    EXPECT_TRUE(FileBytes(path_) == old_) << "the old file, byte for byte";
    EXPECT_EQ(CountUserForms(kPrinter), 18u);
    EXPECT_EQ(DebugOutput(), "");
  }
#endif
  // Replaced at last: the forms follow.
  EXPECT_EQ(Run(LetterAndA4(), path_.c_str()), 0);
  EXPECT_TRUE(FileBytes(path_) != old_);
  EXPECT_EQ(CountUserForms(kPrinter), 0u);
  EXPECT_EQ(DebugOutput(), "");
}

}  // namespace
