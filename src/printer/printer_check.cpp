// The driver identity check and the printer listing, over the spooler calls.
// Both ask the spooler for the size it needs first, then offer it a
// zero-filled buffer with some bytes to spare, released on every path.
#include "printer/printer_check.h"

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "printer/spooler_fetch.h"
#include "util/log.h"
#include "util/text.h"

namespace {

constexpr const char16_t* kProductDriverMarker = u"qxfax";
// Between two questions to a spooler that does not answer.
constexpr uint32_t kSpoolerRetryMilliseconds = 250;

// The errors of a spooler that is not running or not reachable yet (while
// the service starts or restarts): worth asking again.
bool SpoolerUnreachable(uint32_t error) {
  return error == plat::kRpcServerUnavailable || error == plat::kRpcCallFailed ||
         error == plat::kRpcNoEndpoints;
}

// The outcome of one question, with the call that failed and its error.
struct SpoolerAnswer {
  ProductCheck check = ProductCheck::kNotProduct;
  const char16_t* failedCall = nullptr;
  uint32_t error = 0;
};

// Text after the last backslash.
const char16_t* LastComponent(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p != 0; ++p) {
    if (*p == u'\\') name = p + 1;
  }
  return name;
}

// Reads the driver record of an open printer; the verdict and the path come
// from its data file.
bool GetDriverRecord(const void* printer, uint8_t* buffer, uint32_t size, uint32_t* needed) {
  return plat::GetPrinterDriverW(*static_cast<const plat::Handle*>(printer), 3, buffer, size,
                                 needed);
}

SpoolerAnswer CheckDriver(plat::Handle printer, char16_t* dataFilePath) {
  SpoolerAnswer answer;
  uint8_t* buffer = nullptr;
  const SpoolerFetch fetch =
      FetchFromSpooler(GetDriverRecord, &printer, kDriverRecordRoom, &buffer);
  if (fetch == SpoolerFetch::kFailed) {
    answer.failedCall = u"GetPrinterDriverW";
    answer.error = plat::GetLastError();
  } else if (fetch == SpoolerFetch::kFetched) {
    const auto* info = reinterpret_cast<const plat::DriverInfo3W*>(buffer);
    if (info->pDataFile != nullptr) {
      if (FindNoCase(LastComponent(info->pDataFile), kProductDriverMarker) != nullptr) {
        answer.check = ProductCheck::kProduct;
      }
      if (dataFilePath != nullptr) CopyBounded(dataFilePath, kTextCapacity, info->pDataFile);
    }
  }
  std::free(buffer);
  return answer;
}

SpoolerAnswer AskSpoolerOnce(const char16_t* printerName, char16_t* dataFilePath) {
  plat::Handle printer = nullptr;
  if (!plat::OpenPrinterW(printerName, &printer)) {
    SpoolerAnswer answer;
    answer.failedCall = u"OpenPrinterW";
    answer.error = plat::GetLastError();
    return answer;
  }
  const SpoolerAnswer answer = CheckDriver(printer, dataFilePath);
  plat::ClosePrinter(printer);
  return answer;
}

}  // namespace

