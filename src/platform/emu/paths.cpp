// Windows paths of the emulated machine to host paths and back. Drive X: is
// <root>/drive_x. Names are normalised the way Windows normalises a full
// path ("." and ".." lexically, never above the drive's root; trailing dots
// and blanks); each existing component is matched without regard to letter
// case. No mapped path leaves the root: ".." cannot climb past the drive,
// a component can never become "." or ".." on the host, and symbolic links
// below the root are refused rather than followed.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace emu {
namespace {

constexpr size_t kMaxWindowsPath = 32767;  // longest path Windows accepts at all
constexpr size_t kMaxComponent = 255;      // longest name of one file or folder
constexpr size_t kMaxKeptMappings = 4096;  // a run maps a few dozen paths

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Characters Windows refuses inside a file name.
bool IsForbidden(char16_t c) {
  switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|':
    case u'?':
    case u'*': return true;
    default: return c < 0x20;
  }
}

bool HasUnpairedSurrogate(const std::u16string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// Names that Windows maps to devices (CON, NUL, COM1, ...), also with an
// extension or trailing blanks; the emulation has no devices and refuses them.
bool IsDeviceName(std::u16string_view name) {
  std::u16string_view base = name.substr(0, name.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  static constexpr std::u16string_view kDevices[] = {u"con", u"prn",    u"aux",
                                                     u"nul", u"conin$", u"conout$"};
  for (std::u16string_view device : kDevices) {
    if (EqualsNoCase(base, device)) return true;
  }
  if (base.size() == 4 &&
      (EqualsNoCase(base.substr(0, 3), u"com") || EqualsNoCase(base.substr(0, 3), u"lpt"))) {
    return base[3] >= u'1' && base[3] <= u'9';
  }
  return false;
}

bool Fail(uint32_t error) {
  SetLastError(error);
  return false;
}

// Splits the part after "X:\" into normalised components. An interior
// component loses one trailing dot, the last one every trailing dot and
// blank (unless the path ends in a separator), as Windows does.
bool SplitComponents(const std::u16string& rest, std::vector<std::u16string>* parts) {
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::u16string name = rest.substr(start, end - start);
    const bool last = end >= rest.size();
    start = end + 1;
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (!parts->empty()) parts->pop_back();
      continue;
    }
    for (char16_t c : name) {
      if (IsForbidden(c)) return Fail(plat::kErrorInvalidName);
    }
    if (last) {
      while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
    } else if (name.back() == u'.') {
      name.pop_back();
    }
    if (name.empty()) continue;
    if (name == u"." || name == u".." || name.size() > kMaxComponent ||
        HasUnpairedSurrogate(name) || IsDeviceName(name)) {
      return Fail(plat::kErrorInvalidName);
    }
    parts->push_back(std::move(name));
  }
  return true;
}

// The names in a host folder, "." and ".." left out; kept while the run
// cache is on and the tree unchanged.
const std::vector<std::string>& FolderNames(const std::string& folder) {
  static std::unordered_map<std::string, std::vector<std::string>> kept;
  static uint64_t keptGeneration = 0;
  static std::vector<std::string> fresh;
  if (keptGeneration != RunCacheGeneration()) {
    kept.clear();
    keptGeneration = RunCacheGeneration();
  }
  if (RunCacheEnabled()) {
    auto found = kept.find(folder);
    if (found != kept.end()) return found->second;
  }
  fresh.clear();
  if (DIR* dir = opendir(folder.c_str()); dir != nullptr) {
    while (const dirent* entry = readdir(dir)) {
      std::string candidate = entry->d_name;
      if (candidate != "." && candidate != "..") fresh.push_back(std::move(candidate));
    }
    closedir(dir);
  }
  if (!RunCacheEnabled()) return fresh;
  return kept.emplace(folder, fresh).first->second;
}

// The host name in folder that matches name regardless of letter case, or
// empty. An exact match wins over a folded one.
std::string FindNoCase(const std::string& folder, const std::u16string& name) {
  for (const std::string& candidate : FolderNames(folder)) {
    if (EqualsNoCase(FromUtf8(candidate), name)) return candidate;
  }
  return {};
}

// Appends one component to host, using the existing entry's spelling. A
// symbolic link is refused; once a component is missing, the rest are
// appended as given.
// Set when a mapping failed because the host could not answer (an I/O
// error), not because of the path: such a failure is not kept.
bool g_lookupFailed = false;

