// Shell folders and the shell's path helpers on the emulated machine.
//
// The folders follow a Wine prefix's layout under C: (the user name from
// $USER). A folder that is missing is reported as Windows reports it: the
// path is given, the result is HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
// Tests make a folder query fail outright with OVRIXEMU_NO_PERSONAL,
// OVRIXEMU_NO_APPDATA, OVRIXEMU_NO_COMMON_APPDATA or
// OVRIXEMU_NO_PROGRAM_FILES set to a non-empty value.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace emu {
namespace {

constexpr int32_t kEFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kEInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr int32_t kFileNotFoundResult = static_cast<int32_t>(0x80070002u);

struct ShellFolder {
  int csidl;
  const char* disableVariable;
  const char16_t* path;  // "%u" stands for the user name
};
constexpr ShellFolder kShellFolders[] = {
    {plat::kCsidlPersonal, "OVRIXEMU_NO_PERSONAL", u"C:\\users\\%u\\Documents"},
    {plat::kCsidlAppData, "OVRIXEMU_NO_APPDATA", u"C:\\users\\%u\\AppData\\Roaming"},
    {plat::kCsidlCommonAppData, "OVRIXEMU_NO_COMMON_APPDATA", u"C:\\ProgramData"},
    {plat::kCsidlProgramFiles, "OVRIXEMU_NO_PROGRAM_FILES", u"C:\\Program Files"},
};
static_assert(std::size(kShellFolders) == 4);
// The user's temporary folder, as GetTempPathW gives it (TMP and TEMP are
// not looked at: the host's hold host paths).
constexpr char16_t kTempFolder[] = u"C:\\users\\%u\\AppData\\Local\\Temp";

// The user's name as a single valid path component; "user" when $USER is
// unset or unusable.
std::u16string UserName() {
  const char* user = std::getenv("USER");
  std::u16string name = user != nullptr ? FromUtf8(user) : u"";
  bool usable = !name.empty() && name.size() < 64 && name != u"." && name != u"..";
  for (char16_t c : name) {
    if (c < 0x20 || c == 0xFFFD ||
        std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) {
      usable = false;
    }
  }
  return usable ? name : u"user";
}

std::u16string FolderPath(const char16_t* pattern) {
  std::u16string path = pattern;
  const size_t user = path.find(u"%u");
  if (user != std::u16string::npos) path.replace(user, 2, UserName());
  return path;
}

// A folder's path, or nullptr when the query is turned off. With the run
// cache on, the answer is kept: the environment does not change within a
// run of the tool, and the tool asks for the same folders many times.
const std::u16string* FolderPathOf(const ShellFolder& folder) {
  struct Kept {
    uint64_t generation = 0;
    bool disabled = false;
    std::u16string path;
  };
  static Kept kept[std::size(kShellFolders)];
  Kept& entry = kept[&folder - kShellFolders];
  if (!RunCacheEnabled() || entry.generation != RunCacheGeneration()) {
    const char* disabled = std::getenv(folder.disableVariable);
    entry.disabled = disabled != nullptr && *disabled != 0;
    entry.path = entry.disabled ? std::u16string() : FolderPath(folder.path);
    entry.generation = RunCacheEnabled() ? RunCacheGeneration() : 0;
  }
  return entry.disabled ? nullptr : &entry.path;
}

const ShellFolder* FindFolder(int csidl) {
  for (const ShellFolder& folder : kShellFolders) {
    if (folder.csidl == csidl) return &folder;
  }
  return nullptr;
}

// Creates one folder and its missing parents on the emulated machine.
bool CreateWithParents(const std::u16string& path) {
  for (size_t at = 3; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != u'\\') continue;
    std::string host;
    if (!ToHostPath(path.substr(0, at).c_str(), &host)) return false;
    struct stat info {};
    if (stat(host.c_str(), &info) != 0) {
      const int made = g_host.mkdir(host.c_str(), 0777);
      NoteTreeChanged();
      if (made != 0) return false;
    }
  }
  return true;
}

}  // namespace

