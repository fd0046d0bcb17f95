// ovrixemu's command line: what each command prints and changes, and the
// exit codes and messages for bad usage (2) and failed operations (1).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "ovrixemu.h"
#include "platform/platform.h"

namespace {

// A command's exit code together with the text it wrote to standard output and standard error.
struct Result {
  int code;
  std::string out;
  std::string err;
};

class OvrixEmuTool : public EmulatedMachine {
 protected:
  void SetUp() override {
    EmulatedMachine::SetUp();
    // A minimal GPD file on the host, given as --driver-data when adding printers.
    dataFile_ = root_ + "/qxfax.gpd";
    std::ofstream(dataFile_) << "*GPDSpecVersion: \"1.0\"\n";
  }

  // The arguments start with the command, with no program name: {u"init"} gives argc 1. The
  // pointers come from the list's strings, which live until the end of the calling expression.
  static Result Run(std::initializer_list<std::u16string> args) {
    std::vector<const char16_t*> argv;
    for (const std::u16string& a : args) argv.push_back(a.c_str());
    Result r{0, {}, {}};
    r.code = RunOvrixEmu(static_cast<int>(argv.size()), argv.data(), &r.out, &r.err);
    return r;
  }

  std::u16string DataFile() const { return emu::FromUtf8(dataFile_); }

