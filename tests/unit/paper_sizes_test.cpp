// The paper catalogue, the selection of offered sizes and the default, the
// PaperSize block with its printable areas, and reading the selection back.
// Nothing here names a printer, so no spooler form is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crlf_lines.h"
#include "printer/paper_catalogue.h"
#include "printer/paper_selection.h"
#include "printer/paper_sizes.h"

namespace {

// Narrows each unit by a plain cast, which keeps catalogue names intact because the catalogue test
// checks that every unit is below 0x80.
std::string Ansi(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

// Widens each byte to one UTF-16 unit, which suits the ASCII names used here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The PaperSize block for an include list and default text, as lines.
std::vector<std::string> Block(const std::string& include, const std::string& defaultText,
                               MasterUnits units = {}) {
  std::u16string includeText = Wide(include);
  std::u16string defaultBuffer = Wide(defaultText);
  // Each resize adds a zero inside the string's own storage, so the request points at writable,
  // terminated buffers that live until the writer returns.
  includeText.resize(includeText.size() + 1);  // owned, terminated, writable
  defaultBuffer.resize(defaultBuffer.size() + 1);
  // Only the paper fields are set; every other request field is left as default-constructed.
  GeneratorRequest request;
  request.papersizeinclude = includeText.data();
  request.defpapersize = defaultBuffer.data();
  GpdOutput output;
  PaperFormChanges forms;
  WritePaperSizeFeature(&request, units, &output, &forms);
  // The bytes are copied out before GpdOutputRelease, and the copy is then split at CR LF, which
  // also checks that every line ends that way.
  std::string bytes(output.bytes, output.length);
  GpdOutputRelease(&output);
  return CrLfLines(bytes);
}

// The names of the block's options, in order, and its default.
std::vector<std::string> Options(const std::vector<std::string>& block) {
  // Only options indented by exactly four blanks count, so CmdSelect blocks and other deeper lines
  // are passed over. 13 is the length of "    *Option: ".
  std::vector<std::string> names;
  for (const std::string& line : block) {
    if (line.rfind("    *Option: ", 0) == 0) names.push_back(line.substr(13));
  }
  return names;
}

// Relies on Head's layout, where the DefaultOption line is the fourth line of the block.
std::string DefaultOf(const std::vector<std::string>& block) {
  return block.size() > 3 ? block[3] : "";
}

// Lists the included entries in catalogue order, keeping either only form sizes or only the
// others.
std::vector<std::string> Names(const PaperSelection& selection, bool forms) {
  std::vector<std::string> names;
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    if (selection.included[i] && PaperCatalogue()[i].formSize == forms)
      names.push_back(Ansi(PaperCatalogue()[i].name));
  }
  return names;
}

// The loop checks that all names are ASCII and that all 18 form sizes are in millimetres. The
// index checks pin A4 at 12, LETTER at 69, and the custom size, which has no width.
TEST(PaperCatalogue, EightySixAsciiEntriesEndingWithTheCustomSize) {
  const PaperEntry* catalogue = PaperCatalogue();
  size_t forms = 0;
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    for (const char16_t* p = catalogue[i].name; *p != 0; ++p) EXPECT_LT(*p, 0x80) << i;
    if (catalogue[i].formSize) {
      ++forms;
      EXPECT_EQ(catalogue[i].unit, PaperUnit::Millimetre) << Ansi(catalogue[i].name);
    }
  }
  EXPECT_EQ(forms, 18u);
  EXPECT_EQ(Ansi(catalogue[0].name), "9X11");
  EXPECT_EQ(Ansi(catalogue[12].name), "A4");
  EXPECT_EQ(Ansi(catalogue[69].name), "LETTER");
  EXPECT_EQ(Ansi(catalogue[kCustomSizeIndex].name), "CUSTOMSIZE");
  EXPECT_EQ(catalogue[kCustomSizeIndex].width, 0);
}

