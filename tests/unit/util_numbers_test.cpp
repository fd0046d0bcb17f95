// Integer and decimal parsing of command-line and file values.
#include <gtest/gtest.h>

#include "util/numbers.h"

namespace {

// ParseInteger skips leading blanks and tabs, takes at most one sign placed right before the
// digits, reads ASCII digits only and stops at the first other character. Text with no digits in
// that position gives 0. Digits accumulate in 32 bits, so large values wrap modulo 2^32 instead of
// clamping: 2147483648 becomes INT32_MIN, 4294967301 = 2^32 + 5 becomes 5, and 10^23 - 1 leaves
// 4135583743.
TEST(ParseInteger, Cases) {
  const struct {
    const char* name;
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {"empty", u"", 0},
      {"digits then letters", u"12abc", 12},
      {"negative", u"-7", -7},
      {"plus", u"+7", 7},
      {"leading blanks and tabs", u" \t 42", 42},
      {"trailing blanks", u"42  ", 42},
      {"blank after sign", u"- 7", 0},
      {"two signs", u"+-7", 0},
      {"letters only", u"abc", 0},
      {"leading zeros", u"007", 7},
      {"largest", u"2147483647", INT32_MAX},
      {"smallest", u"-2147483648", INT32_MIN},
      {"one beyond wraps", u"2147483648", INT32_MIN},
      {"2^32 wraps to 0", u"4294967296", 0},
      {"2^32+5", u"4294967301", 5},
      {"many digits", u"99999999999999999999999", static_cast<int32_t>(4135583743u)},
      {"full-width digit stops", u"1\uff12", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.value) << "case " << c.name;
  }
  // A null text is accepted and reads as 0, the same as an empty one.
  EXPECT_EQ(ParseInteger(nullptr), 0);
}

// ParseDecimal reads narrow text: an optional sign, an optional integer part, a point, and an
// exponent that is used only when digits follow it ("2e" stays 2.0). The words inf and nan,
// hexadecimal, and values outside the double range all give 0.0, and a comma ends the number.
TEST(ParseDecimal, Cases) {
  const struct {
    const char* name;
    const char* text;
    double value;
  } cases[] = {
      {"empty", "", 0.0},
      {"integer", "25", 25.0},
      {"fraction", "2.5400", 2.54},
      {"leading blanks and sign", "  -0.75", -0.75},
      {"plus", "+1.5", 1.5},
      {"no integer part", ".5", 0.5},
      {"trailing point", "3.", 3.0},
      {"exponent", "1.5e2", 150.0},
      {"negative exponent", "25E-1", 2.5},
      {"exponent without digits", "2e", 2.0},
      {"comma is not a separator", "2,5", 2.0},
      {"trailing text", "21.0cm", 21.0},
      {"letters", "abc", 0.0},
      {"lone point", ".", 0.0},
      {"infinity refused", "inf", 0.0},
      {"nan refused", "nan", 0.0},
      {"hex refused", "0x10", 0.0},
      {"out of range", "1e999", 0.0},
  };
  for (const auto& c : cases) {
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so "2.5400" against 2.54 and "25E-1"
    // against 2.5 do not depend on exact rounding.
    EXPECT_DOUBLE_EQ(ParseDecimal(c.text), c.value) << "case " << c.name;
  }
  EXPECT_EQ(ParseDecimal(nullptr), 0.0);
}

}  // namespace
