// The read guard and the record of unreadable files.
#include "util/read_guard.h"

#include "util/files.h"
#include "util/log.h"
#include "util/text.h"

namespace {

// Enough of the file to know that reading it works (one sector and more).
constexpr uint32_t kProbeBytes = 512;

// Opens existing files only, so a missing file fails with a not-found error instead of being
// created. Sharing read and write leaves other readers and writers free while the guard holds the
// file.
plat::Handle OpenForReading(const char16_t* path) {
  return OpenWaitingForSharing(path, plat::kGenericRead,
                               plat::kFileShareRead | plat::kFileShareWrite, plat::kOpenExisting);
}

void ReportUnreadable(const char16_t* path, uint32_t error) {
  // Goes to the debugger output whatever the eventlog section says.
  DebugPrint(u"ovrixcfg: cannot read %s (error %u); it is left as it is", path, error);
}

bool IsNotFound(uint32_t error) {
  return error == plat::kErrorFileNotFound || error == plat::kErrorPathNotFound;
}

// What a read leaves when it found the file, or found no file or entry: no
// error, "not found", or a buffer too small for everything.
bool ReadSucceeded(uint32_t error) {
  // The last two mean the text was cut to fit the caller's buffer: the file was read, and only the
  // value was too long.
  return error == plat::kErrorSuccess || IsNotFound(error) || error == plat::kErrorMoreData ||
         error == plat::kErrorInsufficientBuffer;
}

// Notes the outcome of the profile read just made; the last error was
// cleared before it.
void NoteRead(ProfileReads* reads) {
  // Only the first failure is reported and keeps its error; later failures only keep failed set.
  const uint32_t error = plat::GetLastError();
  if (ReadSucceeded(error)) return;
  if (!reads->failed) {
    ReportUnreadable(reads->path, error);
    reads->error = error;
  }
  reads->failed = true;
}

}  // namespace

FileRead OpenReadGuard(const char16_t* path, ReadGuard* guard) {
  // Set first, so that CloseReadGuard is harmless after every outcome, including the early
  // returns.
  guard->handle = plat::kInvalidHandle;
  ProfileReads presence{path};
  // An empty path, a directory at the path and a not-found error all count as missing; any other
  // error from the attribute query means unreadable.
  if (!ProfileFileExists(&presence)) {
    return presence.failed ? FileRead::kUnreadable : FileRead::kMissing;
  }
  plat::Handle file = OpenForReading(path);
  if (file == plat::kInvalidHandle) {
    const uint32_t error = plat::GetLastError();
    // Gone in the meantime: a missing file after all.
    if (IsNotFound(error)) return FileRead::kMissing;
    ReportUnreadable(path, error);
    guard->error = error;
    return FileRead::kUnreadable;
  }
  // The number of bytes read is not checked, so an empty or short file counts as readable as long
  // as the read call itself succeeds.
  char probe[kProbeBytes];
  uint32_t read = 0;
  if (!plat::ReadFile(file, probe, sizeof probe, &read)) {
    guard->error = plat::GetLastError();
    ReportUnreadable(path, guard->error);
    plat::CloseHandle(file);
    return FileRead::kUnreadable;
  }
  guard->handle = file;
  return FileRead::kReadable;
}

void CloseReadGuard(ReadGuard* guard) {
  if (guard->handle != plat::kInvalidHandle) plat::CloseHandle(guard->handle);
  guard->handle = plat::kInvalidHandle;
}

// Names compare case-insensitively, and a repeated name keeps its first error. When all slots are
// taken, the name is not stored and overflowed is set instead.
void MarkUnreadable(UnreadableFiles* files, const char16_t* name, uint32_t error) {
  if (IsUnreadable(files, name)) return;
  if (files->count == UnreadableFiles::kCapacity) {
    files->overflowed = true;
    return;
  }
  files->errors[files->count] = error;
  files->names[files->count++] = name;
}

// Overflow is not consulted here: a name that found no slot gives 0, although IsUnreadable counts
// it.
uint32_t UnreadableError(const UnreadableFiles* files, const char16_t* name) {
  if (files == nullptr) return 0;
  for (uint32_t i = 0; i < files->count; ++i) {
    if (plat::lstrcmpiW(files->names[i], name) == 0) return files->errors[i];
  }
  return 0;
}

bool IsUnreadable(const UnreadableFiles* files, const char16_t* name) {
  if (files == nullptr) return false;
  // After an overflow no file can be told readable, so the run leaves every file it asks about
  // alone.
  if (files->overflowed) return true;
  for (uint32_t i = 0; i < files->count; ++i) {
    if (plat::lstrcmpiW(files->names[i], name) == 0) return true;
  }
  return false;
}

bool ProfileFileExists(ProfileReads* reads) {
  if (reads->path == nullptr || reads->path[0] == 0) return false;
  const uint32_t attributes = plat::GetFileAttributesW(reads->path);
  if (attributes == plat::kInvalidFileAttributes) {
    const uint32_t error = plat::GetLastError();
    if (IsNotFound(error)) return false;
    if (!reads->failed) ReportUnreadable(reads->path, error);
    reads->failed = true;
    return false;
  }
  return (attributes & plat::kFileAttributeDirectory) == 0;
}

uint32_t ReadProfileText(ProfileReads* reads, const char16_t* section, const char16_t* key,
                         const char16_t* fallback, char16_t* out, uint32_t size) {
  // Cleared first, so that NoteRead sees only this call's error and not one left by an earlier
  // call.
  plat::SetLastError(plat::kErrorSuccess);
  const uint32_t length =
      plat::GetPrivateProfileStringW(section, key, fallback, out, size, reads->path);
  NoteRead(reads);
  return length;
}

bool ReadProfileEntry(ProfileReads* reads, const char16_t* section, const char16_t* key,
                      char16_t* out, uint32_t size) {
  // An entry holding "0" reads as "0" under both fallbacks, so the result is true. A missing entry
  // gives "0", then "1", so out is emptied and the result is false. An entry such as "abc" is
  // decided by the first read alone. A buffer under two units is taken as found.
  ReadProfileText(reads, section, key, u"0", out, size);
  if (size < 2 || out[0] != u'0' || out[1] != 0) return true;
  ReadProfileText(reads, section, key, u"1", out, size);
  if (out[0] != u'1' || out[1] != 0) return true;
  out[0] = 0;
  return false;
}

int32_t ReadProfileInteger(ProfileReads* reads, const char16_t* section, const char16_t* key,
                           int32_t fallback) {
  plat::SetLastError(plat::kErrorSuccess);
  const auto value =
      static_cast<int32_t>(plat::GetPrivateProfileIntW(section, key, fallback, reads->path));
  NoteRead(reads);
  return value;
}

void ReadProfileSection(ProfileReads* reads, const char16_t* section, char16_t* out,
                        uint32_t size) {
  plat::SetLastError(plat::kErrorSuccess);
  plat::GetPrivateProfileSectionW(section, out, size, reads->path);
  NoteRead(reads);
}

void ReadProfileSectionNames(ProfileReads* reads, char16_t* out, uint32_t size) {
  plat::SetLastError(plat::kErrorSuccess);
  plat::GetPrivateProfileSectionNamesW(out, size, reads->path);
  NoteRead(reads);
}
