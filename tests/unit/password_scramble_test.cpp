// The stored form of the e-mail password: the exact scrambled text of known
// passwords, round trips up to the longest that fits, refusal beyond it,
// plain-text passwords taken as they are, and stored texts that are no
// valid scrambled form.
#include <gtest/gtest.h>

#include <string>

#include "features/password_scramble.h"
#include "util/text.h"

namespace {

std::u16string Scrambled(const std::u16string& plain) {
  TextBuffer stored = {u'x'};
  EXPECT_TRUE(ScramblePassword(plain.c_str(), stored));
  return stored;
}

std::u16string Unscrambled(const std::u16string& stored) {
  TextBuffer plain = {u'x'};
  UnscramblePassword(stored.c_str(), plain);
  return plain;
}

TEST(PasswordScramble, KnownStoredForms) {
  // UTF-16LE bytes, each exclusive-or its position, in Base64.
  EXPECT_EQ(Scrambled(u"secret"), u"********cwFnA2cFdAdtCX4L");
  EXPECT_EQ(Scrambled(u"**********x"), u"********KgEoAy4FLAciCSALJg0kDzoROBNsFQ==");
  EXPECT_EQ(Scrambled(u""), u"");
  EXPECT_EQ(Unscrambled(u"********cwFnA2cFdAdtCX4L"), u"secret");
}

TEST(PasswordScramble, RoundTripUpToTheLongestThatFits) {
  for (size_t length = 1; length <= kLongestScrambledPassword; ++length) {
    std::u16string plain;
    for (size_t i = 0; i < length; ++i) plain += static_cast<char16_t>(u'!' + (i * 7) % 90);
    plain[0] = length % 3 == 0 ? u'*' : plain[0];
    const std::u16string stored = Scrambled(plain);
    EXPECT_LE(stored.size(), kTextCapacity - 1) << length;
    EXPECT_EQ(Unscrambled(stored), plain) << length;
  }
  // Eight and more asterisks, characters beyond ASCII and a surrogate pair.
  for (const std::u16string plain : {u"********", u"**********secret", u"P\u00e4\u00df w\u20acrt",
                                     u"\U0001F511key", u"\u0100\u0201\u0302"}) {
    EXPECT_EQ(Unscrambled(Scrambled(plain)), plain);
  }
}

TEST(PasswordScramble, LongerPasswordIsRefused) {
  const std::u16string fits(kLongestScrambledPassword, u'a');
  EXPECT_EQ(Scrambled(fits).size(), 256u);
  TextBuffer stored = {u'x'};
  const std::u16string tooLong(kLongestScrambledPassword + 1, u'a');
  EXPECT_FALSE(ScramblePassword(tooLong.c_str(), stored));
  EXPECT_EQ(stored[0], 0);
  const std::u16string longest(kTextCapacity - 1, u'b');
  EXPECT_FALSE(ScramblePassword(longest.c_str(), stored));
}

TEST(PasswordScramble, StoredTextsWithoutEightAsterisksArePlain) {
  for (const std::u16string stored : {u"", u"secret", u"*******x", u"*******", u" ********abc",
                                      u"\u00e9********"}) {
    EXPECT_EQ(Unscrambled(stored), stored);
  }
}

TEST(PasswordScramble, AnyScrambledLookingTextGivesADefinedPassword) {
  const struct {
    std::u16string stored;
    std::u16string plain;
  } cases[] = {
      {u"********", u""},
      {u"********=", u""},
      // A lone byte stands as a unit of its own; outside characters skipped.
      {u"********YQ", u"a"},
      {u"********Y!Q?", u"a"},
      // Decoding stops at '='.
      {u"********cwFnA2cFdAdtCX4L=YWFh", u"secret"},
      // The text ends at its first zero character.
      {u"********YQECA2YFZQc=", u"a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Unscrambled(c.stored), c.plain);
  // The longest stored text decodes to at most 94 characters.
  std::u16string longest = u"********" + std::u16string(kTextCapacity - 9, u'/');
  const std::u16string plain = Unscrambled(longest);
  EXPECT_EQ(plain.size(), 94u);
}

}  // namespace
