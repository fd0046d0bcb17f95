// Contract of the profile reads: how a file is parsed and what
// GetPrivateProfileStringW, GetPrivateProfileSectionW and
// GetPrivateProfileSectionNamesW return, buffer edges included. The same
// source runs against the emulation and against the real calls.
#include <gtest/gtest.h>

#include <string>

#include "contract_env.h"
#include "platform/platform.h"
#include "profile_calls.h"

namespace contract {
namespace {

using namespace std::literals;

// Lines of every kind the parser meets; comments below name what each shows.
const std::string kParsing =
    "[  Sec One  ]\r\n"                 // blanks inside the brackets
    "key1 = value1 \r\n"                // blanks around '=' and at the end
    "\t key2\t=\t\"quoted\"  \r\n"      // quotes after trimming
    "single='single'\r\n"
    "empty=\r\n"
    "blankq=\"\"\r\n"
    "inner=\"a\"b\"\r\n"
    "spaced=\" a \"\r\n"
    "mismatch=\"mismatch'\r\n"
    "lone=\"\r\n"
    "key11 = a = b\r\n"                 // split at the first '='
    "=no name\r\n"
    "noequals\r\n"
    ";key8=x\r\n"                       // a comment, yet found by name
    "#key9=y\r\n"                       // not a comment
    "k=in;line\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "nul=ab\0cd\r\n"s                   // a NUL ends what is read of a line
    "\0\r\n"s
    "ctrlz=\x1Av\x1A\r\n"
    " [Indented]\n"                     // LF only
    "i=1\r"                             // CR only
    "[Sec3]   junk\n"
    "s3=3\r\r\n"
    "[Sec4]]\n\r"
    "s4=4\r\n"
    "[Sec Two\r\n"                      // no ']': an entry of [Sec4]]
    "after=bad\r\n"
    "[A]\r\n"
    "a1=first\r\n"
    "[a]\r\n"
    "a1=second\r\n"
    "a2=only second\r\n"
    "[\xC4rger]\r\n"                    // non-ASCII letters match exactly
    "u=\xE4\r\n"
    "[Last]\r\n"
    "last=no line end";

// Each case reads through ReadString, so "<default>" as an expected value means the key was not
// found. The second case shows that section and key names match without regard to ASCII case,
// after blanks and tabs are trimmed.
TEST(ProfileRead, StringValuesFollowTheParsingRules) {
  std::u16string file = PutProfile(u"parsing.ini", kParsing);
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* expected;
  };
  // The header "[Sec4]]" names section "Sec4]", while "[Sec3]   junk" names "Sec3". The unclosed
  // "[Sec Two" is an entry of "Sec4]", which is why "after" is found there. Of two same-named keys
  // or sections, only the first copy is searched. The non-ASCII first letter of the last header
  // must match in case, while its ASCII letters need not.
  const Case cases[] = {
      {u"Sec One", u"key1", u"value1"},
      {u"  sec one  ", u" KEY1\t", u"value1"},
      {u"Sec One", u"key2", u"quoted"},
      {u"Sec One", u"single", u"single"},
      {u"Sec One", u"empty", u""},
      {u"Sec One", u"blankq", u""},
      {u"Sec One", u"inner", u"a\"b"},
      {u"Sec One", u"spaced", u" a "},
      {u"Sec One", u"mismatch", u"\"mismatch'"},
      {u"Sec One", u"lone", u"\""},
      {u"Sec One", u"key11", u"a = b"},
      {u"Sec One", u"", u"no name"},
      {u"Sec One", u"noequals", u"<default>"},
      {u"Sec One", u";key8", u"x"},
      {u"Sec One", u"#key9", u"y"},
      {u"Sec One", u"k", u"in;line"},
      {u"Sec One", u"dup", u"first"},
      {u"Sec One", u"nul", u"ab"},
      {u"Sec One", u"ctrlz", u"v"},
      {u"Sec One", u"missing", u"<default>"},
      {u"Indented", u"i", u"1"},
      {u"Sec3", u"s3", u"3"},
      {u"Sec4]", u"s4", u"4"},
      {u"Sec4", u"s4", u"<default>"},
      {u"Sec4]", u"after", u"bad"},
      {u"Sec Two", u"after", u"<default>"},
      {u"a", u"a1", u"first"},
      {u"A", u"a2", u"<default>"},
      {u"\u00C4RGER", u"u", u"\u00E4"},
      {u"\u00E4rger", u"u", u"<default>"},
      {u"Last", u"last", u"no line end"},
      {u"Nowhere", u"key1", u"<default>"},
  };
  // Comparing the Show forms makes a failure print NULs and non-ASCII units legibly, and the
  // message names the section and key of the case.
  for (const Case& c : cases) {
    EXPECT_EQ(Show(ReadString(file, c.section, c.key)), Show(c.expected))
        << "case [" << Show(c.section) << "] " << Show(c.key);
  }
}

// GetSection returns each entry with the blanks around '=' and at both ends removed, but with
// quotes kept. The ';' line and blank lines are dropped. The '#' line, the bare name, the entry
// without a name and the unclosed "[Bad" header are all listed as entries.
TEST(ProfileRead, SectionListsEntriesAsWritten) {
  std::u16string file = PutProfile(
      u"entries.ini",
      "[R]\r\n  a  =  1  \r\n;c=1\r\n\r\n#h=2\r\nq=\"x\"\r\n=v\r\nbare\r\n[Bad\r\n"
      "[Empty]\r\n\r\n;only a comment\r\n[A]\r\na=1\r\n[a]\r\nb=2\r\n");
  EXPECT_EQ(Show(ReadSection(file, u"R")), Show(u"a=1\0#h=2\0q=\"x\"\0=v\0bare\0[Bad\0"sv));
  // The section name is matched regardless of case.
  EXPECT_EQ(Show(ReadSection(file, u"r")), Show(u"a=1\0#h=2\0q=\"x\"\0=v\0bare\0[Bad\0"sv));
  // [A] and [a] are one name, and only the first copy's entries come back, so b=2 is not listed.
  EXPECT_EQ(Show(ReadSection(file, u"a")), Show(u"a=1\0"sv)) << "first of two copies";
  // GetSection does not trim the requested name.
  Guarded spaced(8);
  // With " R " no section is found: the result is 0 and the first two cells are NULs, an empty
  // list.
  EXPECT_EQ(plat::GetPrivateProfileSectionW(u" R ", spaced.data(), 8, file.c_str()), 0u);
  EXPECT_EQ(Show(spaced.Head(2)), Show(u"\0\0"sv));

  Guarded empty(8);
  // A section holding only a blank line and a comment lists nothing; here only the first cell is
  // required to be NUL.
  EXPECT_EQ(plat::GetPrivateProfileSectionW(u"Empty", empty.data(), 8, file.c_str()), 0u);
  EXPECT_EQ(empty.cells[0], u'\0');

  Guarded missing(8);
  // A missing section gives the same empty list as the spaced name.
  EXPECT_EQ(plat::GetPrivateProfileSectionW(u"Nope", missing.data(), 8, file.c_str()), 0u);
  EXPECT_EQ(Show(missing.Head(2)), Show(u"\0\0"sv));
}

TEST(ProfileRead, SectionWithoutNameIsInvalid) {
  std::u16string file = PutProfile(u"entries.ini", "[R]\r\na=1\r\n");
  Guarded buffer(8);
  // A null section fails with kErrorInvalidParameter before any cell is written, so the whole
  // buffer and its guard still hold kUntouched.
  EXPECT_EQ(plat::GetPrivateProfileSectionW(nullptr, buffer.data(), 8, file.c_str()), 0u);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidParameter);
  EXPECT_EQ(buffer.cells, std::u16string(8 + kGuardCells, kUntouched));
}

