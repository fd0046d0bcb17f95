// The watermark keys through whole runs on an emulated machine with the
// product's printer: watermark.ini as the keys write it (all ten sections,
// fourteen keys each, in order), the list as the next load makes it (rules,
// defaults for missing keys), the master switch, and the files and sections
// the keys leave alone.
#include <filesystem>
#include <string>
#include <vector>

#include "cfg/run.h"
#include "features/watermark_style.h"
#include "features/watermarks.h"
#include "machine_fixture.h"
#include "store/locations.h"
#include "test_run.h"
#include "util/text.h"

namespace {

constexpr char16_t kPrinter[] = u"Qx Fax";

std::string Narrow(const std::u16string& text) { return emu::ToUtf8(text.c_str()); }

// One watermark_N section's values, in the writer's key order.
struct Section {
  std::string enable = "0", displayname, type = "0", watermark, pagerange, font, size = "10",
              opacity = "100", position = "6", style, color = "0, 0, 0", offsetx = "0",
              offsety = "0", angle = "0";
};

std::string SectionText(int number, const Section& s) {
  return "[watermark_" + std::to_string(number) + "]\r\nenable=" + s.enable +
         "\r\ndisplayname=" + s.displayname + "\r\ntype=" + s.type +
         "\r\nwatermark=" + s.watermark + "\r\npagerange=" + s.pagerange + "\r\nfont=" + s.font +
         "\r\nsize=" + s.size + "\r\nopacity=" + s.opacity + "\r\nposition=" + s.position +
         "\r\nstyle=" + s.style + "\r\ncolor=" + s.color + "\r\noffsetx=" + s.offsetx +
         "\r\noffsety=" + s.offsety + "\r\nangle=" + s.angle + "\r\n";
}

// The file the writer makes from ten sections, after an optional head.
std::string WatermarkFile(const std::vector<Section>& sections, const std::string& head = "") {
  std::string text = head;
  for (size_t i = 0; i < sections.size(); ++i)
    text += SectionText(static_cast<int>(i + 1), sections[i]);
  return Utf16File(text);
}

class WatermarkKeys : public EmulatedMachine {
 protected:
  void SetUp() override {
    EmulatedMachine::SetUp();
    AddPrinter(kPrinter, "qxfax.gpd");
  }

  static int Run(const std::u16string& assignment) {
    const std::u16string line = u"ovrixcfg.exe \"Qx Fax\" " + assignment;
    return RunCommandLine(line.c_str());
  }

  static std::u16string WatermarkPath() {
    TextBuffer path;
    GetPrinterFilePath(kPrinter, u"watermark.ini", path);
    return path;
  }

  std::string WatermarkBytes() const { return FileBytes(WatermarkPath()); }

  // The list as the next handler would load it.
  static WatermarkEntry Loaded(int number) {
    WatermarkList* list = LoadWatermarks(kPrinter);
    EXPECT_NE(list, nullptr);
    WatermarkEntry entry = list->entries[number - 1];
    ReleaseWatermarks(list);
    return entry;
  }
};

TEST_F(WatermarkKeys, FirstKeyWritesTenFullSections) {
  ASSERT_EQ(Run(u"watermark.watermark_3.size=20"), 0);
  std::vector<Section> sections(10);
  sections[2].size = "20";
  EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections));

  // Every later key rewrites all ten sections, each entry in its own.
  ASSERT_EQ(Run(u"watermark.watermark_10.displayname=Last one"), 0);
  sections[9].displayname = "Last one";
  EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections));
}

// One value per key, each through the file the key writes.
TEST_F(WatermarkKeys, EveryEntryKeyReachesItsSection) {
  struct Case {
    const char16_t* key;
    const char16_t* value;
    std::string Section::*field;
    const char* written;
  };
  const Case cases[] = {
      {u"enable", u"1", &Section::enable, "1"},
      {u"displayname", u"Confidential stamp", &Section::displayname, "Confidential stamp"},
      {u"type", u"1", &Section::type, "1"},
      {u"watermark", u"C:\\Stamps\\logo.bmp", &Section::watermark, "C:\\Stamps\\logo.bmp"},
      {u"pagerange", u"1-3,7", &Section::pagerange, "1-3,7"},
      {u"font", u"Courier New", &Section::font, "Courier New"},
      // Out of range: written as the next load reads it.
      {u"size", u"-7x", &Section::size, "400"},
      {u"opacity", u"250", &Section::opacity, "100"},
      {u"angle", u"45", &Section::angle, "45"},
      {u"position", u"12", &Section::position, "10"},
      {u"offsetx", u"-30", &Section::offsetx, "-30"},
      {u"offsety", u"abc", &Section::offsety, "0"},
      {u"color", u"0;128;255", &Section::color, "0, 128, 255"},
      {u"style", u"Italic Underline", &Section::style, "italic, underline, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.key));
    std::filesystem::remove(HostPath(WatermarkPath()));
    ASSERT_EQ(Run(u"WaterMark.Watermark_7." + std::u16string(c.key) + u"=" + c.value), 0);
    std::vector<Section> sections(10);
    sections[6].*c.field = c.written;
    EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections));
  }
}

