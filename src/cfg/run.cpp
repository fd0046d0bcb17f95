// The run: from the command line to one of three actions (set the default
// printer, apply one assignment, or only validate and remember the printer)
// and the exit code. When the administrator's log or the report file asks
// for it, the run explains itself as it goes.
#include "cfg/run.h"

#include <new>

#include "cfg/command_line.h"
#include "cfg/printer_memory.h"
#include "cfg/report_file.h"
#include "cfg/run_lock.h"
#include "cfg/run_record.h"
#include "cfg/setting_keys.h"
#include "platform/platform.h"
#include "printer/printer_check.h"
#include "store/locations.h"
#include "store/settings_io.h"
#include "util/log.h"
#include "util/run_report.h"
#include "util/text.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitNothingDone = 1;

// Only a listed printer is offered to the spooler; the outcome is not used.
int SetDefaultPrinter(Run& run) {
  if (!IsPrinterListed(run.printerName)) {
    ReportLine(&run.report, u"default printer left as it was: \"%s\" is not an installed printer",
               run.printerName);
    return kExitDone;
  }
  if (plat::SetDefaultPrinterW(run.printerName)) {
    ReportLine(&run.report, u"default printer set to \"%s\"", run.printerName);
  } else {
    ReportFailure(&run.report, u"SetDefaultPrinter", run.printerName, plat::GetLastError());
  }
  return kExitDone;
}

// Why the spooler did not call the printer the product's.
void ReportNotProduct(Run& run, const char16_t* role, const char16_t* dataFile) {
  if (dataFile[0] == 0) {
    ReportLine(&run.report, u"%s printer \"%s\" is not the product's: its driver cannot be read",
               role, run.printerName);
  } else {
    ReportLine(&run.report, u"%s printer \"%s\" is not the product's: its driver data file is %s",
               role, run.printerName, dataFile);
  }
}

// A spooler that never answered tells nothing about the printer: the run
// neither falls back to the remembered one nor calls it someone else's.
bool SpoolerDown(Run& run, ProductCheck check, uint32_t error) {
  if (check != ProductCheck::kSpoolerDown) return false;
  TextBuffer quoted;
  FormatBounded(quoted, kTextCapacity, u"\"%s\"", run.printerName);
  ReportFailure(&run.report, u"asking the print spooler about", quoted, error);
  ReportLine(&run.report, u"no printer used: the print spooler does not answer, nothing done");
  run.report.outcome = RunOutcome::kNoProductPrinter;
  return true;
}

// The named printer when it is the product's (and then remembered), else the
// remembered one unchanged; false when neither is the product's, or when the
// spooler does not answer within the wait.
bool ChoosePrinter(Run& run, uint32_t spoolerWait) {
  TextBuffer dataFile;
  uint32_t error = 0;
  const char16_t* logConfig = run.report.logConfigFile;
  ReportLine(&run.report, u"printer asked for: \"%s\"", run.printerName);
  ProductCheck check =
      CheckProductPrinter(run.printerName, dataFile, logConfig, spoolerWait, &error);
  if (SpoolerDown(run, check, error)) return false;
  if (check == ProductCheck::kProduct) {
    ReportLine(&run.report, u"printer used: \"%s\", the one asked for", run.printerName);
    RememberPrinter(run.printerName, &run.report);
    return true;
  }
  ReportNotProduct(run, u"asked", dataFile);
  RecallPrinter(run.printerName, &run.report);
  check = CheckProductPrinter(run.printerName, dataFile, logConfig, spoolerWait, &error);
  if (SpoolerDown(run, check, error)) return false;
  if (check != ProductCheck::kProduct) {
    ReportNotProduct(run, u"remembered", dataFile);
    ReportLine(&run.report, u"no printer used: nothing done");
    run.report.outcome = RunOutcome::kNoProductPrinter;
    return false;
  }
  ReportLine(&run.report, u"printer used: \"%s\", the remembered one", run.printerName);
  return true;
}

// The value of a settings-record key as the save left it, equal to the
// value asked or not; after a failed write the file holds something else.
void ReportStoredValue(Run& run, StoredValueCheck check, const char16_t* asked) {
  TextBuffer stored;
  if (check == nullptr || run.report.failureCount != 0) return;
  check(run.settings, asked, stored);
  ReportStored(&run.report, asked, stored);
}

