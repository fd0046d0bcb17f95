// The run record of a test, as the tool makes one per run; a test sets up the
// parts it needs. Every test starts with a fresh record, so nothing one test
// leaves in it reaches the next.
#pragma once

#include <gtest/gtest.h>

#include <new>

#include "cfg/run_record.h"
#include "store/settings_io.h"

namespace test_run {

// Large: kept off the stack, made once, and made anew before each test.
inline Run* const kRun = new Run;

class FreshRunPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    kRun->~Run();
    new (kRun) Run;
  }
};

inline const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunPerTest);
  return true;
}();

}  // namespace test_run

inline Run& TestRun() { return *test_run::kRun; }

// The handlers' view of the test's run record.
inline KeyContext& TestContext() {
  static KeyContext context = KeyContextOf(*test_run::kRun);  // the record stays in place
  return context;
}

// The settings record the printer's files give now, as the next run loads it.
inline const SettingsRecord& ReloadedSettings(const char16_t* printerName) {
  LoadSettings(printerName, &TestRun().settings, nullptr);
  return TestRun().settings;
}