// Compares exactly the given length, ignoring ASCII case: "A4_" with length 2 matches A4, but "A"
// with length 1 does not match a longer name, and "A4 " with length 3 matches nothing.
TEST(PaperCatalogue, FindsEntriesByAnsiNameIgnoringAsciiCase) {
  EXPECT_EQ(FindPaperByAnsiName("a4", 2), 12);
  EXPECT_EQ(FindPaperByAnsiName("f SHEET", 7), 60);
  EXPECT_EQ(FindPaperByAnsiName("A4_", 2), 12) << "only the given length counts";
  EXPECT_EQ(FindPaperByAnsiName("A", 1), -1);
  EXPECT_EQ(FindPaperByAnsiName("A4 ", 3), -1);
  EXPECT_EQ(FindPaperByAnsiName("", 0), -1);
}

// Double precision, multiplication first, truncation toward zero.
TEST(PaperCatalogue, PrintableAreasInMasterUnits) {
  struct Case {
    const char* name;
    MasterUnits units;
    int32_t x;
    int32_t y;
  } cases[] = {
      {"A4", {1200, 1200}, 9921, 14031},
      {"LETTER", {1200, 1200}, 10200, 13200},
      {"A4_EXTRA", {1200, 1200}, 11124, 15228},
      {"LETTER_PLUS", {1200, 1200}, 10200, 15228},
      {"ENV_12", {1200, 1200}, 5712, 13200},
      {"A4", {204, 196}, 1686, 2291},
      {"LETTER", {204, 196}, 1734, 2156},
      {"A4", {600, 600}, 4960, 7015},
      {"A0", {2147483647, 1}, 2147483647, 46},  // saturates instead of overflowing
  };
  for (const Case& c : cases) {
    const int32_t index = FindPaperByAnsiName(c.name, std::string(c.name).size());
    ASSERT_GE(index, 0) << c.name;
    const PaperPair area = PrintableArea(PaperCatalogue()[index], c.units);
    EXPECT_EQ(area.x, c.x) << c.name << " at " << c.units.x;
    EXPECT_EQ(area.y, c.y) << c.name << " at " << c.units.y;
  }
  // The custom size limit scales with each axis's own units, so 204 and 196 give different limits,
  // 114593 and 110099.
  EXPECT_EQ(CustomSizeLimit({1200, 1200}).x, 674078);
  EXPECT_EQ(CustomSizeLimit({1200, 1200}).y, 674078);
  EXPECT_EQ(CustomSizeLimit({204, 196}).x, 114593);
  EXPECT_EQ(CustomSizeLimit({204, 196}).y, 110099);
}

// A0's 841 × 1189 mm become 841000 × 1189000, and the Square(64x64) entry becomes 64000 on each
// side.
TEST(PaperCatalogue, FormSizesInThousandthsOfAMillimetre) {
  const PaperPair a0 = FormSize(PaperCatalogue()[FindPaperByAnsiName("A0", 2)]);
  EXPECT_EQ(a0.x, 841000);
  EXPECT_EQ(a0.y, 1189000);
  const PaperPair square = FormSize(PaperCatalogue()[FindPaperByAnsiName("Square(64x64)", 13)]);
  EXPECT_EQ(square.x, 64000);
  EXPECT_EQ(square.y, 64000);
}

