// The printer description generator on an emulated machine: golden files for
// the markers and the three features it writes, the resolution list and its
// master units, the ColorMode and Orientation keyword rules, the feature
// block extent, and the description file that is missing or empty.
#include <string>
#include <vector>

#include "gpd_test_support.h"

namespace {

// The lines of a CR LF text.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  // A CR LF ends each line and a lone LF stays inside it; the last line needs no CR LF, and a text
  // ending in CR LF gives no empty last line: "a\r\n\r\n" gives {"a", ""} and "a\r\nb" gives {"a",
  // "b"}.
  while (from < text.size()) {
    size_t end = text.find("\r\n", from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

// Every line gets its CR LF, the last one too, so expected outputs built here end in CR LF; an
// empty list gives an empty text.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Lines of `text` that begin with `prefix`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : CrLfLines(text)) {
    // rfind with position 0 only tests for a prefix; the leading spaces in a prefix pick one
    // indentation depth, so four-space option lines and eight-space nested lines are told apart.
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// Adds nothing to GpdMachine but gives these tests their suite name.
class GpdGenerator : public GpdMachine {};

TEST_F(GpdGenerator, GoldenFiles) {
  struct Case {
    const char* golden;
    GpdTestRequest request;
  } const cases[] = {
      // Nothing regenerated: markers, line ends and every other byte.
      {"markers.expected.gpd", {}},
      // A request for a feature the template lacks changes nothing more.
      {"markers.expected.gpd", {.papersizeinclude = u"", .defpapersize = u""}},
      {"features.expected.gpd",
       {.dpiinclude = u"300x300;600x600", .defdpi = u"600x600", .orientation = u"",
        .deforientation = u"landscape", .colormode = u"all", .defcolormode = u"24bpp"}},
  };
  // One template feeds every case, so each golden file differs from the template only by what its
  // request regenerates; the whole output is compared, line ends included.
  const std::string templateBytes = GpdGolden("template.gpd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    EXPECT_EQ(Generated(templateBytes, c.request), GpdGolden(c.golden));
  }
}

TEST_F(GpdGenerator, SingleResolutionIsNamedByItsPair) {
  const std::string out = Generated("*Feature: Resolution\r\n{\r\n}\r\n",
                                    {.dpiinclude = u"600x600", .defdpi = u""});
  // With one pair offered and no default given, the default line names the pair itself rather than
  // an OptionN label, and the block between the template's braces is replaced whole; each Name
  // line keeps a space before its closing quote.
  EXPECT_EQ(out, CrLf({
                     "*Feature: Resolution",
                     "{",
                     "    *rcNameID: =RESOLUTION_DISPLAY",
                     "    *DefaultOption: 600x600",
                     "    *Option: 600x600",
                     "    {",
                     "        *Name: \"600 x 600 \" =DOTS_PER_INCH",
                     "        *DPI: PAIR(600, 600)",
                     "        *TextDPI: PAIR(600, 600)",
                     "        *SpotDiameter: 1",
                     "        *Command: CmdSendBlockData { *Cmd : \"\" }",
                     "    }",
                     "}",
                 }));
}

TEST_F(GpdGenerator, ResolutionListsDefaultsAndMasterUnits) {
  struct Case {
    const char16_t* include;
    const char16_t* defaultText;
    const char* defaultLine;
    std::vector<std::string> names;  // the pairs offered, in order
    const char* masterUnits;
  } const cases[] = {
      {u"600x600,300x300", u"", "Option2", {"600 x 600", "300 x 300"}, "PAIR(600, 600)"},
      {u"300x300;600x600", u"600x600", "Option2", {"300 x 300", "600 x 600"}, "PAIR(600, 600)"},
      {u"default", u"", "Option8",
       {"75 x 75", "100 x 100", "120 x 120", "150 x 150", "200 x 100", "200 x 200", "240 x 240",
        "300 x 300", "360 x 360", "400 x 400", "600 x 600"},
       "PAIR(3600, 3600)"},
      {u"  ", u"", "Option8", {}, "PAIR(3600, 3600)"},              // empty: the standard list
      {u",;,", u"", "Option8", {}, "PAIR(3600, 3600)"},             // separators only
      {u"Group1", u"2400", "Option14", {}, "PAIR(7200, 7200)"},
      {u"group0", u"", "Option8", {}, "PAIR(7200, 7200)"},
      {u"fax group2", u"204x196", "Option2", {"204 x 98", "204 x 196"}, "PAIR(204, 196)"},
      {u"group3", u"", "Option1", {"96 x 96", "144 x 144", "288 x 144", "288 x 288"}, "PAIR(288, 288)"},
      {u"group4", u"240x288", "Option2", {"240 x 144", "240 x 288"}, "PAIR(240, 288)"},
      // The first pair fixes the group; pairs of other groups are left out.
      {u"204x98,600x600", u"600x600", "204x98", {"204 x 98"}, "PAIR(204, 98)"},
      {u"999", u"", "300x300", {"300 x 300"}, "PAIR(300, 300)"},
      {u"1200", u"", "1200x1200", {"1200 x 1200"}, "PAIR(1200, 1200)"},
      {u"200 dpi; 200 by 100; 200", u"200-100", "Option2", {"200 x 200", "200 x 100"},
       "PAIR(200, 200)"},
      // An unknown pair reads as 300 x 300 of the first group.
      {u"300,777x1,600", u"7", "Option1", {"300 x 300", "600 x 600"}, "PAIR(600, 600)"},
      {u"96x96,240x144,144", u"", "Option1", {"96 x 96", "144 x 144"}, "PAIR(288, 288)"},
  };
  // The template's MasterUnits PAIR(1, 1) line is rewritten each time. With the standard list and
  // no default, Option8 points at its eighth entry, 300 x 300. In "200 dpi; 200 by 100; 200" the
  // repeated 200 is dropped, leaving two options, and the default "200-100" is the second,
  // Option2. The units follow the group rather than only the pairs offered: the last case keeps
  // just 96 x 96 and 144 x 144, yet gets PAIR(288, 288) like the group3 row.
  for (const Case& c : cases) {
    SCOPED_TRACE(emu::ToUtf8(c.include));
    const std::string out = Generated("*MasterUnits: PAIR(1, 1)\r\n*Feature: Resolution {}\r\n",
                                      {.dpiinclude = c.include, .defdpi = c.defaultText});
    EXPECT_EQ(LinesStarting(out, "*MasterUnits:"),
              std::vector<std::string>{std::string("*MasterUnits: ") + c.masterUnits});
    EXPECT_EQ(LinesStarting(out, "    *DefaultOption:"),
              std::vector<std::string>{std::string("    *DefaultOption: ") + c.defaultLine});
    // Rows with no names listed check only the units and the default line.
    if (c.names.empty()) continue;
    std::vector<std::string> names;
    for (const std::string& name : c.names) {
      names.push_back("        *Name: \"" + name + " \" =DOTS_PER_INCH");
    }
    EXPECT_EQ(LinesStarting(out, "        *Name:"), names);
  }
}

TEST_F(GpdGenerator, ColorModeAndOrientationKeywords) {
  struct Case {
    bool color;  // else orientation
    const char16_t* include;
    const char16_t* defaultText;  // nullptr: absent
    const char* defaultOption;
    std::vector<std::string> options;
  } const cases[] = {
      {true, u"", nullptr, "Mono", {"Mono", "24bpp"}},
      {true, u"all,mono", u"", "Mono", {"Mono", "24bpp"}},
      {true, u"overall", u"color", "24bpp", {"Mono", "24bpp"}},  // "all" inside a word
      {true, u"mono", u"color", "Mono", {"Mono"}},
      {true, u"24BPP", u"mono", "24bpp", {"24bpp"}},
      {true, u"BW and colour", u"", "Mono", {"Mono"}},
      {true, u"black, color", u"24bpp", "24bpp", {"Mono", "24bpp"}},
      {true, u"black, color", u"mono color", "Mono", {"Mono", "24bpp"}},
      {true, u"purple", u"red", "Mono", {"Mono", "24bpp"}},
      {false, u"all,portrait", u"landscape", "PORTRAIT", {"PORTRAIT"}},
      {false, u" ALL ", u"landscape", "LANDSCAPE_CC90", {"PORTRAIT", "LANDSCAPE_CC90"}},
      {false, u"Defs", nullptr, "PORTRAIT", {"PORTRAIT", "LANDSCAPE_CC90"}},
      {false, u"landscape", u"portrait", "LANDSCAPE_CC90", {"LANDSCAPE_CC90"}},
      {false, u"portrait landscape", u"landscape portrait", "PORTRAIT",
       {"PORTRAIT", "LANDSCAPE_CC90"}},
      {false, u"upright", u"Landscape", "LANDSCAPE_CC90", {"PORTRAIT", "LANDSCAPE_CC90"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(emu::ToUtf8(c.include));
    GpdTestRequest request;
    // A null default leaves the request's default unset, which differs from an empty text; the
    // first row relies on that.
    std::optional<std::u16string> defaultText;
    if (c.defaultText != nullptr) defaultText = c.defaultText;
    if (c.color) {
      request.colormode = c.include;
      request.defcolormode = defaultText;
    } else {
      request.orientation = c.include;
      request.deforientation = defaultText;
    }
    // The template holds only the empty feature block, so every DefaultOption and Option line
    // found was generated.
    const std::string out = Generated(
        c.color ? "*Feature: ColorMode\r\n{\r\n}\r\n" : "*Feature: Orientation\r\n{\r\n}\r\n", request);
    EXPECT_EQ(LinesStarting(out, "    *DefaultOption:"),
              std::vector<std::string>{std::string("    *DefaultOption: ") + c.defaultOption});
    std::vector<std::string> options;
    for (const std::string& option : c.options) options.push_back("    *Option: " + option);
    EXPECT_EQ(LinesStarting(out, "    *Option:"), options);
  }
}

TEST_F(GpdGenerator, FeatureBlockExtent) {
  // The complete ColorMode block generated for "mono" with an empty default; each case checks
  // which span of the template it replaces.
  const std::string block = CrLf({"*Feature: ColorMode", "{",
                                  "    *rcNameID: =COLOR_PRINTING_MODE_DISPLAY",
                                  "    *DefaultOption: Mono", "    *Option: Mono", "    {",
                                  "        *rcNameID: =MONO_DISPLAY", "        *DevNumOfPlanes: 1",
                                  "        *DevBPP: 1", "        *Color? : FALSE", "    }", "}"});
  struct Case {
    const char* name;
    std::string templateBytes;
    std::string expected;
  } const cases[] = {
      {"opening brace on the feature line", "*Feature: ColorMode {\n  *X: 1\n}\nafter\n",
       block + "after\r\n"},
      {"whole block on one line", "*Feature: ColorMode { *Option: Mono { } }\nkept\n",
       block + "kept\r\n"},
      {"braces inside quotes count", "*Feature: ColorMode\n{\n *Name: \"}{\"\n}\nafter\n",
       block + "after\r\n"},
      {"no brace before the next feature",
       "*Feature: ColorMode\n*Feature: Other\n{\n}\nafter\n", block + "after\r\n"},
      {"template ends inside the block", "before\n*Feature: ColorMode\n{\n{\n}\n",
       "before\r\n" + block},
      {"template ends on the feature line", "*Feature: ColorMode", block},
      {"name only contains the word", "*Feature: ColorModeExtra\n{\n}\n", block},
      {"keyword after a tab is no feature line", "\t*Feature: ColorMode\n{\n}\n",
       "\t*Feature: ColorMode\r\n{\r\n}\r\n"},
      {"keyword cut short", "*Feature ColorMode\n", "*Feature ColorMode\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The templates use bare LF, while every expected text has CR LF, so the rewrite also converts
    // the line ends of the lines kept.
    EXPECT_EQ(Generated(c.templateBytes, {.colormode = u"mono", .defcolormode = u""}), c.expected);
  }
}

TEST_F(GpdGenerator, MasterUnitsLine) {
  struct Case {
    const char* name;
    std::string line;
    GpdTestRequest request;
    const char* expected;
  } const cases[] = {
      {"marker, nothing regenerated", "*MasterUnits: [%masterunits]", {}, "*MasterUnits: PAIR(1200, 1200)"},
      {"marker, resolutions", "*MasterUnits: [%masterunits] ", {.dpiinclude = u"group2"},
       "*MasterUnits: PAIR(204, 196) "},
      {"no marker, resolutions", "  *masterunits: PAIR(1, 2) *% old", {.dpiinclude = u"300"},
       "*MasterUnits: PAIR(300, 300)"},
      {"no marker, colour only", "*MasterUnits: PAIR(1, 2)", {.colormode = u"mono"},
       "*MasterUnits: PAIR(1, 2)"},
      {"marker too long to fit", "*MasterUnits: " + std::string(230, 'x') + "[%masterunits]",
       {}, nullptr},
  };
  // The "no marker, resolutions" row shows the whole line rewritten, its indentation and trailing
  // comment lost, with the keyword matched regardless of case; with only colour requested, a line
  // without the marker is kept. In the last row the line is 14 + 230 + 14 = 258 bytes, and
  // PAIR(1200, 1200) is 16 bytes, which would make 260, not below the bound, so the line stays as
  // it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Generated(c.line + "\r\n", c.request);
    // A null expected text means the line must come back unchanged.
    EXPECT_EQ(out, (c.expected != nullptr ? std::string(c.expected) : c.line) + "\r\n");
  }
}

// A paper change without a resolution change takes the master units from
// the template's first "*MasterUnits:" line: the numbers after its last
// colon, 1200 for each that is missing.
TEST_F(GpdGenerator, MasterUnitsReadFromTheTemplate) {
  struct Case {
    const char* first;
    const char* units;
  } const cases[] = {
      {"*MasterUnits: PAIR(204, 196)", "PAIR(204, 196)"},
      {"  *MASTERUNITS: =x:PAIR(600 ; 300)", "PAIR(600, 300)"},
      {"*MasterUnits: PAIR(600)", "PAIR(600, 1200)"},
      {"*MasterUnits: [%masterunits]", "PAIR(1200, 1200)"},
      {"*MasterUnits: PAIR(0, 99999999999)", "PAIR(1200, 2147483647)"},
      {"*MasterUnit: PAIR(600, 600)", "PAIR(1200, 1200)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // The second line is the marker line, and with only a paper size requested it takes its units
    // from the first line. In PAIR(0, 99999999999) the 0 falls back to 1200 and the overlong
    // number stops at 2147483647. "*MasterUnit:" is not the keyword, so both numbers default.
    const std::string out =
        Generated(std::string(c.first) + "\n*MasterUnits: [%masterunits]\n", {.papersizeinclude = u"A4"});
    const std::string first = c.first;
    // A first line that itself holds the marker is rewritten with the default units too.
    const std::string expected =
        first.find("[%masterunits]") != std::string::npos ? "*MasterUnits: PAIR(1200, 1200)" : first;
    EXPECT_EQ(out, expected + "\r\n*MasterUnits: " + c.units + "\r\n");
  }
}

TEST_F(GpdGenerator, MarkersStayBelowTheLineBound) {
  // Each replacement is made while the line stays below 260 bytes: the
  // first name fits, the second would not, and replacing stops there. A
  // longer line keeps its marker even where the name is shorter.
  const char16_t path[] = u"C:\\d\\description-file.gpd";
  // The first line is 225 + 10 + 10 = 245 bytes; the first replacement makes it 225 + 20 + 10 =
  // 255, and the second would reach 265, so it stops. The second line starts at 312 bytes and is
  // left alone.
  const std::string head(225, 'a');
  PutFile(path, head + "[%gpdfile][%gpdfile]\r\n" + std::string(300, 'b') + "[%modelname]\n");
  // An empty request still fills the file-name markers.
  EXPECT_EQ(Run({}, path), 0);
  EXPECT_EQ(FileBytes(path), head + "description-file.gpd[%gpdfile]\r\n" + std::string(300, 'b') +
                                 "[%modelname]\r\n");
}

TEST_F(GpdGenerator, LongLinesAndNulBytesPassThroughWhole) {
  const std::string longLine(100000, 'L');
  // The NUL bytes neither end the line nor stop the marker after them from being replaced: 18
  // bytes come in, and the 10-byte marker becomes a 9-byte name, giving 17. The 100000-byte line
  // is not cut at the marker bound either.
  const std::string nul("*% a\0b [%gpdfile]\0", 18);
  const std::string out = Generated(longLine + "\n" + nul + "\n", {.colormode = u""});
  EXPECT_EQ(out, longLine + "\r\n" + std::string("*% a\0b qxfax.gpd\0", 17) + "\r\n");
}

TEST_F(GpdGenerator, FileNameMarkersFollowThePath) {
  struct Case {
    const char16_t* path;
    const char* expected;
  } const cases[] = {
      {u"C:\\drivers\\Fax.Model.GPD", "Fax.Model.GPD Fax.Model"},
      {u"C:/drivers/noext", "noext noext"},
      {u"C:\\drivers\\f\u00e4x.gpd", "f\xe4x.gpd f\xe4x"},  // in the ANSI code page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(emu::ToUtf8(c.path));
    // The gpdfile marker gives the file name with its extension, and modelname gives it without
    // the last one only, so "Fax.Model.GPD" gives "Fax.Model". A forward slash separates folders
    // too, and a non-ASCII name is written in the ANSI code page.
    PutFile(c.path, "[%gpdfile] x\r\n[%modelname] x\r\n");
    EXPECT_EQ(Run({}, c.path), 0);
    const std::string out = FileBytes(c.path);
    const std::string expected = c.expected;
    const size_t blank = expected.find(' ');
    // Each expected text holds the two results separated by its first space.
    EXPECT_EQ(out, expected.substr(0, blank) + " x\r\n" + expected.substr(blank + 1) + " x\r\n");
  }
}

TEST_F(GpdGenerator, MissingOrEmptyDescriptionFileChangesNothing) {
  // A missing description file makes the run return -1 without creating the file.
  EXPECT_EQ(Run({.colormode = u"mono"}), -1);
  EXPECT_FALSE(FileExists(kGpdPath));
  PutFile(kGpdPath, "");
  // An empty file also returns -1, and the snapshot shows no file anywhere was changed.
  const auto before = Snapshot();
  EXPECT_EQ(Run({.colormode = u"mono"}), -1);
  EXPECT_EQ(FileBytes(kGpdPath), "");
  EXPECT_EQ(Snapshot(), before);
  GeneratorRequest noPath;
  // A request with no path given fails the same way.
  EXPECT_EQ(GenerateGpdFile(&noPath), -1);
}

}  // namespace
