// 8-bit search, comparison and replacement used on printer description text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/ansi_text.h"

namespace {

// Only ASCII letters fold, so byte E9 matches E9 but not C9. A match returns a pointer into text
// at the match's start; an empty pattern matches at offset 0, and no match gives nullptr.
TEST(FindNoCaseA, Cases) {
  const struct {
    const char* name;
    const char* text;
    const char* pattern;
    long index;
  } cases[] = {
      {"folded", "*Feature: PaperSize", "*feature: papersize", 0},
      {"inside", "xx*Option: A4", "OPTION", 3},
      {"empty pattern at start", "abc", "", 0},
      {"absent", "abc", "abd", -1},
      {"longer than text", "ab", "abc", -1},
      {"high bytes exact only", "\xc9t\xe9", "\xe9", 2},
      {"high bytes not folded", "\xc9t", "\xe9", -1},
  };
  for (const auto& c : cases) {
    const char* hit = FindNoCaseA(c.text, c.pattern);
    if (c.index < 0) {
      EXPECT_EQ(hit, nullptr) << "case " << c.name;
    } else {
      EXPECT_EQ(hit, c.text + c.index) << "case " << c.name;
    }
  }
}

// The result is the difference of the original bytes, read as unsigned, at the first position
// where they still differ after folding. For example, 'aC' against 'ab' gives 'C' - 'b', and a
// text that ends early contributes 0.
TEST(CompareNoCaseA, Cases) {
  const struct {
    const char* name;
    const char* a;
    const char* b;
    size_t n;
    int result;
  } cases[] = {
      {"equal ignoring case", "Letter", "LETTER", 6, 0},
      {"difference of unconverted bytes", "abc", "aBd", 3, 'c' - 'd'},
      {"case difference counts when letters differ", "aC", "ab", 2, 'C' - 'b'},
      {"only n compared", "abcX", "abcY", 3, 0},
      {"n zero", "a", "b", 0, 0},
      {"a shorter", "ab", "abc", 5, 0 - 'c'},
      {"both end", "ab", "AB", 10, 0},
      {"unsigned bytes", "\xe9", "a", 1, 0xe9 - 'a'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareNoCaseA(c.a, c.b, c.n), c.result) << "case " << c.name;
  }
}

// bound counts the terminator: 'xyz.xyz' needs 7 characters plus one, so a bound of 8 admits both
// replacements and 7 stops before the second. A bound of 0 permits no growth. The scan resumes
// after each inserted replacement, so replacing 'a' with 'aa' ends at 'aa'.
TEST(ReplaceAllA, Cases) {
  const struct {
    const char* name;
    const char* text;
    const char* pattern;
    const char* replacement;
    size_t bound;
    const char* result;
  } cases[] = {
      {"every occurrence", "a=1; a=2", "a=", "b:", 0, "b:1; b:2"},
      {"case-sensitive", "Ab ab", "ab", "x", 0, "Ab x"},
      {"default bound forbids growth", "ab", "a", "xy", 0, "ab"},
      {"shrinking", "aaaa", "aa", "b", 0, "bb"},
      {"bound allows growth", "a.a", "a", "xyz", 8, "xyz.xyz"},
      {"stops at bound", "a.a", "a", "xyz", 7, "xyz.a"},
      {"replacement holds pattern", "a", "a", "aa", 10, "aa"},
      {"empty pattern", "abc", "", "x", 10, "abc"},
  };
  for (const auto& c : cases) {
    char buffer[64] = {};
    std::strcpy(buffer, c.text);
    ReplaceAllA(buffer, c.pattern, c.replacement, c.bound);
    EXPECT_STREQ(buffer, c.result) << "case " << c.name;
  }
}

}  // namespace
