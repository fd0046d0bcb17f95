// The JSON form of a file of assignments: the settings object's members in
// order, strings unescaped, numbers as written, other members skipped, and
// the faults with the line they are on.
#include "ctl/assignment_json.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Holds owned copies of everything one ReadAssignmentJson call produced, so each case can be
// checked after the AssignmentFile has been freed.
struct Read {
  bool good;
  Pairs assignments;
  // Line number and fault for each fault, in the order the file lists them; the fault tests look
  // only at the first entry.
  std::vector<std::pair<uint32_t, AssignmentFault>> faults;
  // The fault of the file as a whole, which a fault case checks when its line is 0.
  AssignmentFault fileFault;
};

// Runs the reader on raw bytes and copies the assignments and faults out. All reading of the file
// comes before FreeAssignmentFile, so the returned Read does not depend on the file's memory.
Read ReadJson(const std::string& bytes) {
  AssignmentFile file;
  Read read{};
  // The size is passed separately, so a leading byte order mark or any other byte reaches the
  // reader exactly as given.
  read.good =
      ReadAssignmentJson(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &file);
  for (uint32_t i = 0; i < file.assignmentCount; ++i) {
    read.assignments.emplace_back(file.assignments[i].key, file.assignments[i].value);
  }
  for (uint32_t i = 0; i < file.faultCount; ++i) {
    read.faults.emplace_back(file.faults[i].lineNumber, file.faults[i].fault);
  }
  read.fileFault = file.fileFault;
  FreeAssignmentFile(&file);
  return read;
}

TEST(AssignmentJson, ReadsTheSettingsAsExportPrintsThem) {
  const struct {
    const char* json;
    Pairs expected;
  } cases[] = {
      {R"({"printer": "Qx Fax", "settings": {"image.qfactor": "50", "app.name": "a \"b\" \\ c"}})",
       {{u"image.qfactor", u"50"}, {u"app.name", u"a \"b\" \\ c"}}},
      {"\xEF\xBB\xBF{\n \"settings\" : {\"image.qfactor\" : 77 , \"scaling.horizontal\": "
       "-1.5e0}\n}\n",
       {{u"image.qfactor", u"77"}, {u"scaling.horizontal", u"-1.5e0"}}},
      {R"({"skipped": [1, {"a": [true, false, null]}, "x"], "settings": {"general.sentineltemplate": "one\r\ntwo\u00e9\ud83d\ude00"}})",
       {{u"general.sentineltemplate", u"one\r\ntwo\u00e9\U0001F600"}}},
  };
  for (const auto& c : cases) {
    // Labels any failure below with the JSON text of the case.
    SCOPED_TRACE(c.json);
    const Read read = ReadJson(c.json);
    EXPECT_TRUE(read.good);
    EXPECT_EQ(read.assignments, c.expected);
  }
}

// The same text is written as UTF-16 little-endian behind the FF FE mark, so the reader must
// detect the mark and decode two bytes per unit.
TEST(AssignmentJson, UtfSixteenWithItsMark) {
  const std::u16string text = u"{\"settings\": {\"app.name\": \"\u0424\u0430\u043a\u0441\"}}";
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    // Low byte first: U+0424 becomes the bytes 0x24, 0x04.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  const Read read = ReadJson(bytes);
  EXPECT_TRUE(read.good);
  EXPECT_EQ(read.assignments, (Pairs{{u"app.name", u"\u0424\u0430\u043a\u0441"}}));
}

TEST(AssignmentJson, FaultsNameTheirLine) {
  const struct {
    const char* json;
    uint32_t line;  // 0: a fault of the whole file
    AssignmentFault fault;
  } cases[] = {
      {"", 1, AssignmentFault::kNotJson},
      {"[]", 1, AssignmentFault::kNotJson},
      {"{\"printer\": \"Qx Fax\"}", 1, AssignmentFault::kNotJson},
      {"{\"settings\": {}}", 0, AssignmentFault::kNoAssignment},
      {"{\"settings\": {\"a.b\": \"1\"}} x", 1, AssignmentFault::kNotJson},
      {"{\"settings\": {\n\"a.b\": \"1\",\n\"c.d\": [1]}}", 3, AssignmentFault::kNotText},
      {"{\"settings\": {\n\"a.b\": true}}", 2, AssignmentFault::kNotText},
      {"{\"settings\": {\"a.b\": \"x\\u0000y\"}}", 1, AssignmentFault::kNulCharacter},
      {"{\"settings\": {\"a.b\": \"\\ud800\"}}", 1, AssignmentFault::kInvalidEncoding},
      {"{\"settings\": {\"a.b\": \"\xff\"}}", 1, AssignmentFault::kInvalidEncoding},
      {"{\"settings\": {\"\": \"1\"}}", 1, AssignmentFault::kNoKey},
      {"{\"settings\": {\"a.b\": \"line\nbreak\"}}", 1, AssignmentFault::kNotJson},
      {"{\"settings\": {\"a.b\": \"\\q\"}}", 1, AssignmentFault::kNotJson},
      {"{\"settings\": {\"a.b\": \"open}}", 1, AssignmentFault::kNotJson},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Read read = ReadJson(c.json);
    EXPECT_FALSE(read.good);
    if (c.line == 0) {
      EXPECT_EQ(read.fileFault, c.fault);
    } else {
      // An ASSERT failure returns from the whole test, so faults[0] is never read from an empty
      // vector, and the cases after it are not run.
      ASSERT_FALSE(read.faults.empty());
      EXPECT_EQ(read.faults[0], std::make_pair(c.line, c.fault));
    }
  }
}