bool AppendComponent(const std::u16string& name, std::string* host, bool* missing) {
  std::string child = ToUtf8(name.c_str());
  struct stat info {};
  std::string candidate;
  if (!*missing) {
    candidate.reserve(host->size() + 1 + child.size());
    candidate.append(*host).append(1, '/').append(child);
  }
  if (!*missing && CachedLstat(candidate, &info) != 0) {
    if (errno == ENOENT) {
      const std::string spelled = FindNoCase(*host, name);
      if (!spelled.empty() && CachedLstat(*host + "/" + spelled, &info) == 0) {
        child = spelled;
      } else {
        *missing = true;
      }
    } else if (errno != ENOTDIR) {
      // The host could not tell: a path that cannot be looked up fails,
      // and only this once.
      SetErrorFromErrno(errno, candidate);
      g_lookupFailed = true;
      return false;
    } else {
      *missing = true;
    }
  }
  if (!*missing && S_ISLNK(info.st_mode)) return Fail(plat::kErrorAccessDenied);
  *host += "/";
  *host += child;
  return true;
}

// The length of a terminated path, counting at most one unit past the
// longest path Windows accepts (MapPath refuses such a path).
size_t PathLength(const char16_t* path) {
  size_t length = 0;
  while (length <= kMaxWindowsPath && path[length] != 0) ++length;
  return length;
}

// Maps a path afresh, asking the host about every component; *missing tells
// whether a component on the way was not there.
bool MapPath(std::u16string_view path, std::string* hostPath, bool* missing) {
  hostPath->clear();
  *missing = false;
  if (path.empty()) return Fail(plat::kErrorPathNotFound);
  if (path.size() > kMaxWindowsPath) return Fail(plat::kErrorPathNotFound);
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return Fail(plat::kErrorInvalidName);  // UNC share or device namespace
  }
  if (path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != u':' || !IsSeparator(path[2])) {
    return Fail(plat::kErrorPathNotFound);  // relative to a current folder the machine lacks
  }
  std::vector<std::u16string> parts;
  if (!SplitComponents(std::u16string(path.substr(3)), &parts)) return false;

  std::string host = Root() + "/drive_" + static_cast<char>(FoldCase(path[0]));
  struct stat drive {};
  const bool driveThere = CachedLstat(host, &drive) == 0;
  if (driveThere && S_ISLNK(drive.st_mode)) return Fail(plat::kErrorAccessDenied);
  // Z: is the host's whole tree when the machine has no Z: of its own, as
  // under Wine, so files beside the machine can be named (ovrixctl's input).
  if (!driveThere && FoldCase(path[0]) == u'z') host.clear();
  for (const std::u16string& name : parts) {
    if (!AppendComponent(name, &host, missing)) return false;
  }
  *hostPath = host.empty() ? std::string("/") : std::move(host);
  return true;
}

// True for a last component that Windows takes exactly as written: not
// empty, "." or "..", no forbidden character, no trailing dot or blank, no
// device name, no unpaired surrogate.
bool IsPlainName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxComponent) return false;
  if (name.back() == u'.' || name.back() == u' ') return false;
  for (char16_t c : name) {
    if (IsForbidden(c) || IsSeparator(c) || (c >= 0xD800 && c <= 0xDFFF)) return false;
  }
  return !IsDeviceName(name);
}

// The parent folder's text when path is that folder plus one plain name and
// the folder's text maps the same way as a parent as it does on its own (its
// last component ends in neither a dot, a blank nor a separator); empty
// otherwise.
std::u16string_view PlainParent(std::u16string_view path) {
  if (path.size() > kMaxWindowsPath) return {};
  const size_t separator = path.find_last_of(u"\\/");
  if (separator == std::u16string_view::npos || separator < 4) return {};
  if (!IsPlainName(path.substr(separator + 1))) return {};
  const char16_t before = path[separator - 1];
  if (before == u'.' || before == u' ' || IsSeparator(before)) return {};
  return path.substr(0, separator);
}

// Hash and equality of kept paths, usable with a view of the caller's text,
// so that a lookup neither copies the path nor compares it unit by unit.
struct PathKeyHash {
  using is_transparent = void;
  // Four units per step: multiply and fold, then the remaining units.
  size_t operator()(std::u16string_view key) const noexcept {
    constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
    uint64_t hash = key.size() * kPrime;
    size_t i = 0;
    for (; i + 4 <= key.size(); i += 4) {
      uint64_t word = 0;
      std::memcpy(&word, key.data() + i, sizeof word);
      hash = (hash ^ word) * kPrime;
      hash ^= hash >> 29;
    }
    for (; i < key.size(); ++i) hash = (hash ^ key[i]) * kPrime;
    return static_cast<size_t>(hash ^ (hash >> 32));
  }
};
struct PathKeyEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
  }
};

}  // namespace

