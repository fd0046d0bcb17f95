// The eight device-mode keys through whole runs on an emulated machine: the
// member and dmFields bit each accepted value sets at its own level only, the
// values that change nothing, the levels the reader refuses, a printer that
// keeps no per-user device mode and a user without administrator rights.
#include <string>

#include "cfg/run.h"
#include "machine_fixture.h"
#include "printer/device_defaults.h"

namespace {

// The printer every DeviceDefaults test installs in SetUp and drives through Run; its name holds a
// space, so Run puts it in quotes on the command line.
constexpr char16_t kPrinter[] = u"Qx Fax";
// What every case starts from: the installed defaults with no bit marked.
constexpr uint32_t kNoFields = 0;

// The six values the keys can touch. The defaulted == compares all six, so one EXPECT_EQ catches a
// change to any member or bit, including a stray change at the level that should stay put.
struct Members {
  uint32_t fields;
  int16_t orientation, paperSize, printQuality, yResolution, color;
  bool operator==(const Members&) const = default;
};
// The baseline Reset writes to both levels: orientation 1, paper 9, quality 200 by 200, colour 1
// and no field bits. Each accepted row in kKeyCases differs from it in exactly one member and the
// matching bit.
constexpr Members kStart{kNoFields, 1, 9, 200, 200, 1};

// Formats a Members for failure messages, printing quality and yResolution joined by "x" as in the
// accepted dmPrintQuality form.
std::string Show(const Members& m) {
  return "fields " + std::to_string(m.fields) + " orientation " + std::to_string(m.orientation) +
         " paper " + std::to_string(m.paperSize) + " quality " + std::to_string(m.printQuality) +
         "x" + std::to_string(m.yResolution) + " color " + std::to_string(m.color);
}

class DeviceDefaults : public EmulatedMachine {
 protected:
  // The base SetUp runs first so the machine exists before the printer is added. Both levels are
  // then reset, because the driver's installed defaults need not equal kStart.
  void SetUp() override {
    EmulatedMachine::SetUp();
    AddPrinter(kPrinter, "qxfax.gpd");
    Reset(kPrinter, 8);
    Reset(kPrinter, 9);
  }

  // Clears the standard-user switch here too, so a test that fails before its own unsetenv cannot
  // leave the next test running as a standard user.
  void TearDown() override {
    unsetenv("OVRIXEMU_STANDARD_USER");
    EmulatedMachine::TearDown();
  }

  // Runs the tool on a whole command line made of the quoted printer name and one key=value
  // assignment. Every case here expects exit code 0, even for refused values, so the effect is
  // judged only by reading both levels back.
  static int Run(const std::u16string& assignment) {
    const std::u16string line = u"ovrixcfg.exe \"Qx Fax\" " + assignment;
    return RunCommandLine(line.c_str());
  }

  // The members the keys touch, read through the spooler; fields 0xFFFFFFFF
  // when the level keeps no device mode.
  static Members Read(const char16_t* printer, uint32_t level) {
    uint8_t* buffer = ReadDeviceDefaults(printer, level);
    // A null buffer means the level keeps no device mode; all-ones fields with zero members mark
    // that case for the caller.
    if (buffer == nullptr) return Members{0xFFFFFFFFu, 0, 0, 0, 0, 0};
    const plat::DevModeW* dm = DeviceModeOf(buffer);
    Members m{dm->dmFields, dm->dmOrientation, dm->dmPaperSize, dm->dmPrintQuality,
              dm->dmYResolution, dm->dmColor};
    // The buffer is freed once the six values are copied out, so the returned Members holds
    // nothing that points into it.
    FreeDeviceDefaults(buffer);
    return m;
  }

