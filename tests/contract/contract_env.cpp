// The contract tests' environment: the machine they run on, scratch folders,
// raw file access and the Windows/Wine difference marker.
#include "contract_env.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "machine.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#endif

namespace contract {
namespace {

#ifndef _WIN32
// On Linux every contract test runs on one emulated machine in a temporary
// root, made before main and removed at exit. A child test works on its
// parent's machine.
constexpr const char* kChildFlag = "OVRIX_CONTRACT_CHILD";

// Built before main as a global, so the root and OVRIXEMU_ROOT exist before any test. In a child
// test (kChildFlag set) it does nothing: the child keeps the OVRIXEMU_ROOT it inherited, and its
// destructor removes nothing because path stays empty.
struct EmulatedRoot {
  std::string path;
  EmulatedRoot() {
    if (std::getenv(kChildFlag) != nullptr) return;
    char pattern[] = "/tmp/ovrix-contract-XXXXXX";
    // mkdtemp fills in the XXXXXX of the pattern in place. With no root no test can run, so
    // failure aborts at once.
    if (mkdtemp(pattern) == nullptr) std::abort();
    path = pattern;
    // The overwrite flag of 1 replaces any OVRIXEMU_ROOT set outside. Children started by fork and
    // exec inherit it from this process's environment.
    setenv("OVRIXEMU_ROOT", path.c_str(), 1);
  }
  ~EmulatedRoot() {
    if (path.empty()) return;
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing during exit; the folder is then
    // left behind.
    std::filesystem::remove_all(path, ignored);
  }
};
EmulatedRoot g_root;
#endif

// The scratch folder is cached for one test: the gtest TestInfo of its owner, its path, and a
// counter that runs across the whole process, so no name repeats within a run.
const ::testing::TestInfo* g_scratchOwner = nullptr;
std::u16string g_scratch;
unsigned g_scratchCount = 0;

// Digits are prepended from the least significant, and the do-while gives 0 as "0". Width is a
// minimum, not a limit: Decimal(7, 3) is "007" and Decimal(1234, 2) is "1234".
std::u16string Decimal(unsigned value, int width) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0 || static_cast<int>(digits.size()) < width);
  return digits;
}

// A folder name unique to this run: the local time, then a counter.
std::u16string NextScratch() {
  // Computed once per process: 4+2+2+2+2+2+3 = 17 digits of local time.
  static std::u16string stamp;
  if (stamp.empty()) {
    plat::SystemTime now{};
    plat::GetLocalTime(&now);
    stamp = Decimal(now.wYear, 4) + Decimal(now.wMonth, 2) + Decimal(now.wDay, 2) +
            Decimal(now.wHour, 2) + Decimal(now.wMinute, 2) + Decimal(now.wSecond, 2) +
            Decimal(now.wMilliseconds, 3);
  }
  // The first call gives C:\ovrixtest\<17 digits>_001. Past 999 the counter just grows wider.
  return u"C:\\ovrixtest\\" + stamp + u"_" + Decimal(++g_scratchCount, 3);
}

}  // namespace

const char16_t* ScratchFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // A new folder is made whenever the running test differs from the owner of g_scratch, so each
  // test starts in an empty folder.
  if (test != g_scratchOwner || g_scratch.empty()) {
    // The static local runs MachineInit once, on the first scratch request. Every test that makes
    // a folder checks the stored result, so a failed init fails each of them.
    static bool machineReady = plat::MachineInit();
    EXPECT_TRUE(machineReady);
    // The result is ignored: the call fails once the parent folder exists.
    plat::CreateDirectoryW(u"C:\\ovrixtest");
    // If the name is taken, for example by another run with the same millisecond stamp, the next
    // counter is tried. After 100000 it gives up and keeps the last name, even if that folder was
    // not created.
    do {
      g_scratch = NextScratch();
    } while (!plat::CreateDirectoryW(g_scratch.c_str()) && g_scratchCount < 100000);
    g_scratchOwner = test;
  }
  return g_scratch.c_str();
}

std::u16string ScratchPath(const char16_t* name) {
  return std::u16string(ScratchFolder()) + u"\\" + name;
}

bool WriteBytes(const std::u16string& path, const std::string& bytes) {
  // kCreateAlways truncates or creates, and no sharing is allowed while writing.
  plat::Handle file = plat::CreateFileW(path.c_str(), plat::kGenericWrite, plat::kFileShareNone,
                                        plat::kCreateAlways, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return false;
  uint32_t written = 0;
  // Empty content skips WriteFile. A short write counts as failure.
  bool ok = bytes.empty() ||
            (plat::WriteFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &written) &&
             written == bytes.size());
  // The handle is closed even when the write failed. The result is true only if both the write and
  // the close succeeded.
  return plat::CloseHandle(file) && ok;
}

