// The run: one pass from the process command line to the exit code.
#pragma once

// Runs the tool on the process command line (GetCommandLineW) and returns
// the exit code, 0 or 1.
int RunTool();
// Runs the tool on the given Windows command line (program name first).
int RunCommandLine(const char16_t* commandLine);