  // Overwrites only the six values at one level and writes the buffer back. An ASSERT failing here
  // returns from Reset, not from the calling test.
  static void Reset(const char16_t* printer, uint32_t level) {
    uint8_t* buffer = ReadDeviceDefaults(printer, level);
    ASSERT_NE(buffer, nullptr);
    plat::DevModeW* dm = DeviceModeOf(buffer);
    dm->dmFields = kStart.fields;
    dm->dmOrientation = kStart.orientation;
    dm->dmPaperSize = kStart.paperSize;
    dm->dmPrintQuality = kStart.printQuality;
    dm->dmYResolution = kStart.yResolution;
    dm->dmColor = kStart.color;
    // No FreeDeviceDefaults follows the write; the note in ReaderAndWriterRefuseOtherLevels says
    // the writer frees the buffer even when it fails.
    ASSERT_TRUE(WriteDeviceDefaults(printer, level, buffer));
  }
};

// One run of the tool. At every level other than the one named here (both levels when it is 0),
// the values must still equal kStart.
struct KeyCase {
  const char16_t* assignment;
  uint32_t level;    // the level that changes; 0: none does
  Members expected;  // at that level
};

// Rules these rows show. Orientation accepts 1 to 2, paper 1 to 118 and colour 1 to 2. Quality
// needs two numbers from a known set. Leading digits count ("2abc" gives 2), and key names ignore
// case. An out-of-range value changes neither level.
const KeyCase kKeyCases[] = {
    {u"printer.8.dmOrientation=2", 8, {plat::kDmOrientation, 2, 9, 200, 200, 1}},
    {u"printer.9.dmOrientation=2", 9, {plat::kDmOrientation, 2, 9, 200, 200, 1}},
    {u"printer.8.dmOrientation=1", 8, {plat::kDmOrientation, 1, 9, 200, 200, 1}},
    {u"printer.9.dmOrientation=3", 0, {}},
    {u"printer.8.dmOrientation=landscape", 0, {}},
    {u"printer.8.dmPaperSize=118", 8, {plat::kDmPaperSize, 1, 118, 200, 200, 1}},
    {u"printer.9.dmPaperSize=1", 9, {plat::kDmPaperSize, 1, 1, 200, 200, 1}},
    {u"printer.8.dmPaperSize=0", 0, {}},
    {u"printer.8.dmPaperSize=119", 0, {}},
    {u"printer.8.dmPaperSize=-1", 0, {}},
    // The integer wraps in 32 bits: 2^32 + 9 reads as 9.
    {u"printer.9.dmPaperSize=4294967305", 9, {plat::kDmPaperSize, 1, 9, 200, 200, 1}},
    {u"printer.8.dmPrintQuality=200x100", 8, {plat::kDmPrintQuality, 1, 9, 200, 100, 1}},
    {u"printer.9.dmPrintQuality=600,600", 9, {plat::kDmPrintQuality, 1, 9, 600, 600, 1}},
    {u"printer.8.dmPrintQuality=600 dpi x 600 dpi", 8, {plat::kDmPrintQuality, 1, 9, 600, 600, 1}},
    {u"printer.8.dmPrintQuality=  100   100", 8, {plat::kDmPrintQuality, 1, 9, 100, 100, 1}},
    {u"printer.8.dmPrintQuality=600", 0, {}},
    {u"printer.8.dmPrintQuality=1200x1200", 0, {}},
    {u"printer.8.dmPrintQuality=300x600", 0, {}},
    {u"printer.8.dmPrintQuality=-200x-100", 8, {plat::kDmPrintQuality, 1, 9, 200, 100, 1}},
    {u"printer.9.dmColor=2abc", 9, {plat::kDmColor, 1, 9, 200, 200, 2}},
    {u"printer.8.dmColor=2", 8, {plat::kDmColor, 1, 9, 200, 200, 2}},
    {u"printer.9.dmColor=3", 0, {}},
    {u"printer.9.dmColor=0", 0, {}},
    {u"PRINTER.9.DMCOLOR=2", 9, {plat::kDmColor, 1, 9, 200, 200, 2}},
};

// Both levels are reset before each row, so no row sees another row's change. SCOPED_TRACE tags
// each failure with the row's assignment.
TEST_F(DeviceDefaults, EachKeySetsItsMemberAndBitAtItsLevelOnly) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(emu::ToUtf8(c.assignment));
    Reset(kPrinter, 8);
    Reset(kPrinter, 9);
    ASSERT_EQ(Run(c.assignment), 0);
    for (uint32_t level : {8u, 9u}) {
      // For a refused row c.level is 0, which matches neither 8 nor 9, so both levels must read
      // back as kStart.
      const Members want = level == c.level ? c.expected : kStart;
      const Members got = Read(kPrinter, level);
      EXPECT_EQ(got, want) << "level " << level << ": " << Show(got);
    }
  }
}

// Set bits stay set; only the key's own bit is added.
TEST_F(DeviceDefaults, TheBitIsAddedToTheFieldsAlreadyMarked) {
  // Two unrelated bits are marked first. The run must OR kDmPrintQuality into dmFields rather than
  // replace them.
  uint8_t* buffer = ReadDeviceDefaults(kPrinter, 8);
  ASSERT_NE(buffer, nullptr);
  DeviceModeOf(buffer)->dmFields = plat::kDmYResolution | plat::kDmFormName;
  ASSERT_TRUE(WriteDeviceDefaults(kPrinter, 8, buffer));
  ASSERT_EQ(Run(u"printer.8.dmPrintQuality=150x150"), 0);
  EXPECT_EQ(Read(kPrinter, 8).fields, plat::kDmYResolution | plat::kDmFormName | plat::kDmPrintQuality);
}

// Only levels 8 and 9 of an installed printer can be read. The colour is changed in the buffer
// alone, so a refused write at level 2 must leave level 8 at kStart.
TEST_F(DeviceDefaults, ReaderAndWriterRefuseOtherLevels) {
  EXPECT_EQ(ReadDeviceDefaults(kPrinter, 2), nullptr);
  EXPECT_EQ(ReadDeviceDefaults(kPrinter, 7), nullptr);
  EXPECT_EQ(ReadDeviceDefaults(u"No Such Printer", 8), nullptr);
  uint8_t* buffer = ReadDeviceDefaults(kPrinter, 8);
  ASSERT_NE(buffer, nullptr);
  DeviceModeOf(buffer)->dmColor = 2;
  EXPECT_FALSE(WriteDeviceDefaults(kPrinter, 2, buffer));  // freed all the same
  EXPECT_EQ(Read(kPrinter, 8), kStart);
}

