// Contract of WideCharToMultiByte and MultiByteToWideChar for the ANSI code
// page (1252) and UTF-8: conversions, the -1 length, size queries and short
// buffers.
#include <gtest/gtest.h>

#include <string>

#include "contract_env.h"
#include "platform/platform.h"
#include "profile_calls.h"

namespace contract {
namespace {

using namespace std::literals;

// Asks for the size with a null buffer and 0, then converts into exactly that many bytes, which
// the second call must return; the explicit length keeps the terminator out.
std::string ToBytes(uint32_t codePage, std::u16string_view text) {
  int needed = plat::WideCharToMultiByte(codePage, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::string out(static_cast<size_t>(needed), '\0');
  int written = plat::WideCharToMultiByte(codePage, text.data(), static_cast<int>(text.size()),
                                          out.data(), needed);
  EXPECT_EQ(written, needed);
  return out;
}

// The same size query and exact-fit conversion in the other direction.
std::u16string FromBytes(uint32_t codePage, std::string_view bytes) {
  int needed = plat::MultiByteToWideChar(codePage, bytes.data(), static_cast<int>(bytes.size()),
                                         nullptr, 0);
  std::u16string out(static_cast<size_t>(needed), u'\0');
  int written = plat::MultiByteToWideChar(codePage, bytes.data(), static_cast<int>(bytes.size()),
                                          out.data(), needed);
  EXPECT_EQ(written, needed);
  return out;
}

TEST(CodePage, AnsiIsWindows1252) {
  struct Case {
    const char* name;
    std::u16string_view text;
    std::string_view bytes;
  };
  // Each case must convert both ways; the undefined bytes of the 80..9F block map to and from the
  // C1 control with the same value.
  const Case cases[] = {
      {"ascii", u"plain text", "plain text"},
      {"latin-1", u"n\u00E9 \u00FF\u00A0", "n\xE9 \xFF\xA0"},
      {"80..9F", u"\u20AC\u201A\u0192\u2122\u0178", "\x80\x82\x83\x99\x9F"},
      {"undefined bytes", u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToBytes(plat::kCpAcp, c.text), c.bytes) << c.name;
    EXPECT_EQ(Show(FromBytes(plat::kCpAcp, c.bytes)), Show(c.text)) << c.name;
  }
  // Characters outside the code page take their best-fit byte where Windows
  // has one (Greek omega, Latin letters with other marks, typographic
  // variants), else '?'.
  const struct {
    const char* name;
    std::u16string_view text;
    std::string_view bytes;
  } outside[] = {
      {"no best fit", u"\u65E5\u0400x", "??x"},
      {"Greek capital omega", u"F\u00e4x \u03A9", "F\xE4x O"},
      {"Latin Extended-A", u"\u0100\u0107\u0141", "AcL"},
      {"full-width letters", u"\uFF21\uFF41", "Aa"},
  };
  // Only encoding is checked: best-fit and '?' lose the character, so the bytes do not decode back
  // to the text.
  for (const auto& c : outside) EXPECT_EQ(ToBytes(plat::kCpAcp, c.text), c.bytes) << c.name;
}

TEST(CodePage, Utf8RoundTripsAndReplacesBadInput) {
  // The four characters take 1, 2, 3 and 4 UTF-8 bytes, and the last one takes two UTF-16 units,
  // so every sequence length is covered.
  std::u16string text = u"a\u00E4\u20AC\U0001F600";
  std::string bytes = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(ToBytes(plat::kCpUtf8, text), bytes);
  EXPECT_EQ(Show(FromBytes(plat::kCpUtf8, bytes)), Show(text));

  struct Case {
    const char* name;
    std::string_view bytes;
    std::u16string_view text;
  };
  // Each bad sequence gives U+FFFD; in the overlong case each of the two bytes is replaced on its
  // own.
  const Case bad[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated sequence", "a\xE2\x82", u"a\uFFFD"},
      {"invalid lead", "\xFF", u"\uFFFD"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
  };
  for (const Case& c : bad) {
    EXPECT_EQ(Show(FromBytes(plat::kCpUtf8, c.bytes)), Show(c.text)) << c.name;
  }
  // An encoded surrogate never comes out as one; how many U+FFFD it gives
  // differs between systems.
  std::u16string surrogate = FromBytes(plat::kCpUtf8, "a\xED\xA0\x80z");
  // The 'a', at least one U+FFFD and the 'z'.
  ASSERT_GE(surrogate.size(), 3u);
  EXPECT_EQ(surrogate.front(), u'a');
  EXPECT_EQ(surrogate.back(), u'z');
  for (size_t i = 1; i + 1 < surrogate.size(); ++i) EXPECT_EQ(surrogate[i], u'\uFFFD');
  // A lone surrogate is encoded as U+FFFD.
  EXPECT_EQ(ToBytes(plat::kCpUtf8, u"x\xD800y"sv), "x\xEF\xBF\xBDy");
}

TEST(CodePage, LengthsAndBuffers) {
  char bytes[8] = {};
  // With -1 the input ends at its terminator, which is converted and counted, so three letters
  // give 4.
  EXPECT_EQ(plat::WideCharToMultiByte(plat::kCpAcp, u"abc", -1, nullptr, 0), 4) << "terminator counted";
  EXPECT_EQ(plat::WideCharToMultiByte(plat::kCpAcp, u"abc", -1, bytes, 4), 4) << "exact fit";
  EXPECT_EQ(std::string(bytes, 4), "abc\0"s);
  EXPECT_EQ(plat::WideCharToMultiByte(plat::kCpAcp, u"abc", -1, bytes, 3), 0) << "one short";
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  // The euro sign takes three UTF-8 bytes, so 2 is one short.
  EXPECT_EQ(plat::WideCharToMultiByte(plat::kCpUtf8, u"\u20AC", 1, bytes, 2), 0) << "one short";
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  // A zero length is an invalid parameter, not an empty result; ConvertThroughCodePage skips the
  // call for an empty text.
  EXPECT_EQ(plat::WideCharToMultiByte(plat::kCpAcp, u"abc", 0, bytes, 8), 0) << "empty input";
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);

  char16_t units[8] = {};
  // With -1 the terminator comes out too: 'a', the 'ä' from its two bytes, and the terminator make
  // 3.
  EXPECT_EQ(plat::MultiByteToWideChar(plat::kCpUtf8, "a\xC3\xA4", -1, nullptr, 0), 3);
  EXPECT_EQ(plat::MultiByteToWideChar(plat::kCpUtf8, "a\xC3\xA4", -1, units, 3), 3);
  EXPECT_EQ(Show(std::u16string_view(units, 3)), Show(u"a\u00E4\0"sv));
  // Three single-byte ANSI characters need three units.
  EXPECT_EQ(plat::MultiByteToWideChar(plat::kCpAcp, "abc", 3, units, 2), 0) << "one short";
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  // A null input with a nonzero length is refused the same way as a zero length.
  EXPECT_EQ(plat::MultiByteToWideChar(plat::kCpAcp, nullptr, 3, units, 8), 0) << "no input";
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);
}

// One buffer as both input and output is refused, never converted over itself
// (as the Windows documentation of both calls says).
TEST(CodePage, TheSameBufferForInputAndOutputIsRefused) {
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine converts a buffer over itself where Windows refuses it");
  for (uint32_t codePage : {plat::kCpAcp, plat::kCpUtf8}) {
    SCOPED_TRACE(codePage);
    // asBytes views the same 16 bytes that hold "abc", so input and output overlap exactly.
    char16_t units[8] = u"abc";
    auto* asBytes = reinterpret_cast<char*>(units);
    EXPECT_EQ(plat::WideCharToMultiByte(codePage, units, -1, asBytes, sizeof units), 0);
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);
    EXPECT_EQ(Show(std::u16string_view(units, 3)), Show(u"abc"sv)) << "input left as it was";
    char bytes[16] = "abc";
    auto* asUnits = reinterpret_cast<char16_t*>(bytes);
    // asUnits aliases bytes with room for 8 units, the same 16 bytes.
    EXPECT_EQ(plat::MultiByteToWideChar(codePage, bytes, -1, asUnits, 8), 0);
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);
    // The input bytes must be left untouched, as in the first half.
    EXPECT_EQ(std::string(bytes, 3), "abc");
  }
}

}  // namespace
}  // namespace contract
