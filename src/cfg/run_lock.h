// The run lock: one machine-wide mutex that serialises the runs that change
// anything, so that two runs never load, change and save over each other.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct RunReport;

// How long a run waits for another run to finish before it goes on alone.
constexpr uint32_t kRunLockWaitMilliseconds = 30000;

struct RunLock {
  plat::Handle mutex = nullptr;  // nullptr: no mutex could be had
  bool held = false;
};

// Waits up to waitMilliseconds to own the lock, taking over one whose last
// holder died. Past the bound, or without a mutex, the run goes on unlocked
// and the diagnostic log (the report's configuration) says so; a wait for
// another run is logged too.
void AcquireRunLock(RunLock* lock, uint32_t waitMilliseconds, RunReport* report);
// Releases the lock if held and closes it; harmless on a lock never taken.
void ReleaseRunLock(RunLock* lock);
