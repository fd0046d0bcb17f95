// The run lock over a named mutex: the machine-wide namespace first, so that
// runs of all users and sessions on a shared printer folder wait for each
// other, and the session's own where the machine-wide one is refused.
#include "util/run_lock.h"

#include "util/log.h"
#include "util/run_report.h"

namespace {

constexpr const char16_t* kMutexNames[] = {
    u"Global\\qxpfaxprinter50.ovrixcfg.run",
    u"Local\\qxpfaxprinter50.ovrixcfg.run",
};

plat::Handle OpenRunMutex(const char16_t* logConfigFile) {
  uint32_t error = 0;
  for (const char16_t* name : kMutexNames) {
    plat::Handle mutex = plat::CreateMutexW(name);
    if (mutex != nullptr) return mutex;
    error = plat::GetLastError();
  }
  LogPrint(logConfigFile, u"ovrixcfg: no run lock (error %u), going on without it", error);
  return nullptr;
}

}  // namespace

void AcquireRunLock(RunLock* lock, uint32_t waitMilliseconds, RunReport* report) {
  const char16_t* logConfigFile = report != nullptr ? report->logConfigFile : nullptr;
  lock->held = false;
  lock->mutex = OpenRunMutex(logConfigFile);
  if (lock->mutex == nullptr) return;
  uint32_t result = plat::WaitForSingleObject(lock->mutex, 0);
  if (result == plat::kWaitTimeout && waitMilliseconds != 0) {
    ReportLine(report, u"waiting up to %u ms for another run to finish", waitMilliseconds);
    result = plat::WaitForSingleObject(lock->mutex, waitMilliseconds);
  }
  switch (result) {
    case plat::kWaitObject0: lock->held = true; return;
    case plat::kWaitAbandoned:
      // The last holder died mid-run; its files are as it left them.
      LogPrint(logConfigFile,
               u"ovrixcfg: run lock taken over from a run that ended without releasing it");
      lock->held = true;
      return;
    case plat::kWaitTimeout:
      LogPrint(logConfigFile, u"ovrixcfg: run lock still held after %u ms, going on without it",
               waitMilliseconds);
      return;
    default:
      LogPrint(logConfigFile,
               u"ovrixcfg: waiting for the run lock failed (error %u), going on without it",
               plat::GetLastError());
      return;
  }
}

void ReleaseRunLock(RunLock* lock) {
  if (lock->held) plat::ReleaseMutex(lock->mutex);
  if (lock->mutex != nullptr) plat::CloseHandle(lock->mutex);
  lock->mutex = nullptr;
  lock->held = false;
}
