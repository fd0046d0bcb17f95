// The handlers' help for the report.
#include "store/key_context.h"

#include "platform/platform.h"
#include "store/locations.h"

void WatchPrinterFile(KeyContext& context, const char16_t* fileName) {
  // Without an active report the path is not even resolved, so no printer folder gets created
  // here.
  if (!context.report.active) return;
  TextBuffer path;
  GetPrinterFilePath(context.printerName, fileName, path);
  WatchFile(&context.report, path);
}

void ReportNoPrinterFile(RunReport* report, const char16_t* printerName, const char16_t* fileName) {
  // Captured first; a zero error falls back to the invalid-name code.
  const uint32_t error = plat::GetLastError();
  TextBuffer what;
  FormatBounded(what, kTextCapacity, u"%s of \"%s\"", fileName, printerName);
  ReportFailure(report, u"making the folder for", what,
                error != 0 ? error : plat::kErrorInvalidName);
}