// A list that does not fit with a cell to spare is cut to size - 2 units and
// closed with two NULs, an exact fit included. Expected cells are those
// Windows writes; cells past them are not checked.
struct ListCase {
  // Cells offered to the call.
  uint32_t size;
  // Count the call returns: the units written before the closing NUL or NULs.
  uint32_t result;
  // Expected leading cells; later cells are not compared.
  std::u16string_view cells;
};

// The full list "a=1\0bb=22\0ccc\0" is 14 units and needs 15 cells with its closing NUL. Size 16
// leaves a spare cell, so all 14 come back. Size 15 is an exact fit, so the list is cut to 13
// units plus two NULs and 13 is returned. Size 13 keeps 11 units, "a=1\0bb=22\0c", so an entry can
// be cut mid-name.
TEST(ProfileRead, SectionEntriesAreCutToTheBuffer) {
  std::u16string file = PutProfile(u"cut.ini", "[S]\r\na=1\r\nbb=22\r\nccc\r\n");
  const ListCase cases[] = {
      {16, 14, u"a=1\0bb=22\0ccc\0\0"sv},  {15, 13, u"a=1\0bb=22\0ccc\0\0"sv},
      {13, 11, u"a=1\0bb=22\0c\0\0"sv},    {12, 10, u"a=1\0bb=22\0\0"sv},
      {10, 8, u"a=1\0bb=2\0\0"sv},         {6, 4, u"a=1\0\0"sv},
      {3, 1, u"a\0\0"sv},                  {2, 0, u"\0"sv},
  };
  // Each size gets a fresh Guarded buffer, whose guard cells show whether the call wrote past the
  // size it was given.
  for (const ListCase& c : cases) {
    Guarded buffer(c.size);
    EXPECT_EQ(plat::GetPrivateProfileSectionW(u"S", buffer.data(), c.size, file.c_str()), c.result)
        << "size " << c.size;
    EXPECT_EQ(Show(buffer.Head(c.cells.size())), Show(c.cells)) << "size " << c.size;
    EXPECT_TRUE(buffer.GuardIntact()) << "size " << c.size;
  }
}

