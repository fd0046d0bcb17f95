// The description keys: split the value, find the printer's description
// file through its driver, and run the generator on one feature.
#include "printer/gpd_keys.h"

#include <cstdlib>

#include "platform/platform.h"
#include "printer/gpd_generator.h"
#include "printer/printer_check.h"
#include "printer/printer_readback.h"
#include "store/key_context.h"
#include "util/files.h"
#include "util/run_report.h"

namespace {

constexpr size_t kLargestDescription = size_t{1} << 30;

// What the regenerated file now offers, in the form the key takes and a
// later run reads it back.
void ReportOffered(KeyContext& context, const char16_t* descriptionFile, GpdFeature feature) {
  char* bytes = nullptr;
  size_t size = 0;
  if (!ReadFileWhole(descriptionFile, kLargestDescription, &bytes, &size)) return;
  TextBuffer stored;
  const bool formatted =
      FormatGpdFeature(bytes, size, feature, context.printerName, stored, kTextCapacity);
  std::free(bytes);
  if (formatted) ReportStored(&context.report, context.report.asked, stored);
}

}  // namespace

void SplitGpdValue(const char16_t* value, GpdKeyValue* split) {
  CopyBounded(split->include, kTextCapacity, value != nullptr ? value : u"");
  split->defaultText[0] = 0;
  char16_t* colon = nullptr;
  for (char16_t* p = split->include; *p != 0; ++p) {
    if (*p == u':') colon = p;
  }
  if (colon == nullptr) return;
  *colon = 0;
  CopyBounded(split->defaultText, kTextCapacity, colon + 1);
}

GeneratorRequest MakeGpdRequest(GpdFeature feature, GpdKeyValue* split,
                                const char16_t* descriptionFile, const char16_t* printerName) {
  GeneratorRequest request;
  request.dstgpdfile = descriptionFile;
  request.printername = printerName;
  switch (feature) {
    case GpdFeature::PaperSize:
      request.papersizeinclude = split->include;
      request.defpapersize = split->defaultText;
      break;
    case GpdFeature::Resolution:
      request.dpiinclude = split->include;
      request.defdpi = split->defaultText;
      break;
    case GpdFeature::ColorMode:
      request.colormode = split->include;
      request.defcolormode = split->defaultText;
      break;
    case GpdFeature::Orientation:
      request.orientation = split->include;
      request.deforientation = split->defaultText;
      break;
  }
  return request;
}

namespace {

// The description file belongs to the driver, not to the queue: every
// printer whose driver names the same data file takes the change too. The
// log names them; the spooler is asked only when someone reads the log.
void ReportPrintersSharingFile(KeyContext& context, const char16_t* descriptionFile) {
  if (!context.report.active) return;
  PrinterListing listing;
  if (ListPrinters(&listing) != ListingResult::kListed) return;
  const auto* printers = reinterpret_cast<const plat::PrinterInfo2W*>(listing.buffer);
  for (uint32_t i = 0; i < listing.count; ++i) {
    const char16_t* name = printers[i].pPrinterName;
    if (name == nullptr || plat::lstrcmpiW(name, context.printerName) == 0) continue;
    TextBuffer dataFile = {};
    IsProductPrinter(name, dataFile);
    if (dataFile[0] != 0 && plat::lstrcmpiW(dataFile, descriptionFile) == 0) {
      ReportLine(&context.report,
                 u"printer \"%s\" uses description file %s too: it takes the change", name,
                 descriptionFile);
    }
  }
  ReleasePrinterListing(&listing);
}

}  // namespace

// The check's verdict is not consulted: any printer whose driver names a
// data file gets that file rewritten.
int32_t ApplyGpdKey(KeyContext& context, GpdFeature feature, const char16_t* value) {
  TextBuffer descriptionFile = {};
  IsProductPrinter(context.printerName, descriptionFile);
  if (descriptionFile[0] == 0) {
    ReportLine(&context.report, u"no description file: the driver of \"%s\" cannot be read",
               context.printerName);
    return -1;
  }
  GpdKeyValue split;
  SplitGpdValue(value, &split);
  GeneratorRequest request = MakeGpdRequest(feature, &split, descriptionFile, context.printerName);
  request.logConfigFile = context.report.logConfigFile;
  request.report = &context.report;
  WatchFile(&context.report, descriptionFile);
  ReportPrintersSharingFile(context, descriptionFile);
  const int32_t result = GenerateGpdFile(&request);
  if (result == 0) {
    ReportOffered(context, descriptionFile, feature);
  } else if (result != kGpdNotReplaced) {
    ReportUnreadFile(&context.report, descriptionFile, plat::GetLastError());
  }
  return result;
}

KeyOutcome HandleGpdPaperSize(KeyContext& context, int32_t, const char16_t* value) {
  ApplyGpdKey(context, GpdFeature::PaperSize, value);
  return {};
}

KeyOutcome HandleGpdDpi(KeyContext& context, int32_t, const char16_t* value) {
  ApplyGpdKey(context, GpdFeature::Resolution, value);
  return {};
}

KeyOutcome HandleGpdColor(KeyContext& context, int32_t, const char16_t* value) {
  ApplyGpdKey(context, GpdFeature::ColorMode, value);
  return {};
}

KeyOutcome HandleGpdOrientation(KeyContext& context, int32_t, const char16_t* value) {
  ApplyGpdKey(context, GpdFeature::Orientation, value);
  return {};
}
