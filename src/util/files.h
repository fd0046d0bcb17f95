// File and folder helpers over the platform seam.
#pragma once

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
bool WriteProfileInteger(const char16_t* section, const char16_t* key, int32_t value,
                         const char16_t* file);
