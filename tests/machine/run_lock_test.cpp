// The run lock on the emulated machine: an assignment run waits for the
// holder, validating runs and -setdefault never wait, and a lock that cannot
// be had, is held too long or was abandoned lets the run go on with a log
// line.
#include "util/run_lock.h"

#include <atomic>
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
    return &report;
  }

  std::string debugLog_;
};

// Holds the run mutex on a thread of its own, as another run would.
class OtherRun {
 public:
  OtherRun() : thread_([this] {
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
  plat::Sleep(150);
  EXPECT_EQ(exitCode, -1) << "the run did not wait for the lock";
  EXPECT_NE(Quality(), u"42");
  other.Finish();
  run.join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Quality(), u"42");
  EXPECT_EQ(DebugOutput().find("run lock"), std::string::npos);
}

TEST_F(RunLockRuns, ValidatingRunsAndSetDefaultNeverWait) {
  OtherRun other;
  EXPECT_EQ(Run(u"-show"), 0);
  EXPECT_EQ(Run(u""), 1);  // a bare printer name asks for nothing
  EXPECT_EQ(Run(u"-setdefault"), 0);
  EXPECT_EQ(DebugOutput().find("run lock"), std::string::npos);
}

TEST_F(RunLockRuns, TheRunGoesOnAloneWhenTheLockCannotBeHad) {
  {
    OtherRun other;
    RunLock lock{};
    AcquireRunLock(&lock, 50, LogReport());
    EXPECT_FALSE(lock.held);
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
  RunLock lock{};
  AcquireRunLock(&lock, 0, LogReport());
  EXPECT_TRUE(lock.held);
  ReleaseRunLock(&lock);
}

}  // namespace