// An absent, empty or unrecognised list ("Defs") gives the default set of 65 ordinary entries and
// 18 forms. "all", in any case, gives 68. Named lists may use commas or semicolons, and the result
// follows catalogue order. When nothing ordinary is chosen, A4 and LETTER are added.
TEST(PaperSelection, IncludeLists) {
  struct Case {
    const char16_t* include;
    size_t options;  // non-form entries, the custom size among them
    size_t forms;
    std::vector<std::string> firstOptions;
  } cases[] = {
      {nullptr, 65, 18, {"9X11", "10X11"}},
      {u"", 65, 18, {"9X11", "10X11"}},
      {u"Defs", 65, 18, {"9X11", "10X11"}},
      {u"all", 68, 18, {"9X11", "10X11"}},
      {u"ALL", 68, 18, {"9X11", "10X11"}},
      {u"A4;LETTER", 2, 0, {"A4", "LETTER"}},
      {u" letter , a4 ;;", 2, 0, {"A4", "LETTER"}},  // catalogue order, blanks trimmed
      {u"A0", 2, 1, {"A4", "LETTER"}},               // forms only: A4 and LETTER join
      {u"nonsense", 2, 0, {"A4", "LETTER"}},
      {u"CUSTOMSIZE", 1, 0, {"CUSTOMSIZE"}},
      {u"all,A4", 1, 0, {"A4"}},  // "all" counts only as the whole text
      {u"F sheet;Square(64x64);A5", 1, 2, {"A5"}},
  };
  for (const Case& c : cases) {
    const std::string label = c.include ? Ansi(c.include) : "(absent)";
    const PaperSelection selection = SelectPapers(c.include);
    const std::vector<std::string> options = Names(selection, false);
    EXPECT_EQ(options.size(), c.options) << label;
    EXPECT_EQ(Names(selection, true).size(), c.forms) << label;
    ASSERT_GE(options.size(), c.firstOptions.size()) << label;
    for (size_t i = 0; i < c.firstOptions.size(); ++i) EXPECT_EQ(options[i], c.firstOptions[i]);
  }
  // The default selection leaves out these three entries.
  const std::vector<std::string> defaults = Names(SelectPapers(u"default"), false);
  for (const char* excluded : {"B5(ISO)", "EXECUTIVE", "FANFOLD_INVITE"}) {
    EXPECT_EQ(std::count(defaults.begin(), defaults.end(), excluded), 0) << excluded;
  }
}

// Matching ignores case. When the text names no offered ordinary size, the choice falls to LETTER
// if offered, then A4, then the first ordinary size offered. A form size is never chosen.
TEST(PaperSelection, DefaultTextRules) {
  struct Case {
    const char16_t* include;
    const char16_t* defaultText;
    const char* chosen;
  } cases[] = {
      {u"A4;LETTER", u"A4", "A4"},
      {u"A4;LETTER", u"a4", "A4"},
      {u"A4;LETTER", u"", "LETTER"},
      {u"A4;LETTER", u"A0", "LETTER"},      // a form size is never the default
      {u"A4;LETTER", u"A5", "LETTER"},      // not offered
      {u"A4;A5", u"B4", "A4"},              // no LETTER: A4
      {u"A5;A6", u"B4", "A5"},              // neither: the first offered
      {u"A0;A5;B4", u"A0", "A5"},           // A5 offered, so no A4 or LETTER added
      {u"CUSTOMSIZE", u"", "CUSTOMSIZE"},
      {u"all", nullptr, "LETTER"},
      {u"A5;A6", u" A6", "A5"},             // the writer trims; the choice itself does not
  };
  for (const Case& c : cases) {
    // The result is a catalogue index, so its name is looked up for comparison.
    const size_t index = ChooseDefaultPaper(c.defaultText, SelectPapers(c.include));
    EXPECT_EQ(Ansi(PaperCatalogue()[index].name), c.chosen)
        << Ansi(c.include) << " : " << (c.defaultText ? Ansi(c.defaultText) : "(absent)");
  }
}

// The custom size option the writer emits at 1200 × 1200 units. MinSize is one unit per inch, and
// MaxSize and MaxPrintableWidth equal CustomSizeLimit for these units.
const std::vector<std::string> kCustomSize1200 = {
    "    *Option: CUSTOMSIZE",
    "    {",
    "        *rcNameID: =RCID_DMPAPER_SYSTEM_NAME",
    "        *CursorOrigin: PAIR(0, 0)",
    "        *MinSize: PAIR(1200, 1200)",
    "        *MaxSize: PAIR(674078, 674078)",
    "        *TopMargin: 0",
    "        *BottomMargin: 0",
    "        *MaxPrintableWidth: 674078",
    "        *MinLeftMargin: 0",
    "        *CenterPrintable?: TRUE",
    "        *Command: CmdSelect",
    "        {",
    "            *Order: DOC_SETUP.12",
    "            *Cmd: \"\"",
    "        }",
    "    }",
};

std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The four lines that open every PaperSize block; DefaultOf depends on the DefaultOption line
// being fourth.
std::vector<std::string> Head(const std::string& defaultName) {
  return {"*Feature: PaperSize", "{", "    *rcNameID: =PAPER_SIZE_DISPLAY",
          "    *DefaultOption: " + defaultName};
}

