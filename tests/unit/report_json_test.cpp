// The report object: member order, outcome names, and UTF-16 text turned
// into escaped UTF-8 as JSON requires.
#include <gtest/gtest.h>

#include <string>

#include "cfg/report_file.h"
#include "util/text.h"

namespace {

// Json fills a string of capacity zero bytes, lets FormatReportJson write into it, and shrinks the
// string to the length returned. A return of zero, when the report does not fit, gives an empty
// string; for example, a capacity of 20 gives "".
std::string Json(const RunReport& report, size_t capacity = 65536) {
  std::string out(capacity, '\0');
  out.resize(FormatReportJson(report, out.data(), out.size()));
  return out;
}

RunReport* NewReport() { return new RunReport; }

TEST(ReportJson, MembersAndOutcomes) {
  RunReport* report = NewReport();
  // Printer and key are set once and only the outcome changes in the loop, so the expected objects
  // differ only in the outcome name.
  CopyBounded(report->printerUsed, kTextCapacity, u"Qx Fax");
  CopyBounded(report->key, kTextCapacity, u"image.qfactor");
  const struct {
    RunOutcome outcome;
    const char* name;
  } cases[] = {{RunOutcome::kChanged, "changed"},
               {RunOutcome::kUnchanged, "unchanged"},
               {RunOutcome::kNoSuchSetting, "no such setting"},
               {RunOutcome::kNoProductPrinter, "no product printer"},
               {RunOutcome::kFailed, "failed"},
               {RunOutcome::kRefused, "refused"}};
  // Each case compares the whole object, which pins the member order (printer, key, outcome,
  // reason, asked, stored, lock, changed, failures) and the final newline.
  for (const auto& c : cases) {
    report->outcome = c.outcome;
    EXPECT_EQ(Json(*report), std::string("{\"printer\": \"Qx Fax\", \"key\": \"image.qfactor\", "
                                         "\"outcome\": \"") +
                                 c.name +
                                 "\", \"reason\": \"\", \"asked\": \"\", \"stored\": \"\", "
                                 "\"lock\": \"none\", \"changed\": [], \"failures\": []}\n");
  }
  CopyBounded(report->asked, kTextCapacity, u"7");
  CopyBounded(report->stored, kTextCapacity, u"1");
  // The refusal field is written under the member name "reason", ahead of asked and stored.
  CopyBounded(report->refusal, kTextCapacity, u"why");
  EXPECT_NE(Json(*report).find("\"reason\": \"why\", \"asked\": \"7\", \"stored\": \"1\""),
            std::string::npos);
  // The single backslash in the path comes out doubled in the JSON, and each of those is doubled
  // again in the C++ literal.
  CopyBounded(report->changed[0], kTextCapacity, u"C:\\a.ini");
  CopyBounded(report->changed[1], kTextCapacity, u"b");
  // changedCount and failureCount decide how many entries each array shows.
  report->changedCount = 2;
  CopyBounded(report->failures[0], kTextCapacity, u"SetPrinter x failed, error 5");
  report->failureCount = 1;
  EXPECT_NE(Json(*report).find("\"changed\": [\"C:\\\\a.ini\", \"b\"], "
                               "\"failures\": [\"SetPrinter x failed, error 5\"]}"),
            std::string::npos);
  delete report;
}

// Automation tells a run that went on unlocked from one that held the lock.
TEST(ReportJson, LockStandings) {
  RunReport* report = NewReport();
  const struct {
    LockStanding standing;
    uint32_t error;
    const char* name;
  } cases[] = {{LockStanding::kNone, 0, "none"},
               {LockStanding::kHeld, 0, "held"},
               {LockStanding::kTakenOver, 0, "taken over"},
               {LockStanding::kTimedOut, 0, "timed out"},
               {LockStanding::kUnavailable, 5, "unavailable (error 5)"}};
  for (const auto& c : cases) {
    // Only the unavailable standing is given a nonzero lockError, and its name carries that number
    // as "(error 5)"; the other standings are run with error 0.
    report->lock = c.standing;
    report->lockError = c.error;
    EXPECT_NE(Json(*report).find(std::string("\"stored\": \"\", \"lock\": \"") + c.name +
                                 "\", \"changed\""),
              std::string::npos)
        << c.name;
  }
  delete report;
}

TEST(ReportJson, TextIsEscapedUtf8) {
  const struct {
    std::u16string text;
    std::string json;
  } cases[] = {
      {u"say \"hi\"", "say \\\"hi\\\""},
      {u"C:\\x", "C:\\\\x"},
      {u"a\tb\r\nc", "a\\tb\\r\\nc"},
      {std::u16string(u"\x01\x1f", 2), "\\u0001\\u001f"},
      {u"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},                     // a surrogate pair
      {std::u16string(1, u'\xd83d') + u"x", "\xef\xbf\xbdx"},  // a lone high surrogate
      {std::u16string(1, u'\xde00'), "\xef\xbf\xbd"},          // a lone low surrogate
      {u"/<>", "/<>"},
  };
  RunReport* report = NewReport();
  for (const auto& c : cases) {
    CopyBounded(report->printerUsed, kTextCapacity, c.text.c_str());
    EXPECT_EQ(Json(*report).substr(0, 14 + c.json.size()), "{\"printer\": \"" + c.json + "\"")
        << c.json;
  }
  delete report;
}

TEST(ReportJson, TooSmallABufferGivesNothing) {
  RunReport* report = NewReport();
  // Twenty bytes cannot hold even an empty report, and the result is nothing at all rather than a
  // cut-off object.
  EXPECT_EQ(Json(*report, 20), "");
  const std::string whole = Json(*report);
  // Exactly the length of the text is enough, so no extra terminating byte is needed. One byte
  // fewer makes the whole report fail.
  EXPECT_EQ(Json(*report, whole.size()), whole) << "exactly the room needed is enough";
  EXPECT_EQ(Json(*report, whole.size() - 1), "");
  delete report;
}

// Every text at its longest and all of it control characters, which take
// six bytes each escaped: the largest report there can be still fits the
// capacity the report file is written with, and every unit arrives.
TEST(ReportJson, TheLargestReportFitsItsCapacity) {
  RunReport* report = NewReport();
  const auto fill = [](char16_t* text, char16_t unit) {
    // Each text gets kTextCapacity - 1 units and then its terminator, the longest it can hold.
    for (size_t i = 0; i + 1 < kTextCapacity; ++i) text[i] = unit;
    text[kTextCapacity - 1] = 0;
  };
  fill(report->printerUsed, u'\x01');
  fill(report->key, u'\x02');
  fill(report->asked, u'\x03');
  fill(report->stored, u'\x04');
  fill(report->refusal, u'\x05');
  for (size_t i = 0; i < kReportedItems; ++i) {
    fill(report->changed[i], u'\x06');
    fill(report->failures[i], u'\x07');
  }
  report->changedCount = kReportedItems;
  report->failureCount = kReportedItems;
  report->outcome = RunOutcome::kNoProductPrinter;  // the longest outcome name
  // An empty result here would mean FormatReportJson found kReportJsonCapacity too small.
  const std::string json = Json(*report, kReportJsonCapacity);
  ASSERT_FALSE(json.empty()) << "the largest report does not fit";
  const auto count = [&json](const std::string& escaped) {
    size_t found = 0;
    for (size_t at = json.find(escaped); at != std::string::npos; at = json.find(escaped, at + 1))
      ++found;
    return found;
  };
  // Each unit is escaped as six bytes. The counts show that no unit of the first and last single
  // texts was dropped, and that both arrays carry all kReportedItems entries in full.
  EXPECT_EQ(count("\\u0001"), kTextCapacity - 1);
  EXPECT_EQ(count("\\u0005"), kTextCapacity - 1);
  EXPECT_EQ(count("\\u0006"), kReportedItems * (kTextCapacity - 1));
  EXPECT_EQ(count("\\u0007"), kReportedItems * (kTextCapacity - 1));
  // The ending "]}\n closes the failures array and the object, so the output was not cut short.
  EXPECT_EQ(json.substr(json.size() - 4), "\"]}\n") << "the object is whole";
  delete report;
}

}  // namespace
