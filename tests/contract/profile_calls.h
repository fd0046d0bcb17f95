// Helpers of the profile contract tests: calls into buffers guarded by
// sentinel cells, so a test sees what was written, what was left untouched
// and whether anything was written past the size it passed.
#pragma once

#include <cstdint>
#include <string>

#include "contract_env.h"
#include "platform/platform.h"

namespace contract {

constexpr char16_t kUntouched = u'~';
constexpr uint32_t kGuardCells = 4;

// A buffer of `size` cells followed by guard cells, all holding kUntouched.
struct Guarded {
  explicit Guarded(uint32_t cellCount) : size(cellCount), cells(cellCount + kGuardCells, kUntouched) {}
  char16_t* data() { return cells.data(); }
  // The first `count` cells.
  std::u16string Head(size_t count) const { return cells.substr(0, count); }
  bool GuardIntact() const {
    return cells.compare(size, kGuardCells, std::u16string(kGuardCells, kUntouched)) == 0;
  }
  uint32_t size;
  std::u16string cells;
};

// A file in the scratch folder holding the bytes; returns its Windows path.
inline std::u16string PutProfile(const char16_t* name, const std::string& bytes) {
  std::u16string path = ScratchPath(name);
  EXPECT_TRUE(WriteBytes(path, bytes));
  return path;
}

// GetPrivateProfileStringW into a large buffer, as text.
inline std::u16string ReadString(const std::u16string& file, const char16_t* section,
                                 const char16_t* key, const char16_t* fallback = u"<default>") {
  char16_t buffer[1024];
  uint32_t length = plat::GetPrivateProfileStringW(section, key, fallback, buffer, 1024, file.c_str());
  return std::u16string(buffer, length);
}

// GetPrivateProfileSectionW into a large buffer, the whole list with its NULs.
inline std::u16string ReadSection(const std::u16string& file, const char16_t* section) {
  char16_t buffer[4096];
  uint32_t length = plat::GetPrivateProfileSectionW(section, buffer, 4096, file.c_str());
  return std::u16string(buffer, length);
}

inline std::u16string ReadSectionNames(const std::u16string& file) {
  char16_t buffer[4096];
  uint32_t length = plat::GetPrivateProfileSectionNamesW(buffer, 4096, file.c_str());
  return std::u16string(buffer, length);
}

// UTF-16LE bytes of a text, for building and checking Unicode files.
inline std::string Utf16Bytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Printable form of a text for failure messages: NUL as \0, others as \uXXXX.
inline std::string Show(std::u16string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (char16_t unit : text) {
    if (unit == 0) {
      shown += "\\0";
    } else if (unit >= 0x20 && unit < 0x7F) {
      shown.push_back(static_cast<char>(unit));
    } else {
      shown += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) shown.push_back(kHex[(unit >> shift) & 0xF]);
    }
  }
  return shown;
}

}  // namespace contract
