// File and folder helpers over the platform seam: existence tests, folder
// paths, the empty Unicode settings file, whole reads and integer values in
// profile files. Every handle opened here is closed before returning.
#include "util/files.h"

#include <cstdlib>

#include "platform/platform.h"
#include "util/text.h"

namespace {

// Next separator at or after `from`: the next backslash, or when none
// follows, the next forward slash; nullptr when neither.
char16_t* NextSeparator(char16_t* from) {
  char16_t* slash = nullptr;
  for (char16_t* c = from; *c != 0; ++c) {
    if (*c == u'\\') return c;
    if (*c == u'/' && slash == nullptr) slash = c;
  }
  return slash;
}

}  // namespace

bool FileExists(const char16_t* path) {
  if (path == nullptr || path[0] == 0) return false;
  const uint32_t attributes = plat::GetFileAttributesW(path);
  return attributes != plat::kInvalidFileAttributes &&
         (attributes & plat::kFileAttributeDirectory) == 0;
}

bool FolderExists(const char16_t* path) {
  if (path == nullptr || path[0] == 0) return false;
  const uint32_t attributes = plat::GetFileAttributesW(path);
  return attributes != plat::kInvalidFileAttributes &&
         (attributes & plat::kFileAttributeDirectory) != 0;
}

// Walks the path one component at a time from its root (the text before the
// first separator, such as a drive), creating each missing folder.
bool CreateFolderPath(const char16_t* path, bool lastIsFile) {
  TextBuffer work;
  CopyBounded(work, kTextCapacity, path);
  char16_t* separator = NextSeparator(work);
  if (separator == nullptr) return false;
  TextBuffer built;
  *separator = 0;
  CopyBounded(built, kTextCapacity, work);
  char16_t* component = separator + 1;
  for (;;) {
    char16_t* next = NextSeparator(component);
    if (next == nullptr && lastIsFile) return true;
    if (next != nullptr) *next = 0;
    AppendBounded(built, kTextCapacity, u"\\");
    AppendBounded(built, kTextCapacity, component);
    if (!FolderExists(built) && !plat::CreateDirectoryW(built)) return false;
    if (next == nullptr) return true;
    component = next + 1;
  }
}

void CreateUnicodeFile(const char16_t* path) {
  if (path == nullptr || path[0] == 0 || FileExists(path)) return;
  plat::Handle file = plat::CreateFileW(path, plat::kGenericWrite, plat::kFileShareNone,
                                        plat::kCreateNew, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return;
  static const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
  uint32_t written = 0;
  plat::WriteFile(file, kByteOrderMark, sizeof kByteOrderMark, &written);
  plat::CloseHandle(file);
}

uint32_t FileSizeOf(const char16_t* path) {
  if (path == nullptr || path[0] == 0) return 0;
  plat::Handle file = plat::CreateFileW(path, plat::kGenericRead, plat::kFileShareRead,
                                        plat::kOpenExisting, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return 0;
  const uint32_t size = plat::GetFileSize(file, nullptr);
  plat::CloseHandle(file);
  return size;
}

// True once the file was opened, however many bytes the read delivered.
bool ReadFileBytes(const char16_t* path, void* buffer, uint32_t count) {
  if (count == 0 || buffer == nullptr || !FileExists(path)) return false;
  plat::Handle file = plat::CreateFileW(path, plat::kGenericRead, plat::kFileShareRead,
                                        plat::kOpenExisting, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return false;
  uint32_t read = 0;
  plat::ReadFile(file, buffer, count, &read);
  plat::CloseHandle(file);
  return true;
}

namespace {

// Largest piece handed to one ReadFile or WriteFile call.
constexpr uint32_t kFileChunk = 1u << 30;

// The whole 64-bit size of an open file.
bool SizeOfOpenFile(plat::Handle file, uint64_t* size) {
  uint32_t high = 0;
  const uint32_t low = plat::GetFileSize(file, &high);
  if (low == 0xFFFFFFFFu && plat::GetLastError() != plat::kErrorSuccess) return false;
  *size = (static_cast<uint64_t>(high) << 32) | low;
  return true;
}

uint32_t ChunkOf(size_t left) { return left < kFileChunk ? static_cast<uint32_t>(left) : kFileChunk; }

// Reads exactly `size` bytes from the open file.
bool ReadExactly(plat::Handle file, char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    uint32_t read = 0;
    if (!plat::ReadFile(file, bytes + done, ChunkOf(size - done), &read) || read == 0) return false;
    done += read;
  }
  uint32_t beyond = 0;
  char probe = 0;
  return plat::ReadFile(file, &probe, 1, &beyond) && beyond == 0;
}

bool WriteExactly(plat::Handle file, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    uint32_t written = 0;
    if (!plat::WriteFile(file, bytes + done, ChunkOf(size - done), &written) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// The temporary file beside `path`: its name with ".new" appended.
bool TemporaryPathFor(const char16_t* path, TextBuffer temporary) {
  return CopyBounded(temporary, kTextCapacity, path) == kTextOk &&
         AppendBounded(temporary, kTextCapacity, u".new") == kTextOk;
}

bool WriteNewFile(const char16_t* path, const char* bytes, size_t size) {
  plat::Handle file = plat::CreateFileW(path, plat::kGenericWrite, plat::kFileShareNone,
                                        plat::kCreateAlways, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return false;
  const bool written = WriteExactly(file, bytes, size) && plat::FlushFileBuffers(file);
  const bool closed = plat::CloseHandle(file);
  return written && closed;
}

}  // namespace

bool ReadFileWhole(const char16_t* path, size_t limit, char** bytes, size_t* size) {
  *bytes = nullptr;
  *size = 0;
  if (path == nullptr || path[0] == 0) return false;
  plat::Handle file = plat::CreateFileW(path, plat::kGenericRead, plat::kFileShareRead,
                                        plat::kOpenExisting, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return false;
  uint64_t length = 0;
  char* block = nullptr;
  bool ok = SizeOfOpenFile(file, &length) && length != 0 && length <= limit;
  if (ok) {
    block = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    ok = block != nullptr && ReadExactly(file, block, static_cast<size_t>(length));
  }
  plat::CloseHandle(file);
  if (!ok) {
    std::free(block);
    return false;
  }
  *bytes = block;
  *size = static_cast<size_t>(length);
  return true;
}

bool ReplaceFileWhole(const char16_t* path, const char* bytes, size_t size) {
  TextBuffer temporary;
  if (path == nullptr || path[0] == 0 || !TemporaryPathFor(path, temporary)) return false;
  if (WriteNewFile(temporary, bytes, size) &&
      plat::MoveFileExW(temporary, path,
                        plat::kMoveFileReplaceExisting | plat::kMoveFileWriteThrough)) {
    return true;
  }
  plat::DeleteFileW(temporary);
  return false;
}

bool WriteProfileInteger(const char16_t* section, const char16_t* key, int32_t value,
                         const char16_t* file) {
  TextBuffer text;
  FormatBounded(text, kTextCapacity, u"%d", value);
  return plat::WritePrivateProfileStringW(section, key, text, file);
}
