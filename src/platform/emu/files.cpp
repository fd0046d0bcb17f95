// Files and folders of the emulated machine: attributes, folder creation,
// copy, move, delete, and file handles with Win32 dispositions.
//
// The read-only attribute is the host file's owner write bit; the emulation
// enforces it itself (the tests run as root, for whom the host would not).
// Hidden, system and archive are not kept: a writable file reports
// FILE_ATTRIBUTE_NORMAL. Sharing modes hold among all handles of the machine
// (sharing.cpp); the calls that open a file without a handle of their own
// (copy, move, delete) are refused by them as Wine refuses them.
#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_NOREPLACE
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "platform/emu/handle_slots.h"
#include "platform/os_calls.h"
#include "platform/platform.h"

namespace emu {
namespace {

constexpr uint32_t kErrorNotSameDevice = 17;
constexpr uint32_t kErrorNegativeSeek = 131;
constexpr uintptr_t kHandleBase = 0x4F560000u;  // file handles: base + slot * 4

struct OpenFile {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  uint32_t share = 0;
  std::string host;  // what the run cache forgets when the handle writes
};

bool IsFreeSlot(const OpenFile& file) { return file.fd < 0; }

HandleSlots<OpenFile, kHandleBase, IsFreeSlot> g_files;

bool Fail(uint32_t error) {
  SetLastError(error);
  return false;
}

bool FailFromErrno(const std::string& hostPath) {
  SetErrorFromErrno(errno, hostPath);
  return false;
}

bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// Looks a path up: false when it cannot be mapped or the host cannot tell
// whether it is there; *exists tells whether
// something is there (a missing folder on the way counts as not there).
bool Lookup(const char16_t* path, std::string* host, struct stat* info, bool* exists) {
  if (!ToHostPath(path, host)) return false;
  *exists = CachedLstat(*host, info) == 0;
  // The host could not tell whether it is there: the call fails.
  if (!*exists && errno != ENOENT && errno != ENOTDIR) return FailFromErrno(*host);
  return true;
}

OpenFile* FromHandle(plat::Handle handle) { return g_files.Find(handle); }

// Makes a rename in the folder holding hostPath durable; a folder that cannot
// be opened or synced leaves the rename done, as far as the host allows.
void SyncFolderOf(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  const std::string folder = slash == 0 ? "/" : hostPath.substr(0, slash);
  const int fd = g_host.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  g_host.fsync(fd);
  g_host.close(fd);
}

plat::Handle NewHandle(const OpenFile& file) { return g_files.Add(file); }

// Opens the host file of a new handle. A handle that only writes still gets
// a descriptor that reads, where the host allows it, because its sharing
// claim is a read lock; ReadFile is refused by the handle's own access.
int OpenForHandle(const std::string& host, int flags, bool writes, mode_t mode) {
  flags |= O_CLOEXEC | O_NOFOLLOW;
  if (!writes) return g_host.open(host.c_str(), flags | O_RDONLY, mode);
  const int fd = g_host.open(host.c_str(), flags | O_RDWR, mode);
  if (fd >= 0 || errno != EACCES) return fd;
  return g_host.open(host.c_str(), flags | O_WRONLY, mode);
}

// Checks a disposition against what is there; sets the error and returns
// false when Windows would refuse, else gives the open(2) flags to use.
bool DispositionFlags(uint32_t disposition, uint32_t access, bool exists, int* flags) {
  switch (disposition) {
    case plat::kCreateNew:
      if (exists) return Fail(plat::kErrorFileExists);
      *flags = O_CREAT | O_EXCL;
      return true;
    case plat::kCreateAlways: *flags = O_CREAT | O_TRUNC; return true;
    case plat::kOpenExisting: *flags = 0; return true;
    case plat::kOpenAlways: *flags = O_CREAT; return true;
    case plat::kTruncateExisting:
      if ((access & plat::kGenericWrite) == 0) return Fail(plat::kErrorInvalidParameter);
      *flags = O_TRUNC;
      return true;
    default: return Fail(plat::kErrorInvalidParameter);
  }
}

}  // namespace

bool HeldForReading(const std::string& hostPath) {
  for (const OpenFile& file : g_files.Entries()) {
    if (file.fd >= 0 && file.canRead && (file.share & kShareRead) != 0 && file.host == hostPath) {
      return true;
    }
  }
  return false;
}

}  // namespace emu

using emu::Fail;
using emu::FailFromErrno;

namespace emu {
namespace {

uint32_t AttributesOf(const std::string& host, uint32_t* error) {
  struct stat info {};
  if (CachedLstat(host, &info) != 0) {
    SetErrorFromErrno(errno, host);
    *error = plat::GetLastError();
    return plat::kInvalidFileAttributes;
  }
  if (S_ISDIR(info.st_mode)) return plat::kFileAttributeDirectory;
  return IsReadOnly(info) ? plat::kFileAttributeReadOnly : plat::kFileAttributeNormal;
}

}  // namespace
}  // namespace emu

