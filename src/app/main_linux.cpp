// Process entry of the Linux build: the command line comes from the emulated
// machine's GetCommandLineW, as on Windows. The run has the machine to itself,
// so the emulation may remember what it learns about the folder tree.
#include "cfg/run.h"
#include "platform/emu/emu.h"

int main() {
  emu::EnableRunCache(true);
  return RunTool();
}