// The rules of the load apply before the write too, so the next key finds
// the file as this one wrote it and the same key again changes nothing.
TEST_F(WatermarkKeys, RulesApplyBeforeTheWrite) {
  ASSERT_EQ(Run(u"watermark.watermark_1.size=2"), 0);
  std::vector<Section> sections(10);
  sections[0].size = "8";
  EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections));
  ASSERT_EQ(Run(u"watermark.watermark_2.opacity=-1"), 0);
  sections[1].opacity = "100";
  EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections));
  ASSERT_EQ(Run(u"watermark.watermark_1.size=2"), 0);
  EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections));
}

TEST_F(WatermarkKeys, AutomaticColourDependsOnTheTypeAlreadyStored) {
  // Colour before type: the entry is still a text watermark, so black.
  ASSERT_EQ(Run(u"watermark.watermark_1.color=auto"), 0);
  ASSERT_EQ(Run(u"watermark.watermark_1.type=1"), 0);
  // Type before colour: the marker, written as an empty value.
  ASSERT_EQ(Run(u"watermark.watermark_2.type=1"), 0);
  ASSERT_EQ(Run(u"watermark.watermark_2.color=auto"), 0);
  std::vector<Section> sections(10);
  sections[0].type = "1";
  sections[1].type = "1";
  sections[1].color = "";
  EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections));
  EXPECT_EQ(Loaded(1).color, 0);
  EXPECT_EQ(Loaded(2).color, kAutomaticColor);
  // An image watermark whose colour key is missing also takes the marker.
  PutFile(WatermarkPath(), "[watermark_4]\r\ntype=1\r\n");
  EXPECT_EQ(Loaded(4).color, kAutomaticColor);
  EXPECT_EQ(Loaded(5).color, 0);
}

TEST_F(WatermarkKeys, TiledImageLosesItsAngleAtTheNextLoad) {
  for (const char16_t* key : {u"type=1", u"angle=45", u"style=tile"}) {
    ASSERT_EQ(Run(u"watermark.watermark_1." + std::u16string(key)), 0);
  }
  for (const char16_t* key : {u"type=1", u"style=tile-x", u"angle=45"}) {
    ASSERT_EQ(Run(u"watermark.watermark_2." + std::u16string(key)), 0);
  }
  // Written as set; the rule shows at the next load.
  EXPECT_EQ(Loaded(1).angle, 0);
  EXPECT_EQ(Loaded(1).style, kStyleTile);
  EXPECT_EQ(Loaded(2).angle, 45);
  EXPECT_EQ(Loaded(2).style, kStyleTileX);
}

TEST_F(WatermarkKeys, LoadReadsAHandWrittenFile) {
  // ANSI, blanks around values, keys in another order, keys missing.
  PutFile(WatermarkPath(),
          "[watermark_2]\r\nangle = 30\r\nstyle =  BOLD,strikeout  \r\ncolor= 10 20 30 \r\n"
          "font=  Arial  \r\ntype=1\r\n"
          "[WATERMARK_3]\r\nsize=900\r\nposition=-2\r\n");
  const WatermarkEntry second = Loaded(2);
  EXPECT_EQ(second.angle, 30);
  EXPECT_EQ(second.style, kStyleBold | kStyleStrikeout);
  EXPECT_EQ(second.color, 10 + 20 * 0x100 + 30 * 0x10000);
  EXPECT_EQ(Narrow(second.font), "Arial");
  EXPECT_EQ(second.type, 1);
  // Missing keys: size 0 (made 8), opacity 100, position 0.
  EXPECT_EQ(second.size, 8);
  EXPECT_EQ(second.opacity, 100);
  EXPECT_EQ(second.position, 0);
  const WatermarkEntry third = Loaded(3);
  EXPECT_EQ(third.size, 400);
  EXPECT_EQ(third.position, 10);
  // A section the file does not have: defaults for missing keys, then rules.
  const WatermarkEntry first = Loaded(1);
  EXPECT_EQ(first.size, 8);
  EXPECT_EQ(first.position, 0);
  EXPECT_EQ(first.color, 0);
}