// The names list is 27 units and needs 28 cells. Size 29 returns it whole. Size 28 is an exact fit
// and is cut to 26 units; size 27 is cut to 25, dropping the final '3'. Size 1 writes one NUL and
// size 0 writes nothing.
TEST(ProfileRead, SectionNamesAreCutToTheBuffer) {
  std::u16string file = PutProfile(u"names.ini", "[section1]\r\n[section2]\r\nx=1\r\n[section3]\r\n");
  const ListCase cases[] = {
      {30, 27, u"section1\0section2\0section3\0\0"sv},
      {29, 27, u"section1\0section2\0section3\0\0"sv},
      {28, 26, u"section1\0section2\0section3\0\0"sv},
      {27, 25, u"section1\0section2\0section\0\0"sv},
      {20, 18, u"section1\0section2\0\0\0"sv},
      {12, 10, u"section1\0s\0\0"sv},
      {3, 1, u"s\0\0"sv},
      {2, 0, u"\0\0"sv},
      {1, 0, u"\0"sv},
      {0, 0, u""sv},
  };
  for (const ListCase& c : cases) {
    Guarded buffer(c.size);
    EXPECT_EQ(plat::GetPrivateProfileSectionNamesW(buffer.data(), c.size, file.c_str()), c.result)
        << "size " << c.size;
    EXPECT_EQ(Show(buffer.Head(c.cells.size())), Show(c.cells)) << "size " << c.size;
    // Instead of the guard, the cell just after the expected ones is checked. For sizes 30 and 29
    // that cell lies inside the buffer, so this shows nothing is written after the closing NULs.
    EXPECT_EQ(buffer.cells[c.cells.size()], kUntouched) << "size " << c.size;
  }
  // The same list comes from GetString without a section.
  Guarded viaString(16);
  // A null section makes GetString return the section names, cut by the same rule: 16 cells keep
  // the 14 units "section1\0secti" and two NULs. Neither the key nor the default appears in the
  // result.
  EXPECT_EQ(plat::GetPrivateProfileStringW(nullptr, u"x", u"d", viaString.data(), 16, file.c_str()),
            14u);
  EXPECT_EQ(Show(viaString.Head(16)), Show(u"section1\0secti\0\0"sv));
}

TEST(ProfileRead, SectionNamesKeepFileOrderAndDuplicates) {
  std::u16string file = PutProfile(
      u"order.ini", "top=1\r\n[Zeta]\r\n[alpha]\r\n[ZETA]\r\n[ Mid ]\r\n[zeta]\r\n[Alpha]\r\n");
  // Names come in file order, with duplicates that differ in case kept and "[ Mid ]" trimmed to
  // "Mid". The entry before the first header adds no name.
  EXPECT_EQ(Show(ReadSectionNames(file)), Show(u"Zeta\0alpha\0ZETA\0Mid\0zeta\0Alpha\0"sv));
}

