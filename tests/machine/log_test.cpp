// The diagnostic log on an emulated machine: configure.ini's eventlog
// section, the log file's byte-order mark and time prefix, the debugger
// output, and the cut of long messages.
#include "util/log.h"

#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "machine_fixture.h"

namespace {

// The configure.ini in the default install folder; Configure writes the eventlog section here, and
// LogPrint is handed this path on every call.
constexpr char16_t kConfigure[] = u"C:\\Program Files\\qxpfaxprinter50\\configure.ini";
// SetUp makes C:\Logs, so only the file itself is missing until the first line is logged.
constexpr char16_t kLogFile[] = u"C:\\Logs\\ovrix.log";

// Two bytes per UTF-16 unit, low byte first, matching what FileBytes reads back from the log: u"9"
// (0x0039) becomes "\x39\x00". No byte-order mark is added, so tests prepend "\xFF\xFE" wherever
// the log file is new.
std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// Fixture in which the emulation's debugger output lands in debug-output.txt under the machine
// root and its local time reads 09:05:03, so log lines and debug text can be compared byte for
// byte.
class Log : public EmulatedMachine {
 protected:
  void SetUp() override {
    EmulatedMachine::SetUp();
    debugLog_ = root_ + "/debug-output.txt";
    // Set only after the base SetUp, because the file lives under root_, which that call creates.
    setenv("OVRIXEMU_DEBUG_LOG", debugLog_.c_str(), 1);
    setenv("OVRIXEMU_LOCAL_TIME", "09:05:03", 1);
    MakeFolder(u"C:\\Logs");
  }
  // The variables are cleared before the base removes the root, so a later test neither writes to
  // a vanished file nor inherits the fixed time.
  void TearDown() override {
    unsetenv("OVRIXEMU_DEBUG_LOG");
    unsetenv("OVRIXEMU_LOCAL_TIME");
    EmulatedMachine::TearDown();
  }

  // Writes the eventlog keys given as key/value pairs to configure.ini.
  void Configure(std::initializer_list<std::pair<const char16_t*, const char16_t*>> keys) {
    // Configure is called several times in one test, so making an existing folder must still
    // succeed.
    MakeFolder(u"C:\\Program Files\\qxpfaxprinter50");
    for (const auto& [key, value] : keys) {
      ASSERT_TRUE(plat::WritePrivateProfileStringW(u"eventlog", key, value, kConfigure));
    }
  }

