// A GUI-subsystem program that does nothing and exits 0, built and linked
// like ovrixcfg.exe: run many times under Wine, it tells failures of Wine's
// process start apart from the tool's own exit codes.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