// Nesting beyond the bound fails cleanly instead of exhausting the stack.
TEST(AssignmentJson, DeepNestingIsRefused) {
  // The nesting is balanced and sits outside settings, so the only reason left to refuse it is its
  // 100000 levels of depth.
  const std::string deep = "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') +
                           ", \"settings\": {\"a.b\": \"1\"}}";
  const Read read = ReadJson(deep);
  EXPECT_FALSE(read.good);
}

}  // namespace

namespace {

// Like Read, but for an instance document. printerNamed tells an absent printer from an empty one.
// numbers runs parallel to properties and is true where the JSON value was a number.
struct Instance {
  bool good;
  std::u16string printer;
  bool printerNamed;
  Pairs properties;
  std::vector<bool> numbers;
  std::vector<std::pair<uint32_t, AssignmentFault>> faults;
};

// printer starts as null, so if it is still null after the call, the document named no printer.
// The string is copied before FreeAssignmentFile.
Instance ReadInstance(const std::string& bytes) {
  AssignmentFile file;
  const char16_t* printer = nullptr;
  Instance read{};
  read.good = ReadInstanceJson(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               &file, &printer);
  read.printerNamed = printer != nullptr;
  // A std::u16string cannot be built from a null pointer, hence the guard.
  if (printer != nullptr) read.printer = printer;
  for (uint32_t i = 0; i < file.assignmentCount; ++i) {
    read.properties.emplace_back(file.assignments[i].key, file.assignments[i].value);
    read.numbers.push_back(file.assignments[i].number);
  }
  for (uint32_t i = 0; i < file.faultCount; ++i) {
    read.faults.emplace_back(file.faults[i].lineNumber, file.faults[i].fault);
  }
  FreeAssignmentFile(&file);
  return read;
}

// The instance the DSC engine sends: the printer, the settings as the
// object's own members (numbers told from strings), the engine's canonical
// members skipped.
TEST(InstanceJson, ReadsThePrinterAndItsProperties) {
  // The two raw strings join into one object. Members starting with an underscore are skipped, and
  // 90 comes back as the text "90" with its number flag set.
  const Instance read = ReadInstance(
      R"({"printer":"Qx Fax","image.qfactor":90,"_inDesiredState":false,"email.ssl":"1",)"
      R"("_metadata":{"a":[1,2]},"save.folder":"C:\\out"})");
  EXPECT_TRUE(read.good);
  EXPECT_EQ(read.printer, u"Qx Fax");
  EXPECT_EQ(read.properties,
            (Pairs{{u"image.qfactor", u"90"}, {u"email.ssl", u"1"}, {u"save.folder", u"C:\\out"}}));
  EXPECT_EQ(read.numbers, (std::vector<bool>{true, false, false}));
  // A printer alone is a good instance with no properties, and an empty object is good with no
  // printer.
  const Instance only = ReadInstance(R"({"printer": "Qx Fax"})");
  EXPECT_TRUE(only.good);
  EXPECT_TRUE(only.properties.empty());
  const Instance none = ReadInstance("{}");
  EXPECT_TRUE(none.good);
  EXPECT_FALSE(none.printerNamed);
}

TEST(InstanceJson, RefusesWhatIsNoInstance) {
  // The cases are: empty input, an array, text that is not JSON, a non-string printer, trailing
  // text, an array value, and an unterminated object. Each must fail and report at least one
  // fault.
  for (const char* bad : {"", "[]", "nope", R"({"printer": 5})", R"({"printer": "Qx"} x)",
                          R"({"printer": "Qx", "image.qfactor": [1]})", R"({"printer": "Qx",)"}) {
    SCOPED_TRACE(bad);
    const Instance read = ReadInstance(bad);
    EXPECT_FALSE(read.good);
    EXPECT_FALSE(read.faults.empty());
  }
  // A value that is neither string nor number is named as such, on its line.
  const Instance wrong = ReadInstance("{\"printer\": \"Qx\",\n\"image.qfactor\": true}");
  ASSERT_EQ(wrong.faults.size(), 1u);
  EXPECT_EQ(wrong.faults[0], std::make_pair(2u, AssignmentFault::kNotText));
}

}  // namespace