// The tool asks for the attributes of the same few folders hundreds of times
// a run; with the run cache on they are kept with the path.
uint32_t plat::os::GetFileAttributesW(const char16_t* path) {
  uint32_t error = 0;
  emu::KeptPath* kept = emu::KeepPath(path);
  if (kept == nullptr) {
    std::string host;
    if (!emu::ToHostPath(path, &host)) return kInvalidFileAttributes;
    return emu::AttributesOf(host, &error);
  }
  if (!kept->ok) return kInvalidFileAttributes;
  if (!kept->attributesKnown) {
    kept->attributes = emu::AttributesOf(kept->host, &kept->attributesError);
    // A failure other than "not there" is asked again next time.
    kept->attributesKnown = kept->attributes != kInvalidFileAttributes ||
                            kept->attributesError == kErrorFileNotFound ||
                            kept->attributesError == kErrorPathNotFound;
  } else if (kept->attributes == kInvalidFileAttributes) {
    emu::SetLastError(kept->attributesError);
  }
  return kept->attributes;
}

// Only the read-only bit of a file has an effect; folders keep their host
// permissions (a read-only folder does not stop writes on Windows either).
bool plat::os::SetFileAttributesW(const char16_t* path, uint32_t attributes) {
  std::string host;
  struct stat info {};
  bool exists = false;
  if (!emu::Lookup(path, &host, &info, &exists)) return false;
  if (!exists) return FailFromErrno(host);
  if (S_ISDIR(info.st_mode)) return true;
  mode_t mode = info.st_mode & 07777;
  if ((attributes & kFileAttributeReadOnly) != 0) {
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  } else {
    mode |= S_IWUSR;
  }
  const int changed = emu::g_host.chmod(host.c_str(), mode);
  emu::NoteTreeChanged();
  if (changed != 0) return FailFromErrno(host);
  return true;
}

bool plat::os::CreateDirectoryW(const char16_t* path) {
  std::string host;
  if (!emu::ToHostPath(path, &host)) return false;
  const int made = emu::g_host.mkdir(host.c_str(), 0777);
  emu::NoteTreeChanged();
  if (made != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Fail(kErrorPathNotFound);
    return FailFromErrno(host);
  }
  return true;
}

bool plat::RemoveDirectoryW(const char16_t* path) {
  std::string host;
  if (!emu::ToHostPath(path, &host)) return false;
  const int removed = emu::g_host.rmdir(host.c_str());
  emu::NoteTreeChanged();
  if (removed != 0) return FailFromErrno(host);
  return true;
}

// The copy is written whole or not at all, and takes the source's read-only
// attribute, as on Windows.
bool plat::os::CopyFileW(const char16_t* from, const char16_t* to, bool failIfExists) {
  std::string source, target;
  struct stat sourceInfo {
  }, targetInfo{};
  bool sourceThere = false, targetThere = false;
  if (!emu::Lookup(from, &source, &sourceInfo, &sourceThere)) return false;
  if (!sourceThere) return FailFromErrno(source);
  if (!S_ISREG(sourceInfo.st_mode)) return Fail(kErrorAccessDenied);
  if (!emu::Lookup(to, &target, &targetInfo, &targetThere)) return false;
  if (targetThere) {
    if (target == source) return Fail(emu::kErrorSharingViolation);
    if (failIfExists) return Fail(kErrorFileExists);
    if (!S_ISREG(targetInfo.st_mode) || emu::IsReadOnly(targetInfo))
      return Fail(kErrorAccessDenied);
  }
  // Wine reads the source and writes the target sharing read and write.
  const uint32_t share = emu::kShareRead | emu::kShareWrite;
  if (!emu::SharingAllows(source, emu::kShareRead, share)) return false;
  if (targetThere && !emu::SharingAllows(target, emu::kShareWrite, share)) return false;
  std::string bytes;
  if (!emu::ReadWholeFile(source, &bytes)) return false;
  if (!emu::WriteWholeFile(target, bytes)) return false;
  emu::g_host.chmod(target.c_str(), sourceInfo.st_mode & 0777);
  emu::NoteTreeChanged();
  return true;
}

namespace emu {
namespace {

// A move that must not replace its target is refused in the same step when
// the name was taken since it was looked up (runs at once making the same
// file: one wins, none overwrites another's). A host file system without
// that kind of rename (EINVAL) gets a plain one.
int MoveHostFile(const std::string& source, const std::string& target, bool replace) {
  const unsigned int flags = replace || source == target ? 0 : RENAME_NOREPLACE;
  const int moved = g_host.rename(source.c_str(), target.c_str(), flags);
  if (moved != 0 && errno == EINVAL && flags != 0) {
    return g_host.rename(source.c_str(), target.c_str(), 0);
  }
  return moved;
}

}  // namespace
}  // namespace emu