// One ordinary option, whose printable area is computed as in the printable area test.
std::vector<std::string> Option(const std::string& name, int32_t x, int32_t y) {
  return {"    *Option: " + name,
          "    {",
          "        *rcNameID: =RCID_DMPAPER_SYSTEM_NAME",
          "        *PrintableArea: PAIR(" + std::to_string(x) + ", " + std::to_string(y) + ")",
          "        *PrintableOrigin: PAIR(0, 0)",
          "    }"};
}

// The writer trims blanks from both texts and writes the default in catalogue spelling. With only
// the form A0 given, A4, LETTER and the custom size are offered and LETTER is the default. A comma
// list is written in catalogue order.
TEST(PaperSizeBlock, GoldenBlocks) {
  struct Case {
    const char* include;
    const char* defaultText;
    MasterUnits units;
    std::vector<std::string> block;
  } cases[] = {
      {"A4;LETTER", "A4", {1200, 1200},
       Concat({Head("A4"), Option("A4", 9921, 14031), Option("LETTER", 10200, 13200), {"}"}})},
      {"  A4_EXTRA  ", "  a4_extra ", {1200, 1200},
       Concat({Head("A4_EXTRA"), Option("A4_EXTRA", 11124, 15228), {"}"}})},
      {"A0", "A0", {1200, 1200},
       Concat({Head("LETTER"), Option("A4", 9921, 14031), Option("LETTER", 10200, 13200),
               kCustomSize1200, {"}"}})},
      {"CUSTOMSIZE", "", {1200, 1200}, Concat({Head("CUSTOMSIZE"), kCustomSize1200, {"}"}})},
      {"LETTER,A4", "A4", {204, 196},
       Concat({Head("A4"), Option("A4", 1686, 2291), Option("LETTER", 1734, 2156), {"}"}})},
  };
  for (const Case& c : cases) EXPECT_EQ(Block(c.include, c.defaultText, c.units), c.block) << c.include;
}

// The default selection offers 64 ordinary options and "all" offers 67, with the custom size last
// and LETTER as the default. No Square entry appears, since that is a form size.
TEST(PaperSizeBlock, DefaultAndAllSelections) {
  struct Case {
    const char* include;
    size_t options;  // ordinary options, the custom size apart
  } cases[] = {{"default", 64}, {"", 64}, {"all", 67}};
  for (const Case& c : cases) {
    const std::vector<std::string> block = Block(c.include, "");
    const std::vector<std::string> options = Options(block);
    ASSERT_EQ(options.size(), c.options + 1) << c.include;
    EXPECT_EQ(options.back(), "CUSTOMSIZE") << "the custom size closes the options";
    EXPECT_EQ(DefaultOf(block), "    *DefaultOption: LETTER");
    EXPECT_EQ(block.back(), "}");
    for (const std::string& name : options) EXPECT_EQ(name.find("Square"), std::string::npos);
  }
}

// The read-back over a template, into buffers sized as the generator sizes them.
struct ReadBack {
  std::u16string include;
  std::u16string defaultText;
};

// The include buffer is sized by PaperIncludeCapacity and the default buffer holds 260 units. The
// capacity is passed so that writing stays bounded, and c_str() cuts each result at its first
// zero.
ReadBack Read(const std::string& templateBytes) {
  std::u16string include(PaperIncludeCapacity(), u'\0');
  std::u16string defaultText(260, u'\0');
  GeneratorRequest request;
  request.papersizeinclude = include.data();
  request.defpapersize = defaultText.data();
  ReadBackPaperSelection(templateBytes.data(), templateBytes.size(), &request, include.size());
  return {include.c_str(), defaultText.c_str()};
}

