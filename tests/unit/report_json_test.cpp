// The report object: member order, outcome names, and UTF-16 text turned
// into escaped UTF-8 as JSON requires.
#include <gtest/gtest.h>

#include <string>

#include "cfg/report_file.h"
#include "util/text.h"

namespace {

std::string Json(const RunReport& report, size_t capacity = 65536) {
  std::string out(capacity, '\0');
  out.resize(FormatReportJson(report, out.data(), out.size()));
  return out;
}

RunReport* NewReport() { return new RunReport; }

TEST(ReportJson, MembersAndOutcomes) {
  RunReport* report = NewReport();
  CopyBounded(report->printerUsed, kTextCapacity, u"Qx Fax");
  CopyBounded(report->key, kTextCapacity, u"image.qfactor");
  const struct {
    RunOutcome outcome;
    const char* name;
  } cases[] = {{RunOutcome::kChanged, "changed"},
               {RunOutcome::kUnchanged, "unchanged"},
               {RunOutcome::kNoSuchSetting, "no such setting"},
               {RunOutcome::kNoProductPrinter, "no product printer"}};
  for (const auto& c : cases) {
    report->outcome = c.outcome;
    EXPECT_EQ(Json(*report), std::string("{\"printer\": \"Qx Fax\", \"key\": \"image.qfactor\", "
                                         "\"outcome\": \"") +
                                 c.name +
                                 "\", \"lock\": \"none\", \"changed\": [], \"failures\": []}\n");
  }
  CopyBounded(report->changed[0], kTextCapacity, u"C:\\a.ini");
  CopyBounded(report->changed[1], kTextCapacity, u"b");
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
    report->lock = c.standing;
    report->lockError = c.error;
    EXPECT_NE(Json(*report).find(std::string("\"outcome\": \"unchanged\", \"lock\": \"") + c.name +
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
  EXPECT_EQ(Json(*report, 20), "");
  const std::string whole = Json(*report);
  EXPECT_EQ(Json(*report, whole.size()), whole) << "exactly the room needed is enough";
  EXPECT_EQ(Json(*report, whole.size() - 1), "");
  delete report;
}

}  // namespace
