// File and folder helpers over the platform seam.
#pragma once

#include <cstddef>
#include <cstdint>

bool FileExists(const char16_t* path);
bool FolderExists(const char16_t* path);
// Creates every missing folder of path; with lastIsFile the last component is
// left alone. Fails for a path without any separator.
bool CreateFolderPath(const char16_t* path, bool lastIsFile);
// Creates a missing file holding only the UTF-16LE byte-order mark, so the
// profile functions store its text as UTF-16.
void CreateUnicodeFile(const char16_t* path);
uint32_t FileSizeOf(const char16_t* path);
bool ReadFileBytes(const char16_t* path, void* buffer, uint32_t count);
// Reads the whole file, all 64 bits of its size, into a new block from
// std::malloc. False, with nothing kept, when the file is missing, empty or
// unreadable, holds more than `limit` bytes, or memory runs out.
bool ReadFileWhole(const char16_t* path, size_t limit, char** bytes, size_t* size);
// Replaces the file's contents in one step: the bytes go to a temporary file
// beside it, flushed to disk, which then takes the file's place. When any
// step fails the temporary file is removed and the file is left as it was.
bool ReplaceFileWhole(const char16_t* path, const char* bytes, size_t size);
bool WriteProfileInteger(const char16_t* section, const char16_t* key, int32_t value,
                         const char16_t* file);
