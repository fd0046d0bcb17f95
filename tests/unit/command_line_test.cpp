// Command-line parsing: joining arguments, flags, the assignment split and
// the texts that end a run before it looks at any printer.
#include "cfg/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Repeat(char16_t c, size_t count) { return std::u16string(count, c); }

// Joins the given arguments behind a program name, as the run does.
std::u16string Join(std::vector<std::u16string> arguments) {
  // The pointers refer into program and into the by-value copies in arguments, and both outlive
  // the JoinArguments call. The copies give data() a writable buffer.
  std::vector<char16_t*> pointers;
  std::u16string program = u"ovrixcfg.exe";
  pointers.push_back(program.data());
  for (auto& argument : arguments) pointers.push_back(argument.data());
  TextBuffer out;
  // The count includes the program name. The program name itself never appears in the output, as
  // Join({}) giving "" shows.
  JoinArguments(static_cast<int>(pointers.size()), pointers.data(), out);
  return out;
}

// Each argument gets its blank, even an empty one: {"", "a"} joins to "  a".
TEST(JoinArguments, PutsOneBlankBeforeEveryArgument) {
  EXPECT_EQ(Join({}), u"");
  EXPECT_EQ(Join({u"My Fax", u"save.folder=D:\\x"}), u" My Fax save.folder=D:\\x");
  EXPECT_EQ(Join({u"", u"a"}), u"  a");
}

// The joined text holds at most kTextCapacity - 1 = 259 units. In the last case, " " + 200 c's
// uses 201 units and the second blank makes 202, leaving room for 57 d's; "e" is then dropped.
TEST(JoinArguments, CutsLongCommandLinesAt259Characters) {
  const std::u16string joined = Join({Repeat(u'a', 10000)});
  EXPECT_EQ(joined.size(), kTextCapacity - 1);
  EXPECT_EQ(joined, u" " + Repeat(u'a', 258));
  // Exact fit: 1 blank + 258 characters.
  EXPECT_EQ(Join({Repeat(u'b', 258)}).size(), 259u);
  // Many arguments: the last one that fits is cut, the rest are dropped.
  EXPECT_EQ(Join({Repeat(u'c', 200), Repeat(u'd', 100), u"e"}).size(), 259u);
}

// proceeds is the expected result of ParseCommandText. The remaining fields are what the request
// must hold when it proceeds.
struct ParseCase {
  const char* name;
  std::u16string text;  // as joined: every argument behind a blank
  bool proceeds;
  std::u16string printer;
  std::u16string key;
  std::u16string value;
  bool show;
  bool setDefault;
  bool assignment;
};

// Only meaningful fields are compared when the run proceeds.
const ParseCase kParseCases[] = {
    {"plain assignment", u" Fax image.fileformat=3", true, u"Fax", u"image.fileformat", u"3",
     false, false, true},
    {"no printer name", u" image.fileformat=3", true, u"", u"image.fileformat", u"3", false,
     false, true},
    {"blanks around equals", u" My Fax  save.folder  =  D:\\Faxes ", true, u"My Fax",
     u"save.folder", u"D:\\Faxes", false, false, true},
    {"value with equals splits at the last", u" Fax text.x=a=b", true, u"Fax", u"text.x=a",
     u"b", false, false, true},
    {"printer name with blanks and full stops", u" Fax v2.0 image.fileformat=3", true,
     u"Fax v2.0", u"image.fileformat", u"3", false, false, true},
    {"value with blanks and full stops", u" Fax save.folder=D:\\My Faxes\\a.b", true, u"Fax",
     u"save.folder", u"D:\\My Faxes\\a.b", false, false, true},
    {"empty value", u" Fax save.folder=", true, u"Fax", u"save.folder", u"", false, false,
     true},
    {"quotes become blanks", u" \"My Fax\" \"save.folder=C:\\a b\"", true, u"My Fax",
     u"save.folder", u"C:\\a b", false, false, true},
    {"no full stop is no assignment", u" Fax key=value", false, u"", u"", u"", false, false,
     false},
    {"no full stop with -show keeps the text before the equals", u" Fax -show key=value", true,
     u"Fax  key", u"", u"value", true, false, false},
    {"equals without full stop with -setdefault", u" Fax=1 -setdefault", true, u"Fax", u"",
     u"1", false, true, false},
    {"-show alone", u" -show", true, u"", u"", u"", true, false, false},
    {"flags in capitals", u" Fax -SHOW -SetDefault", true, u"Fax", u"", u"", true, true, false},
    {"flag inside a word", u" Fax-show image.x=1", true, u"Fax", u"image.x", u"1", true, false,
     true},
    {"flag between words leaves two blanks", u" My -show Fax", true, u"My  Fax", u"", u"", true,
     false, false},
    {"every occurrence of a flag goes", u" -show Fax -show", true, u"Fax", u"", u"", true, false,
     false},
    {"-silent is removed and does nothing", u" Fax -silent image.x=1", true, u"Fax", u"image.x",
     u"1", false, false, true},
    {"-silent alone asks for nothing", u" Fax -silent", false, u"", u"", u"", false, false,
     false},
    {"-setdefault keeps a parsed assignment", u" Fax -setdefault image.x=1", true, u"Fax",
     u"image.x", u"1", false, true, true},
    {"printer name only", u" Fax", false, u"", u"", u"", false, false, false},
    {"only blanks and quotes", u"  \"\" \" ", false, u"", u"", u"", false, false, false},
    {"two characters", u" ab", false, u"", u"", u"", false, false, false},
    {"quotes trimmed to two characters", u" \"ab\"", false, u"", u"", u"", false, false, false},
    {"-help anywhere", u" Fax -help", false, u"", u"", u"", false, false, false},
    {"-help inside a value", u" Fax save.folder=D:\\my-help", false, u"", u"", u"", false, false,
     false},
    {"-examples in a value", u" Fax save.folder=D:\\my-examples", false, u"", u"", u"", false,
     false, false},
    {"-EXAMPLES in capitals", u" -EXAMPLES", false, u"", u"", u"", false, false, false},
    {"-example with -show", u" Fax -show -Example", false, u"", u"", u"", false, false, false},
    {"first character is never the equals", u" =a.b", false, u"", u"", u"", false, false,
     false},
    {"full stop at the first character does not count", u" .b=c", false, u"", u"", u"", false,
     false, false},
};

