// Questions the run asks the print spooler about a printer: is it one of the
// product's (by its driver's data file), and is it installed at all.
#pragma once

// True when the printer's driver data file name holds the product marker
// "qxfax". dataFilePath (kTextCapacity, optional) receives the data file's
// full path whenever the driver could be read, whatever the verdict, and is
// emptied otherwise.
bool IsProductPrinter(const char16_t* printerName, char16_t* dataFilePath);
// True when a local or connected printer has this name (lstrcmpiW).
bool IsPrinterListed(const char16_t* printerName);
