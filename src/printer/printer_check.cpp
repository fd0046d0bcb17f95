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
bool CheckDriver(plat::Handle printer, char16_t* dataFilePath, const char16_t* logConfigFile) {
  uint32_t needed = 0;
  plat::GetPrinterDriverW(printer, 3, nullptr, 0, &needed);
  uint8_t* buffer = AllocateSpoolerBuffer(needed, kDriverExtraAllocated);
  if (buffer == nullptr) return false;
  bool isProduct = false;
  const bool read =
      plat::GetPrinterDriverW(printer, 3, buffer, needed + kDriverExtraOffered, &needed);
  if (!read)
    LogPrint(logConfigFile, u"IsProductPrinter: GetPrinterDriverW failed, error %u",
             plat::GetLastError());
  if (read) {
    const auto* info = reinterpret_cast<const plat::DriverInfo3W*>(buffer);
    if (info->pDataFile != nullptr) {
      isProduct = FindNoCase(LastComponent(info->pDataFile), kProductDriverMarker) != nullptr;
      if (dataFilePath != nullptr) CopyBounded(dataFilePath, kTextCapacity, info->pDataFile);
    }
  }
  std::free(buffer);
  return isProduct;
}

}  // namespace

// A printer is the product's when its driver's data file says so.
bool IsProductPrinter(const char16_t* printerName, char16_t* dataFilePath,
                      const char16_t* logConfigFile) {
  if (dataFilePath != nullptr) dataFilePath[0] = 0;  // no stale path from an earlier call
  if (printerName == nullptr || printerName[0] == 0) return false;
  plat::Handle printer = nullptr;
  if (!plat::OpenPrinterW(printerName, &printer)) {
    LogPrint(logConfigFile, u"IsProductPrinter(%s): OpenPrinterW failed, error %u", printerName,
             plat::GetLastError());
    return false;
  }
  const bool isProduct = CheckDriver(printer, dataFilePath, logConfigFile);
  plat::ClosePrinter(printer);
  return isProduct;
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
