// The driver identity check and the printer listing, over the spooler calls.
// Both ask the spooler for the size it needs first, then offer it a
// zero-filled buffer with some bytes to spare, released on every path.
#include "printer/printer_check.h"

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "util/log.h"
#include "util/text.h"

namespace {

constexpr const char16_t* kProductDriverMarker = u"qxfax";
// Spare bytes: allocated beyond the size the spooler asked for, and offered.
constexpr uint32_t kDriverExtraAllocated = 1200;
constexpr uint32_t kDriverExtraOffered = 1024;
constexpr uint32_t kPrintersExtraAllocated = 1208;
constexpr uint32_t kPrintersExtraOffered = 1200;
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
SpoolerAnswer CheckDriver(plat::Handle printer, char16_t* dataFilePath) {
  SpoolerAnswer answer;
  uint32_t needed = 0;
  plat::GetPrinterDriverW(printer, 3, nullptr, 0, &needed);
  uint8_t* buffer = AllocateSpoolerBuffer(needed, kDriverExtraAllocated);
  if (buffer == nullptr) return answer;
  if (!plat::GetPrinterDriverW(printer, 3, buffer, needed + kDriverExtraOffered, &needed)) {
    answer.failedCall = u"GetPrinterDriverW";
    answer.error = plat::GetLastError();
  } else {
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

// Zero-filled, so a record the spooler leaves short reads as empty.
uint8_t* AllocateSpoolerBuffer(uint32_t needed, uint32_t extra) {
  if (needed > UINT32_MAX - extra) return nullptr;
  return static_cast<uint8_t*>(std::calloc(size_t{needed} + extra, 1));
}

// A count that could not fit in the bytes offered is not believed.
ListingResult ListPrinters(PrinterListing* listing) {
  constexpr uint32_t kFlags = plat::kPrinterEnumLocal | plat::kPrinterEnumConnections;
  *listing = PrinterListing{};
  uint32_t needed = 0;
  uint32_t returned = 0;
  plat::EnumPrintersW(kFlags, 2, nullptr, 0, &needed, &returned);
  uint8_t* buffer = AllocateSpoolerBuffer(needed, kPrintersExtraAllocated);
  if (buffer == nullptr) return ListingResult::kNoMemory;
  const uint32_t offered = needed + kPrintersExtraOffered;
  returned = 0;
  if (!plat::EnumPrintersW(kFlags, 2, buffer, offered, &needed, &returned) ||
      returned > offered / sizeof(plat::PrinterInfo2W)) {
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
