// File and folder helpers over the platform seam.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

bool FileExists(const char16_t* path);
// CreateFileW with normal attributes that waits a little for a handle that
// shares less than it asks: backup programs and virus scanners hold files
// only briefly. A sharing violation is tried again up to five times, 50 ms
// apart; any other failure returns at once (kInvalidHandle, last error set).
plat::Handle OpenWaitingForSharing(const char16_t* path, uint32_t access, uint32_t share,
                                   uint32_t disposition);
bool FolderExists(const char16_t* path);
// Creates every missing folder of path; with lastIsFile the last component is
// left alone. Fails for a path without any separator.
bool CreateFolderPath(const char16_t* path, bool lastIsFile);
// Creates a missing file holding only the UTF-16LE byte-order mark, so the
// profile functions store its text as UTF-16. True when the file is there
// afterwards; a writer leaves a file alone that could not be made, since the
// profile functions would create it as ANSI text.
bool CreateUnicodeFile(const char16_t* path);
// Low 32 bits of the size, 0 when the file cannot be opened; the high 32
// bits into *high when given (0 when it cannot be opened).
uint32_t FileSizeOf(const char16_t* path, uint32_t* high = nullptr);
// The size (low and high 32 bits) of a file that could be opened for reading;
// false, with the error in *error, when it could not.
bool OpenedFileSize(const char16_t* path, uint32_t* low, uint32_t* high, uint32_t* error);
// One read of up to count bytes; true once the file was opened, however many
// bytes arrived (their number into *delivered when given).
bool ReadFileBytes(const char16_t* path, void* buffer, uint32_t count,
                   uint32_t* delivered = nullptr);

// Reads the whole file, all 64 bits of its size, into a new block from
// std::malloc. False, with nothing kept, when the file is missing, empty or
// unreadable, holds more than `limit` bytes, or memory runs out.
bool ReadFileWhole(const char16_t* path, size_t limit, char** bytes, size_t* size);

// A run of bytes of a file's new contents.
struct FilePiece {
  const void* bytes;
  uint64_t count;
};
// Replaces the file with the pieces, one after another. They are written to
// a temporary file beside it (the name with ".new" appended, or with its last
// four characters made "~new" where that would not fit a path), which then
// takes its place, so the file is either replaced whole or left as it was.
// False when it was not replaced.
// With writeThrough the new contents are flushed to the disk before they
// take the file's place, and the move returns once it is on the disk.
bool ReplaceFileWhole(const char16_t* path, const FilePiece* pieces, size_t pieceCount,
                      bool writeThrough = false);
// "<path>.<process id>.new", or "~<process id>.new" in path's folder where
// that is too long for a path: a temporary no other process writes. False
// when neither fits.
bool OwnTemporaryPathBeside(const char16_t* path, char16_t* temporary);
// As ReplaceFileWhole, through a temporary file the caller names (in the
// same folder), for a file that runs at once may each replace.
bool ReplaceFileWholeThrough(const char16_t* path, const char16_t* temporary,
                             const FilePiece* pieces, size_t pieceCount);
bool WriteProfileInteger(const char16_t* section, const char16_t* key, int32_t value,
                         const char16_t* file);
