// The run record's help for the handlers.
#include "store/run_record.h"

#include "platform/platform.h"
#include "store/locations.h"

void WatchPrinterFile(Run& run, const char16_t* fileName) {
  // An inactive report records nothing, so no path is built.
  if (!run.report.active) return;
  TextBuffer path;
  GetPrinterFilePath(run.printerName, fileName, path);
  WatchFile(&run.report, path);
}

void ReportNoPrinterFile(RunReport* report, const char16_t* printerName, const char16_t* fileName) {
  // The last error is taken first, before formatting and reporting make further calls that may
  // change it.
  const uint32_t error = plat::GetLastError();
  TextBuffer what;
  FormatBounded(what, kTextCapacity, u"%s of \"%s\"", fileName, printerName);
  // A zero error means the folder step left no code, so the name is blamed.
  ReportFailure(report, u"making the folder for", what,
                error != 0 ? error : plat::kErrorInvalidName);
}
