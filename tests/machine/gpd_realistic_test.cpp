// The generator on realistic description files of several hundred lines,
// with CR LF, LF and mixed line ends and at 1 MB: every line outside the
// regenerated feature blocks comes through unchanged. The expected output is
// worked out here from the template's own lines and the blocks the
// generator writes for a bare feature.
#include <map>
#include <string>
#include <vector>

#include "gpd_test_support.h"

namespace {

// Splits at CR, LF, CR LF or LF CR: two different end characters in a row count as one end, while
// two equal ones end two lines. For example, "a\r\n\nb" gives "a", "" and "b". A final line end
// adds no empty last line.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    lines.push_back(bytes.substr(at, end - at));
    at = end;
    if (at < bytes.size()) {
      const bool pair = at + 1 < bytes.size() && (bytes[at + 1] == '\r' || bytes[at + 1] == '\n') &&
                        bytes[at + 1] != bytes[at];
      at += pair ? 2 : 1;
    }
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines, const std::vector<std::string>& ends) {
  std::string bytes;
  // Line i takes ends[i % ends.size()], so the six mixed ends cycle through the template; ends
  // must not be empty.
  for (size_t i = 0; i < lines.size(); ++i) bytes += lines[i] + ends[i % ends.size()];
  return bytes;
}

std::string Lower(std::string text) {
  // Only ASCII letters are lowered, which is all the keywords and feature words need.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

bool Contains(const std::string& line, const char* word) {
  return Lower(line).find(Lower(word)) != std::string::npos;
}

bool StartsWith(const std::string& line, const char* keyword) {
  // Only leading spaces are skipped, and the comparison ignores case; an empty or all-space line
  // never starts with a keyword.
  const size_t first = line.find_first_not_of(' ');
  return first != std::string::npos && Lower(line.substr(first)).rfind(Lower(keyword), 0) == 0;
}

void ReplaceAll(std::string* line, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains from is not
  // replaced again.
  for (size_t at = line->find(from); at != std::string::npos; at = line->find(from, at + to.size())) {
    line->replace(at, from.size(), to);
  }
}

class GpdRealistic : public GpdMachine {
 protected:
  // The feature words the request regenerates, in the generator's order.
  static std::vector<const char*> Words(const GpdTestRequest& request) {
    std::vector<const char*> words;
    if (request.dpiinclude) words.push_back("Resolution");
    // Resolutions imply new master units, and master units rewrite the paper sizes, so dpiinclude
    // alone also regenerates PaperSize.
    if (request.papersizeinclude || request.dpiinclude) words.push_back("PaperSize");
    if (request.colormode) words.push_back("ColorMode");
    if (request.orientation) words.push_back("Orientation");
    return words;
  }

  // The template's lines with markers replaced, the master units line
  // rewritten and each regenerated feature block replaced.
  std::string Expected(const std::string& templateBytes, const GpdTestRequest& request) {
    std::map<std::string, std::string> blocks;
    for (const char* word : Words(request)) {
      // Each block is what the generator writes for a bare feature under the same request, which
      // is what it writes in place of any block of that feature.
      blocks[word] = Generated(std::string("*Feature: ") + word + "\r\n{\r\n}\r\n", request);
    }
    // Every master units line becomes this one, whatever value the template gave it.
    const std::string unitsLine = Generated("*MasterUnits: PAIR(1200, 1200)\r\n", request);
    std::string expected;
    const std::vector<std::string> lines = SplitLines(templateBytes);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      ReplaceAll(&line, "[%gpdfile]", "qxfax.gpd");
      ReplaceAll(&line, "[%modelname]", "qxfax");
      if (StartsWith(line, "*MasterUnits:")) {
        expected += unitsLine;
        continue;
      }
      const char* word = nullptr;
      if (StartsWith(line, "*Feature:")) {
        for (const char* candidate : Words(request)) {
          // The first word in Words order found anywhere in the line, ignoring case, wins; this is
          // why a feature that only contains "Orientation" is replaced too.
          if (word == nullptr && Contains(line, candidate)) word = candidate;
        }
      }
      if (word == nullptr) {
        // Kept lines are always re-ended with CR LF, whatever end they had in the template.
        expected += line + "\r\n";
        continue;
      }
      expected += blocks[word];
      long opened = 0, closed = 0;
      for (size_t j = i;; ++j) {
        // Braces are counted from the feature line itself. For example, "*Feature: ColorMode", "{"
        // and "}" give counts (0,0), (1,0) and (1,1), and the loop stops on the third line. A
        // one-line "{ }" stops on its own line.
        for (char c : lines[j]) opened += c == '{', closed += c == '}';
        // i is left on the block's last line, so the outer loop's ++i resumes after the block.
        i = j;
        if ((opened > 0 && opened == closed) || j + 1 == lines.size()) break;
      }
    }
    return expected;
  }

  void ExpectRegenerated(const std::string& templateBytes, const GpdTestRequest& request) {
    const std::string expected = Expected(templateBytes, request);
    const std::string out = Generated(templateBytes, request);
    // Comparing the sizes, then the bytes through EXPECT_TRUE, keeps gtest from printing both
    // megabyte strings on a mismatch.
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
  }
};

