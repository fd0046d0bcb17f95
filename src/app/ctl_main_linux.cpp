// Process entry of ovrixctl on the Linux build, over the emulated machine.
#include "ctl/ctl_run.h"
#include "platform/emu/emu.h"

int main() {
  emu::EnableRunCache(true);
  return RunControl();
}