TEST_F(WatermarkKeys, OtherSectionsAndKeysStayAsTheyAre) {
  const std::string head = "[watermark]\r\nenable=1\r\n";
  const std::string eleventh = "[watermark_11]\r\nenable=1\r\nsize=77\r\n";
  std::vector<Section> sections(10);
  std::string text = head;
  for (int n = 1; n <= 10; ++n) {
    text += SectionText(n, sections[n - 1]);
    if (n == 4) text += "note=kept\r\n";
  }
  text += eleventh;
  PutFile(WatermarkPath(), Utf16File(text));
  ASSERT_EQ(Run(u"watermark.watermark_4.font=Verdana"), 0);
  std::string expected = head;
  sections[3].font = "Verdana";
  for (int n = 1; n <= 10; ++n) {
    expected += SectionText(n, sections[n - 1]);
    if (n == 4) expected += "note=kept\r\n";
  }
  expected += eleventh;
  EXPECT_EQ(WatermarkBytes(), Utf16File(expected));
  // No entry 11: the key matches no row and nothing is written.
  ASSERT_EQ(Run(u"watermark.watermark_11.size=5"), 0);
  EXPECT_EQ(WatermarkBytes(), Utf16File(expected));
}

TEST_F(WatermarkKeys, MasterSwitchSetsTheRecordAndTheFile) {
  ASSERT_EQ(Run(u"watermark.enable=1"), 0);
  EXPECT_EQ(ReloadedSettings(u"Qx Fax").watermark_enable, 1);
  EXPECT_EQ(WatermarkBytes(), Utf16File("[watermark]\r\nenable=1\r\n"));
  // The next run loads it into the record; a per-watermark key keeps it.
  // The file exists, so the ten sections it lacks read as missing keys:
  // size 0 (made 8) and position 0.
  ASSERT_EQ(Run(u"watermark.watermark_1.enable=1"), 0);
  EXPECT_EQ(ReloadedSettings(u"Qx Fax").watermark_enable, 1);
  std::vector<Section> sections(10);
  for (Section& s : sections) {
    s.size = "8";
    s.position = "0";
  }
  sections[0].enable = "1";
  EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections, "[watermark]\r\nenable=1\r\n"));
  ASSERT_EQ(Run(u"watermark.enable=0x5"), 0);
  EXPECT_EQ(ReloadedSettings(u"Qx Fax").watermark_enable, 0);
  EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections, "[watermark]\r\nenable=0\r\n"));
}

// A new file is made in UTF-16LE, so a text outside the ANSI code page is
// kept as given.
TEST_F(WatermarkKeys, TextOutsideTheAnsiCodePageSurvives) {
  const std::u16string text = u"\u793E\u5916\u79D8 \u2014 \u00C9t\u00E9";
  ASSERT_EQ(Run(u"watermark.watermark_1.watermark=" + text), 0);
  EXPECT_EQ(Loaded(1).watermark, text);
  std::vector<Section> sections(10);
  sections[0].watermark = Narrow(text);
  EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections));
}

TEST_F(WatermarkKeys, LineBreakEndsAText) {
  CopyBounded(TestRun().printerName, kTextCapacity, kPrinter);
  HandleWatermarkEntryDisplayName(TestContext(), 0, u"one\r\n[watermark_1]\r\nenable=1");
  std::vector<Section> sections(10);
  sections[0].displayname = "one";
  EXPECT_EQ(WatermarkBytes(), WatermarkFile(sections));
}

TEST_F(WatermarkKeys, NoPrinterFolderWritesNothing) {
  CopyBounded(TestRun().printerName, kTextCapacity, u"..\\..");
  const auto before = Snapshot();
  HandleWatermarkEntrySize(TestContext(), 0, u"20");
  HandleWatermarkEnable(TestContext(), -1, u"1");
  EXPECT_EQ(Snapshot(), before);
  WatermarkList* list = LoadWatermarks(TestRun().printerName);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->entries[0].size, 10);
  EXPECT_EQ(list->entries[9].position, 6);
  ReleaseWatermarks(list);
}

TEST_F(WatermarkKeys, InstanceOutsideTheListChangesNothing) {
  CopyBounded(TestRun().printerName, kTextCapacity, kPrinter);
  HandleWatermarkEntrySize(TestContext(), -1, u"20");
  HandleWatermarkEntrySize(TestContext(), 10, u"20");
  EXPECT_FALSE(FileExists(WatermarkPath().c_str()));
}

}  // namespace