const GpdTestRequest kRequests[] = {
    {.colormode = u"color", .defcolormode = u""},
    {.orientation = u"landscape", .deforientation = u""},
    {.papersizeinclude = u"A4;LETTER", .defpapersize = u"A4", .dpiinclude = u"group2",
     .defdpi = u"204x196"},
    {.papersizeinclude = u"A4", .defpapersize = u"A4", .dpiinclude = u"300;600", .defdpi = u"600",
     .orientation = u"all", .deforientation = u"landscape", .colormode = u"all",
     .defcolormode = u"24bpp"},
    {.papersizeinclude = u"LETTER", .defpapersize = u""},
};

TEST_F(GpdRealistic, EveryLineEndAndFeature) {
  const std::vector<std::string> lines = SplitLines(GpdGolden("realistic.gpd"));
  ASSERT_GT(lines.size(), 500u);
  const struct {
    const char* name;
    std::vector<std::string> ends;
  } styles[] = {
      {"CR LF", {"\r\n"}},
      {"LF", {"\n"}},
      {"mixed", {"\r\n", "\n", "\n\r", "\r", "\n", "\r\n"}},
  };
  for (const auto& style : styles) {
    const std::string templateBytes = Join(lines, style.ends);
    for (size_t r = 0; r < std::size(kRequests); ++r) {
      // Names the line-end style and request of a failing case.
      SCOPED_TRACE(std::string(style.name) + ", request " + std::to_string(r));
      ExpectRegenerated(templateBytes, kRequests[r]);
    }
  }
}

TEST_F(GpdRealistic, OrientationAlsoReplacesFeaturesThatOnlyContainTheWord) {
  const std::string out = Generated(GpdGolden("realistic.gpd"), kRequests[1]);
  size_t count = 0;
  for (size_t at = out.find("*Feature: Orientation\r\n"); at != std::string::npos;
       at = out.find("*Feature: Orientation\r\n", at + 1)) {
    ++count;
  }
  // The generated Orientation feature heads both of the blocks that were replaced, and no line of
  // either old block survives.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(out.find("BookletOrientation"), std::string::npos);
  EXPECT_EQ(out.find("LANDSCAPE_CC270"), std::string::npos);
}

TEST_F(GpdRealistic, OneMegabyteTemplate) {
  std::string templateBytes = GpdGolden("realistic.gpd") + "\r\n*Feature: Watermarks\r\n{\r\n";
  // Each option line holds balanced braces and percent signs inside a feature that no request
  // regenerates, until the template reaches 1 MiB (1048576 bytes).
  for (int n = 0; templateBytes.size() < (1u << 20); ++n) {
    templateBytes += "    *Option: Mark" + std::to_string(n) + " { *Name: \"%d%% {nested}\" }\r\n";
  }
  templateBytes += "}\r\n*Feature: ColorMode\r\n{\r\n}\r\n*% end\r\n";
  // Request 0 regenerates only ColorMode and request 3 all four features; both replace the bare
  // ColorMode block after the 1 MiB of options.
  for (const GpdTestRequest& request : {kRequests[0], kRequests[3]}) {
    ExpectRegenerated(templateBytes, request);
  }
}

}  // namespace
