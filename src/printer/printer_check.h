// Questions the run asks the print spooler about a printer: is it one of the
// product's (by its driver's data file), and is it installed at all.
#pragma once

#include <cstdint>

enum class ProductCheck : uint8_t { kProduct, kNotProduct, kSpoolerDown };
// The product check of IsProductPrinter, asking a spooler that does not
// answer (RPC errors 1722, 1726, 1753: not running, or not yet) again for up
// to waitMilliseconds. kSpoolerDown when it never answered, with its last
// error in spoolerError (optional). The wait is logged.
ProductCheck CheckProductPrinter(const char16_t* printerName, char16_t* dataFilePath,
                                 const char16_t* logConfigFile, uint32_t waitMilliseconds,
                                 uint32_t* spoolerError);
// True when the printer's driver data file name holds the product marker
// "qxfax". dataFilePath (kTextCapacity, optional) receives the data file's
// full path whenever the driver could be read, whatever the verdict, and is
// emptied otherwise. A failed spooler call or a foreign data file is logged
// through logConfigFile's eventlog section, when given.
bool IsProductPrinter(const char16_t* printerName, char16_t* dataFilePath,
                      const char16_t* logConfigFile = nullptr);
// True when a local or connected printer has this name (lstrcmpiW).
bool IsPrinterListed(const char16_t* printerName);

// The local and connected printers at level 2, as the spooler lists them.
struct PrinterListing {
  uint8_t* buffer = nullptr;  // the records and their strings
  uint32_t count = 0;
};
enum class ListingResult : uint8_t { kListed, kNoMemory, kFailed };
// Asks for the size, then lists into a buffer with room to spare (so a
// printer added in between still fits; spooler_fetch.h). kNoMemory and
// kFailed leave an empty listing.
ListingResult ListPrinters(PrinterListing* listing);
// Whether a listed printer has this name (lstrcmpiW, the whole name).
bool ListingHoldsName(const PrinterListing& listing, const char16_t* printerName);
void ReleasePrinterListing(PrinterListing* listing);
