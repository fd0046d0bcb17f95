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

#include "platform/emu/emu.h"

namespace emu {
namespace {

// Byte kClaimBase + kind: a handle has that access; kClaimBase + kDenies +
// kind: a handle does not share it. No file of the machine reaches them.
constexpr off_t kClaimBase = INT64_MAX - 64;
constexpr off_t kDenies = 3;
constexpr uint32_t kKinds[] = {kShareRead, kShareWrite, kShareDelete};

off_t KindIndex(uint32_t kind) { return kind == kShareRead ? 0 : (kind == kShareWrite ? 1 : 2); }

struct flock OneByte(short type, off_t offset) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  return lock;
}

bool LockedByOther(int fd, off_t offset) {
  struct flock probe = OneByte(F_WRLCK, offset);
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

bool TakeShared(int fd, off_t offset) {
  struct flock lock = OneByte(F_RDLCK, offset);
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether a handle other than fd's own description stands in the way of
// access with share.
bool InTheWay(int fd, uint32_t access, uint32_t share) {
  for (uint32_t kind : kKinds) {
    const off_t index = KindIndex(kind);
    if ((access & kind) != 0 && LockedByOther(fd, kClaimBase + kDenies + index)) return true;
    if ((share & kind) == 0 && LockedByOther(fd, kClaimBase + index)) return true;
  }
  return false;
}

}  // namespace

uint32_t SharingAccessOf(uint32_t desiredAccess) {
  uint32_t access = 0;
  if ((desiredAccess & plat::kGenericRead) != 0) access |= kShareRead;
  if ((desiredAccess & plat::kGenericWrite) != 0) access |= kShareWrite;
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
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return true;
  const bool blocked = InTheWay(fd, access, share);
  close(fd);
  if (blocked) SetLastError(kErrorSharingViolation);
  return !blocked;
}

}  // namespace emu
