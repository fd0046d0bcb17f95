// Resolution of the product's folders and of the paths of the files in them:
// install folder (from the uninstall registry value or under program files),
// configure.ini, the product folder name, each printer's folder (shared under
// common application data when it exists, else per user and created), the
// tool's own data folder, seeding from the install folder's default folder and
// the read-only marker. Nothing is cached; every call asks the platform again.
#include "store/locations.h"

#include "platform/platform.h"
#include "util/files.h"
#include "util/text.h"

namespace {

// Fixed names of the product's locations.
constexpr const char16_t* kProductKeyName = u"qxpfaxprinter50";
constexpr const char16_t* kUninstallKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qxpfaxprinter50";
constexpr const char16_t* kUninstallValue = u"UninstallString";
constexpr const char16_t* kConfigureFile = u"configure.ini";
constexpr const char16_t* kUserDataSection = u"userdata";
constexpr const char16_t* kUserDataPathKey = u"path";
constexpr const char16_t* kDefaultFolder = u"default\\";
constexpr const char16_t* kReadOnlyMarker = u"readonly.ini";

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// True for a path component made only of full stops and blanks: Windows
// resolves ".", ".." (and strips trailing dots and blanks from the rest), so
// such a component can climb out of the folder it is appended to.
bool IsDotComponent(const char16_t* begin, const char16_t* end) {
  if (begin == end) return false;
  for (const char16_t* p = begin; p != end; ++p) {
    if (*p != u'.' && *p != u' ') return false;
  }
  return true;
}

// Windows drops the trailing full stops and blanks of a path component, so
// "Qx Fax." would name the folder of "Qx Fax".
bool EndsInDroppedCharacter(const char16_t* begin, const char16_t* end) {
  return begin != end && (end[-1] == u'.' || end[-1] == u' ');
}

// A printer name reaches the file system unchanged, so it may hold folders
// (network printers: \\server\queue); it must still stay inside the product's
// folder and name its own: no dot components, no component that Windows
// would shorten, no drive or stream colon, not empty.
bool IsContainedName(const char16_t* name) {
  if (name == nullptr || name[0] == 0) return false;
  const size_t length = TextLength(name, kTextCapacity);
  if (length >= kTextCapacity) return false;
  const char16_t* begin = name;
  for (const char16_t* p = name;; ++p) {
    if (*p == u':') return false;
    if (*p == 0 || IsSeparator(*p)) {
      if (IsDotComponent(begin, p) || EndsInDroppedCharacter(begin, p)) return false;
      if (*p == 0) return true;
      begin = p + 1;
    }
  }
}

// Appends a backslash and text; false when the path had to be cut, since a
// cut path names some other file.
bool AppendComponent(char16_t* path, const char16_t* text) {
  return AppendBounded(path, kTextCapacity, u"\\") == kTextOk &&
         AppendBounded(path, kTextCapacity, text) == kTextOk;
}

// Data folder followed by the product folder name, without a trailing
// backslash; false when the folder query fails or the path does not fit.
bool ProductDataFolder(int csidl, char16_t* out) {
  out[0] = 0;
  if (plat::SHGetFolderPathW(csidl, out) != 0) {
    out[0] = 0;
    return false;
  }
  out[kTextCapacity - 1] = 0;
  TextBuffer name;
  GetProductFolderName(name);
  const size_t length = TextLength(out);
  const bool needsSeparator = length > 0 && out[length - 1] != u'\\';
  const uint32_t result = needsSeparator ? (AppendComponent(out, name) ? kTextOk : kTextTruncated)
                                         : AppendBounded(out, kTextCapacity, name);
  if (result != kTextOk) {
    out[0] = 0;
    return false;
  }
  return true;
}

// Makes folder exist (with its parents); the test after creation decides.
bool EnsureFolder(const char16_t* folder) {
  if (!FolderExists(folder)) CreateFolderPath(folder, false);
  return FolderExists(folder);
}

}  // namespace

// The uninstaller's folder when the registry names one that exists, else the
// product's folder under program files whether it exists or not.
void GetInstallFolder(char16_t* out) {
  out[0] = 0;
  TextBuffer command = {};
  uint32_t bytes = sizeof(command);
  if (plat::RegGetValueW(plat::RegRoot::LocalMachine, kUninstallKey, kUninstallValue, command,
                         &bytes) == plat::kErrorSuccess) {
    command[kTextCapacity - 1] = 0;
    plat::PathRemoveFileSpecW(command);
    if (plat::PathAddBackslashW(command) != nullptr && FolderExists(command)) {
      CopyBounded(out, kTextCapacity, command);
      return;
    }
  }
  TextBuffer programFiles = {};
  if (plat::SHGetFolderPathW(plat::kCsidlProgramFiles, programFiles) != 0) return;
  programFiles[kTextCapacity - 1] = 0;
  CopyBounded(out, kTextCapacity, programFiles);
  plat::PathAddBackslashW(out);
  AppendBounded(out, kTextCapacity, kProductKeyName);
  AppendBounded(out, kTextCapacity, u"\\");
}

// configure.ini counts only inside an install folder that exists.
bool GetProductConfigFile(char16_t* out) {
  TextBuffer folder;
  GetInstallFolder(folder);
  out[0] = 0;
  if (folder[0] == 0 || !FolderExists(folder)) return false;
  CopyBounded(out, kTextCapacity, folder);
  AppendBounded(out, kTextCapacity, kConfigureFile);
  return FileExists(out);
}

