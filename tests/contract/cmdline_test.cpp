// The process command line and its splitting through the platform seam:
// the shell's rules for the program name, quotes and backslashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract_env.h"
#include "platform/platform.h"

namespace {

std::vector<std::u16string> SplitLine(const char16_t* line) {
  int count = -1;
  char16_t** arguments = plat::CommandLineToArgvW(line, &count);
  std::vector<std::u16string> out;
  if (arguments == nullptr) return out;
  for (int i = 0; i < count; ++i) out.emplace_back(arguments[i]);
  EXPECT_EQ(arguments[count], nullptr);
  plat::LocalFree(arguments);
  return out;
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(CommandLine, SplitsAsTheShellDoes) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> arguments;
  } const cases[] = {
      {u"p a b", {u"p", u"a", u"b"}},
      {u"p  \t a\t", {u"p", u"a"}},
      {u"\"C:\\Program Files\\p.exe\" a", {u"C:\\Program Files\\p.exe", u"a"}},
      {u"\"C:\\dir\\\" a", {u"C:\\dir\\", u"a"}},                 // no escapes in the program name
      {u"\"p q\"x y", {u"p q", u"x", u"y"}},                     // the name ends at its quote
      {u"C:\\a\"b c", {u"C:\\a\"b", u"c"}},
      {u" p", {u"", u"p"}},
      {u"p \"\"", {u"p", u""}},
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\\\\b", {u"p", u"a\\\\b"}},                          // backslashes without a quote
      {u"p a\\\"b", {u"p", u"a\"b"}},
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
      {u"p \"a\\\\\"", {u"p", u"a\\"}},
      {u"p \"a\"\"b c\"", {u"p", u"a\"b", u"c"}},                // "" inside quotes ends them
      {u"p \"\"\"a\"\"\"", {u"p", u"\"a\""}},
      {u"p a\"b\"c", {u"p", u"abc"}},
      {u"p \"unclosed arg", {u"p", u"unclosed arg"}},
      {u"p printer-1 save.folder=\"D:\\Fax Out\"", {u"p", u"printer-1", u"save.folder=D:\\Fax Out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    EXPECT_EQ(SplitLine(c.line), c.arguments);
  }
}

TEST(CommandLine, EmptyLineGivesTheProgramAndTheProcessLineSplits) {
  const std::vector<std::u16string> program = SplitLine(u"");
  ASSERT_EQ(program.size(), 1u);
  EXPECT_FALSE(program[0].empty());
  const char16_t* line = plat::GetCommandLineW();
  ASSERT_NE(line, nullptr);
  const std::vector<std::u16string> arguments = SplitLine(line);
  ASSERT_GE(arguments.size(), 1u);
  EXPECT_FALSE(arguments[0].empty());
  EXPECT_EQ(plat::GetCommandLineW(), line);  // the same text every time
}

}  // namespace