// A second printer with the same driver data file. Its null read at level 9 shows it keeps no
// per-user device mode.
TEST_F(DeviceDefaults, PrinterWithoutPerUserDeviceModeIgnoresLevelNineKeys) {
  const std::string source = root_ + "/host-drivers/qxfax.gpd";
  const std::u16string dataFile = emu::FromUtf8(source);
  const plat::PrinterSetup setup{u"Qx Shared Only", u"Driver qxfax.gpd", dataFile.c_str(), false,
                                 false};
  ASSERT_TRUE(plat::MachineAddPrinter(setup));
  // Only level 8 can be reset here; Reset at level 9 would fail its ASSERT_NE on the null buffer.
  Reset(u"Qx Shared Only", 8);
  EXPECT_EQ(ReadDeviceDefaults(u"Qx Shared Only", 9), nullptr);
  // Each level-9 key still exits with 0; the run skips the missing level instead of failing.
  for (const char16_t* key : {u"printer.9.dmOrientation=2", u"printer.9.dmPaperSize=1",
                              u"printer.9.dmPrintQuality=600x600", u"printer.9.dmColor=2"}) {
    const std::u16string line = u"ovrixcfg.exe \"Qx Shared Only\" " + std::u16string(key);
    ASSERT_EQ(RunCommandLine(line.c_str()), 0);
  }
  // Level 8 still at kStart shows the level-9 keys did not fall through to the printer-wide
  // defaults.
  EXPECT_EQ(Read(u"Qx Shared Only", 8), kStart);
  EXPECT_EQ(Read(u"Qx Shared Only", 9).fields, 0xFFFFFFFFu);
}

// Without administrator rights the printer-wide defaults stay as they are;
// the user's own still change, since they need no such rights.
TEST_F(DeviceDefaults, UserWithoutAdministratorRightsChangesOnlyTheirOwnDefaults) {
  // With overwrite 1 the switch is on for both runs. It is cleared before the reads so that the
  // checks themselves run as usual.
  setenv("OVRIXEMU_STANDARD_USER", "1", 1);
  ASSERT_EQ(Run(u"printer.8.dmOrientation=2"), 0);
  ASSERT_EQ(Run(u"printer.9.dmOrientation=2"), 0);
  unsetenv("OVRIXEMU_STANDARD_USER");
  EXPECT_EQ(Read(kPrinter, 8), kStart);
  // Both runs exited with 0. Only level 9 gained the orientation and its bit, while level 8 kept
  // kStart.
  EXPECT_EQ(Read(kPrinter, 9), (Members{plat::kDmOrientation, 2, 9, 200, 200, 1}));
}

// Calls the parser directly. The first two numbers are taken, whatever lies between them, and must
// match a listed pair. Leading zeros drop out, a third number is ignored, and each number wraps in
// 32 bits before matching.
TEST(PrintQuality, ValuesAreReadAsTwoNumbersAndMatchedExactly) {
  const struct {
    const char16_t* value;
    bool accepted;
    int16_t x, y;
  } cases[] = {
      {u"600x600", true, 600, 600},  {u"300,300", true, 300, 300},   {u"200 200", true, 200, 200},
      {u"150x150", true, 150, 150},  {u"120;120", true, 120, 120},   {u"200x100", true, 200, 100},
      {u"100x100", true, 100, 100},  {u"dpi100dpi100", true, 100, 100},
      {u"100x200", false, 0, 0},     {u"600", false, 0, 0},          {u"", false, 0, 0},
      {u"x", false, 0, 0},           {u"0600x0600", true, 600, 600}, {u"600x600x300", true, 600, 600},
      {u"4294967896x600", true, 600, 600},  // 2^32 + 600 wraps to 600
  };
  // x and y are checked only on accepted rows; what a refused parse leaves in them is not looked
  // at.
  for (const auto& c : cases) {
    SCOPED_TRACE(emu::ToUtf8(c.value));
    int16_t x = 0;
    int16_t y = 0;
    EXPECT_EQ(ParsePrintQuality(c.value, &x, &y), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(y, c.y);
    }
  }
  // A value longer than 259 characters is cut first: the second number is lost.
  std::u16string longValue = u"600" + std::u16string(300, u' ') + u"600";
  // "600" plus 300 spaces is 303 characters. The cut at 259 keeps "600" and 256 spaces, leaving
  // one number, which is refused.
  int16_t x = 0;
  int16_t y = 0;
  EXPECT_FALSE(ParsePrintQuality(longValue.c_str(), &x, &y));
}

}  // namespace
