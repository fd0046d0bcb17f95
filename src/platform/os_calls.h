// The platform's own implementations of the calls the write overlay stands
// in front of (write_overlay.cpp). The overlay defines these calls in plat::
// and forwards to plat::os:: while it is off; nothing but the overlay and the
// platform's tests calls plat::os:: directly.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace plat::os {

uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                  const char16_t* defaultValue, char16_t* out, uint32_t size,
                                  const char16_t* file);
uint32_t GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int32_t defaultValue,
                               const char16_t* file);
uint32_t GetPrivateProfileSectionNamesW(char16_t* out, uint32_t size, const char16_t* file);
uint32_t GetPrivateProfileSectionW(const char16_t* section, char16_t* out, uint32_t size,
                                   const char16_t* file);
bool WritePrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* value,
                                const char16_t* file);

uint32_t GetFileAttributesW(const char16_t* path);
bool SetFileAttributesW(const char16_t* path, uint32_t attributes);
bool CreateDirectoryW(const char16_t* path);
bool CopyFileW(const char16_t* from, const char16_t* to, bool failIfExists);
bool MoveFileExW(const char16_t* from, const char16_t* to, uint32_t flags);
bool DeleteFileW(const char16_t* path);
Handle CreateFileW(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                   uint32_t attributes);

bool OpenPrinterW(const char16_t* printerName, Handle* printer, const PrinterDefaultsW* defaults);
bool ClosePrinter(Handle printer);
bool GetPrinterW(Handle printer, uint32_t level, uint8_t* buffer, uint32_t size, uint32_t* needed);
bool SetPrinterW(Handle printer, uint32_t level, const uint8_t* info);
bool AddFormW(Handle printer, const FormInfo1W* form);
bool DeleteFormW(Handle printer, const char16_t* formName);
bool EnumFormsW(Handle printer, uint8_t* buffer, uint32_t size, uint32_t* needed,
                uint32_t* returned);

}  // namespace plat::os
