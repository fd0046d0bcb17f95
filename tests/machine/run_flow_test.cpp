// Whole runs of the tool on a machine with one product printer, one other
// printer and a connection: exit codes, the printer memory, the fallback to
// the remembered printer, and -setdefault.
#include "cfg/run.h"

#include <filesystem>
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