// The last component of configure.ini's userdata/path, else the product key
// name. A component that would step out of the data folder ("." or "..")
// is not a folder name and gives the default.
void GetProductFolderName(char16_t* out) {
  CopyBounded(out, kTextCapacity, kProductKeyName);
  TextBuffer file;
  if (!GetProductConfigFile(file)) return;
  TextBuffer value = {};
  plat::GetPrivateProfileStringW(kUserDataSection, kUserDataPathKey, kProductKeyName, value,
                                 kTextCapacity, file);
  value[kTextCapacity - 1] = 0;
  TrimBlanks(value);
  if (value[0] == 0) return;
  const char16_t* last = plat::PathFindFileNameW(value);
  if (last == nullptr || last[0] == 0) return;
  const size_t length = TextLength(last);
  const size_t bare = (length > 0 && IsSeparator(last[length - 1])) ? length - 1 : length;
  if (IsDotComponent(last, last + bare)) return;
  CopyBounded(out, kTextCapacity, last);
}

// The shared printer folder when an administrator made one, else the
// per-user one, created on demand. Empty for a name that would leave the
// product's folder and for a path that does not fit.
void GetPrinterFolder(const char16_t* printerName, const char16_t* fileName, char16_t* out) {
  out[0] = 0;
  if (!IsContainedName(printerName) || fileName == nullptr) return;
  const char16_t* file = plat::PathFindFileNameW(fileName);
  if (file == nullptr || file[0] == 0 || !IsContainedName(file)) return;

  TextBuffer folder;
  if (ProductDataFolder(plat::kCsidlCommonAppData, folder) &&
      AppendComponent(folder, printerName) && FolderExists(folder)) {
    CopyBounded(out, kTextCapacity, folder);
    return;
  }
  if (!ProductDataFolder(plat::kCsidlAppData, folder)) return;
  if (!AppendComponent(folder, printerName)) return;
  TextBuffer path;
  CopyBounded(path, kTextCapacity, folder);
  if (!AppendComponent(path, file)) return;  // checked before creating anything
  if (!EnsureFolder(folder)) return;
  CopyBounded(out, kTextCapacity, folder);
}

void JoinPrinterFile(const char16_t* folder, const char16_t* fileName, char16_t* out) {
  out[0] = 0;
  if (folder[0] == 0 || fileName == nullptr) return;
  const char16_t* file = plat::PathFindFileNameW(fileName);
  if (file == nullptr || file[0] == 0 || !IsContainedName(file)) return;
  TextBuffer path;
  CopyBounded(path, kTextCapacity, folder);
  if (AppendComponent(path, file)) CopyBounded(out, kTextCapacity, path);
}

void GetPrinterFilePath(const char16_t* printerName, const char16_t* fileName, char16_t* out) {
  TextBuffer folder;
  GetPrinterFolder(printerName, fileName, folder);
  JoinPrinterFile(folder, fileName, out);
}

// The per-user product folder, shared by all printers of the user.
void GetToolFilePath(const char16_t* fileName, char16_t* out) {
  out[0] = 0;
  if (!IsContainedName(fileName)) return;
  TextBuffer folder;
  if (!ProductDataFolder(plat::kCsidlAppData, folder)) return;
  TextBuffer path;
  CopyBounded(path, kTextCapacity, folder);
  if (!AppendComponent(path, fileName)) return;
  if (!EnsureFolder(folder)) return;
  CopyBounded(out, kTextCapacity, path);
}

// A missing settings file starts as the install folder's default copy, made
// writable and visible.
bool GetDefaultCopyPath(const char16_t* path, char16_t* out) {
  out[0] = 0;
  if (path == nullptr || path[0] == 0) return false;
  TextBuffer source;
  GetInstallFolder(source);
  if (source[0] == 0) return false;
  if (AppendBounded(source, kTextCapacity, kDefaultFolder) != kTextOk) return false;
  if (!FolderExists(source)) return false;
  const char16_t* name = plat::PathFindFileNameW(path);
  if (name == nullptr || name[0] == 0) return false;
  if (AppendBounded(source, kTextCapacity, name) != kTextOk || !FileExists(source)) return false;
  CopyBounded(out, kTextCapacity, source);
  return true;
}

bool SeedMissingFile(const char16_t* path) {
  if (path == nullptr || path[0] == 0 || FileExists(path)) return true;
  TextBuffer source;
  if (!GetDefaultCopyPath(path, source)) return true;
  if (plat::CopyFileW(source, path, true)) {
    plat::SetFileAttributesW(path, plat::kFileAttributeNormal);
    return true;
  }
  // Made by another run in the meantime, or not made at all.
  return FileExists(path);
}

// readonly.ini in the printer folder keeps read-only settings files locked.
void ReleaseReadOnly(const char16_t* path) {
  if (path == nullptr || path[0] == 0) return;
  const uint32_t attributes = plat::GetFileAttributesW(path);
  if (attributes == plat::kInvalidFileAttributes) return;
  if ((attributes & plat::kFileAttributeDirectory) != 0) return;
  if ((attributes & plat::kFileAttributeReadOnly) == 0) return;
  TextBuffer marker;
  CopyBounded(marker, kTextCapacity, path);
  char16_t* cut = nullptr;
  for (char16_t* p = marker; *p != 0; ++p) {
    if (*p == u'\\') cut = p;
  }
  if (cut == nullptr) return;
  *cut = 0;
  if (!AppendComponent(marker, kReadOnlyMarker)) return;
  if (FileExists(marker)) return;
  plat::SetFileAttributesW(path, attributes & ~plat::kFileAttributeReadOnly);
}
