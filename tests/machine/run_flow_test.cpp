// Whole runs of the tool on a machine with one product printer, one other
// printer and a connection: exit codes, the printer memory, the fallback to
// the remembered printer, and -setdefault.
#include "cfg/run.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "printer/printer_check.h"
#include "cfg/printer_memory.h"
#include "machine_fixture.h"
#include "util/text.h"

namespace {

constexpr const char16_t* kProduct = u"QX Fax";
constexpr const char16_t* kOther = u"Plain Printer";
constexpr const char16_t* kConnection = u"\\\\srv\\Shared";

class RunFlow : public EmulatedMachine {
 protected:
  void SetUp() override {
    EmulatedMachine::SetUp();
    AddPrinter(kProduct, "qxfax.gpd");
    AddPrinter(kOther, "plain.gpd");
    AddPrinter(kConnection, "shared.gpd", true);
  }

  static int Run(const std::u16string& arguments) {
    return RunCommandLine((u"\"C:\\Program Files\\qxpfaxprinter50\\ovrixcfg.exe\" " + arguments)
                              .c_str());
  }

  std::u16string MemoryFile() const {
    return ShellFolder(plat::kCsidlAppData) + u"\\qxpfaxprinter50\\ovrixcfg.ini";
  }
  static std::u16string Remembered() {
    TextBuffer name;
    RecallPrinter(name);
    return name;
  }
  // The run log on, its lines in the debugger output file; the report file
  // in the install folder when asked for.
  void LogAndReport(bool report) {
    PutFile(ShellFolder(plat::kCsidlProgramFiles) + u"\\qxpfaxprinter50\\configure.ini",
            "[eventlog]\r\nenable=1\r\n");
    setenv("OVRIXEMU_DEBUG_LOG", (root_ + "/debug-output.txt").c_str(), 1);
    if (report) setenv("OVRIXCFG_REPORT", emu::ToUtf8(ReportFile().c_str()).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("OVRIXEMU_DEBUG_LOG");
    unsetenv("OVRIXCFG_REPORT");
    unsetenv("OVRIXEMU_SPOOLER_DOWN");
    EmulatedMachine::TearDown();
  }
  std::string DebugOutput() const {
    std::ifstream in(root_ + "/debug-output.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::u16string ReportFile() {
    return ShellFolder(plat::kCsidlProgramFiles) + u"\\qxpfaxprinter50\\report.json";
  }

  static std::u16string DefaultPrinter() {
    char16_t name[kTextCapacity] = {};
    uint32_t size = kTextCapacity;
    if (!plat::GetDefaultPrinterW(name, &size)) return u"<none>";
    return name;
  }
};

TEST_F(RunFlow, DriverCheck) {
  TextBuffer dataFile = {};
  EXPECT_TRUE(IsProductPrinter(kProduct, dataFile));
  EXPECT_NE(FindNoCase(dataFile, u"\\qxfax.gpd"), nullptr);
  EXPECT_TRUE(FileExists(dataFile));
  // The path comes with a negative verdict too.
  EXPECT_FALSE(IsProductPrinter(kOther, dataFile));
  EXPECT_NE(FindNoCase(dataFile, u"\\plain.gpd"), nullptr);
  EXPECT_TRUE(IsProductPrinter(u"qx fax", nullptr));
  EXPECT_FALSE(IsProductPrinter(u"No Such Printer", dataFile));
  EXPECT_EQ(dataFile[0], 0);
  EXPECT_FALSE(IsProductPrinter(u"", nullptr));

  EXPECT_TRUE(IsPrinterListed(kOther));
  EXPECT_TRUE(IsPrinterListed(u"PLAIN printer"));
  EXPECT_TRUE(IsPrinterListed(kConnection));
  EXPECT_FALSE(IsPrinterListed(u"Plain"));
  EXPECT_FALSE(IsPrinterListed(u""));
}

TEST_F(RunFlow, MarkerIsFoundInAnyLetterCaseInsideTheName) {
  AddPrinter(u"Upper", "MyQXFAX-v2.GPD");
  EXPECT_TRUE(IsProductPrinter(u"Upper", nullptr));
  AddPrinter(u"Near Miss", "qx-fax.gpd");
  EXPECT_FALSE(IsProductPrinter(u"Near Miss", nullptr));
}

TEST_F(RunFlow, ExitCodes) {
  struct Case {
    const char* name;
    std::u16string arguments;
    int code;
  } const cases[] = {
      {"program name only", u"", 1},
      {"blanks and quotes only", u"\"  \" \"\"", 1},
      {"two characters", u"ab", 1},
      {"-help", u"\"QX Fax\" -help", 1},
      {"-help inside a value", u"\"QX Fax\" save.folder=D:\\my-help", 1},
      {"-examples in a folder name", u"\"QX Fax\" save.folder=D:\\my-examples", 1},
      {"-Example in capitals", u"-Example", 1},
      {"printer name only", u"\"QX Fax\"", 1},
      {"-silent is nothing to do", u"\"QX Fax\" -silent", 1},
      {"no full stop before the equals", u"\"QX Fax\" key=value", 1},
      {"-show with nothing remembered and another printer", u"\"Plain Printer\" -show", 1},
      {"-show with the product printer", u"\"QX Fax\" -show", 0},
      {"-SHOW in capitals", u"\"QX Fax\" -SHOW -silent", 0},
      {"key without a row", u"\"QX Fax\" image.fileformat=3", 0},
      {"key with an equals sign", u"\"QX Fax\" save.folder=a=b", 0},
      {"-setdefault on an unknown printer", u"Nowhere -setdefault", 0},
      {"long command line without a request", std::u16string(10000, u'a'), 1},
      {"long value", u"\"QX Fax\" save.folder=" + std::u16string(10000, u'v'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.arguments), c.code);
  }
}

TEST_F(RunFlow, ShowRemembersTheProductPrinter) {
  EXPECT_EQ(Run(u"-show"), 1);  // nothing remembered yet
  EXPECT_FALSE(FileExists(MemoryFile().c_str()));

  EXPECT_EQ(Run(u"\"QX Fax\" -show"), 0);
  EXPECT_EQ(Remembered(), kProduct);
  EXPECT_TRUE(FileExists(MemoryFile().c_str()));
  // A new memory file is UTF-16LE with its byte-order mark.
  EXPECT_EQ(FileBytes(MemoryFile()).substr(0, 2), "\xFF\xFE");
  EXPECT_NE(FileBytes(MemoryFile()).find(Utf16File("printername=QX Fax").substr(2)),
            std::string::npos);

  EXPECT_EQ(Run(u"-show"), 0);  // validates the remembered printer
}

// Names in any script are remembered as they are. An ANSI memory file that
// cannot spell the name becomes UTF-16 with every entry kept; one that can
// stays ANSI.
TEST_F(RunFlow, NamesOutsideTheAnsiCodePageAreRememberedWhole) {
  const std::string ansiFile = "[other]\r\nkey=Gr\xFC\xDF\r\n[configure]\r\nprinternam=x\r\n";
  const struct {
    const char* name;
    std::u16string printer;
    bool ansiBefore;
    bool utf16After;
  } cases[] = {
      {"new file, Latin with accents", u"F\u00e4x B\u00fcro", false, true},
      {"new file, Greek, CJK and beyond the BMP", u"\u03a9 \u6771\u4eac \U0001F4E0", false, true},
      {"ANSI file, a name it spells", u"F\u00e4x B\u00fcro", true, false},
      {"ANSI file, Greek", u"\u03a6\u03b1\u03be", true, true},
      {"ANSI file, CJK", u"\u6771\u4eac", true, true},
      {"ANSI file, beyond the BMP", u"Fax \U0001F4E0", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(HostPath(MemoryFile()));
    if (c.ansiBefore) PutFile(MemoryFile(), ansiFile);
    RememberPrinter(c.printer.c_str());
    EXPECT_EQ(Remembered(), c.printer);
    const std::string bytes = FileBytes(MemoryFile());
    EXPECT_EQ(bytes.substr(0, 2) == "\xFF\xFE", c.utf16After);
    if (!c.ansiBefore) continue;
    TextBuffer kept = {};
    plat::GetPrivateProfileStringW(u"other", u"key", u"", kept, kTextCapacity,
                                   MemoryFile().c_str());
    EXPECT_EQ(std::u16string(kept), u"Gr\u00fc\u00df");
    plat::GetPrivateProfileStringW(u"configure", u"printernam", u"", kept, kTextCapacity,
                                   MemoryFile().c_str());
    EXPECT_EQ(std::u16string(kept), u"x");
  }
}

// A UTF-8 memory file with its mark, given a name ANSI cannot spell, is
// rewritten in UTF-16 with every entry, as an ANSI one is: no second
// [configure] section, and the name is recalled whole.
TEST_F(RunFlow, AUtf8MemoryFileBecomesUtf16ForANameAnsiCannotSpell) {
  const std::u16string name = u"\u6771\u4eac Fax";
  const struct {
    const char* name;
    std::string before;
  } cases[] = {
      {"entries", "\xEF\xBB\xBF[configure]\r\nprintername=Old\r\n[other]\r\nkey=Gr\xC3\xBC\xC3\x9F\r\n"},
      {"the mark alone", "\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(MemoryFile(), c.before);
    RememberPrinter(name.c_str());
    EXPECT_EQ(Remembered(), name);
    const std::string bytes = FileBytes(MemoryFile());
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::string section = Utf16File("[configure]").substr(2);
    EXPECT_EQ(bytes.find(section), bytes.rfind(section)) << "one [configure] section";
    if (c.before.size() == 3) continue;
    TextBuffer kept = {};
    plat::GetPrivateProfileStringW(u"other", u"key", u"", kept, kTextCapacity,
                                   MemoryFile().c_str());
    EXPECT_EQ(std::u16string(kept), u"Gr\u00fc\u00df");
  }
}

// A spooler that does not answer yet (starting, restarting) is asked again
// for a while, and the log says so.
TEST_F(RunFlow, ASpoolerThatAnswersLateIsWaitedFor) {
  TextBuffer dataFile = {};
  uint32_t error = 0;
  for (const char* down : {"1722:1", "1726:3", "1753:2"}) {
    SCOPED_TRACE(down);
    TearDown();  // a new machine counts the spooler's calls afresh
    SetUp();
    setenv("OVRIXEMU_SPOOLER_DOWN", down, 1);
    EXPECT_EQ(CheckProductPrinter(kProduct, dataFile, nullptr, 5000, &error),
              ProductCheck::kProduct);
    EXPECT_EQ(error, 0u);
  }
  TearDown();
  SetUp();
  LogAndReport(false);
  setenv("OVRIXEMU_SPOOLER_DOWN", "1722:2", 1);
  EXPECT_EQ(Run(u"\"QX Fax\" -show"), 0);
  EXPECT_EQ(Remembered(), kProduct);
  const std::string log = DebugOutput();
  EXPECT_NE(log.find("ovrixcfg: the print spooler does not answer (OpenPrinterW, error 1722): "
                     "asking again for up to 30000 ms"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ovrixcfg: the print spooler answered after about"), std::string::npos) << log;
}

// A spooler that never answers is not a wrong printer: the run uses no other
// printer, and the log and the report say the spooler did not answer.
TEST_F(RunFlow, ASpoolerThatNeverAnswersIsReportedSo) {
  ASSERT_EQ(Run(u"\"QX Fax\" -show"), 0);
  LogAndReport(true);
  setenv("OVRIXEMU_SPOOLER_DOWN", "1722", 1);
  TextBuffer dataFile = {};
  uint32_t error = 0;
  EXPECT_EQ(CheckProductPrinter(kProduct, dataFile, nullptr, 300, &error),
            ProductCheck::kSpoolerDown);
  EXPECT_EQ(error, 1722u);
  EXPECT_FALSE(IsProductPrinter(kProduct, dataFile)) << "without a wait";

  const std::u16string line = u"ovrixcfg.exe \"Plain Printer\" image.fileformat=3";
  EXPECT_EQ(RunCommandLine(line.c_str(), 300), 1);
  EXPECT_FALSE(FileExists(
      (ShellFolder(plat::kCsidlAppData) + u"\\qxpfaxprinter50\\QX Fax\\image.ini").c_str()))
      << "the remembered printer was used";
  const std::string log = DebugOutput();
  EXPECT_NE(log.find("ovrixcfg: the print spooler did not answer about \"Plain Printer\" "
                     "(OpenPrinterW, error 1722)"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("is not the product's"), std::string::npos) << log;
  EXPECT_EQ(FileBytes(ReportFile()),
            "{\"printer\": \"\", \"key\": \"image.fileformat\", \"outcome\": \"no product "
            "printer\", \"reason\": \"\", \"asked\": \"3\", \"stored\": \"\", \"lock\": "
            "\"held\", \"changed\": [], \"failures\": [\"asking the print spooler about "
            "\\\"Plain Printer\\\" failed, error 1722\"]}\n");
}

// The report is written through a temporary of the run's own, so runs at
// once sharing one report path never take each other's; a path too long
// for the tool is refused with a log line.
TEST_F(RunFlow, TheReportsTemporaryIsTheRunsOwnAndALongPathIsRefused) {
  LogAndReport(true);
  // Something else in the way of the name every run would share.
  MakeFolder(ReportFile() + u".new");
  EXPECT_EQ(Run(u"\"QX Fax\" image.fileformat=3"), 0);
  EXPECT_NE(FileBytes(ReportFile()).find("\"outcome\": \"changed\""), std::string::npos);
  std::filesystem::remove(HostPath(ReportFile()));

  const std::u16string longPath =
      ShellFolder(plat::kCsidlProgramFiles) + u"\\" + std::u16string(260, u'r') + u".json";
  setenv("OVRIXCFG_REPORT", emu::ToUtf8(longPath.c_str()).c_str(), 1);
  EXPECT_EQ(Run(u"\"QX Fax\" image.fileformat=2"), 0);
  const std::string expected = "ovrixcfg: no report written: the path in OVRIXCFG_REPORT has " +
                               std::to_string(longPath.size()) + " characters, more than 259";
  EXPECT_NE(DebugOutput().find(expected), std::string::npos) << DebugOutput();
}

TEST_F(RunFlow, FallbackUsesTheRememberedPrinterAndLeavesTheMemoryAlone) {
  ASSERT_EQ(Run(u"\"QX Fax\" -show"), 0);
  const std::string memory = FileBytes(MemoryFile());
  struct Case {
    const char* name;
    std::u16string arguments;
  } const cases[] = {
      {"other printer", u"\"Plain Printer\" -show"},
      {"unknown printer", u"Nowhere -show"},
      {"assignment without a printer", u"image.fileformat=3"},
      {"assignment on another printer", u"\"Plain Printer\" image.fileformat=3"},
      {"flag between the words of the name", u"QX -show Fax"},
      {"name that climbs out", u"..\\..\\Evil image.fileformat=3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.arguments), 0);
    EXPECT_EQ(FileBytes(MemoryFile()), memory);
  }
  // A remembered printer that has gone away no longer passes.
  ASSERT_TRUE(plat::MachineRemovePrinter(kProduct));
  EXPECT_EQ(Run(u"-show"), 1);
  EXPECT_EQ(Run(u"image.fileformat=3"), 1);
}

TEST_F(RunFlow, ARenamedProductPrinterIsRememberedAnew) {
  AddPrinter(u"QX Fax 2", "qxfax.gpd");
  ASSERT_EQ(Run(u"\"QX Fax\" -show"), 0);
  ASSERT_EQ(Run(u"\"QX Fax 2\" image.fileformat=3"), 0);
  EXPECT_EQ(Remembered(), u"QX Fax 2");
}

TEST_F(RunFlow, SetDefault) {
  ASSERT_EQ(Run(u"\"QX Fax\" -setdefault"), 0);
  ASSERT_EQ(DefaultPrinter(), kProduct);

  // Any listed printer, product or not, with the assignment ignored; the
  // memory file is neither read nor written.
  EXPECT_EQ(Run(u"\"Plain Printer\" -setdefault image.fileformat=3"), 0);
  EXPECT_EQ(DefaultPrinter(), kOther);
  EXPECT_EQ(Run(u"-setdefault \\\\srv\\Shared"), 0);
  EXPECT_EQ(DefaultPrinter(), kConnection);
  EXPECT_FALSE(FileExists(MemoryFile().c_str()));

  // Unknown or empty names change nothing and still end with 0.
  EXPECT_EQ(Run(u"\"No Such Printer\" -setdefault"), 0);
  EXPECT_EQ(Run(u"-setdefault"), 0);
  EXPECT_EQ(DefaultPrinter(), kConnection);
  // A flag between two words leaves two blanks: no such printer.
  EXPECT_EQ(Run(u"Plain -setdefault Printer"), 0);
  EXPECT_EQ(DefaultPrinter(), kConnection);
}

TEST_F(RunFlow, CutSurrogatePairAtTheEndOfALongValue) {
  // The joined text is cut inside a surrogate pair; the run goes on.
  std::u16string value(300, u'v');
  for (size_t i = 0; i + 1 < value.size(); i += 2) {
    value[i] = 0xD83D;
    value[i + 1] = 0xDE00;
  }
  EXPECT_EQ(Run(u"\"QX Fax\" save.folder=" + value), 0);
  EXPECT_EQ(Run(u"\"QX Fax\" save.folder=x" + value), 0);
  EXPECT_EQ(Remembered(), kProduct);
}

TEST_F(RunFlow, NoToolFolderMeansNoMemory) {
  // configure.ini names a product folder that cannot be made.
  const std::u16string install =
      ShellFolder(plat::kCsidlProgramFiles) + u"\\qxpfaxprinter50\\configure.ini";
  PutFile(install, "[userdata]\r\npath=bad|name\r\n");
  EXPECT_EQ(Run(u"\"QX Fax\" -show"), 0);
  EXPECT_EQ(Remembered(), u"");
  EXPECT_EQ(Run(u"-show"), 1);
}

}  // namespace
