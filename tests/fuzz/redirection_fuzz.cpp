// libFuzzer target: the printer redirection loader on arbitrary file bytes.
// The input becomes printerredirection.ini of a product printer on an
// emulated machine that also holds an ordinary printer, "Office Laser", and
// a second product printer. Checked on every input:
//  - every entry of the loaded list has copies 1 to 50, a terminated name
//    without blanks at either end, and a name (if any) that is an installed
//    printer other than the product's: "Office Laser" in any letter case;
//  - saving the list and loading it twice more settles: the third load
//    gives the second one's list again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "features/printer_redirection.h"
#include "fuzz_machine.h"
#include "platform/emu/emu.h"
#include "machine.h"
#include "platform/platform.h"
#include "store/locations.h"
#include "util/text.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Fax";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "redirection_fuzz: %s\n", what);
  std::abort();
}

void AddPrinter(const std::string& root, const char16_t* name, const char* dataFileName) {
  const std::string source = root + "/" + dataFileName;
  std::ofstream(source) << "*GPDSpecVersion: \"1.0\"\n";
  const std::u16string dataFile = emu::FromUtf8(source);
  const std::u16string driver = u"Driver " + emu::FromUtf8(dataFileName);
  const plat::PrinterSetup setup{name, driver.c_str(), dataFile.c_str(), false, true};
  if (!plat::MachineAddPrinter(setup)) Fail("printer");
}

// Host path of the printer's redirection file, the machine made once.
const std::string& FileHostPath() {
  static const std::string path = [] {
    fuzz_machine::MakeMachine("redirection_fuzz");
    const std::string root = std::getenv("OVRIXEMU_ROOT");
    AddPrinter(root, kPrinter, "qxfax.gpd");
    AddPrinter(root, u"Qx Other", "qxfax_other.gpd");
    AddPrinter(root, u"Office Laser", "plain.gpd");
    TextBuffer windowsPath;
    GetPrinterFilePath(kPrinter, u"printerredirection.ini", windowsPath);
    std::string host;
    if (windowsPath[0] == 0 || !emu::ToHostPath(windowsPath, &host)) Fail("path");
    std::ofstream(host, std::ios::binary);  // exists from the start: input writes only change bytes
    emu::NoteTreeChanged();
    return host;
  }();
  return path;
}

void CheckList(const RedirectionList& list) {
  for (const RedirectionEntry& entry : list.entries) {
    if (entry.copies < 1 || entry.copies > kMaxRedirectionCopies) Fail("copies out of bounds");
    const size_t length = TextLength(entry.name, kTextCapacity);
    if (length >= kTextCapacity) Fail("name not terminated");
    if (length == 0) continue;
    if (entry.name[0] == u' ' || entry.name[length - 1] == u' ') Fail("blanks kept");
    if (plat::lstrcmpiW(entry.name, u"Office Laser") != 0) Fail("kept a target that is no listed printer");
  }
}

bool SameList(const RedirectionList& a, const RedirectionList& b) {
  for (int32_t i = 0; i < kRedirectionTargets; ++i) {
    const RedirectionEntry& x = a.entries[i];
    const RedirectionEntry& y = b.entries[i];
    if (!TextEquals(x.name, y.name) || x.copies != y.copies || x.fit != y.fit || x.enable != y.enable)
      return false;
  }
  return true;
}

RedirectionList* LoadChecked() {
  RedirectionList* list = LoadRedirection(kPrinter);
  if (list == nullptr) Fail("no list");
  CheckList(*list);
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = FileHostPath();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  emu::NoteContentChanged(path);

  RedirectionList* first = LoadChecked();
  SaveRedirection(kPrinter, first);
  RedirectionList* second = LoadChecked();
  SaveRedirection(kPrinter, second);
  RedirectionList* third = LoadChecked();
  if (!SameList(*second, *third)) Fail("the saved list loads differently");
  FreeRedirection(first);
  FreeRedirection(second);
  FreeRedirection(third);
  return 0;
}
