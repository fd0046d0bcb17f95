// A fresh emulated machine with the product's printer "Qx Fax", whole runs
// of the tool on it, and the paths of its files.
#pragma once

#include <string>

#include "cfg/run.h"
#include "machine_fixture.h"
#include "store/locations.h"
#include "util/text.h"

class ProductPrinterRuns : public EmulatedMachine {
 protected:
  void SetUp() override {
    EmulatedMachine::SetUp();
    AddPrinter(u"Qx Fax", "qxfax.gpd");
  }

  // One run of the tool with the printer and one assignment.
  static int Run(const std::u16string& assignment) {
    const std::u16string line = u"ovrixcfg.exe \"Qx Fax\" " + assignment;
    return RunCommandLine(line.c_str());
  }

  // A file's path in the printer folder.
  static std::u16string PrinterFile(const char16_t* file) {
    TextBuffer path;
    GetPrinterFilePath(u"Qx Fax", file, path);
    return path;
  }
};
