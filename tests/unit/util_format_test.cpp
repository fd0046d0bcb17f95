// FormatBounded: conversions checked against the C library's printf on the
// same format, and truncation at the buffer edges.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "util/text.h"

// The reference formats come from tables, not literals.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

// Zero-extends each byte, so formats and values must be ASCII for the comparison with snprintf to
// hold.
std::u16string Widen(const char* text) {
  std::u16string out;
  for (; *text != 0; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return out;
}

// Keeps the low byte of each unit; the compared outputs are ASCII, so nothing is lost.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

// One integer conversion, compared with snprintf of the same format.
TEST(FormatBounded, IntegersMatchPrintf) {
  const char* formats[] = {"%d",  "%i",   "%02d", "%5d",  "%-5d|", "%+d",  "% d",  "%05d",
                           "%.3d", "%8.3d", "%-08d|", "%.0d", "%u",   "%x",   "%X",   "%#x",
                           "%#X",  "%08x", "%#08x", "%o",   "%#o",  "%+05d", "%-+6d|"};
  const int32_t values[] = {0, 7, -7, 42, 123456, INT32_MIN, INT32_MAX, -1};
  for (const char* format : formats) {
    for (int32_t value : values) {
      char expected[64];
      // The C library's snprintf on the same format and int32 value sets the expectation, so every
      // flag, width and precision here must behave as in C.
      std::snprintf(expected, sizeof expected, format, value);
      TextBuffer out;
      EXPECT_EQ(FormatBounded(out, kTextCapacity, Widen(format).c_str(), value), kTextOk);
      EXPECT_EQ(Narrow(out), expected) << "format " << format << " value " << value;
    }
  }
}

// C wants "0" here; not every C library agrees, so it is not compared.
TEST(FormatBounded, AlternateOctalOfZeroWithNoDigits) {
  TextBuffer out;
  FormatBounded(out, kTextCapacity, u"%#.0o|%.0d|%#.0x|", 0, 0, 0);
  EXPECT_EQ(std::u16string(out), u"0|||");
}

TEST(FormatBounded, FloatsMatchPrintf) {
  const char* formats[] = {"%7.4f", "%f",  "%.0f", "%#.0f", "%-9.2f|", "%+.3f", "%09.3f",
                           "%e",    "%.2E", "%g",   "%G",    "%.3g",    "%10.1f", "% f"};
  const double values[] = {0.0, 1.0, -1.5, 2.5, 0.125, 3.14159265, 1234567.891, 1e-7, -0.0, 1e300};
  for (const char* format : formats) {
    for (double value : values) {
      // 1e300 under %f prints 301 integer digits and '.000000', which is 308 characters and more
      // than a TextBuffer holds; hence the larger buffers and the capacity of 600.
      char expected[512];
      std::snprintf(expected, sizeof expected, format, value);
      char16_t out[600];
      EXPECT_EQ(FormatBounded(out, 600, Widen(format).c_str(), value), kTextOk);
      EXPECT_EQ(Narrow(out), expected) << "format " << format << " value " << value;
    }
  }
}

TEST(FormatBounded, SevenFourAsWrittenToSettingsFiles) {
  TextBuffer out;
  // Width 7 with 4 decimals: 2.5 gets one leading blank, while 25.4 fills the field exactly.
  FormatBounded(out, kTextCapacity, u"%7.4f", 2.5);
  EXPECT_EQ(std::u16string(out), u" 2.5000");
  FormatBounded(out, kTextCapacity, u"%7.4f", 25.4);
  EXPECT_EQ(std::u16string(out), u"25.4000");
}

TEST(FormatBounded, TextAndCharacters) {
  struct Case {
    const char* name;
    const char16_t* format;
    const char16_t* argument;
    std::u16string result;
  } cases[] = {
      {"plain", u"GenerateGPDFile(%s) failed", u"C:\\x.gpd", u"GenerateGPDFile(C:\\x.gpd) failed"},
      {"null", u"[%s]", nullptr, u"[(null)]"},
      {"width", u"[%6s]", u"ab", u"[    ab]"},
      {"left", u"[%-6s]", u"ab", u"[ab    ]"},
      {"precision", u"[%.2s]", u"abcdef", u"[ab]"},
      {"non-ASCII kept", u"%s!", u"\u00e9\u4e2d", u"\u00e9\u4e2d!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer out;
    EXPECT_EQ(FormatBounded(out, kTextCapacity, c.format, c.argument), kTextOk);
    EXPECT_EQ(std::u16string(out), c.result);
  }
  TextBuffer out;
  // %c takes a char16_t and honours width and '-'; %% writes a single percent sign and takes no
  // argument.
  FormatBounded(out, kTextCapacity, u"%c%3c|%-3c|%%", u'a', u'b', u'\u00e9');
  EXPECT_EQ(std::u16string(out), u"a  b|\u00e9  |%");
  // Each * takes an int from the arguments ahead of its value: width 4 for 7, left-justified width
  // 3 for 8, and precision 2 for 1.0.
  FormatBounded(out, kTextCapacity, u"%*d|%-*d|%.*f", 4, 7, 3, 8, 2, 1.0);
  EXPECT_EQ(std::u16string(out), u"   7|8  |1.00");
  FormatBounded(out, kTextCapacity, u"%d:%02d:%02d---", 9, 5, 3);
  EXPECT_EQ(std::u16string(out), u"9:05:03---");
}

TEST(FormatBounded, UnknownConversionIsCopiedAndTakesNoArgument) {
  TextBuffer out;
  // %y and %ld are both copied as written and consume nothing, so 5 goes to %d; the trailing lone
  // % is copied too.
  FormatBounded(out, kTextCapacity, u"%y %ld %d %", 5);
  EXPECT_EQ(std::u16string(out), u"%y %ld 5 %");
}

TEST(FormatBounded, TruncatesAtTheEdges) {
  struct Case {
    const char* name;
    size_t capacity;
    uint32_t code;
    std::u16string result;
  } cases[] = {
      {"large enough", 20, kTextOk, u"abc-12345"},
      {"exact fit", 10, kTextOk, u"abc-12345"},
      {"one short", 9, kTextTruncated, u"abc-1234"},
      {"capacity 1", 1, kTextTruncated, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char16_t out[32];
    std::fill(std::begin(out), std::end(out), u'#');
    // Capacity counts the terminator: 'abc-12345' is 9 characters and needs 10. With a capacity of
    // 9, the last digit is dropped and kTextTruncated is returned, and out[capacity] keeping '#'
    // shows that nothing is written beyond the given capacity.
    EXPECT_EQ(FormatBounded(out, c.capacity, u"%s-%d", u"abc", 12345), c.code);
    EXPECT_EQ(std::u16string(out), c.result);
    EXPECT_EQ(out[c.capacity], u'#');
  }
  char16_t untouched[2] = {u'q', 0};
  // A capacity of 0 leaves no room even for a terminator, so the call returns kTextInvalidArg and
  // writes nothing.
  EXPECT_EQ(FormatBounded(untouched, 0, u"x"), kTextInvalidArg);
  EXPECT_EQ(untouched[0], u'q');
}

TEST(FormatBounded, HugeWidthIsCutNotLooped) {
  TextBuffer out;
  // A width of two billion is not padded out in full: the output stops at 259 characters, the most
  // that kTextCapacity leaves room for.
  EXPECT_EQ(FormatBounded(out, kTextCapacity, u"%*d", 2000000000, 1), kTextTruncated);
  EXPECT_EQ(TextLength(out), 259u);
  const std::u16string long300(300, u'x');
  EXPECT_EQ(FormatBounded(out, kTextCapacity, u"<%s>", long300.c_str()), kTextTruncated);
  // '<' plus 258 'x's makes those same 259 characters, so the closing '>' is lost.
  EXPECT_EQ(std::u16string(out), u"<" + long300.substr(0, 258));
}

}  // namespace