  std::string dataFile_;
};

TEST_F(OvrixEmuTool, InstallsListsAndRemovesPrinters) {
  EXPECT_EQ(Run({u"init"}).code, 0);
  Result none = Run({u"printers"});
  EXPECT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(none.out, "") << "a machine without printers lists none";
  EXPECT_EQ(Run({u"add-printer", u"QX Fax", u"--driver-data", DataFile()}).code, 0);
  Result added = Run({u"add-printer", u"\\\\srv\\Shared", u"--driver-data", DataFile(),
                      u"--driver", u"Shared Driver", u"--connection", u"--no-user-devmode"});
  ASSERT_EQ(added.code, 0) << added.err;

  Result list = Run({u"printers"});
  ASSERT_EQ(list.code, 0);
  // One tab-separated line per printer: name, driver, the data file copied into the spool drivers
  // x64\3 folder under its own name, and local or connection. Without --driver, the driver is
  // named "Ovrix Virtual Printer Driver".
  EXPECT_EQ(list.out,
            "QX Fax\tOvrix Virtual Printer Driver\t"
            "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax.gpd\tlocal\n"
            "\\\\srv\\Shared\tShared Driver\t"
            "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax.gpd\tconnection\n");

  // Printer names match without regard to case; removing a printer that is gone exits 1.
  EXPECT_EQ(Run({u"remove-printer", u"qx fax"}).code, 0);
  EXPECT_EQ(Run({u"printers"}).out.find("QX Fax"), std::string::npos);
  Result again = Run({u"remove-printer", u"QX Fax"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("cannot remove printer \"QX Fax\""), std::string::npos) << again.err;
}

TEST_F(OvrixEmuTool, DevModeShowsAndSetsMembersAtEitherLevel) {
  ASSERT_EQ(Run({u"add-printer", u"QX Fax", u"--driver-data", DataFile()}).code, 0);
  Result shown = Run({u"devmode", u"QX Fax", u"--level", u"9"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  // dmFields is shown as eight hex digits, and the other members as decimal numbers.
  EXPECT_EQ(shown.out,
            "dmFields=0x00012c03\ndmOrientation=1\ndmPaperSize=9\ndmPrintQuality=200\n"
            "dmYResolution=200\ndmColor=1\ndmFormName=A4\n");

  // Members are set at level 8 only; the output is the stored device mode, and dmPrintQuality
  // accepts a negative value.
  Result set = Run({u"devmode", u"QX Fax", u"--level", u"8", u"dmOrientation=2", u"dmFields=0x1",
                    u"dmFormName=Letter", u"dmPrintQuality=-3"});
  ASSERT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.out, Run({u"devmode", u"QX Fax", u"--level", u"8"}).out) << "stored as shown";
  EXPECT_EQ(set.out,
            "dmFields=0x00000001\ndmOrientation=2\ndmPaperSize=9\ndmPrintQuality=-3\n"
            "dmYResolution=200\ndmColor=1\ndmFormName=Letter\n");
  EXPECT_EQ(Run({u"devmode", u"QX Fax", u"--level", u"9"}).out, shown.out) << "level 9 untouched";
}

TEST_F(OvrixEmuTool, DefaultFormsPathAndUninstallValue) {
  ASSERT_EQ(Run({u"add-printer", u"QX Fax", u"--driver-data", DataFile()}).code, 0);
  Result none = Run({u"default"});
  // Before a default is chosen, the command exits 1; choosing one matches case-insensitively and
  // then prints the stored name.
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no default printer"), std::string::npos);
  EXPECT_EQ(Run({u"default", u"qx FAX"}).code, 0);
  EXPECT_EQ(Run({u"default"}).out, "QX Fax\n");

  plat::Handle printer = nullptr;
  ASSERT_TRUE(plat::OpenPrinterW(u"QX Fax", &printer));
  char16_t name[] = u"A0";
  // Sizes are in thousandths of a millimetre: A4 lists as 210000x297000, and A0 is 841 by 1189 mm.
  const plat::FormInfo1W form{plat::kFormUser, name, {841000, 1189000}, {0, 0, 841000, 1189000}};
  ASSERT_TRUE(plat::AddFormW(printer, &form));
  plat::ClosePrinter(printer);
  Result forms = Run({u"forms"});
  ASSERT_EQ(forms.code, 0);
  // The leading "\n" requires the A0 entry to start a line; each entry shows name, size and user
  // or builtin.
  EXPECT_NE(forms.out.find("\nA0\t841000x1189000\tuser\n"), std::string::npos) << forms.out;
  EXPECT_NE(forms.out.find("A4\t210000x297000\tbuiltin\n"), std::string::npos) << forms.out;

  // The path is matched without regard to case and mapped to the host file under drive_c with the
  // stored spelling.
  Result path = Run({u"path", u"c:\\windows\\SYSTEM32\\spool\\drivers\\x64\\3\\QXFAX.GPD"});
  ASSERT_EQ(path.code, 0);
  EXPECT_EQ(path.out, root_ + "/drive_c/Windows/System32/spool/drivers/x64/3/qxfax.gpd\n");

  EXPECT_EQ(Run({u"set-uninstall-string", u"C:\\Program Files\\qx\\unins000.exe"}).code, 0);
  char16_t text[plat::kMaxPath] = {};
  uint32_t bytes = sizeof text;
  const char16_t* key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qxpfaxprinter50";
  // set-uninstall-string writes UninstallString under the product's Uninstall key in the machine
  // hive; remove-uninstall-string deletes it, so the second read fails.
  EXPECT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, key, u"UninstallString", text, &bytes), 0);
  EXPECT_EQ(Run({u"remove-uninstall-string"}).code, 0);
  bytes = sizeof text;
  EXPECT_NE(plat::RegGetValueW(plat::RegRoot::LocalMachine, key, u"UninstallString", text, &bytes), 0);
}

TEST_F(OvrixEmuTool, BadUsageExitsTwoAndFailedOperationsOne) {
  // Added without a user device mode, so the level-9 case below finds none.
  ASSERT_EQ(Run({u"add-printer", u"QX Fax", u"--driver-data", DataFile(), u"--no-user-devmode"}).code,
            0);
  struct Case {
    const char* name;
    std::vector<std::u16string> args;
    int code;
    const char* message;
  };
  const std::u16string missing = emu::FromUtf8(root_ + "/missing.gpd");
  // Code 2 marks a usage error and comes with the usage text; code 1 marks a command that was
  // understood but failed. Since -3 is accepted, 40000 is refused as beyond 32767, and a form name
  // may have at most 31 characters.
  const Case cases[] = {
      {"no command", {}, 2, "no command given"},
      {"unknown command", {u"frobnicate"}, 2, "unknown command \"frobnicate\""},
      {"init with an argument", {u"init", u"x"}, 2, "init takes no arguments"},
      {"add-printer without data", {u"add-printer", u"P"}, 2, "needs --driver-data"},
      {"add-printer option without value", {u"add-printer", u"P", u"--driver-data"}, 2,
       "unknown or incomplete option \"--driver-data\""},
      {"add-printer unknown option", {u"add-printer", u"P", u"--colour"}, 2, "\"--colour\""},
      {"add-printer two names", {u"add-printer", u"P", u"Q", u"--driver-data", u"f"}, 2,
       "unexpected argument \"Q\""},
      {"add-printer missing data file",
       {u"add-printer", u"P", u"--driver-data", missing, u"--driver", u"P Driver"}, 1,
       "cannot add printer \"P\""},
      {"add-printer existing", {u"add-printer", u"qx fax", u"--driver-data", DataFile()}, 1,
       "cannot add printer"},
      {"remove-printer without name", {u"remove-printer"}, 2, "exactly one printer name"},
      {"path without argument", {u"path"}, 2, "exactly one Windows path"},
      {"path relative", {u"path", u"relative\\file"}, 1, "cannot map"},
      {"devmode without level", {u"devmode", u"QX Fax"}, 2, "--level 8|9"},
      {"devmode level 7", {u"devmode", u"QX Fax", u"--level", u"7"}, 2, "--level needs 8 or 9"},
      {"devmode unknown member", {u"devmode", u"QX Fax", u"--level", u"8", u"dmScale=1"}, 2,
       "unknown member \"dmScale\""},
      {"devmode value beyond 16 bits",
       {u"devmode", u"QX Fax", u"--level", u"8", u"dmColor=40000"}, 2, "bad 16-bit value"},
      {"devmode not an assignment", {u"devmode", u"QX Fax", u"--level", u"8", u"dmColor"}, 2,
       "expected MEMBER=VALUE"},
      {"devmode long form name",
       {u"devmode", u"QX Fax", u"--level", u"8", u"dmFormName=" + std::u16string(32, u'x')}, 2,
       "31 characters"},
      {"devmode unknown printer", {u"devmode", u"Nobody", u"--level", u"8"}, 1,
       "cannot open printer \"Nobody\""},
      {"devmode none at level 9", {u"devmode", u"QX Fax", u"--level", u"9"}, 1,
       "keeps no level-9 device mode"},
      {"default unknown printer", {u"default", u"Nobody"}, 1, "cannot make \"Nobody\""},
      {"forms two printers", {u"forms", u"a", u"b"}, 2, "at most one printer name"},
      {"set-uninstall-string without text", {u"set-uninstall-string"}, 2, "exactly one text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char16_t*> argv;
    for (const std::u16string& a : c.args) argv.push_back(a.c_str());
    std::string out;
    std::string err;
    EXPECT_EQ(RunOvrixEmu(static_cast<int>(argv.size()), argv.data(), &out, &err), c.code);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // Every case writes nothing to standard output, whatever its code.
    EXPECT_TRUE(out.empty()) << out;
    if (c.code == 2) {
      EXPECT_NE(err.find("usage: ovrixemu"), std::string::npos);
    }
  }
  // A rejected change leaves the device mode as it was.
  EXPECT_NE(Run({u"devmode", u"QX Fax", u"--level", u"8"}).out.find("dmColor=1\n"),
            std::string::npos);
}

// A second driver data file under a driver name already in use would change
// the file every printer of that driver reads: refused unless asked for.
TEST_F(OvrixEmuTool, AddPrinterKeepsAnInstalledDriversDataFileUnlessAskedToReplaceIt) {
  ASSERT_EQ(Run({u"add-printer", u"Qx Fax", u"--driver-data", DataFile()}).code, 0);
  const std::string plain = root_ + "/plain.gpd";
  std::ofstream(plain) << "*GPDSpecVersion: \"1.0\"\n";
  const std::u16string plainFile = emu::FromUtf8(plain);
  const std::string productLine =
      "Qx Fax\tOvrix Virtual Printer Driver\t"
      "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax.gpd\tlocal\n";

  // Without --driver, the default driver name is used, which is already installed with qxfax.gpd,
  // so a different data file is refused with exit 1.
  Result refused = Run({u"add-printer", u"Office Laser", u"--driver-data", plainFile});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("driver \"Ovrix Virtual Printer Driver\" is installed with the data "
                             "file \"qxfax.gpd\"; adding \"Office Laser\" with \"plain.gpd\""),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Run({u"printers"}).out, productLine) << "nothing added, nothing replaced";

  // Its own driver name, or the same data file again, is no replacement.
  EXPECT_EQ(Run({u"add-printer", u"Office Laser", u"--driver-data", plainFile, u"--driver",
                 u"Plain Driver"}).code,
            0);
  // The same data file under the same driver name replaces nothing and is accepted.
  EXPECT_EQ(Run({u"add-printer", u"Qx Fax 2", u"--driver-data", DataFile()}).code, 0);

  // With --replace-driver, the driver's data file becomes plain.gpd, which also changes the line
  // of the Qx Fax printer that already uses it.
  Result replaced =
      Run({u"add-printer", u"Other", u"--driver-data", plainFile, u"--replace-driver"});
  ASSERT_EQ(replaced.code, 0) << replaced.err;
  EXPECT_NE(Run({u"printers"}).out.find("Qx Fax\tOvrix Virtual Printer Driver\t"
                                        "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\plain.gpd"),
            std::string::npos);
}

TEST_F(OvrixEmuTool, InitAndRootNameTheMachineFolder) {
  Result init = Run({u"init"});
  ASSERT_EQ(init.code, 0);
  // init and root both print root_, the folder the fixture placed in OVRIXEMU_ROOT.
  EXPECT_EQ(init.out, "machine folder: " + root_ + "\n");
  EXPECT_EQ(Run({u"root"}).out, root_ + "\n");
  EXPECT_NE(Run({u"help"}).out.find("else ~/.local/share/ovrixemu"), std::string::npos);
}

}  // namespace
