// The file of assignments: encodings, line ends, comments, the split at the
// first '=', the faults of each line, and the keys looked up in the table.
#include "ctl/assignment_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctl/assignment_check.h"

namespace {

using Bytes = std::string;

// Maps a null key or value pointer to an empty string, since building a std::u16string from
// nullptr is undefined and the pair comparisons below need a value.
std::u16string Utf16(const char16_t* text) { return text != nullptr ? text : u""; }

// What one read leaves in an AssignmentFile, copied into owned values so that tests can compare it
// after the file is freed.
struct Read {
  bool good;
  std::vector<std::pair<std::u16string, std::u16string>> assignments;
  std::vector<std::pair<uint32_t, AssignmentFault>> faults;
  AssignmentFault fileFault;
};

// Reads the bytes and copies assignments, listed line faults and the whole-file fault out before
// FreeAssignmentFile, because the key and value pointers belong to the file and are not used after
// it is freed.
Read ReadBytes(const Bytes& bytes, bool checkKeys = false) {
  AssignmentFile file;
  Read read{};
  read.good = ReadAssignmentFile(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 bytes.size(), &file);
  // The key check runs only on a good read, and its result replaces good, so a table fault and a
  // line fault both show as good false.
  if (checkKeys && read.good) read.good = CheckAssignmentKeys(&file);
  for (uint32_t i = 0; i < file.assignmentCount; ++i)
    read.assignments.emplace_back(Utf16(file.assignments[i].key), Utf16(file.assignments[i].value));
  for (uint32_t i = 0; i < file.faultCount; ++i)
    read.faults.emplace_back(file.faults[i].lineNumber, file.faults[i].fault);
  read.fileFault = file.fileFault;
  FreeAssignmentFile(&file);
  return read;
}

Bytes Utf16LeWithMark(const std::u16string& text) {
  Bytes bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

struct GoodCase {
  const char* name;
  Bytes bytes;
  Pairs expected;
};

TEST(AssignmentFile, ReadsWellFormedFiles) {
  const GoodCase cases[] = {
      {"LF", "image.qfactor=90\nemail.ssl=1\n", {{u"image.qfactor", u"90"}, {u"email.ssl", u"1"}}},
      {"CR LF, last line without end", "a.b=1\r\nc.d=2", {{u"a.b", u"1"}, {u"c.d", u"2"}}},
      {"UTF-8 mark", "\xEF\xBB\xBFsave.folder=D:\\T\xC3\xA9l\xC3\xA9" "copies\n",
       {{u"save.folder", u"D:\\T\u00e9l\u00e9copies"}}},
      {"comments and blank lines", "# a\n; b\n\n   \n  # indented\nx.y=z\n", {{u"x.y", u"z"}}},
      {"split at the first '=', blanks trimmed, inner blanks kept",
       "  email.to = a=b  c@d.e  \n", {{u"email.to", u"a=b  c@d.e"}}},
      {"flag words and '-help' are plain text here", "docuname.unwantedstrings=PRE-SHOWING -help\n",
       {{u"docuname.unwantedstrings", u"PRE-SHOWING -help"}}},
      {"empty value", "app.parameters=\n", {{u"app.parameters", u""}}},
      {"a character outside the BMP", "email.subject=\xF0\x9F\x93\xA0\n",
       {{u"email.subject", u"\U0001F4E0"}}},
  };
  for (const GoodCase& c : cases) {
    const Read read = ReadBytes(c.bytes);
    EXPECT_TRUE(read.good) << c.name;
    EXPECT_EQ(read.assignments, c.expected) << c.name;
  }
  // The UTF-16LE case needs the helper to build its bytes, so it sits outside the table.
  const Read utf16 = ReadBytes(Utf16LeWithMark(u"image.qfactor=90\r\nemail.subject=\u65e5\u672c\r\n"));
  EXPECT_TRUE(utf16.good);
  EXPECT_EQ(utf16.assignments, (Pairs{{u"image.qfactor", u"90"}, {u"email.subject", u"\u65e5\u672c"}}));
}

struct BadCase {
  const char* name;
  Bytes bytes;
  std::vector<std::pair<uint32_t, AssignmentFault>> faults;
};

TEST(AssignmentFile, NamesEveryBadLine) {
  using F = AssignmentFault;
  const BadCase cases[] = {
      {"no '='", "a.b=1\nnothing here\nc.d=2\n", {{2, F::kNoEquals}}},
      {"no key", "=5\n", {{1, F::kNoKey}}},
      {"invalid UTF-8, overlong and surrogate forms", "a.b=\xC3\n\xC0\xAF=1\nx.y=\xED\xA0\x80\n",
       {{1, F::kInvalidEncoding}, {2, F::kInvalidEncoding}, {3, F::kInvalidEncoding}}},
      {"NUL byte", Bytes("a.b=1\nc.d=\0x\n", 12), {{2, F::kNulCharacter}}},
      {"mixed line ends", "a.b=1\r\nc.d=2\ne.f=3\r\n", {{2, F::kLineEnd}}},
      {"lone CR", "a.b=1\rc.d=2\n", {{1, F::kLineEnd}}},
      {"UTF-16 without its mark", Bytes("a\0.\0b\0=\0001\0", 10), {{1, F::kNulCharacter}}},
      {"UTF-16 big-endian mark", "\xFE\xFF\0a", {{1, F::kInvalidEncoding}}},
      {"several faults, each named", "x\ny\nz.z=1\n", {{1, F::kNoEquals}, {2, F::kNoEquals}}},
  };
  for (const BadCase& c : cases) {
    const Read read = ReadBytes(c.bytes);
    EXPECT_FALSE(read.good) << c.name;
    EXPECT_EQ(read.faults, c.faults) << c.name;
  }
  const Read oddUtf16 = ReadBytes(Utf16LeWithMark(u"a.b=1\r\n") + "x");
  EXPECT_EQ(oddUtf16.faults, (std::vector<std::pair<uint32_t, AssignmentFault>>{
                                 {2, AssignmentFault::kInvalidEncoding}}));
}

TEST(AssignmentFile, LineLengthLimitIsExact) {
  const std::string fits = "a.b=" + std::string(kMaxAssignmentLine - 4, 'v');
  EXPECT_TRUE(ReadBytes(fits + "\n").good);
  const Read over = ReadBytes("x.y=1\n" + fits + "v\n");
  EXPECT_EQ(over.faults, (std::vector<std::pair<uint32_t, AssignmentFault>>{
                             {2, AssignmentFault::kLineTooLong}}));
}

TEST(AssignmentFile, WholeFileFaults) {
  // Empty input, a mark alone and comments alone all end as kNoAssignment, a fault of the whole
  // file rather than of any line.
  EXPECT_EQ(ReadBytes("").fileFault, AssignmentFault::kNoAssignment);
  EXPECT_EQ(ReadBytes("\xEF\xBB\xBF").fileFault, AssignmentFault::kNoAssignment);
  EXPECT_EQ(ReadBytes("# only\n;comments\n\n").fileFault, AssignmentFault::kNoAssignment);
  // One byte over kMaxAssignmentFileBytes makes the read fail with kFileTooLarge as the whole-file
  // fault.
  const Read large = ReadBytes(Bytes(kMaxAssignmentFileBytes + 1, 'a'));
  EXPECT_FALSE(large.good);
  EXPECT_EQ(large.fileFault, AssignmentFault::kFileTooLarge);
}

// Ten megabytes of bad lines: every fault is counted, the first ones are
// listed, and nothing grows without bound.
TEST(AssignmentFile, ManyBadLinesAreCountedBeyondTheList) {
  Bytes bytes;
  // Each line is nine bytes with no '=', so all one million lines fault.
  for (int i = 0; i < 1000000; ++i) bytes += "bad line\n";
  AssignmentFile file;
  EXPECT_FALSE(ReadAssignmentFile(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size(), &file));
  // The list stops at kMaxReportedLineFaults and the rest go into faultsUnlisted; since every line
  // faults, the last listed one sits on line kMaxReportedLineFaults.
  EXPECT_EQ(file.faultCount, kMaxReportedLineFaults);
  EXPECT_EQ(file.faultCount + file.faultsUnlisted, 1000000u);
  EXPECT_EQ(file.faults[kMaxReportedLineFaults - 1].lineNumber, kMaxReportedLineFaults);
  FreeAssignmentFile(&file);
}

TEST(AssignmentFile, KeysAreLookedUpAndGivenOnce) {
  using F = AssignmentFault;
  const Read good = ReadBytes(
      "image.qfactor=90\nwatermark.watermark_1.type=0\nwatermark.watermark_2.type=1\n", true);
  EXPECT_TRUE(good.good);
  const Read bad = ReadBytes(
      "image.qfactors=90\n"                   // no such key
      "general.stsdlgtransparency=30\n"       // first name
      "GENERAL.OPACITY=40\n"                  // its second name, other case: the same setting
      "watermark.watermark_3.type=0\n"
      "watermark.watermark_3.type=1\n"        // the same instance again
      "watermark.watermark_4.type=1\n"
      "watermark.watermark_11.type=1\n",      // no eleventh watermark
      true);
  EXPECT_FALSE(bad.good);
  EXPECT_EQ(bad.faults, (std::vector<std::pair<uint32_t, F>>{
                            {1, F::kUnknownKey}, {3, F::kDuplicateKey}, {5, F::kDuplicateKey},
                            {7, F::kUnknownKey}}));
}

}  // namespace
