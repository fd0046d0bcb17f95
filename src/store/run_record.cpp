// The run record's help for the handlers.
#include "store/run_record.h"

#include "store/locations.h"

void WatchPrinterFile(Run& run, const char16_t* fileName) {
  if (!run.report.active) return;
  TextBuffer path;
  GetPrinterFilePath(run.printerName, fileName, path);
  WatchFile(&run.report, path);
}
