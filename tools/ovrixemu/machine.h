// Machine administration: what an installer or an administrator does to a
// machine before the tool runs (install and remove printers, set the product's
// uninstall value). The tool itself never calls these; ovrixemu and the test
// harness do, on the emulated machine (machine_linux.cpp) and on a real or
// Wine machine (machine_win.cpp). Everything read back goes through platform.h.
#pragma once

#include <cstdint>

namespace plat {

struct PrinterSetup {
  const char16_t* name;        // queue name
  const char16_t* driverName;  // driver name, shared by queues of one driver
  const char16_t*
      dataFile;     // driver data file to install (a host path on Linux, a Windows path on Windows)
  bool connection;  // a connection to a shared printer rather than a local queue
  bool userDevMode;  // whether the per-user (level 9) device mode exists
};

// Prepares an empty machine (idempotent). On Linux creates the emulated root.
bool MachineInit();
// Installs the driver (copying its data file into the driver folder) and the queue.
bool MachineAddPrinter(const PrinterSetup& setup);
bool MachineRemovePrinter(const char16_t* name);
// Sets HKLM\...\Uninstall\qxpfaxprinter50 value UninstallString; nullptr removes the key.
bool MachineSetUninstallString(const char16_t* text);

}  // namespace plat
