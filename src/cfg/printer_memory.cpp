// ovrixcfg.ini: section configure, key printername. Written through the
// profile functions only (no byte-order mark first).
#include "cfg/printer_memory.h"

#include "platform/platform.h"
#include "store/locations.h"
#include "util/read_guard.h"
#include "util/text.h"

namespace {

constexpr const char16_t* kMemoryFile = u"ovrixcfg.ini";
constexpr const char16_t* kMemorySection = u"configure";
constexpr const char16_t* kMemoryKey = u"printername";

}  // namespace

// Without a tool data folder there is nowhere to remember anything; a
// memory file that is there but cannot be read keeps what it holds.
void RememberPrinter(const char16_t* printerName) {
  TextBuffer path;
  GetToolFilePath(kMemoryFile, path);
  if (path[0] == 0) return;
  ReadGuard guard;
  if (OpenReadGuard(path, &guard) == FileRead::kUnreadable) return;
  plat::WritePrivateProfileStringW(kMemorySection, kMemoryKey, printerName, path);
  CloseReadGuard(&guard);
}

// A missing file, entry or folder gives the empty name, which no printer has.
void RecallPrinter(char16_t* printerName) {
  printerName[0] = 0;
  TextBuffer path;
  GetToolFilePath(kMemoryFile, path);
  if (path[0] == 0) return;
  plat::GetPrivateProfileStringW(kMemorySection, kMemoryKey, u"", printerName, kTextCapacity,
                                 path);
  printerName[kTextCapacity - 1] = 0;
}
