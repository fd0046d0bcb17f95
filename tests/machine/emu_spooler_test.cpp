// The emulated spooler beyond the Win32 contract: its files are the only
// state (another process's change is seen at once), damaged files load
// without harm, a failed write keeps the previous state, and the machine
// administration calls check what they install.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/emu/emu.h"
#include "machine.h"
#include "platform/platform.h"

namespace {

// Reads every byte of the file; a missing file gives an empty string.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EmulatedSpooler : public EmulatedMachine {
 protected:
  std::string SpoolerFile(const char* name) const { return root_ + "/system/spooler/" + name; }

  // The directory is created first because the test may write before the spooler has written
  // anything. Binary mode keeps the bytes exactly as given.
  void WriteSpoolerFile(const char* name, const std::string& text) {
    std::filesystem::create_directories(root_ + "/system/spooler");
    std::ofstream(SpoolerFile(name), std::ios::binary) << text;
  }

  // The device mode at a level through a fresh open; empty when none is kept.
  static std::vector<uint8_t> DevModeAt(const char16_t* printerName, uint32_t level) {
    plat::Handle printer = nullptr;
    EXPECT_TRUE(plat::OpenPrinterW(printerName, &printer));
    uint32_t needed = 0;
    // The first call only reports the size needed; its result is ignored.
    plat::GetPrinterW(printer, level, nullptr, 0, &needed);
    std::vector<uint8_t> buffer(needed);
    EXPECT_TRUE(plat::GetPrinterW(printer, level, buffer.data(), needed, &needed));
    plat::ClosePrinter(printer);
    const auto* info = reinterpret_cast<const plat::PrinterInfo8W*>(buffer.data());
    // At level 2 the device mode pointer is a field inside PrinterInfo2W. The code points a
    // PrinterInfo8W view at that field's address, which works because PrinterInfo8W's first member
    // is that pointer, as its one-value initialisation in SetDevMode shows.
    if (level == 2) {
      const auto* info2 = reinterpret_cast<const plat::PrinterInfo2W*>(buffer.data());
      info = reinterpret_cast<const plat::PrinterInfo8W*>(&info2->pDevMode);
    }
    if (info->pDevMode == nullptr) return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(info->pDevMode);
    // Only dmSize bytes are copied, so any driver data after the public part is not included.
    return std::vector<uint8_t>(bytes, bytes + info->pDevMode->dmSize);
  }

  // Opens with all-access defaults and passes the device mode wrapped in a PrinterInfo8W, which is
  // used for both level 8 and level 9. A null device mode sends a record holding a null pointer.
  static bool SetDevMode(const char16_t* printerName, uint32_t level, plat::DevModeW* devMode) {
    plat::Handle printer = nullptr;
    const plat::PrinterDefaultsW fullAccess{nullptr, nullptr, plat::kPrinterAllAccess};
    EXPECT_TRUE(plat::OpenPrinterW(printerName, &printer, &fullAccess));
    plat::PrinterInfo8W info{devMode};
    bool ok = plat::SetPrinterW(printer, level, reinterpret_cast<const uint8_t*>(&info));
    plat::ClosePrinter(printer);
    return ok;
  }

  // The vector must not be empty; this reads dmOrientation straight from the copied bytes.
  static int16_t Orientation(const std::vector<uint8_t>& devMode) {
    return reinterpret_cast<const plat::DevModeW*>(devMode.data())->dmOrientation;
  }

  static std::u16string DataFileOf(const char16_t* printerName) {
    plat::Handle printer = nullptr;
    // "<not open>" tells a failed open apart from a failed driver query, which returns an empty
    // string.
    if (!plat::OpenPrinterW(printerName, &printer)) return u"<not open>";
    uint32_t needed = 0;
    plat::GetPrinterDriverW(printer, 3, nullptr, 0, &needed);
    std::vector<uint8_t> buffer(needed);
    std::u16string path;
    if (plat::GetPrinterDriverW(printer, 3, buffer.data(), needed, &needed))
      path = reinterpret_cast<const plat::DriverInfo3W*>(buffer.data())->pDataFile;
    plat::ClosePrinter(printer);
    return path;
  }
};

