// Bounded copy and append at the buffer edges, the ASCII-folding search with
// its 259-character window, replacement in place, trimming.
#include <gtest/gtest.h>

#include <string>

#include "util/text.h"

namespace {

// Builds long runs of one character for the cases at the edge of the 259-character search window.
std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

// Filled in past the capacity; if that cell has changed, something wrote outside the buffer it was
// given.
constexpr char16_t kGuard = u'#';

// Capacity counts characters including the terminator; kept is the length of text expected in the
// buffer afterwards.
struct CopyCase {
  const char* name;
  size_t sourceLength;
  size_t capacity;
  uint32_t code;
  size_t kept;
};

// At most capacity - 1 characters are copied and a terminator is always written. A source that
// does not fit gives kTextTruncated: 259 or 300 characters into 260 both keep 259, and capacity 1
// keeps only the terminator.
TEST(CopyBounded, BufferEdges) {
  const CopyCase cases[] = {
      {"300 into 260", 300, 260, kTextTruncated, 259},
      {"exact fit", 259, 260, kTextOk, 259},
      {"one too long", 260, 260, kTextTruncated, 259},
      {"short", 5, 260, kTextOk, 5},
      {"empty source", 0, 260, kTextOk, 0},
      {"capacity 1", 3, 1, kTextTruncated, 0},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string source;
    // The letters cycle a to z, so a copy from the wrong offset would fail the comparison.
    for (size_t i = 0; i < c.sourceLength; ++i) source += static_cast<char16_t>(u'a' + i % 26);
    char16_t buffer[400];
    std::fill(std::begin(buffer), std::end(buffer), kGuard);
    EXPECT_EQ(CopyBounded(buffer, c.capacity, source.c_str()), c.code);
    EXPECT_EQ(std::u16string(buffer), source.substr(0, c.kept));
    // Index capacity is the first cell outside the allowed range.
    EXPECT_EQ(buffer[c.capacity], kGuard) << "wrote past the capacity";
  }
}

// A zero capacity or a null destination returns kTextInvalidArg and writes nothing. A null source
// instead counts as empty text: it returns kTextOk and stores a lone terminator.
TEST(CopyBounded, InvalidArgumentsLeaveDestinationAlone) {
  char16_t buffer[4] = {u'x', u'y', 0, kGuard};
  EXPECT_EQ(CopyBounded(buffer, 0, u"abc"), kTextInvalidArg);
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_EQ(CopyBounded(nullptr, 4, u"abc"), kTextInvalidArg);
  EXPECT_EQ(CopyBounded(buffer, 4, nullptr), kTextOk);
  EXPECT_EQ(buffer[0], 0);
}

struct AppendCase {
  const char* name;
  std::u16string start;
  std::u16string source;
  size_t capacity;
  uint32_t code;
  std::u16string result;
};

// The capacity covers the whole buffer, existing text included. "ab" + "cd" needs 4 characters
// plus the terminator, so 5 fits exactly, while 4 keeps "abc" and reports truncation. A
// destination that is already full is left as it is and is also reported as truncated.
TEST(AppendBounded, BufferEdges) {
  const AppendCase cases[] = {
      {"fits", u"ab", u"cd", 10, kTextOk, u"abcd"},
      {"exact fit", u"ab", u"cd", 5, kTextOk, u"abcd"},
      {"one short", u"ab", u"cd", 4, kTextTruncated, u"abc"},
      {"destination full", u"abc", u"d", 4, kTextTruncated, u"abc"},
      {"empty source", u"ab", u"", 3, kTextOk, u"ab"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.name);
    char16_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), kGuard);
    // The start text is copied with the full 16 so that it is whole whatever capacity the append
    // is then given.
    CopyBounded(buffer, 16, c.start.c_str());
    EXPECT_EQ(AppendBounded(buffer, c.capacity, c.source.c_str()), c.code);
    EXPECT_EQ(std::u16string(buffer), c.result);
    EXPECT_EQ(buffer[c.capacity], kGuard);
  }
}

