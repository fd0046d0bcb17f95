// The description file's line reader, keyword tests and feature-block extent.
#include "printer/gpd_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects every line until NextLine reports the end. A LineView is text plus length and is not
// terminated, so the string is built from both.
std::vector<std::string> Lines(const std::string& data) {
  LineReader reader = MakeLineReader(data.data(), data.size());
  std::vector<std::string> lines;
  LineView line;
  while (NextLine(&reader, &line)) lines.emplace_back(line.text, line.length);
  return lines;
}

LineView View(const std::string& text) { return LineView{text.data(), text.size()}; }

// CR LF, LF, LF CR and a lone CR each end one line. Two ends in a row, such as CR CR, give an
// empty line. A final line end adds no empty line, and an embedded NUL stays inside the line.
TEST(GpdLineReader, FourKindsOfLineEnd) {
  struct Case {
    std::string data;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\rb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"last", {"last"}},
      {"", {}},
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.data), c.lines) << c.data;
}

// The reader keeps where the next line ends lie; moving its position back,
// or making it as a plain record, still gives the right lines.
TEST(GpdLineReader, RewoundOrPlainReaderReadsAfresh) {
  // "three" ends in LF, so it is not ended by CR LF, while "one" is.
  const std::string data = "one\r\ntwo\rthree\nfour";
  LineReader reader = MakeLineReader(data.data(), data.size());
  LineView line;
  ASSERT_TRUE(NextLine(&reader, &line));
  ASSERT_TRUE(NextLine(&reader, &line));
  ASSERT_TRUE(NextLine(&reader, &line));
  EXPECT_EQ(std::string(line.text, line.length), "three");
  EXPECT_FALSE(EndedByCrLf(reader, line));
  reader.position = 0;
  ASSERT_TRUE(NextLine(&reader, &line));
  EXPECT_EQ(std::string(line.text, line.length), "one");
  EXPECT_TRUE(EndedByCrLf(reader, line));
  // The third field is the start position: 5 is just past "one\r\n", so the first line read is
  // "two".
  LineReader plain{data.data(), data.size(), 5};
  ASSERT_TRUE(NextLine(&plain, &line));
  EXPECT_EQ(std::string(line.text, line.length), "two");
}

// Keywords match without regard to case and may follow blanks but not a tab, and the whole keyword
// must be present. LineContains finds a case-blind substring anywhere in the line.
TEST(GpdLineReader, KeywordNeedsTheWholeWordAfterLeadingSpaces) {
  EXPECT_TRUE(LineStartsWith(View("   *feature: X"), "*Feature:"));
  EXPECT_FALSE(LineStartsWith(View("\t*Feature: X"), "*Feature:"));
  EXPECT_FALSE(LineStartsWith(View("*Feat"), "*Feature:"));
  EXPECT_FALSE(LineStartsWith(View(""), "*Feature:"));
  EXPECT_TRUE(LineContains(View("*Feature: InputBin PaperSize"), "papersize"));
  EXPECT_FALSE(LineContains(View("Paper"), "PaperSize"));
}

// SkipFeatureBlock gets the feature line just read and counts braces from that line on, including
// braces inside quotes. Reading then resumes at the first line after the balancing brace.
TEST(GpdLineReader, FeatureBlockEndsWhereItsBracesBalance) {
  struct Case {
    const char* data;
    const char* next;  // the first line after the block, "" at the end
  } cases[] = {
      {"*Feature: A\n{\n  *Option: x\n  {\n  }\n}\nafter\n", "after"},
      {"*Feature: A {\n  x\n}\nafter\n", "after"},
      {"*Feature: A { *Option: x { } }\nafter\n", "after"},
      // Braces count inside quoted text too.
      {"*Feature: A\n{ *Cmd: \"{\"\n}\n}\nafter\n", "after"},
      {"*Feature: A\n{\n{\n}\n", ""},
  };
  for (const Case& c : cases) {
    std::string data = c.data;
    LineReader reader = MakeLineReader(data.data(), data.size());
    LineView line;
    ASSERT_TRUE(NextLine(&reader, &line));
    SkipFeatureBlock(&reader, line);
    // Its result is not checked: where the block never balances, the expected text is empty.
    NextLine(&reader, &line);
    EXPECT_EQ(std::string(line.text, line.length), c.next) << c.data;
  }
}

}  // namespace
