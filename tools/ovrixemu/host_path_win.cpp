// On Windows a Windows path is its own host path.
#include "ovrixemu.h"

bool HostPathOf(const char16_t* windowsPath, std::string* hostPath) {
  *hostPath = Utf8Of(windowsPath);
  return !hostPath->empty();
}

bool MachineFolderOf(std::string*) { return false; }
