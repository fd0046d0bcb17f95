// Contract of WritePrivateProfileStringW: what a write, a key removal and a
// section removal leave in the file, the encodings it keeps, and its errors.
// Exact bytes are checked only where Windows' layout is known; elsewhere the
// file is read back.
#include <gtest/gtest.h>

#include <string>

#include "contract_env.h"
#include "platform/platform.h"
#include "profile_calls.h"

namespace contract {
namespace {

using namespace std::literals;

// A starting file with a comment before any header, blank lines, an indented key and a comment
// inside [First], so the tests can see what a write keeps or removes.
const std::string kStart =
    "; header comment\r\n"
    "\r\n"
    "[First]\r\n"
    "Alpha = 1\r\n"
    "  beta=2\r\n"
    "\r\n"
    "; comment in first\r\n"
    "\r\n"
    "\r\n"
    "[Second]\r\n"
    "gamma=3\r\n";

// Returns the call's success. As the tests below use it, a null value removes the key and a null
// key removes the whole section.
bool Write(const std::u16string& file, const char16_t* section, const char16_t* key,
           const char16_t* value) {
  return plat::WritePrivateProfileStringW(section, key, value, file.c_str());
}

TEST(ProfileWrite, NewFileIsAnsiWithCrLf) {
  std::u16string file = ScratchPath(u"new.ini");
  ASSERT_TRUE(Write(file, u"App", u"key", u""));
  // Writing to a missing file creates it with the header and entry as ANSI bytes with CRLF line
  // ends. An empty value is written as "key=" and reads back with result 0 and a NUL in cell 0.
  EXPECT_EQ(ReadBytes(file), "[App]\r\nkey=\r\n");
  Guarded value(8);
  EXPECT_EQ(plat::GetPrivateProfileStringW(u"App", u"key", u"d", value.data(), 8, file.c_str()), 0u);
  EXPECT_EQ(value.cells[0], u'\0');
  ASSERT_TRUE(Write(file, u"App", u"k2", u"n\u00E9\u20AC\u65E5"));
  // In the ANSI file, é and € become one byte each, and U+65E5, which the code page lacks, becomes
  // '?', so the read gives '?' back.
  EXPECT_EQ(ReadBytes(file), "[App]\r\nkey=\r\nk2=n\xE9\x80?\r\n");
  EXPECT_EQ(Show(ReadString(file, u"App", u"k2")), Show(u"n\u00E9\u20AC?"));
}

TEST(ProfileWrite, NewSectionGoesAtTheEnd) {
  std::u16string file = PutProfile(u"start.ini", kStart);
  ASSERT_TRUE(Write(file, u"Third", u"k", u"v"));
  std::string bytes = ReadBytes(file);
  const std::string tail = "gamma=3\r\n[Third]\r\nk=v\r\n";
  ASSERT_GE(bytes.size(), tail.size());
  // The new section follows the last existing line directly, with no blank line before its header.
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST(ProfileWrite, ChangesAndAddsKeys) {
  std::u16string file = PutProfile(u"start.ini", kStart);
  // Names match regardless of case, so this changes the entry the file spells "Alpha" and keeps
  // that spelling. The blanks around the section and key names in the third write are trimmed.
  ASSERT_TRUE(Write(file, u"FIRST", u"ALPHA", u"changed"));
  ASSERT_TRUE(Write(file, u"First", u"newkey", u"new"));
  ASSERT_TRUE(Write(file, u"  New Sec  ", u" k ", u"v2"));
  ASSERT_TRUE(Write(file, u"First", u"pad", u"  padded  "));
  // The read trims the blanks of "  padded  ". The new keys land after beta, even though a comment
  // and blank lines close [First].
  EXPECT_EQ(Show(ReadSection(file, u"First")),
            Show(u"Alpha=changed\0beta=2\0newkey=new\0pad=padded\0"sv))
      << "the file's spelling is kept; new keys follow the section's entries";
  EXPECT_EQ(Show(ReadString(file, u"New Sec", u"k")), "v2");
  EXPECT_EQ(Show(ReadString(file, u"Second", u"gamma")), "3");
  // The new section is added after Second.
  EXPECT_EQ(Show(ReadSectionNames(file)), Show(u"First\0Second\0New Sec\0"sv));
}

TEST(ProfileWrite, RemovesKeysAndSections) {
  std::u16string file = PutProfile(u"start.ini", kStart);
  // A null value removes the line, leaving no trace of "beta" in the bytes.
  ASSERT_TRUE(Write(file, u"First", u"beta", nullptr));
  EXPECT_EQ(Show(ReadSection(file, u"First")), Show(u"Alpha=1\0"sv));
  EXPECT_EQ(ReadBytes(file).find("beta"), std::string::npos);

  std::string before = ReadBytes(file);
  // Removing a missing key, or a missing section, still reports success.
  EXPECT_TRUE(Write(file, u"First", u"nokey", nullptr));
  EXPECT_TRUE(Write(file, u"Nope", nullptr, nullptr));
  EXPECT_EQ(ReadBytes(file), before) << "removing what is not there changes nothing";

  // A null key removes the section even though a value is given, and Second stays readable.
  ASSERT_TRUE(Write(file, u"first", nullptr, u"ignored"));
  EXPECT_EQ(Show(ReadSectionNames(file)), Show(u"Second\0"sv));
  EXPECT_EQ(ReadBytes(file).find("comment in first"), std::string::npos)
      << "the section's comments go with it";
  EXPECT_EQ(Show(ReadString(file, u"Second", u"gamma")), "3");
}

TEST(ProfileWrite, RemovingTheLastKeyKeepsTheHeader) {
  std::u16string file = PutProfile(u"last.ini", "[App2]\r\nk=1\r\n");
  // Removing the only key leaves the header; removing the section then leaves an empty file that
  // still exists.
  ASSERT_TRUE(Write(file, u"App2", u"k", nullptr));
  EXPECT_EQ(ReadBytes(file), "[App2]\r\n");
  ASSERT_TRUE(Write(file, u"App2", nullptr, nullptr));
  bool exists = false;
  EXPECT_EQ(ReadBytes(file, &exists), "");
  EXPECT_TRUE(exists);
}

TEST(ProfileWrite, DuplicatesChangeTheFirstCopy) {
  std::u16string file = PutProfile(u"dups.ini", "[A]\r\nk=1\r\nk=2\r\n[a]\r\ny=1\r\n");
  // Names match regardless of case, so both writes go to the first section, [A]: K changes its
  // first k, and the new z is added there rather than to [a].
  ASSERT_TRUE(Write(file, u"a", u"K", u"3"));
  ASSERT_TRUE(Write(file, u"a", u"z", u"4"));
  EXPECT_EQ(Show(ReadSection(file, u"A")), Show(u"k=3\0k=2\0z=4\0"sv));
  // A removal also takes only the first copy, of the key here and of the section next.
  ASSERT_TRUE(Write(file, u"A", u"k", nullptr));
  EXPECT_EQ(Show(ReadSection(file, u"A")), Show(u"k=2\0z=4\0"sv));
  ASSERT_TRUE(Write(file, u"A", nullptr, nullptr));
  EXPECT_EQ(Show(ReadSectionNames(file)), Show(u"a\0"sv));
  EXPECT_EQ(Show(ReadSection(file, u"a")), Show(u"y=1\0"sv));
}

TEST(ProfileWrite, Utf16FileStaysUtf16) {
  std::u16string bomOnly = PutProfile(u"bom.ini", "\xFF\xFE");
  // A file holding only the UTF-16LE mark gets its new text in UTF-16LE after the mark.
  ASSERT_TRUE(Write(bomOnly, u"S", u"k", u"\u65E5\u00E9"));
  EXPECT_EQ(ReadBytes(bomOnly), "\xFF\xFE" + Utf16Bytes(u"[S]\r\nk=\u65E5\u00E9\r\n"));

  std::u16string file = PutProfile(u"utf16.ini", "\xFF\xFE" + Utf16Bytes(u"[S]\r\nk=1\r\n"));
  // Changing a value and adding a section both keep the file in UTF-16LE with its mark.
  ASSERT_TRUE(Write(file, u"S", u"k", u"\u20AC2"));
  ASSERT_TRUE(Write(file, u"T", u"t", u"3"));
  EXPECT_EQ(ReadBytes(file), "\xFF\xFE" + Utf16Bytes(u"[S]\r\nk=\u20AC2\r\n[T]\r\nt=3\r\n"));
}

TEST(ProfileWrite, ValueWithoutSectionFails) {
  std::u16string file = ScratchPath(u"none.ini");
  // A null section with a value fails with kErrorFileNotFound and creates no file; a path in a
  // missing folder fails as well.
  EXPECT_FALSE(Write(file, nullptr, u"k", u"v"));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorFileNotFound);
  EXPECT_FALSE(FileExists(file));
  std::u16string inMissingFolder = ScratchPath(u"no folder\\x.ini");
  EXPECT_FALSE(Write(inMissingFolder, u"S", u"k", u"v"));
  EXPECT_FALSE(FileExists(inMissingFolder));
}

TEST(ProfileWrite, RemovingFromMissingFileCreatesIt) {
  std::u16string noKey = ScratchPath(u"nokey.ini");
  std::u16string noValue = ScratchPath(u"novalue.ini");
  // Removing a section or a key from a missing file succeeds and creates the file; the section
  // removal leaves it empty.
  EXPECT_TRUE(Write(noKey, u"S", nullptr, nullptr));
  EXPECT_TRUE(Write(noValue, u"S", u"k", nullptr));
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine creates no file when removing from a missing one");
  EXPECT_TRUE(FileExists(noKey));
  EXPECT_TRUE(FileExists(noValue));
  EXPECT_EQ(ReadBytes(noKey), "");
}

// Values such as watermark style texts end in a blank; a read trims it.
TEST(ProfileWrite, ValueKeepsItsTrailingBlanks) {
  std::u16string file = ScratchPath(u"trailing.ini");
  // The file keeps the trailing blank of "bold, " in its bytes, while a read trims it away.
  ASSERT_TRUE(Write(file, u"S", u"style", u"bold, "));
  ASSERT_TRUE(Write(file, u"S", u"next", u"1"));
  EXPECT_EQ(Show(ReadString(file, u"S", u"style")), "bold,");
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine drops the blanks at the end of a value it creates");
  EXPECT_EQ(ReadBytes(file), "[S]\r\nstyle=bold, \r\nnext=1\r\n");
}

TEST(ProfileWrite, BytesBeforeTheFirstHeaderAreKept) {
  // The head holds a NUL; after a write to [S], the head's bytes, NUL included, must be unchanged.
  const std::string head = "Data \0 before\r\n"s;
  std::u16string file = PutProfile(u"head.ini", head + "[S]\r\nk=1\r\n");
  ASSERT_TRUE(Write(file, u"S", u"k", u"2"));
  EXPECT_EQ(Show(ReadString(file, u"S", u"k")), "2");
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine rewrites the whole file and drops text after a NUL");
  EXPECT_EQ(ReadBytes(file).substr(0, head.size()), head);
}

}  // namespace
}  // namespace contract
