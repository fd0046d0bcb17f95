// The write overlay for files, folders and profile files: while it is on, a
// file is copied into the scratch folder the first time a call would change
// it, and from then on every call on that file, reads included, works on
// the copy. Files never changed are read where they are. Folders made while
// on exist only in the overlay's list.
#include <string>

#include "platform/os_calls.h"
#include "platform/overlay/overlay_state.h"
#include "platform/platform.h"

namespace plat::overlay {

// The one shared state, made on first use.
State& TheState() {
  static State state;
  return state;
}

// Comparison ignores letter case and nothing else, so "C:\a\..\b" and "C:\b" count as different
// paths.
bool SamePath(const std::u16string& a, const char16_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

bool Fail(uint32_t error) {
  SetLastError(error);
  return false;
}

namespace {

constexpr uint32_t kScratchFolderTries = 100;

// Writes the decimal digits lowest first and then pushes them in reverse; ten digits cover any
// uint32_t, and the do-while makes 0 give "0".
void AppendNumber(std::u16string* text, uint32_t number) {
  char16_t digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) text->push_back(digits[--count]);
}

const Redirect* FindRedirect(const char16_t* path) {
  for (const Redirect& redirect : TheState().files) {
    if (SamePath(redirect.path, path)) return &redirect;
  }
  return nullptr;
}

bool IsOverlayFolder(const char16_t* path) {
  for (const std::u16string& folder : TheState().folders) {
    if (SamePath(folder, path)) return true;
  }
  return false;
}

bool FolderExists(const std::u16string& path) {
  if (IsOverlayFolder(path.c_str())) return true;
  const uint32_t attributes = os::GetFileAttributesW(path.c_str());
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0;
}

// Cuts at the last backslash: "C:\dir\f.ini" gives "C:\dir", and "C:\f.ini" gives "C:", which
// becomes "C:\" so the root can be found. A path without a backslash gives an empty string.
std::u16string ParentOf(const char16_t* path) {
  std::u16string parent = path;
  const size_t slash = parent.find_last_of(u'\\');
  parent.resize(slash == std::u16string::npos ? 0 : slash);
  if (parent.size() == 2 && parent[1] == u':') parent.push_back(u'\\');
  return parent;
}

// Whether the real call could open the file for writing now: not held by
// another program against writes, not read-only, not denied to this user.
bool WritableNow(const char16_t* path) {
  // Opens the file with write access while sharing reads and writes, so the probe fails when
  // another holder denies writing. The probe's error stays set for the caller.
  const Handle probe =
      os::CreateFileW(path, kGenericWrite, kFileShareRead | kFileShareWrite, kOpenExisting, 0);
  if (probe == kInvalidHandle) return false;
  CloseHandle(probe);
  return true;
}

const char16_t* Refuse(uint32_t error) {
  SetLastError(error);
  return nullptr;
}

// How WritePath treats a file that exists.
enum class Probe { kWritable, kNone };

// The scratch file that stands for a file a call is about to change: made
// on the first change (a copy of the file, or nothing when there is none
// yet). nullptr, with the real call's error, when the real call would fail
// at once: the file held or read-only, a folder, the folder missing.
const char16_t* WritePath(const char16_t* path, Probe probe) {
  // A bare name (PathIsFileSpecW) and a folder that exists only in the overlay are refused. A path
  // seen before returns the same scratch file, so later changes build on earlier ones. Scratch
  // names number up: the first change under "...\ovrixctl-7-0\" uses "...\w1.tmp".
  State& state = TheState();
  if (path == nullptr || PathIsFileSpecW(path) || IsOverlayFolder(path)) {
    return Refuse(kErrorAccessDenied);
  }
  if (const Redirect* redirect = FindRedirect(path)) return redirect->scratch.c_str();
  const uint32_t attributes = os::GetFileAttributesW(path);
  const uint32_t error = GetLastError();
  Redirect redirect{path, state.scratchFolder + u"w"};
  AppendNumber(&redirect.scratch, ++state.scratchCount);
  redirect.scratch += u".tmp";
  // A missing file goes on only for a not-found error and an existing parent folder, real or
  // overlay. No copy is made; the call then creates the file in scratch.
  if (attributes == kInvalidFileAttributes) {
    if (error != kErrorFileNotFound && error != kErrorPathNotFound) return Refuse(error);
    if (!FolderExists(ParentOf(path))) return Refuse(kErrorPathNotFound);
  } else if ((attributes & kFileAttributeDirectory) != 0) {
    return Refuse(kErrorAccessDenied);
  } else {
    // Probe::kNone skips the write check, which lets SetFileAttributesW change a read-only file.
    if (probe == Probe::kWritable && !WritableNow(path)) return nullptr;
    if (!os::CopyFileW(path, redirect.scratch.c_str(), false)) return nullptr;
  }
  // A deque keeps earlier entries in place, so scratch pointers handed out before stay usable.
  state.files.push_back(std::move(redirect));
  return state.files.back().scratch.c_str();
}

// The path a call that only reads should use.
const char16_t* ReadPath(const char16_t* path) {
  if (!TheState().on || path == nullptr) return path;
  const Redirect* redirect = FindRedirect(path);
  return redirect != nullptr ? redirect->scratch.c_str() : path;
}

}  // namespace
}  // namespace plat::overlay

