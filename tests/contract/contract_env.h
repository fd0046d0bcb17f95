// Shared ground of the contract tests: a fresh scratch folder per test (a
// Windows path), raw file bytes through the platform's file calls, and the
// marker for cases where Windows and Wine are known to differ. On Linux the
// tests run on an emulated machine in a temporary root made before any test.
#pragma once

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cstdint>
#include <string>

namespace contract {

// The scratch folder of the running test, e.g. C:\ovrixtest\<stamp>_<n>,
// created empty on the test's first call.
const char16_t* ScratchFolder();
// A path inside the scratch folder.
std::u16string ScratchPath(const char16_t* name);

// Replaces the file's contents with the bytes (creating it).
bool WriteBytes(const std::u16string& path, const std::string& bytes);
// The file's bytes; empty when it cannot be read. *exists tells them apart.
std::string ReadBytes(const std::u16string& path, bool* exists = nullptr);
bool FileExists(const std::u16string& path);

// A copy of this test program that runs one test (disabled ones included)
// on the same machine, with one environment variable set for it: for the
// cases that need another process, such as one that dies holding a mutex.
struct ChildTest {
  intptr_t id = -1;  // the process id on Linux, the process handle on Windows
};
bool StartChildTest(const char* testName, const char* variable, const char* value,
                    ChildTest* child);
// Waits for the child to end; its exit code, or -1 when it cannot be had.
int WaitChildTest(ChildTest* child);

// True when the tests run under Wine (the Wine runner sets OVRIX_UNDER_WINE=1).
bool UnderWine();

// Collects the failures of its scope when running under Wine and reports
// them as a known difference with its reason instead of failing; elsewhere
// the failures count. A difference that did not show is reported too.
class WineDifference {
 public:
  explicit WineDifference(const char* reason);
  ~WineDifference();
  WineDifference(const WineDifference&) = delete;
  WineDifference& operator=(const WineDifference&) = delete;

 private:
  const char* reason_;
  ::testing::TestPartResultArray failures_;
  ::testing::ScopedFakeTestPartResultReporter* reporter_ = nullptr;
};

}  // namespace contract

// Marks the rest of the enclosing scope as a known Windows/Wine difference:
// its expectations state what Windows does.
#define OVRIX_KNOWN_WINE_DIFFERENCE(reason) \
  ::contract::WineDifference ovrix_known_wine_difference_(reason)
