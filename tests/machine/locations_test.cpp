// Where the product's and each printer's files are found on a machine: the
// install folder and its fallbacks, configure.ini's product folder name, the
// shared and per-user printer folders, the tool's folder, seeding from the
// default folder and the read-only marker.
#include "store/locations.h"

#include <string>

#include "machine_fixture.h"
#include "util/text.h"

namespace {

class Locations : public EmulatedMachine {
 protected:
  std::u16string ProgramFiles() const { return ShellFolder(plat::kCsidlProgramFiles); }
  std::u16string CommonData() const { return ShellFolder(plat::kCsidlCommonAppData); }
  std::u16string UserData() const { return ShellFolder(plat::kCsidlAppData); }
  std::u16string DefaultInstall() const { return ProgramFiles() + u"\\qxpfaxprinter50\\"; }

  static std::u16string InstallFolder() {
    TextBuffer out;
    GetInstallFolder(out);
    return out;
  }
  static std::u16string ProductName() {
    TextBuffer out;
    GetProductFolderName(out);
    return out;
  }
  static std::u16string PrinterFile(const std::u16string& printer, const char16_t* file) {
    TextBuffer out;
    GetPrinterFilePath(printer.c_str(), file, out);
    return out;
  }

  // An install folder with configure.ini whose userdata/path is value.
  void InstallWithProductPath(const char16_t* value) {
    MakeFolder(DefaultInstall());
    const std::u16string file = DefaultInstall() + u"configure.ini";
    ASSERT_TRUE(plat::WritePrivateProfileStringW(u"userdata", u"path", value, file.c_str()));
  }
};

TEST_F(Locations, InstallFolderFallsBackToProgramFiles) {
  struct Case {
    const char* name;
    const char16_t* uninstallString;  // nullptr: no key
  } const cases[] = {
      {"no uninstall key", nullptr},
      {"uninstaller in a missing folder", u"C:\\Gone\\unins000.exe"},
      {"quoted uninstaller", u"\"C:\\Tools\\Qx\\unins000.exe\""},
      {"no folder at all", u"unins000.exe"},
      {"empty value", u""},
  };
  MakeFolder(u"C:\\Tools\\Qx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::MachineSetUninstallString(c.uninstallString));
    EXPECT_EQ(InstallFolder(), DefaultInstall());
    TextBuffer config;
    EXPECT_FALSE(GetProductConfigFile(config));  // the fallback folder does not exist
    EXPECT_EQ(ProductName(), u"qxpfaxprinter50");
  }
  EXPECT_FALSE(FolderExists(DefaultInstall().c_str()));  // looked for, never made
}

TEST_F(Locations, InstallFolderFromUninstaller) {
  MakeFolder(u"C:\\Tools\\Qx");
  ASSERT_TRUE(plat::MachineSetUninstallString(u"C:\\Tools\\Qx\\unins000.exe"));
  EXPECT_EQ(InstallFolder(), u"C:\\Tools\\Qx\\");
  TextBuffer config;
  EXPECT_FALSE(GetProductConfigFile(config));
  PutFile(u"C:\\Tools\\Qx\\configure.ini", "[userdata]\r\npath=Mine\r\n");
  EXPECT_TRUE(GetProductConfigFile(config));
  EXPECT_EQ(std::u16string(config), u"C:\\Tools\\Qx\\configure.ini");
  EXPECT_EQ(ProductName(), u"Mine");
}

TEST_F(Locations, ConfigureIniMustBeAFile) {
  MakeFolder(DefaultInstall() + u"configure.ini");
  TextBuffer config;
  EXPECT_FALSE(GetProductConfigFile(config));
}

TEST_F(Locations, ProductFolderNameFromConfigureIni) {
  struct Case {
    const char16_t* value;
    const char16_t* name;
  } const cases[] = {
      {u"  D:\\Data\\My Product  ", u"My Product"},
      {u"Plain", u"Plain"},
      {u"", u"qxpfaxprinter50"},
      {u"   ", u"qxpfaxprinter50"},
      {u"D:\\Data\\Sub\\", u"Sub\\"},
      {u"..", u"qxpfaxprinter50"},     // would climb out of the data folder
      {u"D:\\x\\.", u"qxpfaxprinter50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(emu::ToUtf8(c.value));
    InstallWithProductPath(c.value);
    EXPECT_EQ(ProductName(), c.name);
  }
}

TEST_F(Locations, SharedPrinterFolderIsUsedButNeverMade) {
  const std::u16string shared = CommonData() + u"\\qxpfaxprinter50\\QX Fax";
  const std::u16string perUser = UserData() + u"\\qxpfaxprinter50\\QX Fax";
  MakeFolder(perUser);

  // Missing under common data: the per-user folder, and nothing is made there.
  EXPECT_EQ(PrinterFile(u"QX Fax", u"save.ini"), perUser + u"\\save.ini");
  EXPECT_FALSE(FolderExists((CommonData() + u"\\qxpfaxprinter50").c_str()));

  // Present there: preferred even though the per-user one exists.
  MakeFolder(shared);
  EXPECT_EQ(PrinterFile(u"QX Fax", u"save.ini"), shared + u"\\save.ini");
  // Only the last component of the file name counts.
  EXPECT_EQ(PrinterFile(u"QX Fax", u"D:\\elsewhere\\image.ini"), shared + u"\\image.ini");
}

TEST_F(Locations, PerUserPrinterFolderIsCreatedWithParents) {
  const std::u16string folder = UserData() + u"\\qxpfaxprinter50\\QX Fax";
  EXPECT_FALSE(FolderExists((UserData() + u"\\qxpfaxprinter50").c_str()));
  EXPECT_EQ(PrinterFile(u"QX Fax", u"image.ini"), folder + u"\\image.ini");
  EXPECT_TRUE(FolderExists(folder.c_str()));
  EXPECT_FALSE(FileExists((folder + u"\\image.ini").c_str()));

  // With a product folder name from configure.ini.
  InstallWithProductPath(u"C:\\Somewhere\\Other Name");
  EXPECT_EQ(PrinterFile(u"QX Fax", u"image.ini"),
            UserData() + u"\\Other Name\\QX Fax\\image.ini");
}

TEST_F(Locations, PrinterNamesWithFoldersStayInsideTheProductFolder) {
  const std::u16string product = UserData() + u"\\qxpfaxprinter50";
  struct Case {
    const char16_t* printer;
    const char16_t* folder;  // below the product folder; nullptr: no location
  } const cases[] = {
      {u"\\\\server\\Fax", u"\\\\\\server\\Fax"},
      {u"Office/Fax", u"\\Office/Fax"},
      {u"Fax v1.0", u"\\Fax v1.0"},
      {u"..", nullptr},
      {u".", nullptr},
      {u"...", nullptr},
      {u"..\\..\\Evil", nullptr},
      {u"Fax\\..\\..\\..\\Evil", nullptr},
      {u"Fax/../../Evil", nullptr},
      {u"Fax\\. .\\Evil", nullptr},
      {u"C:\\Evil", nullptr},
      {u"Fax:stream", nullptr},
      {u"", nullptr},
      // Windows drops a component's trailing full stops and blanks: these
      // would share the folder of "Qx Fax" (or "Office").
      {u"Qx Fax.", nullptr},
      {u"Qx Fax..", nullptr},
      {u"Qx Fax ", nullptr},
      {u"Office.\\Fax", nullptr},
      {u"Fax. v1", u"\\Fax. v1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(emu::ToUtf8(c.printer));
    const auto before = Snapshot();
    const std::u16string path = PrinterFile(c.printer, u"save.ini");
    const auto added = Added(before, Snapshot());
    if (c.folder == nullptr) {
      EXPECT_EQ(path, u"");
      EXPECT_TRUE(added.empty()) << *added.begin();
      continue;
    }
    EXPECT_EQ(path, product + c.folder + u"\\save.ini");
    EXPECT_TRUE(FolderExists((product + c.folder).c_str()));
    const std::string hostProduct = HostPath(product).substr(root_.size());
    for (const std::string& entry : added) {
      EXPECT_EQ(entry.rfind(hostProduct, 0), 0u) << entry;
    }
  }
}

TEST_F(Locations, PathsThatDoNotFitGiveNoLocation) {
  const std::u16string product = UserData() + u"\\qxpfaxprinter50\\";
  // The longest name whose save.ini path still fits, and one more character.
  const size_t fits = kTextCapacity - 1 - product.size() - std::u16string(u"\\save.ini").size();
  const std::u16string exact(fits, u'p');
  EXPECT_EQ(PrinterFile(exact, u"save.ini"), product + exact + u"\\save.ini");

  const auto before = Snapshot();
  EXPECT_EQ(PrinterFile(exact + u"p", u"save.ini"), u"");
  EXPECT_EQ(PrinterFile(std::u16string(300, u'q'), u"save.ini"), u"");
  EXPECT_TRUE(Added(before, Snapshot()).empty());
}

TEST_F(Locations, ToolFileLivesInThePerUserProductFolder) {
  TextBuffer path;
  GetToolFilePath(u"ovrixcfg.ini", path);
  const std::u16string folder = UserData() + u"\\qxpfaxprinter50";
  EXPECT_EQ(std::u16string(path), folder + u"\\ovrixcfg.ini");
  EXPECT_TRUE(FolderExists(folder.c_str()));

  // A product folder name that cannot be made gives no location.
  InstallWithProductPath(u"bad|name");
  GetToolFilePath(u"ovrixcfg.ini", path);
  EXPECT_EQ(std::u16string(path), u"");
}

TEST_F(Locations, SeedingCopiesTheDefaultFileAndNormalisesIt) {
  const std::u16string defaults = DefaultInstall() + u"default\\";
  PutFile(defaults + u"image.ini", "[image]\r\nfileformat=3\r\n");
  ASSERT_TRUE(plat::SetFileAttributesW((defaults + u"image.ini").c_str(),
                                       plat::kFileAttributeReadOnly | plat::kFileAttributeHidden));
  const std::u16string image = PrinterFile(u"QX Fax", u"image.ini");
  SeedMissingFile(image.c_str());
  EXPECT_EQ(FileBytes(image), "[image]\r\nfileformat=3\r\n");
  const uint32_t attributes = plat::GetFileAttributesW(image.c_str());
  EXPECT_EQ(attributes & (plat::kFileAttributeReadOnly | plat::kFileAttributeHidden), 0u);

  // An existing file is left alone; a file the default folder lacks stays missing.
  PutFile(defaults + u"image.ini", "changed");
  SeedMissingFile(image.c_str());
  EXPECT_EQ(FileBytes(image), "[image]\r\nfileformat=3\r\n");
  const std::u16string save = PrinterFile(u"QX Fax", u"save.ini");
  SeedMissingFile(save.c_str());
  EXPECT_FALSE(FileExists(save.c_str()));
  SeedMissingFile(u"");
}

TEST_F(Locations, SeedingNeedsTheDefaultFolder) {
  const std::u16string image = PrinterFile(u"QX Fax", u"image.ini");
  PutFile(DefaultInstall() + u"image.ini", "not in default");
  SeedMissingFile(image.c_str());
  EXPECT_FALSE(FileExists(image.c_str()));
}

TEST_F(Locations, ReadOnlyIsReleasedUnlessTheFolderHoldsTheMarker) {
  const std::u16string image = PrinterFile(u"QX Fax", u"image.ini");
  PutFile(image, "[image]\r\n");
  ASSERT_TRUE(plat::SetFileAttributesW(image.c_str(), plat::kFileAttributeReadOnly));
  ReleaseReadOnly(image.c_str());
  EXPECT_EQ(plat::GetFileAttributesW(image.c_str()) & plat::kFileAttributeReadOnly, 0u);

  ASSERT_TRUE(plat::SetFileAttributesW(image.c_str(), plat::kFileAttributeReadOnly));
  PutFile(PrinterFile(u"QX Fax", u"readonly.ini"), "");
  ReleaseReadOnly(image.c_str());
  EXPECT_NE(plat::GetFileAttributesW(image.c_str()) & plat::kFileAttributeReadOnly, 0u);

  // Missing files and empty paths are no error.
  ReleaseReadOnly(PrinterFile(u"QX Fax", u"missing.ini").c_str());
  ReleaseReadOnly(u"");
}

}  // namespace