  // Empty when nothing was ever sent to the debugger, since the stream then fails to open.
  std::string DebugOutput() const {
    std::ifstream in(debugLog_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string debugLog_;
};

TEST_F(Log, WithoutConfigureIniOnlyDebugPrintIsSent) {
  LogConfig config;
  // Filled with 0x55 first, so the checks below show that a failed load clears ui and logFile and
  // leaves no valid marker, instead of keeping whatever was there.
  std::memset(&config, 0x55, sizeof config);
  EXPECT_FALSE(LoadLogConfig(kConfigure, &config));
  EXPECT_NE(config.marker, kLogMarker);
  EXPECT_EQ(config.ui, 0);
  EXPECT_EQ(config.logFile[0], 0);

  const auto before = Snapshot();
  LogPrint(kConfigure, u"GenerateGPDFile(%s) failed", u"C:\\x.gpd");
  EXPECT_EQ(DebugOutput(), "");
  // An unchanged snapshot shows that LogPrint made no file when configure.ini is missing.
  EXPECT_EQ(Snapshot(), before);
  // DebugPrint does not depend on configure.ini; the emulation adds the "\n".
  DebugPrint(u"printercfg: bRet = %d", 0);
  EXPECT_EQ(DebugOutput(), "printercfg: bRet = 0\n");
}

TEST_F(Log, BareLogFileNameTurnsLoggingOff) {
  // The blanks are trimmed, but a name without a folder is refused, so loading fails and nothing
  // is logged at all, even with ui=1.
  Configure({{u"logfile", u"  ovrix.log  "}, {u"ui", u"1"}});
  LogConfig config;
  EXPECT_FALSE(LoadLogConfig(kConfigure, &config));
  EXPECT_NE(config.marker, kLogMarker);
  LogPrint(kConfigure, u"message");
  EXPECT_EQ(DebugOutput(), "");
  EXPECT_FALSE(FileExists(u"C:\\Logs\\ovrix.log"));
}

TEST_F(Log, EmptyLogFileSendsBareMessageToDebugger) {
  // An empty logfile value with ui on sends the message to the debugger as is, without the time
  // prefix used in the log file.
  Configure({{u"logfile", u""}, {u"ui", u"1"}});
  LogPrint(kConfigure, u"GenerateGPDFile(%s) failed", u"C:\\d\\q.gpd");
  EXPECT_EQ(DebugOutput(), "GenerateGPDFile(C:\\d\\q.gpd) failed\n");  // emulation adds "\n"
}

TEST_F(Log, CategoryFlags) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<const char16_t*, const char16_t*>> keys;
    int32_t ui, render, ovrixsrv, portmon, setup, uninstall;
  } const cases[] = {
      {"all off", {}, 0, 0, 0, 0, 0, 0},
      {"individual keys",
       {{u"ui", u"1"}, {u"render", u"0"}, {u"ovrixsrv", u"3"}, {u"portmon", u"0"}, {u"setup", u"-1"}, {u"uninstall", u"1"}},
       1, 0, 3, 0, -1, 1},
      {"enable overrides ui=0 and skips uninstall",
       {{u"enable", u"1"}, {u"ui", u"0"}, {u"uninstall", u"1"}},
       1, 1, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null key deletes the whole eventlog section, so keys from the previous case do not carry
    // over.
    plat::WritePrivateProfileStringW(u"eventlog", nullptr, nullptr, kConfigure);
    Configure(c.keys);
    // The blanks around the value are trimmed, so logFile compares equal to kLogFile.
    Configure({{u"logfile", u"  C:\\Logs\\ovrix.log "}});
    LogConfig config;
    EXPECT_TRUE(LoadLogConfig(kConfigure, &config));
    EXPECT_EQ(config.marker, kLogMarker);
    EXPECT_EQ(std::u16string(config.logFile), kLogFile);
    EXPECT_EQ(config.ui, c.ui);
    EXPECT_EQ(config.render, c.render);
    EXPECT_EQ(config.ovrixsrv, c.ovrixsrv);
    EXPECT_EQ(config.portmon, c.portmon);
    EXPECT_EQ(config.setup, c.setup);
    EXPECT_EQ(config.uninstall, c.uninstall);
  }
}

TEST_F(Log, EntriesGoToTheLogFileWithTimePrefix) {
  // ui=0, but enable=1 switches ui on (as in CategoryFlags). The prefix is the hour without a
  // leading zero ("9"), then minutes and seconds, "---", the message and CRLF; the byte-order mark
  // is written only when the file is created.
  Configure({{u"logfile", kLogFile}, {u"enable", u"1"}, {u"ui", u"0"}});
  LogPrint(kConfigure, u"first %d", 1);
  EXPECT_EQ(FileBytes(kLogFile), "\xFF\xFE" + Utf16(u"9:05:03---first 1\r\n"));
  // The second line carries the new time, so the time is read for each message.
  setenv("OVRIXEMU_LOCAL_TIME", "23:59:07", 1);
  LogPrint(kConfigure, u"second");
  EXPECT_EQ(FileBytes(kLogFile),
            "\xFF\xFE" + Utf16(u"9:05:03---first 1\r\n23:59:07---second\r\n"));
  EXPECT_EQ(DebugOutput(), "");
}

TEST_F(Log, ConfigurationIsReadForEveryMessage) {
  Configure({{u"logfile", kLogFile}, {u"ui", u"0"}});
  LogPrint(kConfigure, u"off");
  EXPECT_FALSE(FileExists(kLogFile));
  // Only ui changes between the two calls, and the second call logs, so LogPrint reloads
  // configure.ini every time.
  Configure({{u"ui", u"1"}});
  LogPrint(kConfigure, u"on");
  EXPECT_EQ(FileBytes(kLogFile), "\xFF\xFE" + Utf16(u"9:05:03---on\r\n"));
}

TEST_F(Log, ExistingLogFileIsAppendedWithoutByteOrderMark) {
  // The existing file gets no byte-order mark; new lines are appended after its bytes.
  PutFile(kLogFile, "old");
  Configure({{u"logfile", kLogFile}, {u"ui", u"1"}});
  LogPrint(kConfigure, u"new");
  EXPECT_EQ(FileBytes(kLogFile), "old" + Utf16(u"9:05:03---new\r\n"));
}

TEST_F(Log, LongMessageIsCutAndStillEndsTheLine) {
  Configure({{u"logfile", kLogFile}, {u"ui", u"1"}});
  const std::u16string longText(1500, u'm');
  // The log file keeps the first 1024 units and still ends the line with CRLF; the debugger copy
  // below keeps 260.
  LogPrint(kConfigure, u"%s", longText.c_str());
  EXPECT_EQ(FileBytes(kLogFile),
            "\xFF\xFE" + Utf16(u"9:05:03---" + longText.substr(0, 1024) + u"\r\n"));

  DebugPrint(u"%s", longText.c_str());
  EXPECT_EQ(DebugOutput(), std::string(260, 'm') + "\n");
}

// Holds the file from a process of its own, as another program would, and
// lets go after the given time (never, for 0) or when the test ends.
class OtherProcessHolds {
 public:
  // The pipe makes the parent wait until the child has tried to open the file. The child reports
  // '1' or '0', and holding_ is true only if a '1' arrives; if pipe or fork fails, the read gets
  // nothing and holding_ stays false.
  OtherProcessHolds(const char16_t* path, uint32_t share, uint32_t letGoAfter) {
    int ready[2];
    if (pipe(ready) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      const plat::Handle held = plat::CreateFileW(path, plat::kGenericRead, share,
                                                  plat::kOpenExisting, plat::kFileAttributeNormal);
      const char heldOk = held != plat::kInvalidHandle ? '1' : '0';
      if (write(ready[1], &heldOk, 1) != 1) _exit(1);
      // A letGoAfter of 0 sleeps 60 s, longer than the test, so the destructor's kill is what
      // releases the file.
      plat::Sleep(letGoAfter == 0 ? 60000 : letGoAfter);
      _exit(0);
    }
    close(ready[1]);
    char heldOk = '0';
    holding_ = read(ready[0], &heldOk, 1) == 1 && heldOk == '1';
    close(ready[0]);
  }
  ~OtherProcessHolds() {
    // Skipped when fork never produced a child; otherwise the child is killed and reaped, so its
    // handle is gone before the next step.
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  bool holding() const { return holding_; }

 private:
  pid_t child_ = -1;
  bool holding_ = false;
};

// Another program reading the log (a viewer that shares reading and
// writing) keeps no line out; one that shares less is waited for a little.
TEST_F(Log, AHeldLogStillGetsItsLines) {
  Configure({{u"logfile", kLogFile}, {u"ui", u"1"}});
  // The mark is placed first because LogPrint adds none to a file that already exists, and the
  // expected bytes start with it.
  PutFile(kLogFile, "\xFF\xFE");
  {
    // A holder that shares reading and writing does not stop the append.
    OtherProcessHolds viewer(kLogFile, plat::kFileShareRead | plat::kFileShareWrite, 0);
    ASSERT_TRUE(viewer.holding());
    LogPrint(kConfigure, u"while viewed");
  }
  {
    // This holder shares only reading and lets go after 60 ms; LogPrint waits and then writes its
    // line.
    OtherProcessHolds briefly(kLogFile, plat::kFileShareRead, 60);
    ASSERT_TRUE(briefly.holding());
    LogPrint(kConfigure, u"after a short hold");
  }
  EXPECT_EQ(FileBytes(kLogFile),
            "\xFF\xFE" + Utf16(u"9:05:03---while viewed\r\n9:05:03---after a short hold\r\n"));
  OtherProcessHolds forever(kLogFile, plat::kFileShareRead, 0);
  ASSERT_TRUE(forever.holding());
  LogConfig config;
  ASSERT_TRUE(LoadLogConfig(kConfigure, &config));
  // This one never lets go and never shares writing, so the append is refused rather than waited
  // for without end.
  EXPECT_FALSE(AppendLogLine(&config, u"x\r\n", 6)) << "a holder that never shares writing";
}

// Rounds of 20 processes logging at once, as 20 runs started together do:
// every line of each is there once, and whole.
TEST_F(Log, LinesOfRunsAtOnceAreAllKeptWhole) {
  Configure({{u"logfile", kLogFile}, {u"ui", u"1"}});
  constexpr int kRounds = 3;
  constexpr int kRuns = 20;
  constexpr int kLines = 10;
  // 200 units of padding make each line long, so that interleaved or partial writes from
  // concurrent processes would show up as broken lines.
  const std::u16string padding(200, u'p');
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Removed each round, so exactly one of the runs creates the file and writes the single mark
    // checked below.
    std::filesystem::remove(HostPath(kLogFile));
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t children[kRuns];
    for (int run = 0; run < kRuns; ++run) {
      children[run] = fork();
      if (children[run] == 0) {
        close(start[1]);
        char go = 0;
        // Every child closed its write end, so this read returns only when the parent closes its
        // own, which starts all runs at once.
        if (read(start[0], &go, 1) < 0) _exit(1);  // returns when the parent closes its end
        for (int line = 0; line < kLines; ++line) {
          LogPrint(kConfigure, u"run %d line %d %s", run, line, padding.c_str());
        }
        _exit(0);
      }
    }
    close(start[0]);
    close(start[1]);
    for (pid_t child : children) waitpid(child, nullptr, 0);

    std::string expected;
    const std::string bytes = FileBytes(kLogFile);
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    std::vector<std::u16string> lines;
    // A trailing piece without CRLF fails the test, so cut or torn lines are caught.
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find(u"\r\n", at);
      ASSERT_NE(end, std::u16string::npos) << "a line without its end";
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    EXPECT_EQ(lines.size(), size_t{kRuns * kLines});
    // A set counts each text at most once; together with exactly 200 lines, any duplicated line
    // would leave another expected line missing.
    std::set<std::u16string> seen(lines.begin(), lines.end());
    for (int run = 0; run < kRuns; ++run) {
      for (int line = 0; line < kLines; ++line) {
        const std::u16string want = u"9:05:03---run " + emu::FromUtf8(std::to_string(run)) +
                                    u" line " + emu::FromUtf8(std::to_string(line)) + u" " +
                                    padding;
        EXPECT_EQ(seen.count(want), 1u) << "run " << run << " line " << line;
      }
    }
  }
}

TEST_F(Log, AppendLogLineRefusals) {
  LogConfig config{};
  config.marker = kLogMarker;
  const char16_t text[] = u"x\r\n";
  const auto before = Snapshot();
  // An empty path, a bare drive and a path in a missing folder are each refused.
  for (const char16_t* path : {u"", u"C:", u"C:\\Missing\\x.log"}) {
    SCOPED_TRACE(emu::ToUtf8(path));
    CopyBounded(config.logFile, kTextCapacity, path);
    EXPECT_FALSE(AppendLogLine(&config, text, 6));
  }
  CopyBounded(config.logFile, kTextCapacity, kLogFile);
  EXPECT_FALSE(AppendLogLine(&config, nullptr, 6));
  EXPECT_FALSE(AppendLogLine(&config, text, 0));
  EXPECT_FALSE(AppendLogLine(nullptr, text, 6));
  LogConfig neverLoaded{};
  CopyBounded(neverLoaded.logFile, kTextCapacity, kLogFile);
  // A zeroed record without kLogMarker is refused even with a valid path, so only records set up
  // by LoadLogConfig, or marked by hand as above, are written.
  EXPECT_FALSE(AppendLogLine(&neverLoaded, text, 6)) << "a record without its marker";
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(AppendLogLine(&config, text, 6));
  // AppendLogLine adds the time prefix itself and writes the mark into the new file.
  EXPECT_EQ(FileBytes(kLogFile), "\xFF\xFE" + Utf16(u"9:05:03---x\r\n"));
}

}  // namespace