TEST_F(EmulatedSpooler, NamesOfAnyCharactersSurviveTheFilesAndAreReadBackByOtherProcesses) {
  // The name mixes a percent sign, "=", brackets and non-ASCII characters, which could clash with
  // the record syntax.
  const std::u16string odd = u"Fax %41 = [printer] \u00e4\u20ac name=x";
  AddPrinter(odd, "qxfax.gpd");
  // The files are the whole state: a record written by another process is
  // seen by the next call.
  std::string printers = ReadHostFile(SpoolerFile("printers.txt"));
  // "%" is stored as %25, so the name's "%41" cannot be mistaken for an escape when the file is
  // read back.
  EXPECT_NE(printers.find("name=Fax %2541"), std::string::npos) << printers;
  // Another process's record is simulated by rewriting the file by hand. The next calls see it at
  // once and find it under a name spelled in a different case.
  WriteSpoolerFile("printers.txt", printers + "\n[printer]\nname=Hand Made\ndriver=D\n"
                                              "datafile=C:\\x\\qxfax2.gpd\nkind=local\n");
  plat::Handle printer = nullptr;
  ASSERT_TRUE(plat::OpenPrinterW(odd.c_str(), &printer));
  plat::ClosePrinter(printer);
  EXPECT_EQ(DataFileOf(u"hand made"), u"C:\\x\\qxfax2.gpd");
  EXPECT_TRUE(DevModeAt(u"Hand Made", 8).empty()) << "a record without a device mode keeps none";
}