bool plat::os::MoveFileExW(const char16_t* from, const char16_t* to, uint32_t flags) {
  std::string source, target;
  struct stat sourceInfo {
  }, targetInfo{};
  bool sourceThere = false, targetThere = false;
  if (!emu::Lookup(from, &source, &sourceInfo, &sourceThere)) return false;
  if (!sourceThere) return FailFromErrno(source);
  if (!emu::Lookup(to, &target, &targetInfo, &targetThere)) return false;
  if (targetThere && target != source) {
    if ((flags & kMoveFileReplaceExisting) == 0) return Fail(kErrorAlreadyExists);
    if (S_ISDIR(targetInfo.st_mode) || emu::IsReadOnly(targetInfo)) return Fail(kErrorAccessDenied);
    if (S_ISDIR(sourceInfo.st_mode)) return Fail(kErrorAccessDenied);
  }
  // A file held open is neither moved nor replaced; a held target is
  // refused as access denied.
  if (!emu::SharingAllows(source, emu::kShareDelete, emu::kShareAll)) return false;
  if (targetThere && target != source &&
      !emu::SharingAllows(target, emu::kShareDelete, emu::kShareAll)) {
    return Fail(kErrorAccessDenied);
  }
  const int moved = emu::MoveHostFile(source, target, (flags & kMoveFileReplaceExisting) != 0);
  emu::NoteTreeChanged();
  if (moved != 0) {
    if (errno == EEXIST) return Fail(kErrorAlreadyExists);
    if (errno == EXDEV) return Fail(emu::kErrorNotSameDevice);
    if (errno == EINVAL) return Fail(kErrorAccessDenied);  // a folder into itself
    return FailFromErrno(target);
  }
  if ((flags & kMoveFileWriteThrough) != 0) emu::SyncFolderOf(target);
  return true;
}

bool plat::os::DeleteFileW(const char16_t* path) {
  std::string host;
  struct stat info {};
  bool exists = false;
  if (!emu::Lookup(path, &host, &info, &exists)) return false;
  if (!exists) return FailFromErrno(host);
  if (S_ISDIR(info.st_mode) || emu::IsReadOnly(info)) return Fail(kErrorAccessDenied);
  if (!emu::SharingAllows(host, emu::kShareDelete, emu::kShareAll)) return false;
  const int removed = emu::g_host.unlink(host.c_str());
  emu::NoteTreeChanged();
  if (removed != 0) return FailFromErrno(host);
  return true;
}

// Win32 dispositions and last-error conventions: CREATE_ALWAYS and
// OPEN_ALWAYS report ERROR_ALREADY_EXISTS when the file was there. Write
// access to a read-only file, and any open of a folder, is refused. A new
// file created with the read-only attribute is read-only for later opens.
plat::Handle plat::os::CreateFileW(const char16_t* path, uint32_t access, uint32_t share,
                                   uint32_t disposition, uint32_t attributes) {
  std::string host;
  struct stat info {};
  bool exists = false;
  if (!emu::Lookup(path, &host, &info, &exists)) return kInvalidHandle;
  int flags = 0;
  if (!emu::DispositionFlags(disposition, access, exists, &flags)) return kInvalidHandle;
  if (exists) {
    const bool writes =
        (access & (kGenericWrite | kFileAppendData)) != 0 || disposition == kCreateAlways;
    if (S_ISDIR(info.st_mode) || (writes && emu::IsReadOnly(info))) {
      Fail(kErrorAccessDenied);
      return kInvalidHandle;
    }
  }
  emu::OpenFile file;
  file.canRead = (access & kGenericRead) != 0;
  const bool appends = (access & (kGenericWrite | kFileAppendData)) == kFileAppendData;
  file.canWrite = (access & kGenericWrite) != 0 || appends;
  file.share = share;
  file.host = host;
  const bool truncates = (flags & O_TRUNC) != 0;
  file.fd = emu::OpenForHandle(host, (flags & ~O_TRUNC) | (appends ? O_APPEND : 0), file.canWrite,
                               (attributes & kFileAttributeReadOnly) != 0 ? 0444 : 0666);
  const int openError = errno;
  if (!exists && (flags & O_CREAT) != 0) emu::NoteTreeChanged();
  if (file.fd < 0) {
    if (openError == ENOENT && (flags & O_CREAT) != 0) {
      Fail(kErrorPathNotFound);
    } else {
      emu::SetErrorFromErrno(openError, host);
    }
    return kInvalidHandle;
  }
  // Nothing is cut before the other handles have agreed to this one.
  if (!emu::ClaimSharing(file.fd, emu::SharingAccessOf(access), share)) {
    emu::g_host.close(file.fd);
    return kInvalidHandle;
  }
  if (truncates && exists) {
    const int cut = emu::g_host.ftruncate(file.fd, 0);
    const int cutError = errno;
    emu::NoteContentChanged(host);
    if (cut != 0) {
      emu::g_host.close(file.fd);
      emu::SetErrorFromErrno(cutError, host);
      return kInvalidHandle;
    }
  }
  const bool reportExisting =
      exists && (disposition == kCreateAlways || disposition == kOpenAlways);
  emu::SetLastError(reportExisting ? kErrorAlreadyExists : kErrorSuccess);
  return emu::NewHandle(file);
}

