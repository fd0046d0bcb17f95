// Sharing modes of the machine's open files. Each open handle announces what
// it does to its file (read, write, delete) and what it does not let others
// do, as shared open file description locks on single bytes far beyond any
// file's end. A new open tests the bytes its own access and sharing conflict
// with: a lock held there by any other description (of this process or of
// another) is a handle in the way. The locks vanish with the descriptor, so
// a holder that dies leaves nothing behind.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/emu/emu.h"

namespace emu {
namespace {

// Byte kClaimBase + kind: a handle has that access; kClaimBase + kDenies +
// kind: a handle does not share it. No file of the machine reaches them.
constexpr off_t kClaimBase = INT64_MAX - 64;
constexpr off_t kDenies = 3;
constexpr uint32_t kKinds[] = {kShareRead, kShareWrite, kShareDelete};

off_t KindIndex(uint32_t kind) { return kind == kShareRead ? 0 : (kind == kShareWrite ? 1 : 2); }

struct flock ByteRange(short type, off_t offset, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  return lock;
}

bool TakeShared(int fd, off_t offset) {
  struct flock lock = ByteRange(F_RDLCK, offset, 1);
  while (g_host.lockRange(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether a handle other than fd's own description stands in the way of
// access with share. The bytes to test are looked at in runs of adjacent
// ones, one request per run: a passing read or write tests a single run.
bool InTheWay(int fd, uint32_t access, uint32_t share) {
  uint32_t bytes = 0;  // bit i: byte kClaimBase + i
  for (uint32_t kind : kKinds) {
    const off_t index = KindIndex(kind);
    if ((access & kind) != 0) bytes |= 1u << (kDenies + index);
    if ((share & kind) == 0) bytes |= 1u << index;
  }
  for (off_t first = 0; bytes >> first != 0; ++first) {
    if ((bytes >> first & 1u) == 0) continue;
    off_t end = first;
    while ((bytes >> end & 1u) != 0) ++end;
    struct flock probe = ByteRange(F_WRLCK, kClaimBase + first, end - first);
    if (g_host.lockRange(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) return true;
    first = end;
  }
  return false;
}

// With the run cache on, the descriptor that tests a path is kept until the
// emulation changes the tree or replaces the file.
std::unordered_map<std::string, int>& Probes() {
  static std::unordered_map<std::string, int> probes;
  return probes;
}

int OpenProbe(const std::string& hostPath) {
  return open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

}  // namespace

uint32_t SharingAccessOf(uint32_t desiredAccess) {
  uint32_t access = 0;
  if ((desiredAccess & plat::kGenericRead) != 0) access |= kShareRead;
  if ((desiredAccess & (plat::kGenericWrite | plat::kFileAppendData)) != 0) access |= kShareWrite;
  if ((desiredAccess & kDeleteAccess) != 0) access |= kShareDelete;
  return access;
}

// The claim is taken before the test, so of two opens racing each other
// both may fail, never both succeed.
bool ClaimSharing(int fd, uint32_t access, uint32_t share) {
  for (uint32_t kind : kKinds) {
    const off_t index = KindIndex(kind);
    if ((access & kind) != 0) TakeShared(fd, kClaimBase + index);
    if ((share & kind) == 0) TakeShared(fd, kClaimBase + kDenies + index);
  }
  if (!InTheWay(fd, access, share)) return true;
  SetLastError(kErrorSharingViolation);
  return false;
}

bool SharingAllows(const std::string& hostPath, uint32_t access, uint32_t share) {
  bool blocked = false;
  if (RunCacheEnabled()) {
    auto found = Probes().find(hostPath);
    if (found == Probes().end()) found = Probes().emplace(hostPath, OpenProbe(hostPath)).first;
    blocked = found->second >= 0 && InTheWay(found->second, access, share);
  } else {
    const int fd = OpenProbe(hostPath);
    if (fd < 0) return true;
    blocked = InTheWay(fd, access, share);
    close(fd);
  }
  if (blocked) SetLastError(kErrorSharingViolation);
  return !blocked;
}

void ForgetSharingProbe(const std::string& hostPath) {
  auto found = Probes().find(hostPath);
  if (found == Probes().end()) return;
  if (found->second >= 0) close(found->second);
  Probes().erase(found);
}

void ForgetSharingProbes() {
  for (const auto& [path, fd] : Probes()) {
    if (fd >= 0) close(fd);
  }
  Probes().clear();
}

}  // namespace emu