TEST(ProfileRead, MissingOrEmptyFileHasNoSections) {
  // A file holding only the UTF-16LE byte-order mark behaves like a missing one: it has no names,
  // and a read gives the default.
  std::u16string empty = PutProfile(u"bom.ini", "\xFF\xFE");
  for (const std::u16string& file : {ScratchPath(u"missing.ini"), empty}) {
    Guarded buffer(8);
    EXPECT_EQ(plat::GetPrivateProfileSectionNamesW(buffer.data(), 8, file.c_str()), 0u)
        << Show(file);
    EXPECT_EQ(buffer.cells[0], u'\0') << Show(file);
    EXPECT_EQ(Show(ReadString(file, u"S", u"k")), "<default>") << Show(file);
  }
}

// A null key lists the section's key names, leaving out the ';' comment and the bare name without
// '='. The list "k\0q\0e\0n1\0n2\0n3\0" is 15 units. Size 17 returns it whole, size 16 is an exact
// fit cut to 14 units, and size 15 is cut to 13.
TEST(ProfileRead, KeyListIsCutLikeSectionNames) {
  std::u16string file = PutProfile(
      u"keys.ini", "[K]\r\nk=1\r\nq=2\r\n;c=3\r\nbare\r\ne=4\r\nn1=5\r\nn2=6\r\nn3=7\r\n");
  const ListCase cases[] = {
      {17, 15, u"k\0q\0e\0n1\0n2\0n3\0\0"sv},
      {16, 14, u"k\0q\0e\0n1\0n2\0n3\0\0"sv},
      {15, 13, u"k\0q\0e\0n1\0n2\0n\0\0"sv},
      {3, 1, u"k\0\0"sv},
  };
  for (const ListCase& c : cases) {
    Guarded buffer(c.size);
    EXPECT_EQ(plat::GetPrivateProfileStringW(u"K", nullptr, u"d", buffer.data(), c.size,
                                             file.c_str()),
              c.result)
        << "size " << c.size;
    EXPECT_EQ(Show(buffer.Head(c.cells.size())), Show(c.cells)) << "size " << c.size;
    EXPECT_TRUE(buffer.GuardIntact()) << "size " << c.size;
  }
  // For a missing section, the key list is replaced by the default.
  EXPECT_EQ(Show(ReadString(file, u"Missing", nullptr)), "<default>");
}

// A single string is cut to size - 1 units plus one NUL, and the result counts the units without
// the NUL, so "0123456789" in 10 cells gives 9. Size 0 writes nothing, so cell 0 keeps '~'. Quotes
// are removed before cutting, so 6 cells give "abcde".
TEST(ProfileRead, StringIsCutToTheBuffer) {
  std::u16string file = PutProfile(u"sizes.ini", "[S]\r\nv=0123456789\r\nq=\"abcdef\"\r\n");
  struct Case {
    const char16_t* key;
    uint32_t size;
    uint32_t result;
    std::u16string_view cells;
  };
  const Case cases[] = {
      {u"v", 0, 0, u"~"sv},         {u"v", 1, 0, u"\0"sv},          {u"v", 2, 1, u"0\0"sv},
      {u"v", 5, 4, u"0123\0"sv},    {u"v", 10, 9, u"012345678\0"sv},
      {u"v", 11, 10, u"0123456789\0"sv}, {u"v", 12, 10, u"0123456789\0"sv},
      {u"none", 4, 3, u"def\0"sv},  // the default is cut the same way
      {u"q", 6, 5, u"abcde\0"sv},   {u"q", 8, 6, u"abcdef\0"sv},
  };
  for (const Case& c : cases) {
    Guarded buffer(c.size);
    EXPECT_EQ(plat::GetPrivateProfileStringW(u"S", c.key, u"default", buffer.data(), c.size,
                                             file.c_str()),
              c.result)
        << "key " << Show(c.key) << " size " << c.size;
    EXPECT_EQ(Show(buffer.Head(c.cells.size())), Show(c.cells))
        << "key " << Show(c.key) << " size " << c.size;
    EXPECT_TRUE(buffer.GuardIntact()) << "key " << Show(c.key) << " size " << c.size;
  }
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine drops the last unit of a quoted value that fits exactly");
  // Seven cells hold the six unquoted units and the NUL exactly, and all six must come back.
  Guarded exact(7);
  EXPECT_EQ(plat::GetPrivateProfileStringW(u"S", u"q", u"", exact.data(), 7, file.c_str()), 6u);
  EXPECT_EQ(Show(exact.Head(7)), Show(u"abcdef\0"sv));
}