bool plat::ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t* read) {
  if (read != nullptr) *read = 0;
  const int standard = emu::StandardDescriptor(handle);
  if (standard >= 0) return emu::ReadDescriptor(standard, buffer, count, read);
  emu::OpenFile* file = emu::FromHandle(handle);
  if (file == nullptr) return Fail(kErrorInvalidHandle);
  if (!file->canRead) return Fail(kErrorAccessDenied);
  return emu::ReadDescriptor(file->fd, buffer, count, read);
}

bool plat::WriteFile(Handle handle, const void* buffer, uint32_t count, uint32_t* written) {
  if (written != nullptr) *written = 0;
  const int standard = emu::StandardDescriptor(handle);
  if (standard >= 0) return emu::WriteDescriptor(standard, buffer, count, written);
  emu::OpenFile* file = emu::FromHandle(handle);
  if (file == nullptr) return Fail(kErrorInvalidHandle);
  if (!file->canWrite) return Fail(kErrorAccessDenied);
  if (count > 0) emu::NoteContentChanged(file->host);
  return emu::WriteDescriptor(file->fd, buffer, count, written);
}

bool plat::SetFilePointerEx(Handle handle, int64_t distance, int64_t* newPosition,
                            uint32_t method) {
  emu::OpenFile* file = emu::FromHandle(handle);
  if (file == nullptr) return Fail(kErrorInvalidHandle);
  int whence = SEEK_SET;
  if (method == kFileCurrent) whence = SEEK_CUR;
  else if (method == kFileEnd) whence = SEEK_END;
  else if (method != kFileBegin) return Fail(kErrorInvalidParameter);
  const off_t here = lseek(file->fd, 0, SEEK_CUR);
  struct stat info {};
  if (here < 0 || fstat(file->fd, &info) != 0) return FailFromErrno("");
  const int64_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? here : info.st_size);
  if ((distance < 0 && base + distance < 0) || (distance > 0 && base > INT64_MAX - distance)) {
    return Fail(emu::kErrorNegativeSeek);
  }
  const off_t at = lseek(file->fd, static_cast<off_t>(base + distance), SEEK_SET);
  if (at < 0) return FailFromErrno("");
  if (newPosition != nullptr) *newPosition = at;
  return true;
}

bool plat::FlushFileBuffers(Handle handle) {
  emu::OpenFile* file = emu::FromHandle(handle);
  if (file == nullptr) return Fail(kErrorInvalidHandle);
  if (!file->canWrite) return Fail(kErrorAccessDenied);
  while (emu::g_host.fsync(file->fd) != 0) {
    if (errno != EINTR) return FailFromErrno(file->host);
  }
  return true;
}

bool plat::SetEndOfFile(Handle handle) {
  emu::OpenFile* file = emu::FromHandle(handle);
  if (file == nullptr) return Fail(kErrorInvalidHandle);
  if (!file->canWrite) return Fail(kErrorAccessDenied);
  const off_t here = lseek(file->fd, 0, SEEK_CUR);
  if (here < 0 || emu::g_host.ftruncate(file->fd, here) != 0) return FailFromErrno("");
  emu::NoteContentChanged(file->host);
  return true;
}

uint32_t plat::GetFileSize(Handle handle, uint32_t* high) {
  emu::OpenFile* file = emu::FromHandle(handle);
  struct stat info {};
  if (file == nullptr || fstat(file->fd, &info) != 0) {
    emu::SetLastError(kErrorInvalidHandle);
    return 0xFFFFFFFFu;
  }
  const auto size = static_cast<uint64_t>(info.st_size);
  if (high != nullptr) *high = static_cast<uint32_t>(size >> 32);
  emu::SetLastError(kErrorSuccess);
  return static_cast<uint32_t>(size);
}

bool plat::CloseHandle(Handle handle) {
  emu::OpenFile* file = emu::FromHandle(handle);
  if (file == nullptr) return emu::CloseSyncHandle(handle) || Fail(kErrorInvalidHandle);
  const int fd = file->fd;
  file->fd = -1;
  if (emu::g_host.close(fd) != 0 && errno != EINTR) return FailFromErrno("");
  return true;
}