// A destination with no terminator inside its capacity cannot be appended to; it gets
// kTextInvalidArg and none of its cells change.
TEST(AppendBounded, UnterminatedDestinationIsLeftUnchanged) {
  TextBuffer buffer;
  std::fill(std::begin(buffer), std::end(buffer), u'z');
  EXPECT_EQ(AppendBounded(buffer, kTextCapacity, u"more"), kTextInvalidArg);
  for (char16_t c : buffer) ASSERT_EQ(c, u'z');
  EXPECT_EQ(AppendBounded(buffer, 0, u"more"), kTextInvalidArg);
}

// The limit caps the count even when the text goes on. TextEquals is case-sensitive, compares the
// whole length, and treats null as the empty text.
TEST(TextLength, StopsAtLimitAndNull) {
  EXPECT_EQ(TextLength(u"abcdef"), 6u);
  EXPECT_EQ(TextLength(u"abcdef", 4), 4u);
  EXPECT_EQ(TextLength(nullptr), 0u);
  EXPECT_TRUE(TextEquals(u"Ab", u"Ab"));
  EXPECT_FALSE(TextEquals(u"Ab", u"ab"));
  EXPECT_FALSE(TextEquals(u"Ab", u"Abc"));
  EXPECT_TRUE(TextEquals(nullptr, u""));
}

struct FindCase {
  const char* name;
  std::u16string text;
  std::u16string pattern;
  long index;  // -1: not found
};

// Only ASCII letters fold, so É matches É but not é, and an empty pattern never matches. Only the
// first 259 characters of the text are searched: a hit starting at 258 is found, one at 259 is
// not, and a match at 257 that needs index 259 is missed.
TEST(FindNoCase, Cases) {
  const FindCase cases[] = {
      {"upper pattern in lower text", u"my printer -show", u"-SHOW", 11},
      {"inside a word", u"noshowing", u"SHOW", 2},
      {"first occurrence", u"abABab", u"ab", 0},
      {"absent", u"abc", u"abd", -1},
      {"accented capital not folded", u"\u00e9t\u00e9", u"\u00c9", -1},
      {"accented exact match", u"x\u00c9", u"\u00c9", 1},
      {"empty pattern", u"abc", u"", -1},
      {"empty text", u"", u"a", -1},
      {"pattern longer than text", u"ab", u"abc", -1},
      {"at index 258 (last in window)", Repeat(u'a', 258) + u"Z", u"z", 258},
      {"beyond the window", Repeat(u'a', 259) + u"Z", u"z", -1},
      {"straddles the window", Repeat(u'a', 257) + u"xyz", u"xyz", -1},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const char16_t* hit = FindNoCase(c.text.c_str(), c.pattern.c_str());
    if (c.index < 0) {
      EXPECT_EQ(hit, nullptr);
    } else {
      ASSERT_NE(hit, nullptr);
      // The index is the distance of the returned pointer from the start of the text.
      EXPECT_EQ(hit - c.text.c_str(), c.index);
    }
  }
  // A null text or a null pattern gives null, with no search made.
  EXPECT_EQ(FindNoCase(static_cast<const char16_t*>(nullptr), u"a"), nullptr);
  EXPECT_EQ(FindNoCase(u"a", nullptr), nullptr);
}

// The pattern is also cut to its first 259 characters, so 300 'A's match a text of just 259 'a's
// at its start.
TEST(FindNoCase, LongPatternMatchesOnItsFirst259Characters) {
  const std::u16string text = Repeat(u'a', 259);
  const std::u16string pattern = Repeat(u'A', 300);
  EXPECT_EQ(FindNoCase(text.c_str(), pattern.c_str()), text.c_str());
}

// A bound of 0 selects the default bound; any other value is a limit that the result length must
// stay below.
struct ReplaceCase {
  const char* name;
  std::u16string text;
  std::u16string pattern;
  std::u16string replacement;
  size_t bound;
  std::u16string result;
};

