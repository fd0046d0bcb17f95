// What every ovrixctl command shares: printing, and the printer it works on.
// Unlike ovrixcfg, a named printer that is not the product's is an error:
// a fleet's misspelt name must not configure the remembered printer.
#include "ctl/ctl_session.h"

#include <cstdarg>
#include <new>

#include "cfg/printer_memory.h"
#include "cfg/run.h"
#include "platform/platform.h"
#include "printer/printer_check.h"
#include "store/locations.h"

// Formats into a buffer bounded at kTextCapacity units, then adds the "ovrixctl: " prefix and a
// newline; the line sits in the error buffer until it is flushed.
void PrintError(CtlSession& session, const char16_t* format, ...) {
  TextBuffer line;
  va_list arguments;
  va_start(arguments, format);
  FormatBoundedV(line, kTextCapacity, format, arguments);
  va_end(arguments);
  PutJsonAscii(&session.err.text, "ovrixctl: ");
  PutUtf8Text(&session.err.text, line, kTextCapacity);
  PutJsonByte(&session.err.text, '\n');
}

void PrintText(CtlSession& session, const char16_t* text, size_t maxUnits) {
  PutUtf8Text(&session.out.text, text, maxUnits);
}

void PrintAscii(CtlSession& session, const char* text) { PutJsonAscii(&session.out.text, text); }

void PrintJsonString(CtlSession& session, const char16_t* text, size_t maxUnits) {
  PutJsonString(&session.out.text, text, maxUnits);
}

namespace {

// kCtlExitDone when the spooler calls the printer the product's.
int CheckNamedPrinter(CtlSession& session, const char16_t* role) {
  // CheckProductPrinter fills dataFile and spoolerError; only its verdict and the spooler error
  // are used here.
  TextBuffer dataFile;
  uint32_t spoolerError = 0;
  const ProductCheck check = CheckProductPrinter(session.printer, dataFile, session.logConfigFile,
                                                 kSpoolerWaitMilliseconds, &spoolerError);
  if (check == ProductCheck::kProduct) return kCtlExitDone;
  // A spooler that does not answer is reported apart from a printer that is not the product's, but
  // both give exit 3.
  if (check == ProductCheck::kSpoolerDown) {
    PrintError(session, u"the print spooler does not answer (error %u)", spoolerError);
  } else {
    PrintError(session, u"%s printer \"%s\" is not one of the product's printers", role,
               session.printer);
  }
  return kCtlExitNoPrinter;
}

}  // namespace

int ChooseCtlPrinter(CtlSession& session) {
  if (session.options.printer != nullptr) {
    // A name that fills or exceeds kTextCapacity units is refused with exit 2 instead of being cut
    // short by CopyBounded.
    if (TextLength(session.options.printer, kTextCapacity) >= kTextCapacity) {
      PrintError(session, u"the printer name is longer than %u characters",
                 static_cast<uint32_t>(kTextCapacity - 1));
      return kCtlExitBadInput;
    }
    CopyBounded(session.printer, kTextCapacity, session.options.printer);
    // role completes the message: "the printer" for a named one, "the remembered printer"
    // otherwise.
    return CheckNamedPrinter(session, u"the");
  }
  // An empty remembered name means that no printer was recalled.
  if (session.remembered[0] == 0) {
    PrintError(session, u"no printer named (--printer) and none remembered");
    return kCtlExitNoPrinter;
  }
  CopyBounded(session.printer, kTextCapacity, session.remembered);
  return CheckNamedPrinter(session, u"the remembered");
}

// The product's printers among the local and connected ones.
uint32_t ListProductPrinters(CtlSession& session, TextBuffer* names, uint32_t capacity) {
  PrinterListing listing;
  if (ListPrinters(&listing) != ListingResult::kListed) {
    PrintError(session, u"the print spooler did not list its printers (error %u)",
               plat::GetLastError());
    return 0;
  }
  // The listing buffer is read as an array of listing.count PrinterInfo2W records.
  const auto* printers = reinterpret_cast<const plat::PrinterInfo2W*>(listing.buffer);
  uint32_t count = 0;
  // Stops once capacity names are kept, so any further product printers are left out.
  for (uint32_t i = 0; i < listing.count && count < capacity; ++i) {
    const char16_t* name = printers[i].pPrinterName;
    // Entries without a name, and printers that are not the product's, are skipped.
    if (name == nullptr || !IsProductPrinter(name, nullptr)) continue;
    CopyBounded(names[count++], kTextCapacity, name);
  }
  // The names were copied out, so the listing can be released before returning.
  ReleasePrinterListing(&listing);
  return count;
}

int RunPrintersCommand(CtlSession& session) {
  // 256 buffers of kTextCapacity units each are allocated on the heap; a failed allocation exits
  // with 1 and prints no message.
  auto* names = new (std::nothrow) TextBuffer[kMaxListedPrinters];
  if (names == nullptr) return kCtlExitDrift;
  const uint32_t count = ListProductPrinters(session, names, kMaxListedPrinters);
  bool first = true;
  if (session.options.json) PrintAscii(session, "{\"printers\": [");
  for (uint32_t i = 0; i < count; ++i) {
    const char16_t* name = names[i];
    const bool remembered = plat::lstrcmpiW(name, session.remembered) == 0;
    if (session.options.json) {
      // first decides whether a comma comes before each object, giving for example {"printers":
      // [{"name": "A", "remembered": true}, {"name": "B", "remembered": false}]}.
      PrintAscii(session, first ? "{\"name\": " : ", {\"name\": ");
      PrintJsonString(session, name);
      PrintAscii(session, remembered ? ", \"remembered\": true}" : ", \"remembered\": false}");
    } else {
      PrintText(session, name);
      // Plain output is one name per line, with a tab and "(remembered)" after the remembered one.
      PrintAscii(session, remembered ? "\t(remembered)\n" : "\n");
    }
    first = false;
  }
  if (session.options.json) PrintAscii(session, "]}\n");
  delete[] names;
  return kCtlExitDone;
}