namespace plat {

using overlay::Probe;
using overlay::ReadPath;
using overlay::TheState;
using overlay::WritePath;

bool WriteOverlayActive() { return TheState().on; }

// Folder names are "ovrixctl-<process id>-<attempt>" under the temp path. Only
// ERROR_ALREADY_EXISTS moves on to the next of 100 attempts. The state is reset, so nothing from
// an earlier session remains.
bool BeginWriteOverlay() {
  overlay::State& state = TheState();
  if (state.on) return true;
  char16_t temp[kMaxPath];
  const uint32_t length = GetTempPathW(kMaxPath, temp);
  if (length == 0 || length >= kMaxPath) return overlay::Fail(kErrorPathNotFound);
  for (uint32_t attempt = 0; attempt < overlay::kScratchFolderTries; ++attempt) {
    std::u16string folder = temp;
    folder += u"ovrixctl-";
    overlay::AppendNumber(&folder, GetCurrentProcessId());
    folder += u"-";
    overlay::AppendNumber(&folder, attempt);
    if (os::CreateDirectoryW(folder.c_str())) {
      state = overlay::State{};
      state.on = true;
      state.scratchFolder = folder + u"\\";
      return true;
    }
    if (GetLastError() != kErrorAlreadyExists) return false;
  }
  return false;
}

// Attributes are set to normal first, so scratch files made read-only can be deleted. Resetting
// the state also drops the kept device modes, forms and overlay folders.
void EndWriteOverlay() {
  overlay::State& state = TheState();
  if (!state.on) return;
  for (const overlay::Redirect& redirect : state.files) {
    os::SetFileAttributesW(redirect.scratch.c_str(), kFileAttributeNormal);
    os::DeleteFileW(redirect.scratch.c_str());
  }
  RemoveDirectoryW(state.scratchFolder.c_str());
  state = overlay::State{};
}

// ---- profile files ---------------------------------------------------------

uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                  const char16_t* defaultValue, char16_t* out, uint32_t size,
                                  const char16_t* file) {
  return os::GetPrivateProfileStringW(section, key, defaultValue, out, size, ReadPath(file));
}

uint32_t GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int32_t defaultValue,
                               const char16_t* file) {
  return os::GetPrivateProfileIntW(section, key, defaultValue, ReadPath(file));
}

uint32_t GetPrivateProfileSectionNamesW(char16_t* out, uint32_t size, const char16_t* file) {
  return os::GetPrivateProfileSectionNamesW(out, size, ReadPath(file));
}

uint32_t GetPrivateProfileSectionW(const char16_t* section, char16_t* out, uint32_t size,
                                   const char16_t* file) {
  return os::GetPrivateProfileSectionW(section, out, size, ReadPath(file));
}

bool WritePrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* value,
                                const char16_t* file) {
  if (!TheState().on) return os::WritePrivateProfileStringW(section, key, value, file);
  // The write check makes a read-only or held profile fail as the real write would.
  const char16_t* scratch = WritePath(file, Probe::kWritable);
  return scratch != nullptr && os::WritePrivateProfileStringW(section, key, value, scratch);
}

