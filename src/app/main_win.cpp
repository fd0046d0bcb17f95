// Process entry of the Windows build: GUI subsystem, so no console window
// ever appears; the command line is taken from GetCommandLineW by the run.
#include <windows.h>

#include "cfg/run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunTool(); }
