// The run lock over a named mutex: the machine-wide namespace first, so that
// runs of all users and sessions on a shared printer folder wait for each
// other, and the session's own where the machine-wide one is refused.
#include "cfg/run_lock.h"

#include "util/log.h"
#include "util/run_report.h"

namespace {

constexpr char16_t kMachineMutex[] = u"Global\\qxpfaxprinter50.ovrixcfg.run";
constexpr char16_t kSessionMutex[] = u"Local\\qxpfaxprinter50.ovrixcfg.run";

void SetStanding(RunReport* report, LockStanding standing, uint32_t error) {
  if (report == nullptr) return;
  report->lock = standing;
  report->lockError = error;
}

// The machine-wide mutex, else the session's own (logged, since runs of other
// sessions then no longer wait for this one); nullptr with the last error.
plat::Handle OpenRunMutex(const char16_t* logConfigFile, uint32_t* error) {
  plat::Handle mutex = plat::CreateMutexW(kMachineMutex);
  if (mutex != nullptr) return mutex;
  *error = plat::GetLastError();
  mutex = plat::CreateMutexW(kSessionMutex);
  if (mutex == nullptr) {
    *error = plat::GetLastError();
    LogPrint(logConfigFile, u"ovrixcfg: no run lock (error %u), going on without it", *error);
    return nullptr;
  }
  LogPrint(logConfigFile,
           u"ovrixcfg: machine-wide run lock refused (error %u), using the session's own: runs "
           u"of other sessions do not wait for this one",
           *error);
  return mutex;
}

}  // namespace

void AcquireRunLock(RunLock* lock, uint32_t waitMilliseconds, RunReport* report) {
  const char16_t* logConfigFile = report != nullptr ? report->logConfigFile : nullptr;
  lock->held = false;
  uint32_t error = 0;
  lock->mutex = OpenRunMutex(logConfigFile, &error);
  if (lock->mutex == nullptr) {
    SetStanding(report, LockStanding::kUnavailable, error);
    return;
  }
  uint32_t result = plat::WaitForSingleObject(lock->mutex, 0);
  if (result == plat::kWaitTimeout && waitMilliseconds != 0) {
    ReportLine(report, u"waiting up to %u ms for another run to finish", waitMilliseconds);
    result = plat::WaitForSingleObject(lock->mutex, waitMilliseconds);
  }
  switch (result) {
    case plat::kWaitObject0:
      lock->held = true;
      SetStanding(report, LockStanding::kHeld, 0);
      return;
    case plat::kWaitAbandoned:
      // The last holder died mid-run; its files are as it left them.
      LogPrint(logConfigFile,
               u"ovrixcfg: run lock taken over from a run that ended without releasing it");
      lock->held = true;
      SetStanding(report, LockStanding::kTakenOver, 0);
      return;
    case plat::kWaitTimeout:
      LogPrint(logConfigFile, u"ovrixcfg: run lock still held after %u ms, going on without it",
               waitMilliseconds);
      SetStanding(report, LockStanding::kTimedOut, 0);
      return;
    default:
      error = plat::GetLastError();
      LogPrint(logConfigFile,
               u"ovrixcfg: waiting for the run lock failed (error %u), going on without it", error);
      SetStanding(report, LockStanding::kUnavailable, error);
      return;
  }
}

void ReleaseRunLock(RunLock* lock) {
  if (lock->held) plat::ReleaseMutex(lock->mutex);
  if (lock->mutex != nullptr) plat::CloseHandle(lock->mutex);
  lock->mutex = nullptr;
  lock->held = false;
}
