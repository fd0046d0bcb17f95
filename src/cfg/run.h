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
