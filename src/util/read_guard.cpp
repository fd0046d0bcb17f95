// The read guard and the record of unreadable files.
#include "util/read_guard.h"

#include "util/files.h"
#include "util/log.h"
#include "util/text.h"

namespace {

constexpr uint32_t kErrorSharingViolation = 32;
constexpr int kSharingRetries = 5;
constexpr uint32_t kSharingRetryMilliseconds = 50;

plat::Handle OpenForReading(const char16_t* path) {
  return plat::CreateFileW(path, plat::kGenericRead, plat::kFileShareRead | plat::kFileShareWrite,
                           plat::kOpenExisting, plat::kFileAttributeNormal);
}

void ReportUnreadable(const char16_t* path, uint32_t error) {
  DebugPrint(u"ovrixcfg: cannot read %s (error %u); it is left as it is", path, error);
}

}  // namespace

FileRead OpenReadGuard(const char16_t* path, ReadGuard* guard) {
  guard->handle = plat::kInvalidHandle;
  if (!FileExists(path)) return FileRead::kMissing;
  plat::Handle file = OpenForReading(path);
  for (int retry = 0; file == plat::kInvalidHandle && retry < kSharingRetries &&
                      plat::GetLastError() == kErrorSharingViolation;
       ++retry) {
    plat::Sleep(kSharingRetryMilliseconds);
    file = OpenForReading(path);
  }
  if (file == plat::kInvalidHandle) {
    const uint32_t error = plat::GetLastError();
    // Gone in the meantime: a missing file after all.
    if (error == plat::kErrorFileNotFound || error == plat::kErrorPathNotFound)
      return FileRead::kMissing;
    ReportUnreadable(path, error);
    guard->error = error;
    return FileRead::kUnreadable;
  }
  char probe[512];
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

void MarkUnreadable(UnreadableFiles* files, const char16_t* name, uint32_t error) {
  if (IsUnreadable(files, name)) return;
  if (files->count == UnreadableFiles::kCapacity) {
    files->overflowed = true;
    return;
  }
  files->errors[files->count] = error;
  files->names[files->count++] = name;
}

uint32_t UnreadableError(const UnreadableFiles* files, const char16_t* name) {
  if (files == nullptr) return 0;
  for (uint32_t i = 0; i < files->count; ++i) {
    if (plat::lstrcmpiW(files->names[i], name) == 0) return files->errors[i];
  }
  return 0;
}

bool IsUnreadable(const UnreadableFiles* files, const char16_t* name) {
  if (files == nullptr) return false;
  if (files->overflowed) return true;
  for (uint32_t i = 0; i < files->count; ++i) {
    if (plat::lstrcmpiW(files->names[i], name) == 0) return true;
  }
  return false;
}
