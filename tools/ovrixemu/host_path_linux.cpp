// The host path of a Windows path on the emulated machine.
#include "ovrixemu.h"
#include "platform/emu/emu.h"

bool HostPathOf(const char16_t* windowsPath, std::string* hostPath) {
  return emu::ToHostPath(windowsPath, hostPath);
}

bool MachineFolderOf(std::string* folder) {
  *folder = emu::Root();
  return !folder->empty();
}