// A spooler that does not answer is asked again every 250 ms until the wait
// is over; the wait and its end are logged.
ProductCheck CheckProductPrinter(const char16_t* printerName, char16_t* dataFilePath,
                                 const char16_t* logConfigFile, uint32_t waitMilliseconds,
                                 uint32_t* spoolerError) {
  if (dataFilePath != nullptr) dataFilePath[0] = 0;  // no stale path from an earlier call
  if (spoolerError != nullptr) *spoolerError = 0;
  if (printerName == nullptr || printerName[0] == 0) return ProductCheck::kNotProduct;
  SpoolerAnswer answer = AskSpoolerOnce(printerName, dataFilePath);
  uint32_t waited = 0;
  if (answer.failedCall != nullptr && SpoolerUnreachable(answer.error) && waitMilliseconds != 0) {
    LogPrint(logConfigFile,
             u"ovrixcfg: the print spooler does not answer (%s, error %u): asking again for up to "
             u"%u ms",
             answer.failedCall, answer.error, waitMilliseconds);
  }
  while (answer.failedCall != nullptr && SpoolerUnreachable(answer.error) &&
         waited < waitMilliseconds) {
    plat::Sleep(kSpoolerRetryMilliseconds);
    waited += kSpoolerRetryMilliseconds;
    answer = AskSpoolerOnce(printerName, dataFilePath);
    if (answer.failedCall == nullptr || !SpoolerUnreachable(answer.error)) {
      LogPrint(logConfigFile, u"ovrixcfg: the print spooler answered after about %u ms", waited);
    }
  }
  if (answer.failedCall == nullptr) return answer.check;
  if (SpoolerUnreachable(answer.error)) {
    if (spoolerError != nullptr) *spoolerError = answer.error;
    LogPrint(logConfigFile,
             u"ovrixcfg: the print spooler did not answer about \"%s\" (%s, error %u)", printerName,
             answer.failedCall, answer.error);
    return ProductCheck::kSpoolerDown;
  }
  LogPrint(logConfigFile, u"IsProductPrinter(%s): %s failed, error %u", printerName,
           answer.failedCall, answer.error);
  return ProductCheck::kNotProduct;
}

// A printer is the product's when its driver's data file says so.
bool IsProductPrinter(const char16_t* printerName, char16_t* dataFilePath,
                      const char16_t* logConfigFile) {
  return CheckProductPrinter(printerName, dataFilePath, logConfigFile, 0, nullptr) ==
         ProductCheck::kProduct;
}

namespace {

// The printer list's call; the count of the last call into *returned.
bool EnumeratePrinters(const void* returned, uint8_t* buffer, uint32_t size, uint32_t* needed) {
  constexpr uint32_t kFlags = plat::kPrinterEnumLocal | plat::kPrinterEnumConnections;
  auto* count = static_cast<uint32_t*>(const_cast<void*>(returned));
  *count = 0;
  return plat::EnumPrintersW(kFlags, 2, buffer, size, needed, count);
}

}  // namespace

// A count that could not fit in the bytes offered is not believed.
ListingResult ListPrinters(PrinterListing* listing) {
  *listing = PrinterListing{};
  uint32_t returned = 0;
  uint32_t offered = 0;
  uint8_t* buffer = nullptr;
  switch (FetchFromSpooler(EnumeratePrinters, &returned, kPrinterListRoom, &buffer, &offered)) {
    case SpoolerFetch::kEmpty: return ListingResult::kListed;
    case SpoolerFetch::kNoMemory: return ListingResult::kNoMemory;
    case SpoolerFetch::kFailed: return ListingResult::kFailed;
    case SpoolerFetch::kFetched: break;
  }
  if (returned > offered / sizeof(plat::PrinterInfo2W)) {
    std::free(buffer);
    return ListingResult::kFailed;
  }
  listing->buffer = buffer;
  listing->count = returned;
  return ListingResult::kListed;
}

bool ListingHoldsName(const PrinterListing& listing, const char16_t* printerName) {
  if (listing.buffer == nullptr || printerName == nullptr) return false;
  const auto* printers = reinterpret_cast<const plat::PrinterInfo2W*>(listing.buffer);
  for (uint32_t i = 0; i < listing.count; ++i) {
    if (printers[i].pPrinterName != nullptr &&
        plat::lstrcmpiW(printers[i].pPrinterName, printerName) == 0)
      return true;
  }
  return false;
}

void ReleasePrinterListing(PrinterListing* listing) {
  std::free(listing->buffer);
  *listing = PrinterListing{};
}

// Local queues and connections to shared printers both count.
bool IsPrinterListed(const char16_t* printerName) {
  if (printerName == nullptr || printerName[0] == 0) return false;
  PrinterListing listing;
  if (ListPrinters(&listing) != ListingResult::kListed) return false;
  const bool listed = ListingHoldsName(listing, printerName);
  ReleasePrinterListing(&listing);
  return listed;
}
