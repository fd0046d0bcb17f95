// Process entry of the Linux build: the command line comes from the emulated
// machine's GetCommandLineW, as on Windows.
#include "cfg/run.h"

int main() { return RunTool(); }
