// ovrixctl: reads, exports and applies whole printer configurations.
#pragma once

// Runs ovrixctl on the process command line and returns its exit code.
int RunControl();
// The same on the given Windows command line (program name first).
int RunControlCommandLine(const char16_t* commandLine);