// ---- files and folders -----------------------------------------------------

uint32_t GetFileAttributesW(const char16_t* path) {
  // A folder made in the overlay reports only the directory attribute.
  if (TheState().on && path != nullptr && overlay::IsOverlayFolder(path)) {
    return kFileAttributeDirectory;
  }
  return os::GetFileAttributesW(ReadPath(path));
}

// A file not yet redirected that does not exist fails with the real error. A real folder succeeds
// without change. Any other file is copied and the copy changed.
bool SetFileAttributesW(const char16_t* path, uint32_t attributes) {
  if (!TheState().on) return os::SetFileAttributesW(path, attributes);
  if (path == nullptr) return overlay::Fail(kErrorInvalidParameter);
  if (overlay::IsOverlayFolder(path)) return true;
  if (overlay::FindRedirect(path) == nullptr) {
    const uint32_t now = os::GetFileAttributesW(path);
    if (now == kInvalidFileAttributes) return false;
    if ((now & kFileAttributeDirectory) != 0) return true;  // folders are not changed here
  }
  const char16_t* scratch = WritePath(path, Probe::kNone);
  return scratch != nullptr && os::SetFileAttributesW(scratch, attributes);
}

// The existence test uses the overlay-aware GetFileAttributesW, so redirected files count. No real
// folder is made, but files written inside it still pass WritePath's parent check and live in
// scratch.
bool CreateDirectoryW(const char16_t* path) {
  overlay::State& state = TheState();
  if (!state.on) return os::CreateDirectoryW(path);
  if (path == nullptr) return overlay::Fail(kErrorPathNotFound);
  if (overlay::IsOverlayFolder(path) || GetFileAttributesW(path) != kInvalidFileAttributes) {
    return overlay::Fail(kErrorAlreadyExists);
  }
  if (!overlay::FolderExists(overlay::ParentOf(path))) return overlay::Fail(kErrorPathNotFound);
  state.folders.emplace_back(path);
  return true;
}

bool CopyFileW(const char16_t* from, const char16_t* to, bool failIfExists) {
  if (!TheState().on) return os::CopyFileW(from, to, failIfExists);
  // The source is read through ReadPath, so a source changed in the overlay is copied as changed.
  // For an existing target the scratch copy exists, so failIfExists fails as the real call would.
  const char16_t* source = ReadPath(from);
  const char16_t* target = WritePath(to, Probe::kWritable);
  return target != nullptr && os::CopyFileW(source, target, failIfExists);
}

bool MoveFileExW(const char16_t* from, const char16_t* to, uint32_t flags) {
  if (!TheState().on) return os::MoveFileExW(from, to, flags);
  // The source's scratch copy moves onto the target's. The source's redirect stays listed, so
  // later reads of the source find it gone while the real file stays.
  const char16_t* source = WritePath(from, Probe::kWritable);
  if (source == nullptr) return false;
  const char16_t* target = WritePath(to, Probe::kWritable);
  return target != nullptr && os::MoveFileExW(source, target, flags);
}

bool DeleteFileW(const char16_t* path) {
  if (!TheState().on) return os::DeleteFileW(path);
  // The real file is copied, then the copy deleted; later reads find it missing through the
  // redirect.
  const char16_t* scratch = WritePath(path, Probe::kWritable);
  return scratch != nullptr && os::DeleteFileW(scratch);
}

Handle CreateFileW(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                   uint32_t attributes) {
  if (!TheState().on) return os::CreateFileW(path, access, share, disposition, attributes);
  // Opens with read-only access on an existing file go through ReadPath. Other dispositions, such
  // as creating a new file, go through WritePath even without write access, because they may
  // create the file.
  const bool writes = (access & (kGenericWrite | kFileAppendData)) != 0 ||
                      disposition == kCreateAlways || disposition == kTruncateExisting;
  if (!writes && disposition == kOpenExisting) {
    return os::CreateFileW(ReadPath(path), access, share, disposition, attributes);
  }
  const char16_t* scratch = WritePath(path, writes ? Probe::kWritable : Probe::kNone);
  if (scratch == nullptr) return kInvalidHandle;
  return os::CreateFileW(scratch, access, share, disposition, attributes);
}

}  // namespace plat