namespace {

using KeptPaths = std::unordered_map<std::u16string, KeptPath, PathKeyHash, PathKeyEqual>;

KeptPaths& Kept() {
  static KeptPaths kept;
  static uint64_t keptGeneration = 0;
  if (keptGeneration != RunCacheGeneration()) {
    kept.clear();
    keptGeneration = RunCacheGeneration();
  }
  return kept;
}

// Maps a path not kept yet: from its parent folder when that is kept and
// the path is the folder plus one plain name (one host question instead of
// one per component), else afresh. The tool asks about a folder before the
// files in it, so the parent is usually kept.
KeptPath MapFresh(const KeptPaths& kept, std::u16string_view path) {
  KeptPath fresh;
  const std::u16string_view parentText = PlainParent(path);
  const auto parentFound = parentText.empty() ? kept.end() : kept.find(parentText);
  const KeptPath* parent = parentFound == kept.end() ? nullptr : &parentFound->second;
  if (parent != nullptr && parent->ok) {
    fresh.host = parent->host;
    fresh.missing = parent->missing;
    fresh.ok = AppendComponent(std::u16string(path.substr(parentText.size() + 1)), &fresh.host,
                               &fresh.missing);
  } else {
    fresh.ok = MapPath(path, &fresh.host, &fresh.missing);
  }
  fresh.error = fresh.ok ? 0 : plat::GetLastError();
  return fresh;
}

KeptPath* Keep(std::u16string_view path) {
  KeptPaths& kept = Kept();
  auto found = kept.find(path);
  if (found == kept.end()) {
    g_lookupFailed = false;
    KeptPath fresh = MapFresh(kept, path);
    if (g_lookupFailed) {
      static KeptPath failed;
      failed = std::move(fresh);
      return &failed;
    }
    if (kept.size() >= kMaxKeptMappings) kept.clear();
    found = kept.emplace(std::u16string(path), std::move(fresh)).first;
  }
  if (!found->second.ok) SetLastError(found->second.error);
  return &found->second;
}

}  // namespace

KeptPath* KeepPath(const char16_t* windowsPath) {
  if (!RunCacheEnabled() || windowsPath == nullptr) return nullptr;
  return Keep(std::u16string_view(windowsPath, PathLength(windowsPath)));
}

bool ToHostPath(const char16_t* windowsPath, std::string* hostPath) {
  if (windowsPath == nullptr) {
    hostPath->clear();
    return Fail(plat::kErrorPathNotFound);
  }
  const KeptPath* kept = KeepPath(windowsPath);
  if (kept == nullptr) {
    bool missing = false;
    return MapPath(std::u16string_view(windowsPath, PathLength(windowsPath)), hostPath, &missing);
  }
  hostPath->assign(kept->host);
  return kept->ok;
}

bool ToWindowsPath(const std::string& hostPath, std::u16string* windowsPath) {
  windowsPath->clear();
  const std::string prefix = Root() + "/drive_";
  if (hostPath.size() < prefix.size() + 1 || hostPath.compare(0, prefix.size(), prefix) != 0) {
    return Fail(plat::kErrorPathNotFound);
  }
  const char letter = hostPath[prefix.size()];
  const std::string rest = hostPath.substr(prefix.size() + 1);
  if (letter < 'a' || letter > 'z' || (!rest.empty() && rest[0] != '/')) {
    return Fail(plat::kErrorPathNotFound);
  }
  std::u16string out;
  out += static_cast<char16_t>(letter - 'a' + 'A');
  out += u":\\";
  std::u16string tail = FromUtf8(rest);
  size_t begin = 0;
  while (begin < tail.size() && tail[begin] == u'/') ++begin;
  for (size_t i = begin; i < tail.size(); ++i) {
    const char16_t c = tail[i] == u'/' ? u'\\' : tail[i];
    if (c == u'\\' && !out.empty() && out.back() == u'\\') continue;
    out += c;
  }
  *windowsPath = std::move(out);
  return true;
}

}  // namespace emu
