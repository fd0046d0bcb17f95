// Host side of the emulation: the table of host calls that tests can replace
// to inject faults, whole-file read and atomic write over that table, UTF-8
// conversion of names and texts, and errno to Win32 error mapping.
#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_NOREPLACE
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace emu {
namespace {

constexpr uint32_t kErrorGenFailure = 31;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorDirNotEmpty = 145;

int HostOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int HostRename(const char* from, const char* to, unsigned int flags) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

int HostLockRange(int fd, int command, struct flock* range) { return ::fcntl(fd, command, range); }

const HostCalls kRealHost = {HostOpen, ::read,        ::write, ::close,  HostRename,
                             ::unlink, ::mkdir,       ::fsync, ::chmod,  ::ftruncate,
                             ::lstat,  HostLockRange, ::pread, ::pwrite, ::rmdir};

std::atomic<unsigned> g_tempCounter{0};

// The folder part of a host path ("." never occurs: paths are absolute).
std::string ParentOf(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = g_host.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A name in the target's folder that no other writer uses.
std::string TempNameFor(const std::string& hostPath) {
  const std::string folder = ParentOf(hostPath);
  return folder + (folder == "/" ? "" : "/") + ".ovrixemu-tmp." + std::to_string(getpid()) + "." +
         std::to_string(g_tempCounter.fetch_add(1));
}

}  // namespace

HostCalls g_host = kRealHost;

void RestoreHostCalls() { g_host = kRealHost; }

void SetErrorFromErrno(int error, const std::string& hostPath) {
  uint32_t code = kErrorGenFailure;
  switch (error) {
    case ENOENT: {
      struct stat folder {};
      const std::string parent = ParentOf(hostPath);
      // A folder seen without following links is one; a link is followed.
      bool folderThere = CachedLstat(parent, &folder) == 0 && S_ISDIR(folder.st_mode);
      if (!folderThere && S_ISLNK(folder.st_mode)) {
        folderThere = stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
      }
      code = folderThere ? plat::kErrorFileNotFound : plat::kErrorPathNotFound;
      break;
    }
    case ENOTDIR: code = plat::kErrorPathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
    case EBUSY:
    case ETXTBSY: code = plat::kErrorAccessDenied; break;
    case EEXIST: code = plat::kErrorAlreadyExists; break;
    case ENAMETOOLONG: code = plat::kErrorInvalidName; break;
    case ENOMEM: code = plat::kErrorNotEnoughMemory; break;
    case ENOSPC:
    case EDQUOT: code = kErrorDiskFull; break;
    case ENOTEMPTY: code = kErrorDirNotEmpty; break;
    case EBADF: code = plat::kErrorInvalidHandle; break;
    case EINVAL: code = plat::kErrorInvalidParameter; break;
    default: break;
  }
  SetLastError(code);
}

bool ReadDescriptor(int fd, void* buffer, uint32_t count, uint32_t* read) {
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = g_host.read(fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetErrorFromErrno(errno, "");
      return false;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (read != nullptr) *read = done;
  return true;
}

bool WriteDescriptor(int fd, const void* buffer, uint32_t count, uint32_t* written) {
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = g_host.write(fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written != nullptr) *written = done;
      SetErrorFromErrno(n == 0 ? ENOSPC : errno, "");
      return false;
    }
    done += static_cast<uint32_t>(n);
  }
  if (written != nullptr) *written = done;
  return true;
}

bool ReadWholeFile(const std::string& hostPath, std::string* bytes) {
  bytes->clear();
  const int fd = g_host.open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) {
    SetErrorFromErrno(errno, hostPath);
    return false;
  }
  // Reads straight into the result. A regular file with a known size ends
  // where a read comes back short, which saves asking once more only to be
  // told so (files under /proc report no size and are read to the end).
  struct stat info {};
  const bool sized = CachedLstat(hostPath, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  size_t room = sized ? static_cast<size_t>(info.st_size) + 1 : 4096;
  size_t used = 0;
  for (;;) {
    if (bytes->size() < used + room) bytes->resize(used + room);
    const ssize_t n = g_host.read(fd, bytes->data() + used, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      g_host.close(fd);
      bytes->clear();
      SetErrorFromErrno(error, hostPath);
      return false;
    }
    used += static_cast<size_t>(n);
    if (n == 0 || (sized && static_cast<size_t>(n) < room)) break;
    room = used;  // doubles what is there
  }
  bytes->resize(used);
  g_host.close(fd);
  return true;
}

// A read-only target (no owner write bit: the emulated read-only attribute)
// or a folder is refused as Windows refuses it; the new file keeps the old
// file's permission bits.
bool WriteWholeFile(const std::string& hostPath, const std::string& bytes) {
  mode_t mode = 0666;
  struct stat target {};
  const bool replaces = CachedLstat(hostPath, &target) == 0;
  if (replaces) {
    if (!S_ISREG(target.st_mode) || (target.st_mode & S_IWUSR) == 0) {
      SetLastError(plat::kErrorAccessDenied);
      return false;
    }
    mode = target.st_mode & 07777;
  }
  const std::string temp = TempNameFor(hostPath);
  const int fd =
      g_host.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    SetErrorFromErrno(errno, hostPath);
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  int error = ok ? 0 : errno;
  if (g_host.close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && g_host.rename(temp.c_str(), hostPath.c_str(), 0) != 0) {
    ok = false;
    error = errno;
  }
  // Replacing a file keeps its name and permission bits; anything else may
  // have changed the tree.
  if (ok && replaces) NoteContentChanged(hostPath);
  else NoteTreeChanged();
  if (!ok) {
    g_host.unlink(temp.c_str());
    SetErrorFromErrno(error, hostPath);
  }
  return ok;
}

std::string ToUtf8(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; text[i] != 0; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

// Decodes one UTF-8 sequence at text[*i]; malformed, overlong or surrogate
// sequences yield U+FFFD and consume one byte.
uint32_t DecodeOne(const std::string& text, size_t* i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(*i);
  size_t length = 0;
  uint32_t c = 0;
  uint32_t least = 0;
  if (lead < 0x80) {
    ++*i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    ++*i;
    return 0xFFFD;
  }
  if (*i + length > text.size()) {
    ++*i;
    return 0xFFFD;
  }
  for (size_t k = 1; k < length; ++k) {
    if ((byte(*i + k) & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(*i + k) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++*i;
    return 0xFFFD;
  }
  *i += length;
  return c;
}

}  // namespace

std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const uint32_t c = DecodeOne(text, &i);
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace emu
