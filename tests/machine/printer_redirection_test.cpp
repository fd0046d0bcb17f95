// Printer redirection through whole runs on an emulated machine: the file
// each key writes (order, bytes, targets 1 to 10), the rules of the next
// load (copies bounded, blanks trimmed, the product's own and uninstalled
// printers cleared, letter case ignored), the master switch, and a printer
// listing that fails.
#include <cstdlib>
#include <fstream>
#include <string>

#include "cfg/run.h"
#include "test_run.h"
#include "features/printer_redirection.h"
#include "machine_fixture.h"
#include "store/locations.h"

namespace {

constexpr char16_t kPrinter[] = u"Qx Fax";

// One target's section as the writer leaves it.
std::string Target(int number, const std::string& enable, const std::string& name) {
  return "[printer_" + std::to_string(number) + "]\r\nenable=" + enable + "\r\nname=" + name + "\r\n";
}

// The whole file as the writer writes it on a printer without one: copies,
// fit, then the ten targets, the named ones as given, the others cleared.
std::string Written(const std::string& copies, const std::string& fit,
                    const std::vector<std::pair<std::string, std::string>>& targets) {
  std::string text = "[printerredirection]\r\ncopies=" + copies + "\r\nfit=" + fit + "\r\n";
  for (int n = 1; n <= 10; ++n) {
    const bool given = static_cast<size_t>(n) <= targets.size();
    text += Target(n, given ? targets[n - 1].first : "0", given ? targets[n - 1].second : "");
  }
  return Utf16File(text);
}

class Redirection : public EmulatedMachine {
 protected:
  void SetUp() override {
    EmulatedMachine::SetUp();
    AddPrinter(kPrinter, "qxfax.gpd");
    AddPrinter(u"Qx Fax 2", "qxfax.gpd");
    AddPrinter(u"Office Laser", "plain.gpd");
    AddPrinter(u"\\\\server\\Shared Laser", "plain.gpd", true);
    AddPrinter(u"\\\\server\\Qx Shared", "qxfax.gpd", true);
    GetPrinterFilePath(kPrinter, u"printerredirection.ini", path_);
  }

  void TearDown() override {
    unsetenv("OVRIXEMU_FAIL_PRINTER_LISTING");
    unsetenv("OVRIXEMU_DEBUG_LOG");
    EmulatedMachine::TearDown();
  }

  static int Run(const std::u16string& assignment) {
    const std::u16string line = u"ovrixcfg.exe \"Qx Fax\" " + assignment;
    return RunCommandLine(line.c_str());
  }

  std::string File() const { return FileBytes(path_); }
  void Put(const std::string& utf8) { PutFile(path_, Utf16File(utf8)); }