TEST_F(EmulatedSpooler, DamagedFilesLoadWhatParsesAndNothingElse) {
  // The embedded NUL is kept by building the string with an explicit length instead of from a C
  // string.
  const char junk[] = "\0\xff junk\n=\n[printer\nname=Broken header\n";
  // The record with an empty name and the later "ONE", a case duplicate of "One", are both
  // dropped, which leaves one printer. In "One" the devmode8 line is not hex and devmode9 decodes
  // to 220 zero bytes.
  WriteSpoolerFile("printers.txt",
                   std::string(junk, sizeof junk - 1) + "[printer]\nname=\ndriver=no name\n" +
                       "[printer]\nname=One\ndriver=D\ndatafile=C:\\d\\a.gpd\ndevmode8=zz\n" +
                       "devmode9=" + std::string(440, '0') + "\n" +  // dmSize 0
                       "[printer]\nname=ONE\ndriver=duplicate\n");
  // Forms with no size or an unreadable size are dropped. "Good" has a full size and area.
  WriteSpoolerFile("forms.txt", "[form]\nname=NoSize\n[form]\nname=F\nsize=1 x\n"
                                "[form]\nname=Good\nsize=1000 2000\narea=0 0 1000 2000\n");
  // The default names a printer that does not exist.
  WriteSpoolerFile("user.txt", "default=Nobody\n");

  uint32_t needed = 0;
  uint32_t returned = 0;
  plat::EnumPrintersW(plat::kPrinterEnumLocal, 2, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(plat::EnumPrintersW(plat::kPrinterEnumLocal, 2, buffer.data(), needed, &needed,
                                  &returned));
  ASSERT_EQ(returned, 1u);
  const auto* info = reinterpret_cast<const plat::PrinterInfo2W*>(buffer.data());
  EXPECT_EQ(std::u16string(info->pPrinterName), u"One");
  EXPECT_EQ(std::u16string(info->pDriverName), u"D");
  EXPECT_EQ(info->pDevMode, nullptr) << "bad hex and a zero dmSize give no device mode";

  char16_t name[plat::kMaxPath];
  uint32_t size = plat::kMaxPath;
  EXPECT_FALSE(plat::GetDefaultPrinterW(name, &size)) << "a default naming no printer is none";
  EXPECT_EQ(plat::GetLastError(), plat::kErrorFileNotFound);

  plat::Handle printer = nullptr;
  ASSERT_TRUE(plat::OpenPrinterW(u"one", &printer));
  plat::EnumFormsW(printer, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> forms(needed);
  ASSERT_TRUE(plat::EnumFormsW(printer, forms.data(), needed, &needed, &returned));
  // Built-in forms are listed first and "Good" comes last. The entry just before it being built-in
  // shows that the two bad forms were not added.
  const auto* last = reinterpret_cast<const plat::FormInfo1W*>(forms.data()) + returned - 1;
  EXPECT_EQ(std::u16string(last->pName), u"Good");
  EXPECT_EQ(last->Size.cy, 2000);
  const auto* beforeLast = last - 1;
  EXPECT_EQ(beforeLast->Flags, plat::kFormBuiltin) << "forms without a valid size are dropped";
  plat::ClosePrinter(printer);
}

TEST_F(EmulatedSpooler, FailedWriteKeepsThePreviousDeviceMode) {
  AddPrinter(u"QX Fax", "qxfax.gpd");
  std::vector<uint8_t> devMode = DevModeAt(u"QX Fax", 8);
  ASSERT_FALSE(devMode.empty());
  reinterpret_cast<plat::DevModeW*>(devMode.data())->dmOrientation = 2;

  // A lambda without captures converts to the plain function pointer the hook expects. The write's
  // rename now fails with EIO.
  emu::g_host.rename = [](const char*, const char*, unsigned int) {
    errno = EIO;
    return -1;
  };
  EXPECT_FALSE(SetDevMode(u"QX Fax", 8, reinterpret_cast<plat::DevModeW*>(devMode.data())));
  emu::RestoreHostCalls();
  // The stored orientation is still the original 1, not the 2 that was attempted.
  EXPECT_EQ(Orientation(DevModeAt(u"QX Fax", 8)), 1);
  // Only the .txt state files remain, so the failed write left no temporary file in the spooler
  // directory.
  for (const auto& entry : std::filesystem::directory_iterator(root_ + "/system/spooler")) {
    EXPECT_EQ(entry.path().extension(), ".txt") << "left behind: " << entry.path();
  }

  // The same device mode is accepted once the real rename is back, so the earlier refusal came
  // from the rename alone.
  EXPECT_TRUE(SetDevMode(u"QX Fax", 8, reinterpret_cast<plat::DevModeW*>(devMode.data())));
  EXPECT_EQ(Orientation(DevModeAt(u"QX Fax", 8)), 2);
}

// Level 2 shows the user's own device mode when there is one; a null one at
// level 9 forgets it, while level 8 always needs one.
TEST_F(EmulatedSpooler, LevelTwoPrefersTheUsersDeviceModeUntilItIsForgotten) {
  AddPrinter(u"QX Fax", "qxfax.gpd");
  std::vector<uint8_t> user = DevModeAt(u"QX Fax", 9);
  reinterpret_cast<plat::DevModeW*>(user.data())->dmOrientation = 2;
  ASSERT_TRUE(SetDevMode(u"QX Fax", 9, reinterpret_cast<plat::DevModeW*>(user.data())));
  EXPECT_EQ(Orientation(DevModeAt(u"QX Fax", 2)), 2);

  // Level 8 refuses a null device mode with kErrorInvalidParameter.
  EXPECT_FALSE(SetDevMode(u"QX Fax", 8, nullptr));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);
  // A null device mode at level 9 forgets the user's copy. Level 2 then falls back to the
  // printer's own mode, whose orientation is 1.
  ASSERT_TRUE(SetDevMode(u"QX Fax", 9, nullptr));
  EXPECT_TRUE(DevModeAt(u"QX Fax", 9).empty());
  EXPECT_EQ(Orientation(DevModeAt(u"QX Fax", 2)), 1);
}

TEST_F(EmulatedSpooler, DeviceModesOfEveryAcceptedSizeAreKeptWithTheirDriverData) {
  AddPrinter(u"QX Fax", "qxfax.gpd");
  struct Case {
    const char* name;
    uint16_t dmSize;
    uint16_t driverExtra;
    bool accepted;
  };
  // The smallest accepted size ends right before dmFormName. One byte less, any size above 220,
  // and zero are refused.
  const Case cases[] = {
      {"full size", 220, 0, true},
      {"full size with driver data", 220, 16, true},
      {"smallest", offsetof(plat::DevModeW, dmFormName), 0, true},
      {"one below smallest", offsetof(plat::DevModeW, dmFormName) - 1, 0, false},
      {"larger than known", 221, 0, false},
      {"zero", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole buffer is filled with 0x5A, so the memcmp below checks that every byte, driver
    // data included, came back as it was sent.
    std::vector<uint8_t> bytes(220 + c.driverExtra, 0x5A);
    auto* dm = reinterpret_cast<plat::DevModeW*>(bytes.data());
    dm->dmSize = c.dmSize;
    dm->dmDriverExtra = c.driverExtra;
    dm->dmOrientation = 2;
    ASSERT_EQ(SetDevMode(u"QX Fax", 8, dm), c.accepted);
    if (!c.accepted) continue;
    plat::Handle printer = nullptr;
    ASSERT_TRUE(plat::OpenPrinterW(u"QX Fax", &printer));
    uint32_t needed = 0;
    plat::GetPrinterW(printer, 8, nullptr, 0, &needed);
    std::vector<uint8_t> buffer(needed);
    ASSERT_TRUE(plat::GetPrinterW(printer, 8, buffer.data(), needed, &needed));
    plat::ClosePrinter(printer);
    const plat::DevModeW* back = reinterpret_cast<plat::PrinterInfo8W*>(buffer.data())->pDevMode;
    ASSERT_NE(back, nullptr);
    // The returned device mode must sit at an address aligned for DevModeW.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(back) % alignof(plat::DevModeW), 0u);
    // Compares dmSize plus dmDriverExtra bytes. For the full size with driver data that is 220 +
    // 16 = 236 bytes.
    ASSERT_EQ(std::memcmp(back, bytes.data(), size_t{c.dmSize} + c.driverExtra), 0);
  }
}

TEST_F(EmulatedSpooler, HandlesOfRemovedPrintersAndForgedHandlesAreRefused) {
  AddPrinter(u"QX Fax", "qxfax.gpd");
  plat::Handle printer = nullptr;
  ASSERT_TRUE(plat::OpenPrinterW(u"QX Fax", &printer));
  // The printer is removed by a name in a different case while the handle is still open.
  ASSERT_TRUE(plat::MachineRemovePrinter(u"qx fax"));
  uint32_t needed = 0;
  EXPECT_FALSE(plat::GetPrinterW(printer, 8, nullptr, 0, &needed));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPrinterName);
  // A handle to a removed printer is refused for queries but still closes exactly once.
  EXPECT_TRUE(plat::ClosePrinter(printer));
  EXPECT_FALSE(plat::ClosePrinter(printer));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidHandle);

  int notAHandle = 0;
  // The address of a local int is not a printer handle and is refused.
  EXPECT_FALSE(plat::GetPrinterDriverW(&notAHandle, 3, nullptr, 0, &needed));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidHandle);
  EXPECT_FALSE(plat::OpenPrinterW(u"", &printer));
  EXPECT_FALSE(plat::OpenPrinterW(nullptr, &printer));
}

