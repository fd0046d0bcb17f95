// File and folder helpers over the platform seam: existence tests, folder
// paths, the empty Unicode settings file, whole reads and integer values in
// profile files. Every handle opened here is closed before returning.
#include "util/files.h"

#include <cstdlib>

#include "platform/platform.h"
#include "util/text.h"
#include "util/text_encoding.h"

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

// The largest single read or write: ReadFile and WriteFile count in 32 bits.
constexpr uint64_t kLargestWrite = 1u << 30;

// Creates path anew (not shared while open) and writes the pieces, with
// `flush` through to the disk; false when it could not be created or a write
// or the flush fell short.
bool WritePieces(const char16_t* path, const FilePiece* pieces, size_t pieceCount, bool flush) {
  plat::Handle file = plat::CreateFileW(path, plat::kGenericWrite, plat::kFileShareNone,
                                        plat::kCreateAlways, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return false;
  bool complete = true;
  for (size_t i = 0; i < pieceCount && complete; ++i) {
    const auto* at = static_cast<const unsigned char*>(pieces[i].bytes);
    for (uint64_t left = pieces[i].count; left > 0 && complete;) {
      const uint32_t count = static_cast<uint32_t>(left < kLargestWrite ? left : kLargestWrite);
      uint32_t written = 0;
      complete = plat::WriteFile(file, at, count, &written) && written == count;
      at += count;
      left -= count;
    }
  }
  if (complete && flush) complete = plat::FlushFileBuffers(file);
  return plat::CloseHandle(file) && complete;
}

// The temporary file beside `path`: its name with ".new" appended, or, when
// that would not fit a path, its name with the last four characters made
// "~new" (or "~tmp" where they already are "~new"). False when the name is
// too short for that.
bool TemporaryPathBeside(const char16_t* path, TextBuffer temporary) {
  if (CopyBounded(temporary, kTextCapacity, path) != kTextOk) return false;
  if (AppendBounded(temporary, kTextCapacity, u".new") == kTextOk) return true;
  CopyBounded(temporary, kTextCapacity, path);
  const size_t length = TextLength(temporary, kTextCapacity);
  const char16_t* name = plat::PathFindFileNameW(temporary);
  constexpr size_t kTail = 4;
  if (static_cast<size_t>(temporary + length - name) <= kTail) return false;
  char16_t* tail = temporary + length - kTail;
  CopyBounded(tail, kTail + 1, TextEquals(tail, u"~new") ? u"~tmp" : u"~new");
  return true;
}

// Writes the pieces to the temporary and moves it to path with MoveFileExW's
// flags; the temporary is removed when anything failed.
bool PlaceFileThrough(const char16_t* path, const char16_t* temporary, const FilePiece* pieces,
                      size_t pieceCount, uint32_t moveFlags, bool flush) {
  if (!WritePieces(temporary, pieces, pieceCount, flush) ||
      !plat::MoveFileExW(temporary, path, moveFlags)) {
    const uint32_t error = plat::GetLastError();
    plat::DeleteFileW(temporary);
    plat::SetLastError(error);  // the caller reports why, not the clean-up
    return false;
  }
  return true;
}

// Through the temporary beside path.
bool PlaceFileWhole(const char16_t* path, const FilePiece* pieces, size_t pieceCount,
                    uint32_t moveFlags, bool flush) {
  TextBuffer temporary;
  if (path == nullptr || path[0] == 0 || !TemporaryPathBeside(path, temporary)) return false;
  return PlaceFileThrough(path, temporary, pieces, pieceCount, moveFlags, flush);
}

// The whole 64-bit size of an open file.
bool SizeOfOpenFile(plat::Handle file, uint64_t* size) {
  uint32_t high = 0;
  const uint32_t low = plat::GetFileSize(file, &high);
  if (low == 0xFFFFFFFFu && plat::GetLastError() != plat::kErrorSuccess) return false;
  *size = (static_cast<uint64_t>(high) << 32) | low;
  return true;
}

// Reads exactly `size` bytes from the open file, and finds its end there.
bool ReadExactly(plat::Handle file, char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const size_t left = size - done;
    const uint32_t count = static_cast<uint32_t>(left < kLargestWrite ? left : kLargestWrite);
    uint32_t read = 0;
    if (!plat::ReadFile(file, bytes + done, count, &read) || read == 0) return false;
    done += read;
  }
  uint32_t beyond = 0;
  char probe = 0;
  return plat::ReadFile(file, &probe, 1, &beyond) && beyond == 0;
}

}  // namespace