// Each text is copied into a zeroed buffer, because ParseCommandText works on a TextBuffer rather
// than on the u16string.
TEST(ParseCommandText, Table) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.name);
    TextBuffer text = {};
    CopyBounded(text, kTextCapacity, c.text.c_str());
    CommandRequest request;
    const bool proceeds = ParseCommandText(text, &request);
    // If this fails, the ASSERT ends the whole test, so no later case runs on a mismatch.
    ASSERT_EQ(proceeds, c.proceeds);
    // request is never initialised here, so its fields are read only when the run proceeds.
    if (!proceeds) continue;
    EXPECT_EQ(std::u16string(request.printerName), c.printer);
    EXPECT_EQ(std::u16string(request.key), c.key);
    EXPECT_EQ(std::u16string(request.value), c.value);
    EXPECT_EQ(request.show, c.show);
    EXPECT_EQ(request.setDefault, c.setDefault);
    EXPECT_EQ(request.assignment, c.assignment);
  }
}

// textAfter is what SplitAssignment leaves in the text it edits in place. A split can fail yet
// still cut the text and fill value, as "Fax ab=c" leaves "Fax ab" and "c".
struct SplitCase {
  const char* name;
  std::u16string text;
  bool found;
  std::u16string textAfter;
  std::u16string key;
  std::u16string value;
};

// The three-character limit and the cut at the equals sign, directly.
const SplitCase kSplitCases[] = {
    {"three characters are too few", u"a.=", false, u"a.=", u"", u""},
    {"four characters suffice", u"a.b=", true, u"", u"a.b", u""},
    {"no equals leaves the text", u"Fax a.b", false, u"Fax a.b", u"", u""},
    {"no full stop leaves the text cut", u"Fax ab=c", false, u"Fax ab", u"", u"c"},
    {"full stop after the equals does not count", u"Fax ab=c.d", false, u"Fax ab", u"",
     u"c.d"},
    {"key is the word with the last full stop", u"P a.b c.d=1", true, u"P a.b", u"c.d", u"1"},
};

TEST(SplitAssignment, Table) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    TextBuffer text = {};
    CopyBounded(text, kTextCapacity, c.text.c_str());
    TextBuffer key;
    TextBuffer value;
    // found is true only when the text before the equals sign ends in a word holding a full stop.
    // The cases show that "a.=" is too short at three characters, and that a full stop after the
    // equals sign does not count.
    EXPECT_EQ(SplitAssignment(text, key, value), c.found);
    EXPECT_EQ(std::u16string(text), c.textAfter);
    EXPECT_EQ(std::u16string(key), c.key);
    EXPECT_EQ(std::u16string(value), c.value);
  }
}

// "Fax save.folder=" is 16 units. The blank that Join adds moves argument index i to joined index
// i + 1, so the whole pair sits at 251 and 252, and the cut at 259 units drops the rest and the
// "x" argument.
TEST(ParseCommandText, LongTextsStayBounded) {
  // A value that fills the buffer, ending in half a surrogate pair.
  std::u16string argument = u"Fax save.folder=" + Repeat(u'v', 300);
  argument[250] = 0xD83D;
  argument[251] = 0xDE00;
  std::u16string joined = Join({argument, u"x"});
  ASSERT_EQ(joined.size(), 259u);
  // Joined index 258 is the last unit kept, so the text now ends in a lone high surrogate.
  joined[258] = 0xD83D;  // the cut falls inside a pair
  TextBuffer text = {};
  CopyBounded(text, kTextCapacity, joined.c_str());
  CommandRequest request;
  ASSERT_TRUE(ParseCommandText(text, &request));
  EXPECT_EQ(std::u16string(request.printerName), u"Fax");
  EXPECT_EQ(std::u16string(request.key), u"save.folder");
  // The 17 units before the value are the blank, "Fax " and "save.folder=", and the value keeps
  // everything after them, including the lone surrogate.
  EXPECT_EQ(TextLength(request.value), 259u - 17u);
  EXPECT_EQ(request.value[TextLength(request.value) - 1], char16_t{0xD83D});
}

}  // namespace
