// Named mutexes of the emulated machine. A mutex is a lock file under
// <root>/system/mutexes; its owner holds an open-file-description write lock
// on byte 0, which the kernel drops when the owning process dies, and byte 0
// says whether the last owner released it ('0') or not ('1'): a lock found
// free over a '1' was abandoned. Each open mutex holds a read lock on byte 1
// so that a later CreateMutexW can tell that it exists.
//
// Within one process the handles of one name share one object, owned by a
// thread and taken again by that thread without waiting, as on Windows.
// Not emulated: a thread that ends while owning a mutex does not abandon it
// for the other threads of its process; two processes creating one name at
// the same moment may both be told it is new.
//
// The folder and the lock files are made so that every user of the host may
// take the mutex (whatever the umask of the process that made them), as the
// security descriptor of a mutex the tool creates lets every user wait on it.
//
// $OVRIXEMU_FAIL_MUTEXES makes CreateMutexW fail with ERROR_ACCESS_DENIED,
// so that tests can run the tool without its lock: "global" only for names
// in the Global\ namespace, any other non-empty value for every name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/emu/emu.h"
#include "platform/emu/handle_slots.h"
#include "platform/platform.h"

namespace emu {
namespace {

constexpr uintptr_t kMutexHandleBase = 0x4D580000u;  // base + slot * 4
constexpr size_t kMaxEncodedName = 240;              // within a host file name
constexpr uint32_t kLongestPoll = 10;                // milliseconds between tries

struct MutexObject {
  std::u16string name;
  int fd = -1;
  std::thread::id owner;
  uint32_t takes = 0;
  int handles = 0;
};

std::mutex g_tableLock;
std::vector<MutexObject*> g_objects;
bool IsFreeSlot(MutexObject* const& object) { return object == nullptr; }

HandleSlots<MutexObject*, kMutexHandleBase, IsFreeSlot> g_handleSlots;

bool Fail(uint32_t error) {
  SetLastError(error);
  return false;
}

// The host file name of a mutex name: letters, digits, '.', '-' and '_'
// kept, every other UTF-16 unit as '%' and four hex digits, so that distinct
// names (which Windows compares with letter case) never share a file.
bool EncodeName(const char16_t* name, std::string* encoded) {
  static const char kHex[] = "0123456789ABCDEF";
  encoded->clear();
  for (const char16_t* c = name; *c != 0; ++c) {
    const bool plain = (*c >= u'a' && *c <= u'z') || (*c >= u'A' && *c <= u'Z') ||
                       (*c >= u'0' && *c <= u'9') || *c == u'.' || *c == u'-' || *c == u'_';
    if (plain) {
      encoded->push_back(static_cast<char>(*c));
    } else {
      encoded->push_back('%');
      for (int shift = 12; shift >= 0; shift -= 4) encoded->push_back(kHex[(*c >> shift) & 0xF]);
    }
    if (encoded->size() > kMaxEncodedName) return false;
  }
  return !encoded->empty();
}

bool SetRangeLock(int fd, short type, off_t start, bool* conflict) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = 1;
  *conflict = false;
  if (g_host.lockRange(fd, F_OFD_SETLK, &range) == 0) return true;
  *conflict = errno == EAGAIN || errno == EACCES;
  return false;
}

// True when another open file description holds a lock on byte 1: some
// handle of the mutex is open elsewhere.
bool OthersHoldPresence(int fd) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 1;
  range.l_len = 1;
  return g_host.lockRange(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

bool Refused(const char16_t* name) {
  const char* value = std::getenv("OVRIXEMU_FAIL_MUTEXES");
  if (value == nullptr || *value == 0) return false;
  if (std::string(value) != "global") return true;
  return std::u16string(name).rfind(u"Global\\", 0) == 0;
}

// Open to every user, whatever the umask; sticky, so that a user removes
// only the files that user made. A folder made before by a run that did not
// own it keeps its mode.
void MakeSharedFolder(const std::string& folder) {
  if (g_host.mkdir(folder.c_str(), 0777) == 0) g_host.chmod(folder.c_str(), 01777);
}

int OpenLockFile(const std::string& encodedName) {
  const std::string system = Root() + "/system";
  const std::string folder = system + "/mutexes";
  g_host.mkdir(Root().c_str(), 0777);
  g_host.mkdir(system.c_str(), 0777);
  MakeSharedFolder(folder);
  const std::string path = folder + "/" + encodedName;
  int fd = g_host.open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    g_host.chmod(path.c_str(), 0666);  // whatever the umask
  } else if (errno == EEXIST) {
    fd = g_host.open(path.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (fd < 0) SetErrorFromErrno(errno, path);
  return fd;
}

MutexObject* FindObject(const char16_t* name) {
  for (MutexObject* object : g_objects) {
    if (object->name == name) return object;
  }
  return nullptr;
}

plat::Handle NewHandle(MutexObject* object) {
  ++object->handles;
  return g_handleSlots.Add(object);
}

MutexObject* FromHandle(plat::Handle handle) {
  MutexObject** slot = g_handleSlots.Find(handle);
  return slot == nullptr ? nullptr : *slot;
}

enum class Take { Owned, Abandoned, Busy, Failed };

// One try to own the object for the calling thread (table lock held).
Take TryTake(MutexObject* object) {
  const std::thread::id self = std::this_thread::get_id();
  if (object->takes > 0) {
    if (object->owner != self) return Take::Busy;
    ++object->takes;
    return Take::Owned;
  }
  bool conflict = false;
  if (!SetRangeLock(object->fd, F_WRLCK, 0, &conflict)) return conflict ? Take::Busy : Take::Failed;
  char state = '0';
  const bool abandoned = emu::g_host.pread(object->fd, &state, 1, 0) == 1 && state == '1';
  const char owned = '1';
  if (emu::g_host.pwrite(object->fd, &owned, 1, 0) != 1) {
    SetRangeLock(object->fd, F_UNLCK, 0, &conflict);
    return Take::Failed;
  }
  object->owner = self;
  object->takes = 1;
  return abandoned ? Take::Abandoned : Take::Owned;
}

}  // namespace

bool CloseSyncHandle(plat::Handle handle) {
  std::lock_guard<std::mutex> guard(g_tableLock);
  MutexObject** slot = g_handleSlots.Find(handle);
  if (slot == nullptr) return false;
  MutexObject* object = *slot;
  *slot = nullptr;  // the slot is free again
  if (--object->handles > 0) return true;
  // Closing the last handle while owning leaves byte 0 at '1': the next
  // owner finds the mutex abandoned, as after the owning thread's end.
  g_host.close(object->fd);
  std::erase(g_objects, object);
  delete object;
  return true;
}

}  // namespace emu

plat::Handle plat::CreateMutexW(const char16_t* name) {
  if (name != nullptr && emu::Refused(name)) {
    emu::SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  std::string encoded;
  if (name == nullptr || !emu::EncodeName(name, &encoded)) {
    emu::SetLastError(kErrorInvalidName);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(emu::g_tableLock);
  if (emu::MutexObject* known = emu::FindObject(name); known != nullptr) {
    emu::SetLastError(kErrorAlreadyExists);
    return emu::NewHandle(known);
  }
  const int fd = emu::OpenLockFile(encoded);
  if (fd < 0) return nullptr;
  const bool existed = emu::OthersHoldPresence(fd);
  bool conflict = false;
  emu::SetRangeLock(fd, F_RDLCK, 1, &conflict);
  auto* object = new emu::MutexObject;
  object->name = name;
  object->fd = fd;
  emu::g_objects.push_back(object);
  emu::SetLastError(existed ? kErrorAlreadyExists : kErrorSuccess);
  return emu::NewHandle(object);
}

uint32_t plat::WaitForSingleObject(Handle handle, uint32_t milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  uint32_t pause = 1;
  for (;;) {
    emu::Take take = emu::Take::Failed;
    {
      std::lock_guard<std::mutex> guard(emu::g_tableLock);
      emu::MutexObject* object = emu::FromHandle(handle);
      if (object == nullptr) {
        emu::SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
      }
      take = emu::TryTake(object);
    }
    if (take == emu::Take::Owned) return kWaitObject0;
    if (take == emu::Take::Abandoned) return kWaitAbandoned;
    if (take == emu::Take::Failed) return kWaitFailed;
    const Clock::time_point now = Clock::now();
    if (milliseconds != kInfinite && now >= deadline) return kWaitTimeout;
    uint32_t sleep = pause;
    if (milliseconds != kInfinite) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      if (left < sleep) sleep = static_cast<uint32_t>(left > 0 ? left : 1);
    }
    plat::Sleep(sleep);
    if (pause < emu::kLongestPoll) pause *= 2;
  }
}

bool plat::ReleaseMutex(Handle mutex) {
  std::lock_guard<std::mutex> guard(emu::g_tableLock);
  emu::MutexObject* object = emu::FromHandle(mutex);
  if (object == nullptr) return emu::Fail(kErrorInvalidHandle);
  if (object->takes == 0 || object->owner != std::this_thread::get_id()) {
    return emu::Fail(kErrorNotOwner);
  }
  if (--object->takes > 0) return true;
  const char released = '0';
  if (emu::g_host.pwrite(object->fd, &released, 1, 0) != 1) {
    // Left at '1': the next owner is told the mutex was abandoned.
  }
  bool conflict = false;
  emu::SetRangeLock(object->fd, F_UNLCK, 0, &conflict);
  object->owner = std::thread::id();
  return true;
}