// Every occurrence is replaced from left to right, and the search goes on after the inserted text,
// so replacing "a" with "aa" gives "aaaa" and not an endless loop. A replacement is made only
// while the new length stays below the bound. For example, "a.a.a" grows to 7 and then 9, and a
// third replacement would reach 11, so with bound 10 it stops there.
TEST(ReplaceNoCase, Cases) {
  const ReplaceCase cases[] = {
      {"two occurrences removed", u"a -SHOW b -show c", u"-show", u"", 260, u"a  b  c"},
      {"same length", u"xAx", u"a", u"b", 260, u"xbx"},
      {"replacement holds pattern", u"aa", u"a", u"aa", 260, u"aaaa"},
      {"longer stops before the bound", u"a.a.a", u"a", u"xyz", 10, u"xyz.xyz.a"},
      {"result reaching bound refused", u"ab", u"a", u"xyz", 4, u"ab"},
      {"result one below bound", u"ab", u"a", u"xyz", 5, u"xyzb"},
      {"default bound allows one more", u"a-a", u"a", u"bb", 0, u"bb-a"},
      {"default bound shrinking", u"abab", u"ab", u"c", 0, u"cc"},
      {"absent", u"abc", u"x", u"y", 260, u"abc"},
      {"empty pattern", u"abc", u"", u"y", 260, u"abc"},
      {"whole text", u"Flag", u"FLAG", u"", 260, u""},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer buffer;
    CopyBounded(buffer, kTextCapacity, c.text.c_str());
    ReplaceNoCase(buffer, c.pattern.c_str(), c.replacement.c_str(), c.bound);
    EXPECT_EQ(std::u16string(buffer), c.result);
  }
}

// Each replacement adds one character: 257 becomes 258 and then 259. A third would reach the bound
// of 260, so only two are made and the result still fits the buffer.
TEST(ReplaceNoCase, FullBufferStaysInside) {
  TextBuffer buffer;
  CopyBounded(buffer, kTextCapacity, Repeat(u'a', 257).c_str());
  ReplaceNoCase(buffer, u"a", u"bb", kTextCapacity);
  EXPECT_EQ(std::u16string(buffer), u"bbbb" + Repeat(u'a', 255));
}

TEST(ReplaceNoCase, PatternLongerThanSearchWindowNeverReadsPastText) {
  // Only the first 259 characters of the pattern are searched, so a text
  // shorter than the pattern can match; the replacement must then not move
  // characters from beyond the text's end.
  char16_t buffer[400];
  std::fill(std::begin(buffer), std::end(buffer), kGuard);
  const std::u16string text = Repeat(u'a', 280);
  std::copy(text.begin(), text.end(), buffer);
  buffer[280] = 0;
  // The first 259 pattern characters match the 280 'a's, yet the text must come out unchanged,
  // with no characters taken from past its terminator.
  ReplaceNoCase(buffer, Repeat(u'a', 300).c_str(), u"", 400);
  EXPECT_EQ(std::u16string(buffer), text);
}

// Every occurrence is replaced, not just the first; a null text is accepted and does nothing.
TEST(ReplaceChar, ReplacesEvery) {
  char16_t text[] = u"a\"b\"c";
  ReplaceChar(text, u'"', u' ');
  EXPECT_EQ(std::u16string(text), u"a b c");
  ReplaceChar(nullptr, u'a', u'b');
}

// Only spaces are trimmed, from both ends; a leading tab stays, as "\ta " shows.
TEST(TrimBlanks, Cases) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"  a b  ", u"a b"}, {u"ab", u"ab"}, {u"   ", u""}, {u"", u""}, {u"\ta ", u"\ta"},
  };
  for (const auto& [in, out] : cases) {
    TextBuffer buffer;
    CopyBounded(buffer, kTextCapacity, in.c_str());
    TrimBlanks(buffer);
    EXPECT_EQ(std::u16string(buffer), out) << "input '" << std::string(in.begin(), in.end()) << "'";
  }
}

}  // namespace
