// The four description keys through whole runs on an emulated machine: the
// value split at its last colon reaches the generator, which rewrites the
// printer's driver data file, and the paper keys keep the spooler's forms.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cfg/run.h"
#include "gpd_test_support.h"
#include "printer/gpd_keys.h"
#include "spooler_forms_support.h"
#include "test_run.h"
#include "unit/crlf_lines.h"

namespace {

constexpr char16_t kPrinter[] = u"Qx Fax";

struct Feature {
  std::string defaultOption;
  std::vector<std::string> options;
  std::vector<std::string> lines;  // the whole block
};

// The named feature's block of a generated file (written by the generator,
// so "{" and "}" stand alone at the block's level).
Feature FeatureOf(const std::string& bytes, const std::string& name) {
  Feature feature;
  const std::vector<std::string> lines = CrLfLines(bytes);
  size_t i = 0;
  while (i < lines.size() && lines[i] != "*Feature: " + name) ++i;
  for (; i < lines.size(); ++i) {
    feature.lines.push_back(lines[i]);
    if (lines[i].rfind("    *DefaultOption: ", 0) == 0) feature.defaultOption = lines[i].substr(20);
    if (lines[i].rfind("    *Option: ", 0) == 0) feature.options.push_back(lines[i].substr(13));
    if (lines[i] == "}") break;
  }
  return feature;
}

std::string LineWith(const std::string& bytes, const std::string& start) {
  for (const std::string& line : CrLfLines(bytes)) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return "<none>";
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class GpdKeys : public GpdMachine {
 protected:
  void SetUp() override {
    GpdMachine::SetUp();
    AddPrinter(kPrinter, "qxfax.gpd");
    PutFile(kGpdPath, kFourFeatureDescription);
  }

  static int Run(const std::u16string& assignment) {
    const std::u16string line = u"ovrixcfg.exe \"Qx Fax\" " + assignment;
    return RunCommandLine(line.c_str());
  }

  std::string Description() const { return FileBytes(kGpdPath); }

  static size_t UserForms() { return CountUserForms(kPrinter); }
};

TEST_F(GpdKeys, PaperSizeOffersTheListedSizesAndDeletesTheForms) {
  ASSERT_EQ(Run(u"gpd.papersize="), 0);
  Feature paper = FeatureOf(Description(), "PaperSize");
  EXPECT_EQ(paper.options.size(), 65u) << "64 sizes and the custom size";
  EXPECT_EQ(paper.defaultOption, "LETTER");
  EXPECT_EQ(UserForms(), 18u);

  ASSERT_EQ(Run(u"gpd.papersize=A4;LETTER:A4"), 0);
  paper = FeatureOf(Description(), "PaperSize");
  EXPECT_EQ(paper.options, (std::vector<std::string>{"A4", "LETTER"}));
  EXPECT_EQ(paper.defaultOption, "A4");
  EXPECT_TRUE(Holds(paper.lines, "        *PrintableArea: PAIR(9921, 14031)"));
  EXPECT_EQ(UserForms(), 0u);

  ASSERT_EQ(Run(u"gpd.papersize=all"), 0);
  paper = FeatureOf(Description(), "PaperSize");
  EXPECT_EQ(paper.options.size(), 68u) << "67 sizes and the custom size";
  EXPECT_EQ(paper.defaultOption, "LETTER");
  EXPECT_EQ(UserForms(), 18u);
  // The other features and the markers' lines are left as they were.
  EXPECT_EQ(FeatureOf(Description(), "Orientation").options, std::vector<std::string>{"PORTRAIT"});
  EXPECT_EQ(LineWith(Description(), "*GPDFileName:"), "*GPDFileName: \"qxfax.gpd\"");
}

// New master units rewrite the paper sizes too, in those units.
TEST_F(GpdKeys, DpiRewritesResolutionMasterUnitsAndPaperSize) {
  ASSERT_EQ(Run(u"gpd.dpi=group2:204x196"), 0);
  const std::string bytes = Description();
  const Feature resolution = FeatureOf(bytes, "Resolution");
  EXPECT_EQ(resolution.options, (std::vector<std::string>{"Option1", "Option2"}));
  EXPECT_EQ(resolution.defaultOption, "Option2");
  EXPECT_TRUE(Holds(resolution.lines, "        *Name: \"204 x 98 \" =DOTS_PER_INCH"));
  EXPECT_EQ(LineWith(bytes, "*MasterUnits:"), "*MasterUnits: PAIR(204, 196)");
  const Feature paper = FeatureOf(bytes, "PaperSize");
  EXPECT_EQ(paper.options, (std::vector<std::string>{"A4", "LETTER"}));
  EXPECT_EQ(paper.defaultOption, "A4");
  EXPECT_TRUE(Holds(paper.lines, "        *PrintableArea: PAIR(1686, 2291)"));
  EXPECT_TRUE(Holds(paper.lines, "        *PrintableArea: PAIR(1734, 2156)"));

  ASSERT_EQ(Run(u"gpd.dpi=600x600"), 0);
  EXPECT_EQ(FeatureOf(Description(), "Resolution").options, std::vector<std::string>{"600x600"});
  EXPECT_EQ(LineWith(Description(), "*MasterUnits:"), "*MasterUnits: PAIR(600, 600)");
  EXPECT_TRUE(Holds(FeatureOf(Description(), "PaperSize").lines,
                    "        *PrintableArea: PAIR(4960, 7015)"));
}

// The forms the last paper selection added survive a resolution change.
TEST_F(GpdKeys, DpiKeepsTheFormsOfThePaperSelection) {
  ASSERT_EQ(Run(u"gpd.papersize=A0;Square(64x64);A4:A4"), 0);
  ASSERT_EQ(UserForms(), 2u);
  ASSERT_EQ(Run(u"gpd.dpi=300"), 0);
  EXPECT_EQ(UserForms(), 2u);
  const Feature paper = FeatureOf(Description(), "PaperSize");
  EXPECT_EQ(paper.options, (std::vector<std::string>{"A4", "CUSTOMSIZE"}));
  EXPECT_EQ(paper.defaultOption, "A4");
  EXPECT_TRUE(Holds(paper.lines, "        *MaxSize: PAIR(168519, 168519)"));
}

TEST_F(GpdKeys, ColorAndOrientation) {
  struct Case {
    const char16_t* assignment;
    const char* feature;
    std::vector<std::string> options;
    const char* defaultOption;
  } cases[] = {
      {u"gpd.color=mono", "ColorMode", {"Mono"}, "Mono"},
      {u"gpd.color=all:24bpp", "ColorMode", {"Mono", "24bpp"}, "24bpp"},
      {u"gpd.orientation=landscape:portrait", "Orientation", {"LANDSCAPE_CC90"}, "LANDSCAPE_CC90"},
      {u"gpd.orientation=:landscape",
       "Orientation",
       {"PORTRAIT", "LANDSCAPE_CC90"},
       "LANDSCAPE_CC90"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.assignment), 0);
    const Feature feature = FeatureOf(Description(), c.feature);
    EXPECT_EQ(feature.options, c.options) << emu::ToUtf8(c.assignment);
    EXPECT_EQ(feature.defaultOption, c.defaultOption) << emu::ToUtf8(c.assignment);
  }
}

// Without the key's feature the file keeps its lines; only the markers, the
// line ends and, for the resolutions, the master units change.
TEST_F(GpdKeys, FileWithoutTheFeatureKeepsItsLines) {
  const std::string plain =
      "*% no features\n*GPDFileName: \"[%gpdfile]\"\n*MasterUnits: PAIR(1200, 1200)\nlast";
  const std::string expected = "*% no features\r\n*GPDFileName: \"qxfax.gpd\"\r\n";
  struct Case {
    const char16_t* assignment;
    const char* masterUnits;
  } cases[] = {
      {u"gpd.papersize=A4", "*MasterUnits: PAIR(1200, 1200)"},
      {u"gpd.color=mono", "*MasterUnits: PAIR(1200, 1200)"},
      {u"gpd.orientation=portrait", "*MasterUnits: PAIR(1200, 1200)"},
      {u"gpd.dpi=600x600", "*MasterUnits: PAIR(600, 600)"},
  };
  for (const Case& c : cases) {
    PutFile(kGpdPath, plain);
    ASSERT_EQ(Run(c.assignment), 0);
    EXPECT_EQ(Description(), expected + c.masterUnits + "\r\nlast\r\n")
        << emu::ToUtf8(c.assignment);
  }
  EXPECT_EQ(UserForms(), 0u) << "no PaperSize block, no forms";
}

// The key applied in a run on the given printer.
int32_t ApplyGpdKeyFor(const char16_t* printer, GpdFeature feature, const char16_t* value) {
  CopyBounded(TestRun().printerName, kTextCapacity, printer);
  return ApplyGpdKey(TestContext(), feature, value);
}

// A printer whose data file cannot be had leaves the generator uncalled;
// the driver's verdict is not consulted.
TEST_F(GpdKeys, DataFileOfTheDriverWhateverTheVerdict) {
  const auto before = Snapshot();
  EXPECT_EQ(ApplyGpdKeyFor(u"No Such Printer", GpdFeature::PaperSize, u"A4"), -1);
  EXPECT_EQ(ApplyGpdKeyFor(u"", GpdFeature::PaperSize, u"A4"), -1);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(UserForms(), 0u);

  AddPrinter(u"Plain Printer", "plain.gpd");
  const std::u16string plainFile = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\plain.gpd";
  PutFile(plainFile, "*Feature: ColorMode\n{\n}\n");
  EXPECT_EQ(ApplyGpdKeyFor(u"Plain Printer", GpdFeature::ColorMode, u"24bpp"), 0);
  EXPECT_EQ(FeatureOf(FileBytes(plainFile), "ColorMode").options,
            std::vector<std::string>{"24bpp"});
}

// The description file belongs to the driver: the log names every other
// printer whose driver uses the same file (they take the change too), and
// no printer whose driver uses another one.
TEST_F(GpdKeys, LogNamesThePrintersThatShareTheDescriptionFile) {
  AddPrinter(u"Qx Fax 2", "qxfax.gpd");
  AddPrinter(u"Office Laser", "plain.gpd");
  PutFile(kGpdPath, kFourFeatureDescription);
  // The log on, without a file: its lines go to the debugger output.
  PutFile(ShellFolder(plat::kCsidlProgramFiles) + u"\\qxpfaxprinter50\\configure.ini",
          "[eventlog]\r\nenable=1\r\n");
  const std::string debugLog = root_ + "/debug-output.txt";
  setenv("OVRIXEMU_DEBUG_LOG", debugLog.c_str(), 1);
  const int code = Run(u"gpd.color=mono");
  unsetenv("OVRIXEMU_DEBUG_LOG");
  ASSERT_EQ(code, 0);
  std::ifstream in(debugLog, std::ios::binary);
  const std::string log(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(log.find("printer \"Qx Fax 2\" uses description file "
                     "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax.gpd too: it takes "
                     "the change"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("\"Office Laser\" uses"), std::string::npos) << log;
  EXPECT_EQ(log.find("\"Qx Fax\" uses"), std::string::npos) << log;
  EXPECT_EQ(FeatureOf(Description(), "ColorMode").options, std::vector<std::string>{"Mono"});
}

}  // namespace