bool CreateShellFolders() {
  std::string drive;
  if (!ToHostPath(u"C:\\", &drive)) return false;
  struct stat info {};
  if (stat(drive.c_str(), &info) != 0) {
    const int made = g_host.mkdir(drive.c_str(), 0777);
    NoteTreeChanged();
    if (made != 0) return false;
  }
  for (const ShellFolder& folder : kShellFolders) {
    if (!CreateWithParents(FolderPath(folder.path))) return false;
  }
  return CreateWithParents(FolderPath(kTempFolder));
}

}  // namespace emu

int32_t plat::SHGetFolderPathW(int csidl, char16_t* out) {
  if (out == nullptr) return emu::kEInvalidArg;
  out[0] = 0;
  const emu::ShellFolder* folder = emu::FindFolder(csidl);
  if (folder == nullptr) return emu::kEInvalidArg;
  const std::u16string* path = emu::FolderPathOf(*folder);
  if (path == nullptr) return emu::kEFail;
  // A path that does not fit is refused whole, never cut.
  if (path->size() >= kMaxPath) return emu::kEFail;
  path->copy(out, path->size());
  out[path->size()] = 0;
  const uint32_t attributes = GetFileAttributesW(out);
  if (attributes == kInvalidFileAttributes || (attributes & kFileAttributeDirectory) == 0) {
    return emu::kFileNotFoundResult;
  }
  return 0;
}

uint32_t plat::GetTempPathW(uint32_t size, char16_t* out) {
  const std::u16string path = emu::FolderPath(emu::kTempFolder) + u"\\";
  const auto length = static_cast<uint32_t>(path.size());
  if (out == nullptr || size <= length) return length + 1;
  path.copy(out, length);
  out[length] = 0;
  return length;
}

// Appends a backslash unless the path is empty or has one; returns the
// position of the terminator, or nullptr when the result would not fit in
// kMaxPath characters (nothing is written then).
char16_t* plat::PathAddBackslashW(char16_t* path) {
  if (path == nullptr) return nullptr;
  size_t length = 0;
  while (length < kMaxPath && path[length] != 0) ++length;
  if (length >= kMaxPath) return nullptr;
  char16_t* end = path + length;
  if (length == 0 || end[-1] == u'\\') return end;
  if (length + 1 >= kMaxPath) return nullptr;
  end[0] = u'\\';
  end[1] = 0;
  return end + 1;
}

// Cuts the last component: "C:\a\b" -> "C:\a", "C:\a" -> "C:\", "\a" -> "\";
// a drive root, "\" and "" stay and give false.
bool plat::PathRemoveFileSpecW(char16_t* path) {
  if (path == nullptr) return false;
  char16_t* filespec = path;
  if (*path == u'\\') filespec = ++path;
  if (*path == u'\\') filespec = ++path;  // UNC: keep "\\server"
  while (*path != 0) {
    if (*path == u'\\') {
      filespec = path;
    } else if (*path == u':') {
      filespec = ++path;
      if (*path == u'\\') ++filespec;
      if (*path == 0) break;
    }
    ++path;
  }
  if (*filespec == 0) return false;
  *filespec = 0;
  return true;
}

// The text after the last '\', '/' or ':' that is followed by something
// other than a separator; a path ending in a separator gives its last
// component with that separator; no separator gives the whole text.
const char16_t* plat::PathFindFileNameW(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; p != nullptr && *p != 0; ++p) {
    if ((*p == u'\\' || *p == u'/' || *p == u':') && p[1] != 0 && p[1] != u'\\' && p[1] != u'/') {
      name = p + 1;
    }
  }
  return name;
}

// Removes leading and trailing U+0020 blanks in place; tabs stay.
void plat::PathRemoveBlanksW(char16_t* text) {
  if (text == nullptr || *text == 0) return;
  const char16_t* from = text;
  while (*from == u' ') ++from;
  char16_t* to = text;
  while (*from != 0) *to++ = *from++;
  while (to != text && to[-1] == u' ') --to;
  *to = 0;
}

// True when the text has neither '\' nor ':' (a bare file name; '/' is not
// a separator here).
bool plat::PathIsFileSpecW(const char16_t* path) {
  if (path == nullptr) return false;
  for (; *path != 0; ++path) {
    if (*path == u'\\' || *path == u':') return false;
  }
  return true;
}
