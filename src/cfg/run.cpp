// The run: from the command line to one of three actions (set the default
// printer, apply one assignment, or only validate and remember the printer)
// and the exit code.
#include "cfg/run.h"

#include "cfg/command_line.h"
#include "cfg/printer_check.h"
#include "cfg/printer_memory.h"
#include "cfg/run_lock.h"
#include "cfg/run_state.h"
#include "cfg/setting_keys.h"
#include "platform/platform.h"
#include "store/settings_io.h"
#include "util/text.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitNothingDone = 1;

// Only a listed printer is offered to the spooler; the outcome is not used.
int SetDefaultPrinter() {
  if (IsPrinterListed(g_printerName)) plat::SetDefaultPrinterW(g_printerName);
  return kExitDone;
}

// The named printer when it is the product's (and then remembered), else the
// remembered one unchanged; false when neither is the product's.
bool ChoosePrinter() {
  if (IsProductPrinter(g_printerName, nullptr)) {
    RememberPrinter(g_printerName);
    return true;
  }
  RecallPrinter(g_printerName);
  return IsProductPrinter(g_printerName, nullptr);
}

// Load, one handler, and a save unless the handler declined it.
void ApplyAssignment(const CommandRequest& request) {
  LoadSettings(g_printerName, &g_settings);
  g_saveFlag = 1;
  if (DispatchSetting(request.key, request.value) && g_saveFlag == 1) {
    SaveSettings(g_printerName, &g_settings);
  }
}

}  // namespace

int RunTool() { return RunCommandLine(plat::GetCommandLineW()); }

// Failures inside the chosen action never change the exit code; only a
// command line that asks for nothing, or the lack of a valid printer, does.
int RunCommandLine(const char16_t* commandLine) {
  g_printerName[0] = 0;
  int argumentCount = 0;
  char16_t** arguments = plat::CommandLineToArgvW(commandLine, &argumentCount);
  if (arguments == nullptr) return kExitNothingDone;
  TextBuffer text;
  JoinArguments(argumentCount, arguments, text);
  plat::LocalFree(arguments);
  if (argumentCount < 2) return kExitNothingDone;

  CommandRequest request;
  if (!ParseCommandText(text, &request)) return kExitNothingDone;
  CopyBounded(g_printerName, kTextCapacity, request.printerName);

  if (request.setDefault) return SetDefaultPrinter();
  // A run that changes anything holds the run lock from the printer check
  // (which may remember the printer) to after the save.
  RunLock lock{};
  if (request.assignment) AcquireRunLock(&lock, kRunLockWaitMilliseconds);
  const bool chosen = ChoosePrinter();
  if (chosen && request.assignment) ApplyAssignment(request);
  ReleaseRunLock(&lock);
  return chosen ? kExitDone : kExitNothingDone;
}