TEST(ProfileRead, DefaultLosesTrailingSpacesOnly) {
  std::u16string file = PutProfile(u"default.ini", "[S]\r\nk=1\r\n");
  // Only the blanks at the end of the default are removed, also for a missing file; a null default
  // reads as empty.
  EXPECT_EQ(Show(ReadString(file, u"S", u"none", u"  lead and trail   ")), "  lead and trail");
  EXPECT_EQ(Show(ReadString(file, u"S", u"none", nullptr)), "");
  EXPECT_EQ(Show(ReadString(ScratchPath(u"missing.ini"), u"S", u"k", u"gone ")), "gone");
}

TEST(ProfileRead, EmptySectionNameFindsTheEmptyHeader) {
  // The "[]" header is left out of the names list, yet asking for section "" finds the entry under
  // it rather than the one before the first header.
  std::u16string file = PutProfile(u"unnamed.ini", "top=before\r\n[]\r\ntop=inside\r\n[S]\r\n");
  EXPECT_EQ(Show(ReadSectionNames(file)), Show(u"S\0"sv));
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine looks up \"\" in the text before the first header");
  EXPECT_EQ(Show(ReadString(file, u"", u"top")), "inside");
}

// ---- encodings -----------------------------------------------------------

TEST(ProfileRead, Utf16FileWithByteOrderMark) {
  // The text holds a character outside the Basic Multilingual Plane, stored as a surrogate pair,
  // and a section with LF-only line ends.
  std::u16string text = u"[Sec]\r\nk=V\u00E4lue\u20AC\u65E5\U0001F600\r\n[Zwei]\nz = 2 \n";
  std::u16string file = PutProfile(u"utf16.ini", "\xFF\xFE" + Utf16Bytes(text));
  EXPECT_EQ(Show(ReadString(file, u"Sec", u"k")), Show(u"V\u00E4lue\u20AC\u65E5\U0001F600"));
  EXPECT_EQ(Show(ReadSectionNames(file)), Show(u"Sec\0Zwei\0"sv));
  // Section names match regardless of case in a UTF-16 file as well, and the blanks around '=' are
  // trimmed.
  EXPECT_EQ(Show(ReadSection(file, u"zwei")), Show(u"z=2\0"sv));
  // Without the mark the same bytes are ANSI text: nothing is found.
  std::u16string bare = PutProfile(u"utf16bare.ini", Utf16Bytes(text));
  EXPECT_EQ(Show(ReadString(bare, u"Sec", u"k")), "<default>");
}

TEST(ProfileRead, AnsiFileUsesCodePage1252) {
  std::u16string file =
      PutProfile(u"ansi.ini", "[S]\r\nutf8=V\xC3\xA4lue\xE2\x82\xAC\r\nodd=\x81\x8D\x8F\x90\x9D\x80\r\n");
  // Each byte becomes one character: the UTF-8 sequences are not combined into single characters.
  EXPECT_EQ(Show(ReadString(file, u"S", u"utf8")),
            Show(u"V\u00C3\u00A4lue\u00E2\u201A\u00AC"));
  // Per the expected units, 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their own values, while 0x80
  // becomes U+20AC.
  EXPECT_EQ(Show(ReadString(file, u"S", u"odd")), Show(u"\u0081\u008D\u008F\u0090\u009D\u20AC"));
}

TEST(ProfileRead, Utf8ByteOrderMarkIsNotRecognised) {
  std::u16string file = PutProfile(u"utf8bom.ini", "\xEF\xBB\xBF[First]\r\nk=1\r\n[Second]\r\nk=2\r\n");
  // An unrecognised mark leaves later sections readable, while the header right after the mark is
  // expected not to be found by its name.
  EXPECT_EQ(Show(ReadString(file, u"Second", u"k")), "2");
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine reads a UTF-8 byte-order mark");
  EXPECT_EQ(Show(ReadString(file, u"First", u"k")), "<default>");
}

TEST(ProfileRead, BigEndianFileIsNotRead) {
  // The bytes are built high byte first after the FE FF mark, the reverse of Utf16Bytes.
  std::string bytes = "\xFE\xFF";
  for (char16_t unit : u"[Sec]\r\nk=1\r\n"sv) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  std::u16string file = PutProfile(u"utf16be.ini", bytes);
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine reads UTF-16BE files");
  // Such a file yields the default.
  EXPECT_EQ(Show(ReadString(file, u"Sec", u"k")), "<default>");
}

}  // namespace
}  // namespace contract
