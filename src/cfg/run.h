// The run: one pass from the process command line to the exit code.
#pragma once

#include <cstdint>

// How long a run asks a print spooler that does not answer (one starting or
// restarting) again before it gives up.
constexpr uint32_t kSpoolerWaitMilliseconds = 30000;

// Runs the tool on the process command line (GetCommandLineW) and returns
// the exit code, 0 or 1.
int RunTool();
// Runs the tool on the given Windows command line (program name first).
int RunCommandLine(const char16_t* commandLine,
                   uint32_t spoolerWaitMilliseconds = kSpoolerWaitMilliseconds);

struct Run;
// One assignment on a printer already chosen, as a run applies it after its
// printer check: load, the key's handler, and a save unless the handler
// declined it; the run's report tells what it did. The caller holds the run
// lock. False when the key matches no setting.
bool ApplyAssignment(Run& run, const char16_t* key, const char16_t* value);