// The command's printer, then the chosen action.
int RunRequest(Run& run, const CommandRequest& request, uint32_t spoolerWait) {
  CopyBounded(run.printerName, kTextCapacity, request.printerName);
  if (request.assignment) {
    CopyBounded(run.report.key, kTextCapacity, request.key);
    CopyBounded(run.report.asked, kTextCapacity, request.value);
  }
  if (request.setDefault) return SetDefaultPrinter(run);
  // Every run past this point may write the memory file (the printer check
  // remembers a valid printer), and an assignment writes the printer's
  // files: each holds the run lock from the printer check to after its save.
  AcquireRunLock(&run.lock, kRunLockWaitMilliseconds, &run.report);
  const bool chosen = ChoosePrinter(run, spoolerWait);
  if (chosen) {
    CopyBounded(run.report.printerUsed, kTextCapacity, run.printerName);
    if (request.assignment) ApplyAssignment(run, request.key, request.value);
  }
  // Compared while the lock is held, so another run's write is not counted
  // as this run's change.
  SettleWatchedFiles(&run.report);
  ReleaseRunLock(&run.lock);
  return chosen ? kExitDone : kExitNothingDone;
}

// The details are gathered only when someone reads them: the log is on, or
// a report file is asked for.
// A report path too long for the tool's paths is refused, and the log says so.
void PrepareReport(RunReport* report, const char16_t* reportFile, uint32_t reportPathLength) {
  GetProductConfigFile(report->logConfigFile);
  LogConfig config;
  const bool logging = LoadLogConfig(report->logConfigFile, &config) && config.ui != 0;
  report->active = logging || reportFile[0] != 0;
  if (reportPathLength >= kTextCapacity) {
    ReportLine(report, u"no report written: the path in %s has %u characters, more than %u",
               kReportVariable, reportPathLength, static_cast<uint32_t>(kTextCapacity - 1));
  }
}

void FinishReport(RunReport* report, const char16_t* reportFile) {
  SettleWatchedFiles(report);
  SettleOutcome(report);
  if (reportFile[0] != 0 && !WriteReportFile(reportFile, *report)) {
    ReportFailure(report, u"writing the report", reportFile, plat::GetLastError());
  }
}

}  // namespace

int RunTool() { return RunCommandLine(plat::GetCommandLineW()); }

// Files the load could not read are left as they are by the save. Files
// the load seeds or creates are this run's changes too.
bool ApplyAssignment(Run& run, const char16_t* key, const char16_t* value) {
  ObserveSettingsFiles(run.printerName, &run.report);
  LoadSettings(run.printerName, &run.settings, &run.unreadable);
  KeyContext context = KeyContextOf(run);
  KeyOutcome outcome;
  if (!DispatchSetting(context, key, value, &outcome)) {
    run.report.outcome = RunOutcome::kNoSuchSetting;
    return false;
  }
  if (!outcome.save) {
    ReportLine(&run.report, u"settings record not saved: the key asks for no save");
    return true;
  }
  SaveSettings(run.printerName, &run.settings, &run.unreadable, &run.report);
  ReportStoredValue(run, outcome.storedValueCheck, value);
  return true;
}

// Failures inside the chosen action never change the exit code; only a
// command line that asks for nothing, or the lack of a valid printer, does.
int RunCommandLine(const char16_t* commandLine, uint32_t spoolerWaitMilliseconds) {
  int argumentCount = 0;
  char16_t** arguments = plat::CommandLineToArgvW(commandLine, &argumentCount);
  if (arguments == nullptr) return kExitNothingDone;
  TextBuffer text;
  JoinArguments(argumentCount, arguments, text);
  plat::LocalFree(arguments);
  if (argumentCount < 2) return kExitNothingDone;

  CommandRequest request;
  if (!ParseCommandText(text, &request)) return kExitNothingDone;

  // The settings record is large, so the run lives on the heap.
  Run* run = new (std::nothrow) Run;
  if (run == nullptr) return kExitNothingDone;
  TextBuffer reportFile;
  uint32_t reportPathLength = 0;
  GetReportFilePath(reportFile, &reportPathLength);
  PrepareReport(&run->report, reportFile, reportPathLength);
  const int exitCode = RunRequest(*run, request, spoolerWaitMilliseconds);
  FinishReport(&run->report, reportFile);
  delete run;
  return exitCode;
}