TEST_F(EmulatedSpooler, ListingFollowsTheLocalAndConnectionFlags) {
  AddPrinter(u"Local One", "qxfax.gpd");
  AddPrinter(u"\\\\server\\Shared", "other.gpd", true);
  struct Case {
    uint32_t flags;
    std::vector<std::u16string> names;
  };
  const Case cases[] = {
      {plat::kPrinterEnumLocal, {u"Local One"}},
      {plat::kPrinterEnumConnections, {u"\\\\server\\Shared"}},
      {plat::kPrinterEnumLocal | plat::kPrinterEnumConnections,
       {u"Local One", u"\\\\server\\Shared"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    uint32_t needed = 0;
    uint32_t returned = 0;
    plat::EnumPrintersW(c.flags, 2, nullptr, 0, &needed, &returned);
    std::vector<uint8_t> buffer(needed);
    ASSERT_TRUE(plat::EnumPrintersW(c.flags, 2, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, c.names.size());
    const auto* records = reinterpret_cast<const plat::PrinterInfo2W*>(buffer.data());
    for (uint32_t i = 0; i < returned; ++i) {
      EXPECT_EQ(std::u16string(records[i].pPrinterName), c.names[i]);
      // A name starting with a backslash is a connection. It must carry the network attribute and
      // report the "\\server" part as its server.
      const bool connection = c.names[i][0] == u'\\';
      EXPECT_EQ(records[i].Attributes, connection ? plat::kPrinterAttributeNetwork
                                                  : plat::kPrinterAttributeLocal);
      if (connection) {
        EXPECT_EQ(std::u16string(records[i].pServerName), u"\\\\server");
      }
    }
  }
  uint32_t needed = 0;
  uint32_t returned = 0;
  // Level 4 is refused, and so is a null buffer that comes with a non-zero size.
  EXPECT_FALSE(plat::EnumPrintersW(plat::kPrinterEnumLocal, 4, nullptr, 0, &needed, &returned));
  EXPECT_FALSE(plat::EnumPrintersW(plat::kPrinterEnumLocal, 2, nullptr, 8, &needed, &returned))
      << "a null buffer with a size is refused";
}

TEST_F(EmulatedSpooler, AddPrinterChecksNamesAndDataFiles) {
  const std::string source = root_ + "/qxfax.gpd";
  std::ofstream(source) << "gpd";
  // The data file is given as a host path to a file created outside the drives.
  const std::u16string data = emu::FromUtf8(source);
  struct Case {
    const char* name;
    std::u16string printer;
    bool connection;
    bool accepted;
  };
  // The cases run in order. "plain" adds "QX Fax" first, so the last case is refused as a
  // case-only duplicate of it. Local names allow up to 220 characters with no comma or backslash.
  // A connection must be exactly \\server\share.
  const Case cases[] = {
      {"plain", u"QX Fax", false, true},
      {"220 characters", std::u16string(220, u'p'), false, true},
      {"221 characters", std::u16string(221, u'q'), false, false},
      {"empty", u"", false, false},
      {"comma", u"QX,Fax", false, false},
      {"backslash in a local name", u"QX\\Fax", false, false},
      {"connection", u"\\\\srv\\Fax", true, true},
      {"connection without share", u"\\\\srv\\", true, false},
      {"connection without server", u"\\\\\\Fax", true, false},
      {"connection with a deeper path", u"\\\\srv\\a\\b", true, false},
      {"connection not starting with two backslashes", u"srv\\Fax", true, false},
      {"same name in other case", u"qx fax", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const plat::PrinterSetup setup{c.printer.c_str(), u"Driver", data.c_str(), c.connection, true};
    EXPECT_EQ(plat::MachineAddPrinter(setup), c.accepted);
  }
  const plat::PrinterSetup missing{u"Missing Data", u"Driver", u"/nonexistent/qxfax.gpd", false, true};
  EXPECT_FALSE(plat::MachineAddPrinter(missing));
  // Removing "Missing Data" fails, which shows that the refused add created no printer.
  EXPECT_FALSE(plat::MachineRemovePrinter(u"Missing Data"));
}

// Installing a driver again replaces its data file for all its queues; a
// Windows path of the machine names the data file as well as a host path.
TEST_F(EmulatedSpooler, ReinstalledDriverServesAllItsQueues) {
  AddPrinter(u"First", "qxfax.gpd");
  PutFile(u"C:\\setup\\qxfax_v2.gpd", "version 2");
  const plat::PrinterSetup second{u"Second", u"Driver qxfax.gpd", u"C:\\setup\\qxfax_v2.gpd", false,
                                  false};
  // Installing Second with the v2 data file makes both queues report the installed copy, and that
  // copy holds the new file's bytes.
  ASSERT_TRUE(plat::MachineAddPrinter(second));
  const std::u16string installed = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax_v2.gpd";
  EXPECT_EQ(DataFileOf(u"First"), installed);
  EXPECT_EQ(DataFileOf(u"Second"), installed);
  EXPECT_EQ(FileBytes(installed), "version 2");
  // The newly added queue starts with no user device mode.
  EXPECT_TRUE(DevModeAt(u"Second", 9).empty());
}

TEST_F(EmulatedSpooler, RemovingTheDefaultPrinterLeavesNoDefault) {
  AddPrinter(u"First", "qxfax.gpd");
  AddPrinter(u"Second", "qxfax.gpd");
  char16_t name[plat::kMaxPath];
  uint32_t size = plat::kMaxPath;
  EXPECT_FALSE(plat::GetDefaultPrinterW(name, &size));
  // With no default set, an empty name picks the first printer.
  ASSERT_TRUE(plat::SetDefaultPrinterW(u""));  // no default yet: the first printer
  size = plat::kMaxPath;
  ASSERT_TRUE(plat::GetDefaultPrinterW(name, &size));
  EXPECT_EQ(std::u16string(name), u"First");
  // The name is matched regardless of case, and the printer's own spelling is returned.
  ASSERT_TRUE(plat::SetDefaultPrinterW(u"SECOND"));
  size = plat::kMaxPath;
  ASSERT_TRUE(plat::GetDefaultPrinterW(name, &size));
  EXPECT_EQ(std::u16string(name), u"Second") << "the printer's own spelling";

  ASSERT_TRUE(plat::MachineRemovePrinter(u"Second"));
  size = plat::kMaxPath;
  // Removing the default printer leaves no default, and the query reports not-found.
  EXPECT_FALSE(plat::GetDefaultPrinterW(name, &size));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorFileNotFound);
}

TEST_F(EmulatedSpooler, FormsAreCheckedBeforeTheyAreAdded) {
  AddPrinter(u"QX Fax", "qxfax.gpd");
  plat::Handle printer = nullptr;
  ASSERT_TRUE(plat::OpenPrinterW(u"QX Fax", &printer));
  struct Case {
    const char* name;
    plat::FormInfo1W form;
    uint32_t error;  // 0: accepted
  };
  char16_t good[] = u"Good";
  char16_t builtin[] = u"a4";
  char16_t empty[] = u"";
  std::u16string longName(plat::kMaxPath, u'n');
  // A zero error means the form is accepted. "valid" adds "Good", which the delete at the end
  // removes. The name "a4" clashes with a built-in form regardless of case. The long name is
  // kMaxPath characters long.
  const Case cases[] = {
      {"valid", {plat::kFormUser, good, {1000, 2000}, {0, 0, 1000, 2000}}, 0},
      {"a built-in name", {plat::kFormUser, builtin, {1000, 2000}, {0, 0, 1000, 2000}}, 80},
      {"empty name", {plat::kFormUser, empty, {1000, 2000}, {0, 0, 1000, 2000}}, 1902},
      {"null name", {plat::kFormUser, nullptr, {1000, 2000}, {0, 0, 1000, 2000}}, 1902},
      {"long name", {plat::kFormUser, longName.data(), {1000, 2000}, {0, 0, 1000, 2000}}, 1902},
      {"zero width", {plat::kFormUser, good, {0, 2000}, {0, 0, 0, 2000}}, 1903},
      {"area beyond the size", {plat::kFormUser, good, {1000, 2000}, {0, 0, 1001, 2000}}, 1903},
      {"empty area", {plat::kFormUser, good, {1000, 2000}, {5, 0, 5, 2000}}, 1903},
      {"built-in flag", {plat::kFormBuiltin, good, {1000, 2000}, {0, 0, 1000, 2000}}, 87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::AddFormW(printer, &c.form), c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(plat::GetLastError(), c.error);
    }
  }
  // Built-in forms cannot be deleted; the user form added above is deleted by a name in a
  // different case.
  EXPECT_FALSE(plat::DeleteFormW(printer, u"Letter")) << "built-in forms stay";
  EXPECT_TRUE(plat::DeleteFormW(printer, u"GOOD"));
  plat::ClosePrinter(printer);
}

TEST_F(EmulatedSpooler, UninstallValueIsSetAndRemovedWithItsKey) {
  const char16_t* key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qxpfaxprinter50";
  ASSERT_TRUE(plat::MachineSetUninstallString(u"C:\\Program Files\\qx\\unins000.exe"));
  char16_t text[plat::kMaxPath] = {};
  uint32_t bytes = sizeof text;
  ASSERT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, key, u"UninstallString", text, &bytes), 0);
  EXPECT_EQ(std::u16string(text), u"C:\\Program Files\\qx\\unins000.exe");
  // A null string removes the uninstall value, so it can no longer be read.
  ASSERT_TRUE(plat::MachineSetUninstallString(nullptr));
  bytes = sizeof text;
  EXPECT_EQ(plat::RegGetValueW(plat::RegRoot::LocalMachine, key, u"UninstallString", text, &bytes),
            static_cast<int32_t>(plat::kErrorFileNotFound));
}

// After MachineInit the driver directory, Program Files, ProgramData and the per-user AppData and
// Documents folders all exist on the host.
TEST_F(EmulatedSpooler, InitPreparesTheDriverAndShellFoldersAndCanRunAgain) {
  EXPECT_TRUE(plat::MachineInit());
  for (const char16_t* folder :
       {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3", u"C:\\Program Files", u"C:\\ProgramData"}) {
    EXPECT_TRUE(std::filesystem::is_directory(HostPath(folder))) << emu::ToUtf8(folder);
  }
  for (int csidl : {plat::kCsidlAppData, plat::kCsidlPersonal}) {
    EXPECT_TRUE(std::filesystem::is_directory(HostPath(ShellFolder(csidl)))) << csidl;
  }
}

}  // namespace