// Each recognised option is written in catalogue spelling followed by a comma, in the order the
// block lists them. The default is the text after its last colon, trimmed. Unknown names, lines
// outside the first PaperSize block, and keywords without their blank are skipped.
TEST(PaperReadBack, ReadsOptionsAndDefault) {
  struct Case {
    const char* name;
    std::string data;
    std::u16string include;
    std::u16string defaultText;
  } cases[] = {
      {"letter then A4",
       "*Feature: PaperSize\r\n{\r\n    *DefaultOption: A4\r\n    *Option: LETTER\r\n    {\r\n    }\r\n"
       "    *Option: A4\r\n    {\r\n    }\r\n}\r\n",
       u"LETTER,A4,", u"A4"},
      {"catalogue spelling, blanks and last colon",
       "*Feature: PaperSize {\n  *DefaultOption: x: a4  \n  *Option: letter \n  *Option: Bogus\n}\n",
       u"LETTER,", u"A4"},
      {"no paper feature", "*Feature: Resolution\n{\n    *Option: A4\n}\n", u"", u""},
      {"options after the block are not read",
       "*Feature: PaperSize\n{\n    *Option: A5\n}\n    *Option: A4\n", u"A5,", u""},
      {"option keyword needs its blank",
       "*Feature: PaperSize\n{\n    *Option:A5\n    *OptionX: A6\n    *Option: A4\n}\n", u"A4,", u""},
      {"braces never balance: read to the end",
       "*Feature: PaperSize\n{\n    *Option: A5\n    {\n    *Option: A4", u"A5,A4,", u""},
      {"a whole feature on its line is that line alone",
       "*Feature: PaperSize { }\n    *Option: A4\n", u"", u""},
      {"the first paper feature counts",
       "*Feature: PaperSize\n{\n *Option: A5\n}\n*Feature: PaperSize\n{\n *Option: A6\n}\n", u"A5,", u""},
      {"custom size and a form size named as options",
       "*Feature: PaperSize\n{\n *Option: CUSTOMSIZE\n *Option: A0\n}\n", u"CUSTOMSIZE,A0,", u""},
  };
  for (const Case& c : cases) {
    const ReadBack back = Read(c.data);
    EXPECT_EQ(back.include, c.include) << c.name;
    EXPECT_EQ(back.defaultText, c.defaultText) << c.name;
  }
}

// A block that repeats its options names each once, and the list stays in
// its buffer however many options the block holds.
TEST(PaperReadBack, RepeatedOptionsAreListedOnceAndNeverOverrunTheList) {
  // 50 rounds of the whole catalogue must read back as each name once, in catalogue order.
  std::string data = "*Feature: PaperSize\n{\n";
  for (int round = 0; round < 50; ++round) {
    for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
      data += "    *Option: " + Ansi(PaperCatalogue()[i].name) + "\n";
    }
  }
  data += "}\n";
  const ReadBack back = Read(data);
  std::u16string expected;
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) expected += std::u16string(PaperCatalogue()[i].name) + u",";
  EXPECT_EQ(back.include, expected);

  // A list with room for little more than two names stops at the first name
  // that does not fit (10X14), though a shorter one (A4) would.
  data = "*Feature: PaperSize\n{\n *Option: 9X11\n *Option: 10X11\n *Option: 10X11\n"
         " *Option: 10X14\n *Option: A4\n}\n";
  // "9X11,10X11," takes 11 of 15 units. "10X14," would need 6 more, so the list stops there, and
  // A4 after it is not added. The repeated 10X11 was already skipped as a duplicate.
  std::u16string small(15, u'\0');
  std::u16string defaultText(260, u'\0');
  GeneratorRequest request;
  request.papersizeinclude = small.data();
  request.defpapersize = defaultText.data();
  ReadBackPaperSelection(data.data(), data.size(), &request, small.size());
  EXPECT_EQ(std::u16string(small.c_str()), u"9X11,10X11,");
}

// Regenerating from what was read back keeps the selection and the default.
TEST(PaperReadBack, RegeneratingKeepsTheDefault) {
  // The read-back gives "LETTER,A4," and "A4". Fed back to the writer, this text yields A4 then
  // LETTER in catalogue order, with A4 kept as the default.
  const ReadBack back = Read(
      "*Feature: PaperSize\n{\n    *DefaultOption: A4\n    *Option: LETTER\n    *Option: A4\n}\n");
  std::string include(back.include.begin(), back.include.end());
  std::string defaultText(back.defaultText.begin(), back.defaultText.end());
  const std::vector<std::string> block = Block(include, defaultText);
  EXPECT_EQ(DefaultOf(block), "    *DefaultOption: A4");
  EXPECT_EQ(Options(block), (std::vector<std::string>{"A4", "LETTER"}));
}

}  // namespace
