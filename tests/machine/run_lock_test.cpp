// The run lock on the emulated machine: an assignment run waits for the
// holder, validating runs and -setdefault never wait, and a lock that cannot
// be had, is held too long or was abandoned lets the run go on with a log
// line.
#include "cfg/run_lock.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "printer_runs_fixture.h"
#include "store/locations.h"
#include "util/run_report.h"

namespace {

constexpr const char16_t* kRunMutex = u"Global\\qxpfaxprinter50.ovrixcfg.run";

class RunLockRuns : public ProductPrinterRuns {
 protected:
  void SetUp() override {
    ProductPrinterRuns::SetUp();
    debugLog_ = root_ + "/debug-output.txt";
    setenv("OVRIXEMU_DEBUG_LOG", debugLog_.c_str(), 1);
    // The diagnostic log on, without a file: its lines go to the debugger.
    PutFile(ShellFolder(plat::kCsidlProgramFiles) + u"\\qxpfaxprinter50\\configure.ini",
            "[eventlog]\r\nenable=1\r\n");
  }
  void TearDown() override {
    unsetenv("OVRIXEMU_DEBUG_LOG");
    unsetenv("OVRIXEMU_FAIL_MUTEXES");
    ProductPrinterRuns::TearDown();
  }

  std::string DebugOutput() const {
    std::ifstream in(debugLog_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static std::u16string Quality() {
    TextBuffer value = {};
    plat::GetPrivateProfileStringW(u"image", u"qfactor", u"<missing>", value, kTextCapacity,
                                   PrinterFile(u"image.ini").c_str());
    return value;
  }

  // A report that logs through the install's configure.ini, as a run's does.
  static RunReport* LogReport() {
    static RunReport report;
    GetProductConfigFile(report.logConfigFile);
    report.active = true;
    return &report;
  }

  bool Logged(const char* text) const { return DebugOutput().find(text) != std::string::npos; }

  // Waits for the event a waiting run announces in the debugger output
  // before it blocks on the lock; false when it has not come in ten seconds.
  bool WaitUntilLogged(const char* text) const {
    for (int waited = 0; waited < 10000 && !Logged(text); ++waited) plat::Sleep(1);
    return Logged(text);
  }

  std::string debugLog_;
};

// Holds the run mutex on a thread of its own, as another run would.
class OtherRun {
 public:
  OtherRun()
      : thread_([this] {
          plat::Handle mutex = plat::CreateMutexW(kRunMutex);
          plat::WaitForSingleObject(mutex, plat::kInfinite);
          holding_ = true;
          while (!finish_) plat::Sleep(1);
          plat::ReleaseMutex(mutex);
          plat::CloseHandle(mutex);
        }) {
    while (!holding_) plat::Sleep(1);
  }
  ~OtherRun() { Finish(); }
  void Finish() {
    finish_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> holding_{false};
  std::atomic<bool> finish_{false};
  std::thread thread_;
};

TEST_F(RunLockRuns, AnAssignmentRunWaitsForTheHolder) {
  OtherRun other;
  std::atomic<int> exitCode{-1};
  std::thread run([&] { exitCode = Run(u"image.qfactor=42"); });
  EXPECT_TRUE(WaitUntilLogged("waiting up to")) << DebugOutput();
  EXPECT_EQ(exitCode, -1) << "the run did not wait for the lock";
  EXPECT_NE(Quality(), u"42");
  other.Finish();
  run.join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Quality(), u"42");
  EXPECT_TRUE(Logged("ovrixcfg: waiting up to 30000 ms for another run to finish"))
      << DebugOutput();
  EXPECT_FALSE(Logged("run lock")) << DebugOutput();
}

// -show writes the memory file, so it waits as an assignment does; a command
// that asks for nothing and -setdefault never take the lock.
TEST_F(RunLockRuns, ShowWaitsAndSetDefaultNeverWaits) {
  OtherRun other;
  EXPECT_EQ(Run(u""), 1);  // a bare printer name asks for nothing
  EXPECT_EQ(Run(u"-setdefault"), 0);
  EXPECT_FALSE(Logged("waiting up to")) << DebugOutput();
  std::atomic<int> exitCode{-1};
  std::thread show([&] { exitCode = Run(u"-show"); });
  EXPECT_TRUE(WaitUntilLogged("waiting up to")) << DebugOutput();
  EXPECT_EQ(exitCode, -1) << "-show did not wait for the lock";
  other.Finish();
  show.join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(Logged("waiting up to")) << DebugOutput();
}

// A run that ends normally leaves the lock free: the next one neither takes
// it over nor waits.
TEST_F(RunLockRuns, ANormalRunLeavesTheLockFree) {
  EXPECT_EQ(Run(u"image.qfactor=45"), 0);
  EXPECT_EQ(Run(u"-show"), 0);
  EXPECT_EQ(Run(u"image.qfactor=46"), 0);
  EXPECT_FALSE(Logged("run lock")) << DebugOutput();
  EXPECT_FALSE(Logged("waiting up to")) << DebugOutput();
  RunLock lock{};
  RunReport* report = LogReport();
  AcquireRunLock(&lock, 0, report);
  EXPECT_TRUE(lock.held);
  EXPECT_EQ(report->lock, LockStanding::kHeld);
  ReleaseRunLock(&lock);
}

// The waiter takes the lock soon after the holder lets it go. The holder lets
// go after a second, when a waiter that backs off without a small bound would
// poll once a second or less often; the bound is far above the poll of 10 ms.
TEST_F(RunLockRuns, TheLockPassesOnSoonAfterItsRelease) {
  using Clock = std::chrono::steady_clock;
  OtherRun other;
  std::atomic<bool> taken{false};
  Clock::time_point takenAt;
  std::thread waiter([&] {
    RunLock lock{};
    AcquireRunLock(&lock, kRunLockWaitMilliseconds, nullptr);
    takenAt = Clock::now();
    taken = lock.held;
    ReleaseRunLock(&lock);
  });
  plat::Sleep(1100);
  const Clock::time_point releasedAt = Clock::now();
  other.Finish();
  waiter.join();
  ASSERT_TRUE(taken);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(takenAt - releasedAt).count(),
            500);
}

TEST_F(RunLockRuns, TheRunGoesOnAloneWhenTheLockCannotBeHad) {
  {
    OtherRun other;
    RunLock lock{};
    AcquireRunLock(&lock, 50, LogReport());
    EXPECT_FALSE(lock.held);
    EXPECT_EQ(LogReport()->lock, LockStanding::kTimedOut);
    ReleaseRunLock(&lock);
    EXPECT_NE(DebugOutput().find("run lock still held after 50 ms, going on without it"),
              std::string::npos)
        << DebugOutput();
  }
  setenv("OVRIXEMU_FAIL_MUTEXES", "1", 1);
  EXPECT_EQ(Run(u"image.qfactor=43"), 0);
  EXPECT_EQ(Quality(), u"43");
  EXPECT_NE(DebugOutput().find("no run lock (error 5), going on without it"), std::string::npos)
      << DebugOutput();
  RunLock lock{};
  AcquireRunLock(&lock, 0, LogReport());
  EXPECT_FALSE(lock.held);
  EXPECT_EQ(LogReport()->lock, LockStanding::kUnavailable);
  EXPECT_EQ(LogReport()->lockError, 5u);
  ReleaseRunLock(&lock);
}

// Where the machine-wide name is refused, the session's own serves, and the
// log says that runs of other sessions no longer wait.
TEST_F(RunLockRuns, TheSessionsOwnLockServesWhenTheMachineWideOneIsRefused) {
  setenv("OVRIXEMU_FAIL_MUTEXES", "global", 1);
  EXPECT_EQ(Run(u"image.qfactor=47"), 0);
  EXPECT_EQ(Quality(), u"47");
  EXPECT_TRUE(Logged("machine-wide run lock refused (error 5), using the session's own"))
      << DebugOutput();
  RunLock lock{};
  AcquireRunLock(&lock, 0, LogReport());
  EXPECT_TRUE(lock.held);
  EXPECT_EQ(LogReport()->lock, LockStanding::kHeld);
  ReleaseRunLock(&lock);
}

// A run of any user may take the lock that another user's run made first:
// the folder and the lock file are made open to all, whatever the umask.
TEST_F(RunLockRuns, TheLockFilesAreOpenToEveryUser) {
  const mode_t before = umask(077);
  EXPECT_EQ(Run(u"image.qfactor=48"), 0);
  umask(before);
  struct stat folder {};
  ASSERT_EQ(stat((root_ + "/system/mutexes").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 01777u);
  struct stat file {};
  ASSERT_EQ(
      stat((root_ + "/system/mutexes/Global%005Cqxpfaxprinter50.ovrixcfg.run").c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 07777, 0666u);
}

TEST_F(RunLockRuns, AnAbandonedLockIsTakenOver) {
  // A handle closed while owning leaves the mutex abandoned on this machine,
  // as the end of a process that held it does.
  std::thread([] {
    plat::Handle mutex = plat::CreateMutexW(kRunMutex);
    plat::WaitForSingleObject(mutex, 0);
    plat::CloseHandle(mutex);
  }).join();
  EXPECT_EQ(Run(u"image.qfactor=44"), 0);
  EXPECT_EQ(Quality(), u"44");
  EXPECT_NE(DebugOutput().find("run lock taken over"), std::string::npos) << DebugOutput();
  std::thread([] {
    plat::Handle mutex = plat::CreateMutexW(kRunMutex);
    plat::WaitForSingleObject(mutex, 0);
    plat::CloseHandle(mutex);
  }).join();
  RunLock lock{};
  AcquireRunLock(&lock, 0, LogReport());
  EXPECT_TRUE(lock.held);
  EXPECT_EQ(LogReport()->lock, LockStanding::kTakenOver);
  ReleaseRunLock(&lock);
}

}  // namespace
