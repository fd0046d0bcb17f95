// Named mutexes through the platform seam: creating and opening by name,
// ownership per thread with repeated takes, release by a non-owner, the
// timeout, and a mutex taken over from a process that died holding it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "contract_env.h"
#include "platform/platform.h"

namespace {

constexpr const char* kChildMutexVariable = "OVRIX_CHILD_MUTEX";

// A name of this test run alone, so that runs side by side never meet.
std::u16string UniqueName(const char16_t* space, const char16_t* tag) {
  const std::u16string scratch = contract::ScratchFolder();
  std::u16string name = std::u16string(space) + u"\\ovrixtest.";
  for (char16_t c : scratch.substr(scratch.find_last_of(u'\\') + 1)) name.push_back(c);
  return name + u"." + tag;
}

std::string Narrow(const std::u16string& text) {
  std::string narrow;
  for (char16_t c : text) narrow.push_back(static_cast<char>(c));
  return narrow;
}

// Owns the mutex on a thread of its own until told to let go.
class OtherThreadOwner {
 public:
  explicit OtherThreadOwner(plat::Handle mutex)
      : thread_([this, mutex] {
          result_ = plat::WaitForSingleObject(mutex, 10000);
          owned_ = true;
          while (!letGo_) plat::Sleep(1);
          released_ = plat::ReleaseMutex(mutex);
        }) {
    while (!owned_) plat::Sleep(1);
  }
  ~OtherThreadOwner() { LetGo(); }
  uint32_t result() const { return result_; }
  bool LetGo() {
    letGo_ = true;
    if (thread_.joinable()) thread_.join();
    return released_;
  }

 private:
  std::atomic<uint32_t> result_{plat::kWaitFailed};
  std::atomic<bool> owned_{false};
  std::atomic<bool> letGo_{false};
  std::atomic<bool> released_{false};
  std::thread thread_;
};

TEST(Mutex, ANameOpensTheSameMutexAndItsOwnerTakesItAgain) {
  const std::u16string name = UniqueName(u"Local", u"same");
  plat::Handle first = plat::CreateMutexW(name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorSuccess);
  plat::Handle second = plat::CreateMutexW(name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAlreadyExists);

  EXPECT_EQ(plat::WaitForSingleObject(first, 0), plat::kWaitObject0);
  EXPECT_EQ(plat::WaitForSingleObject(second, 0), plat::kWaitObject0);
  EXPECT_TRUE(plat::ReleaseMutex(second));
  EXPECT_TRUE(plat::ReleaseMutex(first));
  EXPECT_FALSE(plat::ReleaseMutex(first));  // two takes, two releases, no more
  EXPECT_EQ(plat::GetLastError(), plat::kErrorNotOwner);

  EXPECT_TRUE(plat::CloseHandle(second));
  EXPECT_TRUE(plat::CloseHandle(first));
}

TEST(Mutex, AnotherThreadsMutexTimesOutAndCannotBeReleased) {
  const std::u16string name = UniqueName(u"Global", u"timeout");
  plat::Handle mutex = plat::CreateMutexW(name.c_str());
  ASSERT_NE(mutex, nullptr);
  {
    OtherThreadOwner owner(mutex);
    ASSERT_EQ(owner.result(), plat::kWaitObject0);
    EXPECT_EQ(plat::WaitForSingleObject(mutex, 0), plat::kWaitTimeout);
    EXPECT_EQ(plat::WaitForSingleObject(mutex, 60), plat::kWaitTimeout);
    EXPECT_FALSE(plat::ReleaseMutex(mutex));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorNotOwner);

    // The session's namespace holds another mutex of the same name.
    const std::u16string local = u"Local" + name.substr(name.find(u'\\'));
    plat::Handle other = plat::CreateMutexW(local.c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(plat::WaitForSingleObject(other, 0), plat::kWaitObject0);
    EXPECT_TRUE(plat::ReleaseMutex(other));
    EXPECT_TRUE(plat::CloseHandle(other));

    EXPECT_TRUE(owner.LetGo());
  }
  EXPECT_EQ(plat::WaitForSingleObject(mutex, 1000), plat::kWaitObject0);
  EXPECT_TRUE(plat::ReleaseMutex(mutex));
  EXPECT_TRUE(plat::CloseHandle(mutex));
}

TEST(Mutex, BadHandlesFail) {
  EXPECT_EQ(plat::WaitForSingleObject(nullptr, 0), plat::kWaitFailed);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidHandle);
  EXPECT_FALSE(plat::ReleaseMutex(nullptr));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidHandle);
}

// Run by the next test in a process of its own: takes the mutex, holds it
// for a moment and ends without releasing it.
TEST(MutexChild, DISABLED_DiesHoldingTheMutex) {
  const char* name = std::getenv(kChildMutexVariable);
  ASSERT_NE(name, nullptr);
  std::u16string wide;
  for (const char* c = name; *c != 0; ++c) wide.push_back(static_cast<char16_t>(*c));
  plat::Handle mutex = plat::CreateMutexW(wide.c_str());
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(plat::WaitForSingleObject(mutex, 10000), plat::kWaitObject0);
  plat::Sleep(700);
  std::_Exit(0);
}

TEST(Mutex, AMutexWhoseOwnerProcessDiedIsTakenOverOnce) {
  const std::u16string name = UniqueName(u"Global", u"abandoned");
  plat::Handle mutex = plat::CreateMutexW(name.c_str());
  ASSERT_NE(mutex, nullptr);
  contract::ChildTest child;
  ASSERT_TRUE(contract::StartChildTest("MutexChild.DISABLED_DiesHoldingTheMutex",
                                       kChildMutexVariable, Narrow(name).c_str(), &child));
  // Until the child owns it, this process may get it first: give it back.
  uint32_t polled = plat::kWaitObject0;
  for (int tries = 0; tries < 15000; ++tries) {  // 30 s for the child to start
    polled = plat::WaitForSingleObject(mutex, 0);
    if (polled != plat::kWaitObject0) break;
    plat::ReleaseMutex(mutex);
    plat::Sleep(2);
  }
  EXPECT_EQ(polled, plat::kWaitTimeout) << "the child never owned the mutex";
  EXPECT_EQ(plat::WaitForSingleObject(mutex, 20), plat::kWaitTimeout);

  EXPECT_EQ(plat::WaitForSingleObject(mutex, 20000), plat::kWaitAbandoned);
  EXPECT_EQ(contract::WaitChildTest(&child), 0);
  EXPECT_TRUE(plat::ReleaseMutex(mutex));
  EXPECT_EQ(plat::WaitForSingleObject(mutex, 0), plat::kWaitObject0);  // released cleanly now
  EXPECT_TRUE(plat::ReleaseMutex(mutex));
  EXPECT_TRUE(plat::CloseHandle(mutex));
}

}  // namespace