plat::Handle OpenWaitingForSharing(const char16_t* path, uint32_t access, uint32_t share,
                                   uint32_t disposition) {
  constexpr int kSharingRetries = 5;
  constexpr uint32_t kSharingRetryMilliseconds = 50;
  plat::Handle file =
      plat::CreateFileW(path, access, share, disposition, plat::kFileAttributeNormal);
  for (int retry = 0; file == plat::kInvalidHandle && retry < kSharingRetries &&
                      plat::GetLastError() == plat::kErrorSharingViolation;
       ++retry) {
    plat::Sleep(kSharingRetryMilliseconds);
    file = plat::CreateFileW(path, access, share, disposition, plat::kFileAttributeNormal);
  }
  return file;
}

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

// The mark appears whole from a temporary of this process beside the file
// and never replaces a file made meanwhile: a stopped run leaves no empty
// file, which the profile functions would fill as ANSI text, and of runs at
// once making it, one wins and none fails.
bool CreateUnicodeFile(const char16_t* path) {
  if (path == nullptr || path[0] == 0) return false;
  if (FileExists(path)) return true;
  const FilePiece mark{kUtf16LeMark, sizeof kUtf16LeMark};
  TextBuffer temporary;
  if (OwnTemporaryPathBeside(path, temporary) &&
      PlaceFileThrough(path, temporary, &mark, 1, 0, false))
    return true;
  const uint32_t error = plat::GetLastError();
  if (FileExists(path)) return true;
  plat::SetLastError(error);
  return false;
}

bool OwnTemporaryPathBeside(const char16_t* path, char16_t* temporary) {
  const uint32_t process = plat::GetCurrentProcessId();
  if (FormatBounded(temporary, kTextCapacity, u"%s.%u.new", path, process) == kTextOk) return true;
  CopyBounded(temporary, kTextCapacity, path);
  if (!plat::PathRemoveFileSpecW(temporary)) return false;
  TextBuffer name;
  FormatBounded(name, kTextCapacity, u"\\~%u.new", process);
  return AppendBounded(temporary, kTextCapacity, name) == kTextOk;
}

uint32_t FileSizeOf(const char16_t* path, uint32_t* high) {
  uint32_t low = 0;
  uint32_t ignored = 0;
  uint32_t error = 0;
  OpenedFileSize(path, &low, high != nullptr ? high : &ignored, &error);
  return low;
}

bool OpenedFileSize(const char16_t* path, uint32_t* low, uint32_t* high, uint32_t* error) {
  *low = 0;
  *high = 0;
  *error = 0;
  if (path == nullptr || path[0] == 0) return false;
  plat::Handle file = plat::CreateFileW(path, plat::kGenericRead, plat::kFileShareRead,
                                        plat::kOpenExisting, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) {
    *error = plat::GetLastError();
    return false;
  }
  *low = plat::GetFileSize(file, high);
  plat::CloseHandle(file);
  return true;
}

// True once the file was opened, however many bytes the read delivered.
bool ReadFileBytes(const char16_t* path, void* buffer, uint32_t count, uint32_t* delivered) {
  if (delivered != nullptr) *delivered = 0;
  if (count == 0 || buffer == nullptr || !FileExists(path)) return false;
  plat::Handle file = plat::CreateFileW(path, plat::kGenericRead, plat::kFileShareRead,
                                        plat::kOpenExisting, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return false;
  uint32_t read = 0;
  plat::ReadFile(file, buffer, count, &read);
  plat::CloseHandle(file);
  if (delivered != nullptr) *delivered = read;
  return true;
}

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

bool WriteProfileInteger(const char16_t* section, const char16_t* key, int32_t value,
                         const char16_t* file) {
  TextBuffer text;
  FormatBounded(text, kTextCapacity, u"%d", value);
  return plat::WritePrivateProfileStringW(section, key, text, file);
}

bool ReplaceFileWholeThrough(const char16_t* path, const char16_t* temporary,
                             const FilePiece* pieces, size_t pieceCount) {
  if (path == nullptr || path[0] == 0 || temporary == nullptr || temporary[0] == 0) return false;
  return PlaceFileThrough(path, temporary, pieces, pieceCount, plat::kMoveFileReplaceExisting,
                          false);
}

bool ReplaceFileWhole(const char16_t* path, const FilePiece* pieces, size_t pieceCount,
                      bool writeThrough) {
  const uint32_t moveFlags =
      plat::kMoveFileReplaceExisting | (writeThrough ? plat::kMoveFileWriteThrough : 0);
  return PlaceFileWhole(path, pieces, pieceCount, moveFlags, writeThrough);
}