std::string ReadBytes(const std::u16string& path, bool* exists) {
  // *exists becomes true as soon as the open succeeds, so a later read failure still reports an
  // existing file with empty content.
  if (exists != nullptr) *exists = false;
  plat::Handle file = plat::CreateFileW(path.c_str(), plat::kGenericRead, plat::kFileShareRead,
                                        plat::kOpenExisting, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return std::string();
  if (exists != nullptr) *exists = true;
  // Only the low 32 bits of the size are used.
  std::string bytes(plat::GetFileSize(file, nullptr), '\0');
  uint32_t read = 0;
  if (!bytes.empty() &&
      !plat::ReadFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &read)) {
    read = 0;
  }
  // Trims to the bytes actually read; a failed read leaves an empty string.
  bytes.resize(read);
  plat::CloseHandle(file);
  return bytes;
}

bool FileExists(const std::u16string& path) {
  uint32_t attributes = plat::GetFileAttributesW(path.c_str());
  // A folder counts as not existing.
  return attributes != plat::kInvalidFileAttributes &&
         (attributes & plat::kFileAttributeDirectory) == 0;
}

#ifdef _WIN32
bool StartChildTest(const char* testName, const char* variable, const char* value,
                    ChildTest* child) {
  wchar_t program[MAX_PATH];
  if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) return false;
  // Each character of testName is widened byte by byte, which holds only for ASCII test names.
  std::wstring commandLine = L"\"" + std::wstring(program) + L"\" --gtest_also_run_disabled_tests --gtest_filter=";
  for (const char* c = testName; *c != 0; ++c) commandLine.push_back(static_cast<wchar_t>(*c));
  // The variable is set in this process so the child inherits it, then removed whether or not
  // CreateProcessW succeeded.
  SetEnvironmentVariableA(variable, value);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process) != FALSE;
  SetEnvironmentVariableA(variable, nullptr);
  if (!started) return false;
  // Only the process handle is kept; it lives in child->id until WaitChildTest closes it.
  CloseHandle(process.hThread);
  child->id = reinterpret_cast<intptr_t>(process.hProcess);
  return true;
}

int WaitChildTest(ChildTest* child) {
  if (child->id == -1) return -1;
  HANDLE process = reinterpret_cast<HANDLE>(child->id);
  DWORD code = 0;
  // Waits without limit.
  const bool ended = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process, &code);
  // The handle is closed and id reset even when the wait failed, so a second call returns -1
  // instead of closing it again.
  CloseHandle(process);
  child->id = -1;
  return ended ? static_cast<int>(code) : -1;
}
#else
bool StartChildTest(const char* testName, const char* variable, const char* value,
                    ChildTest* child) {
  // The filter string is built before fork, so the child only sets variables and execs.
  const std::string filter = std::string("--gtest_filter=") + testName;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Set before exec so the new image's EmulatedRoot skips making a root of its own and uses the
    // parent's.
    setenv(kChildFlag, "1", 1);
    setenv(variable, value, 1);
    execl("/proc/self/exe", "contract_tests", "--gtest_also_run_disabled_tests", filter.c_str(),
          static_cast<char*>(nullptr));
    // _exit skips atexit handlers and global destructors, so a failed exec cannot run g_root's
    // destructor and delete the root the parent still uses.
    _exit(127);
  }
  child->id = pid;
  return true;
}

int WaitChildTest(ChildTest* child) {
  if (child->id == -1) return -1;
  int status = 0;
  const pid_t pid = static_cast<pid_t>(child->id);
  // The id is reset before the wait, so a failed wait cannot be retried on the same child.
  child->id = -1;
  // Retries only when a signal interrupted the wait.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal yields -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

bool UnderWine() {
  const char* flag = std::getenv("OVRIX_UNDER_WINE");
  // Only a first character of '1' counts.
  return flag != nullptr && flag[0] == '1';
}

// Only under Wine is a fake reporter installed, collecting this thread's failures into failures_.
// Elsewhere reporter_ stays null and failures reach gtest as usual.
WineDifference::WineDifference(const char* reason) : reason_(reason) {
  if (UnderWine()) {
    reporter_ = new ::testing::ScopedFakeTestPartResultReporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures_);
  }
}

// Under Wine the intercepted failures are printed as the known difference,
// each with its place and first line, so a changed Wine shows what moved.
WineDifference::~WineDifference() {
  if (reporter_ == nullptr) return;
  // Deleting the reporter first restores the previous reporter, so RecordProperty and later
  // failures go to the real one.
  delete reporter_;
  const int count = failures_.size();
  std::printf("[ WINE DIFF] known Wine difference: %s (%s, %d expectation(s) differ)\n", reason_,
              count > 0 ? "differs as expected" : "did not differ this time", count);
  for (int i = 0; i < count; ++i) {
    const ::testing::TestPartResult& failure = failures_.GetTestPartResult(i);
    const std::string message = failure.message();
    // Only the first line of each message is printed.
    std::printf("[ WINE DIFF]   %s:%d: %s\n", failure.file_name() ? failure.file_name() : "?",
                failure.line_number(), message.substr(0, message.find('\n')).c_str());
  }
  ::testing::Test::RecordProperty("known_wine_difference", reason_);
}

}  // namespace contract
