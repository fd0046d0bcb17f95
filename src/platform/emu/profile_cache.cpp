// The run-wide cache of parsed profile files. A file is parsed once and kept,
// keyed by its host path and checked against the file's identity, size and
// times on every use, so that reading all sections of a file costs one parse
// and an outside change is still seen. A file changed within the last moment
// could change again without a visible time step, so until it is older than
// that its bytes are compared as well. With the run cache on (the tool's own
// process), the file's identity comes from what the run cache keeps.
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/emu/emu.h"
#include "platform/emu/profile.h"

namespace emu::profile {
namespace {

constexpr int64_t kRacyNanoseconds = 1'000'000'000;  // coarser than any file system's time step
constexpr size_t kMaxCachedFiles = 64;

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0;
  int64_t changed = 0;  // status change time: a rewrite in place changes it
  bool operator==(const Identity&) const = default;
};

struct Entry {
  Identity identity;
  bool racy = true;
  std::unique_ptr<File> file;
};

std::unordered_map<std::string, Entry>& Cache() {
  static std::unordered_map<std::string, Entry> cache;
  return cache;
}

uint64_t g_parses = 0;
uint64_t g_stamp = 1;

int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

// The identity of a regular file (a link is followed): 0 when found, ENOENT
// when there is none (or not a regular file), else the host's error.
int IdentityOf(const std::string& hostPath, Identity* identity) {
  struct stat info {};
  if (CachedLstat(hostPath, &info) != 0) return errno == ENOTDIR ? ENOENT : errno;
  if (S_ISLNK(info.st_mode) && stat(hostPath.c_str(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return ENOENT;
  *identity = Identity{info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim),
                       Nanoseconds(info.st_ctim)};
  return 0;
}

const File* Remember(const std::string& hostPath, const Identity& identity, std::string bytes) {
  std::unique_ptr<File> file = Parse(std::move(bytes));
  ++g_parses;
  if (file == nullptr) {
    Forget(hostPath);
    return nullptr;
  }
  auto& cache = Cache();
  if (cache.size() >= kMaxCachedFiles && cache.find(hostPath) == cache.end()) cache.clear();
  ++g_stamp;
  Entry& entry = cache[hostPath];
  entry.identity = identity;
  entry.racy = true;
  entry.file = std::move(file);
  return entry.file.get();
}

}  // namespace

const File* Load(const std::string& hostPath, bool* failed) {
  if (failed != nullptr) *failed = false;
  Identity identity;
  const int error = IdentityOf(hostPath, &identity);
  if (error != 0) {
    Forget(hostPath);
    if (error != ENOENT && failed != nullptr) {
      SetErrorFromErrno(error, hostPath);
      *failed = true;
    }
    return nullptr;
  }
  auto& cache = Cache();
  auto found = cache.find(hostPath);
  bool known = found != cache.end() && found->second.identity == identity;
  // With the run cache on, every change the emulation makes to a file is
  // noted, so a file it has seen unchanged needs no second look.
  if (known && (!found->second.racy || RunCacheEnabled())) return found->second.file.get();
  std::string bytes;
  if (!ReadWholeFile(hostPath, &bytes)) {
    const uint32_t readError = plat::GetLastError();
    Forget(hostPath);
    // Gone since its identity was taken: a missing file after all.
    if (failed != nullptr && readError != plat::kErrorFileNotFound) {
      SetLastError(readError);
      *failed = true;
    }
    return nullptr;
  }
  if (known && bytes == found->second.file->bytes) {
    found->second.racy = Now() - identity.modified < kRacyNanoseconds;
    return found->second.file.get();
  }
  return Remember(hostPath, identity, std::move(bytes));
}

void Store(const std::string& hostPath, std::string bytes) {
  Identity identity;
  if (IdentityOf(hostPath, &identity) != 0) {
    Forget(hostPath);
    return;
  }
  Remember(hostPath, identity, std::move(bytes));
}

// With the run cache on, a path's parsed file is kept with the path itself:
// while neither the tree nor the profile cache changed, the file cannot have
// changed either, and the tool reads the same file many times in a row.
// Whether another handle lets the file be read is asked every time.
const File* LoadFile(const char16_t* file, bool* failed) {
  *failed = false;
  bool hasFolder = false;
  for (const char16_t* p = file; p != nullptr && *p != 0 && !hasFolder; ++p) {
    hasFolder = *p == u'\\' || *p == u'/' || *p == u':';
  }
  KeptPath* kept = hasFolder ? KeepPath(file) : nullptr;
  std::string hostPath;
  if (kept == nullptr && !ProfileHostPath(file, &hostPath)) {
    *failed = true;
    return nullptr;
  }
  if (kept != nullptr && !kept->ok) {
    *failed = true;
    return nullptr;
  }
  const std::string& host = kept != nullptr ? kept->host : hostPath;
  if (!HeldForReading(host) && !SharingAllows(host, kReadAccess, kReadWriteSharing)) {
    *failed = true;
    return nullptr;
  }
  if (kept == nullptr) return Load(hostPath, failed);
  if (kept->profileStamp != g_stamp) {
    kept->profile = Load(kept->host, failed);
    // A failed read is tried again by the next call.
    kept->profileStamp = *failed ? 0 : g_stamp;
  }
  return kept->profile;
}

void Forget(const std::string& hostPath) {
  Cache().erase(hostPath);
  ++g_stamp;
}

void ForgetAll() {
  Cache().clear();
  ++g_stamp;
}

uint64_t CacheStamp() { return g_stamp; }

uint64_t ParseCount() { return g_parses; }

}  // namespace emu::profile