  TextBuffer path_ = {};
};

TEST_F(Redirection, EachKeyWritesTheWholeListInOrder) {
  ASSERT_EQ(Run(u"printerredirection.printer_2.name=Office Laser"), 0);
  EXPECT_EQ(File(), Written("1", "1", {{"0", ""}, {"0", "Office Laser"}}));
  ASSERT_EQ(Run(u"printerredirection.printer_2.enable=1"), 0);
  ASSERT_EQ(Run(u"PrinterRedirection.Printer_10.Name=\\\\server\\Shared Laser"), 0);
  ASSERT_EQ(Run(u"printerredirection.copies=7"), 0);
  ASSERT_EQ(Run(u"printerredirection.fit=0"), 0);
  std::string text = "[printerredirection]\r\ncopies=7\r\nfit=0\r\n" + Target(1, "0", "") +
                     Target(2, "1", "Office Laser");
  for (int n = 3; n <= 9; ++n) text += Target(n, "0", "");
  text += Target(10, "0", "\\\\server\\Shared Laser");
  EXPECT_EQ(File(), Utf16File(text));
  // Number 11 matches no row.
  ASSERT_EQ(Run(u"printerredirection.printer_11.enable=1"), 0);
  EXPECT_EQ(File(), Utf16File(text));
}

// Bounded as the next load bounds them, before they are written (any key
// but the master switch).
TEST_F(Redirection, CopiesAreBoundedBeforeTheWrite) {
  const struct {
    const char16_t* value;
    const char* written;
  } cases[] = {{u"0", "1"},   {u"75", "50"}, {u"-3", "50"}, {u"50", "50"},
               {u"49", "49"}, {u"1", "1"},   {u"x", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    ASSERT_EQ(Run(u"printerredirection.copies=" + std::u16string(c.value)), 0);
    EXPECT_EQ(File(), Written(c.written, "1", {}));
    ASSERT_EQ(Run(u"printerredirection.printer_1.enable=0"), 0);
    EXPECT_EQ(File(), Written(c.written, "1", {}));
  }
}

TEST_F(Redirection, NextLoadClearsUninstalledAndProductTargets) {
  Put("[printerredirection]\r\nenable=1\r\ncopies=5\r\nfit=0\r\n" + Target(1, "1", "Gone Printer") +
      Target(2, "1", "Office Laser") + Target(3, "1", "Qx Fax 2") +
      Target(4, "1", "\\\\server\\Qx Shared") + Target(5, "1", "\\\\server\\Shared Laser") +
      Target(6, "1", "Qx Fax"));
  ASSERT_EQ(Run(u"printerredirection.printer_7.enable=1"), 0);
  // Target 1 was cleared, and with it the copies and fit written from it;
  // the master switch stays where it was.
  std::string text = "[printerredirection]\r\nenable=1\r\ncopies=1\r\nfit=1\r\n" + Target(1, "0", "") +
                     Target(2, "1", "Office Laser") + Target(3, "0", "") + Target(4, "0", "") +
                     Target(5, "1", "\\\\server\\Shared Laser") + Target(6, "0", "") +
                     Target(7, "1", "");
  for (int n = 8; n <= 10; ++n) text += Target(n, "0", "");
  EXPECT_EQ(File(), Utf16File(text));
}

// A handler that sets copies or fit itself keeps its value over the reset.
TEST_F(Redirection, ClearedFirstTargetResetsCopiesAndFitUnlessTheKeySetsThem) {
  Put("[printerredirection]\r\ncopies=5\r\nfit=0\r\n" + Target(1, "1", "Gone Printer"));
  ASSERT_EQ(Run(u"printerredirection.copies=9"), 0);
  EXPECT_EQ(File(), Written("9", "1", {}));
  Put("[printerredirection]\r\ncopies=5\r\nfit=0\r\n" + Target(1, "1", "Gone Printer"));
  ASSERT_EQ(Run(u"printerredirection.fit=0"), 0);
  EXPECT_EQ(File(), Written("1", "0", {}));
}

TEST_F(Redirection, NamesMatchWithoutRegardToCaseAndLoseTheirBlanks) {
  Put("[printerredirection]\r\ncopies=2\r\nfit=1\r\n" + Target(1, "1", "  office LASER  ") +
      Target(2, "1", "Office Laser X") + Target(3, "1", "Office"));
  ASSERT_EQ(Run(u"printerredirection.fit=1"), 0);
  // The profile functions read the name without its blanks, so writing the
  // same name back leaves the line as it was.
  std::string text = "[printerredirection]\r\ncopies=2\r\nfit=1\r\n" + Target(1, "1", "  office LASER  ");
  for (int n = 2; n <= 10; ++n) text += Target(n, "0", "");
  EXPECT_EQ(File(), Utf16File(text));
  RedirectionList* list = LoadRedirection(kPrinter);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string(list->entries[0].name), u"office LASER");
  FreeRedirection(list);
}

TEST_F(Redirection, FailingListingDropsNoMissingTargetButStillTheProductsOwn) {
  const std::string log = root_ + "/debug.log";
  setenv("OVRIXEMU_DEBUG_LOG", log.c_str(), 1);
  setenv("OVRIXEMU_FAIL_PRINTER_LISTING", "1", 1);
  Put("[printerredirection]\r\ncopies=3\r\nfit=1\r\n" + Target(1, "1", "Gone Printer") +
      Target(2, "1", "Qx Fax 2"));
  ASSERT_EQ(Run(u"printerredirection.printer_3.name=Office Laser"), 0);
  EXPECT_EQ(File(), Written("3", "1", {{"1", "Gone Printer"}, {"0", ""}, {"0", "Office Laser"}}));
  std::ifstream in(log);
  const std::string said((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(said.find("printercfg: bRet = 0\n"), std::string::npos) << said;
}

// The master switch is written alone, into the record and the file, without
// loading or checking the list.
TEST_F(Redirection, MasterSwitchSetsTheRecordAndWritesOnlyItsKey) {
  ASSERT_EQ(Run(u"printerredirection.enable=1"), 0);
  EXPECT_EQ(ReloadedSettings(u"Qx Fax").printerredirection_enable, 1);
  EXPECT_EQ(File(), Utf16File("[printerredirection]\r\nenable=1\r\n"));
  const std::string kept = "[printerredirection]\r\nenable=1\r\ncopies=99\r\n" + Target(1, "1", "Gone");
  Put(kept);
  ASSERT_EQ(Run(u"printerredirection.enable=-2x"), 0);
  EXPECT_EQ(ReloadedSettings(u"Qx Fax").printerredirection_enable, -2);
  EXPECT_EQ(File(), Utf16File("[printerredirection]\r\nenable=-2\r\ncopies=99\r\n" + Target(1, "1", "Gone")));
  // The next load of the settings record reads it back.
  ASSERT_EQ(Run(u"copy.ini=1"), 0);
  EXPECT_EQ(ReloadedSettings(u"Qx Fax").printerredirection_enable, -2);
}

// Sections and keys the list does not hold are left as they are.
TEST_F(Redirection, OtherSectionsAndKeysSurvive) {
  Put("; targets\r\n[printer_11]\r\nname=Office Laser\r\n[printer_1]\r\nnote=kept\r\nname=Office Laser\r\n");
  ASSERT_EQ(Run(u"printerredirection.printer_1.enable=1"), 0);
  std::string text = "; targets\r\n[printer_11]\r\nname=Office Laser\r\n"
                     "[printer_1]\r\nnote=kept\r\nname=Office Laser\r\nenable=1\r\n"
                     "[printerredirection]\r\ncopies=1\r\nfit=1\r\n";
  for (int n = 2; n <= 10; ++n) text += Target(n, "0", "");
  EXPECT_EQ(File(), Utf16File(text));
}

// A new file is UTF-16, so a name outside the system code page is kept whole
// and still found at the next load.
TEST_F(Redirection, TargetNameOutsideTheCodePageSurvivesTheNextLoad) {
  AddPrinter(u"\u041F\u0435\u0447\u0430\u0442\u044C", "plain.gpd");
  ASSERT_EQ(Run(u"printerredirection.printer_1.name=\u041F\u0435\u0447\u0430\u0442\u044C"), 0);
  ASSERT_EQ(Run(u"printerredirection.printer_1.enable=1"), 0);
  EXPECT_EQ(File(), Written("1", "1", {{"1", "\u041F\u0435\u0447\u0430\u0442\u044C"}}));
}

TEST_F(Redirection, LoaderBoundsEveryEntryAndClearsAsDocumented) {
  Put("[printerredirection]\r\ncopies=4294967295\r\nfit=7\r\n" + Target(4, "3", "Office Laser"));
  RedirectionList* list = LoadRedirection(kPrinter);
  ASSERT_NE(list, nullptr);
  for (const RedirectionEntry& entry : list->entries) {
    EXPECT_EQ(entry.copies, 50);
    EXPECT_EQ(entry.fit, 7);
  }
  EXPECT_EQ(list->entries[3].enable, 3);
  EXPECT_EQ(std::u16string(list->entries[3].name), u"Office Laser");
  ClearRedirectionEntry(&list->entries[3]);
  EXPECT_EQ(list->entries[3].name[0], 0);
  EXPECT_EQ(list->entries[3].copies, 1);
  EXPECT_EQ(list->entries[3].fit, 1);
  EXPECT_EQ(list->entries[3].enable, 0);
  FreeRedirection(list);
}

}  // namespace
