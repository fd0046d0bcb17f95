// libFuzzer target: the emulated profile (.ini) functions on arbitrary file
// bytes. The input becomes a profile file; every read call runs with small
// and large buffers, then a few writes, then the reads again. Checked on
// every input:
//  - no call writes past the size it was given, a result never reaches the
//    size, and strings and lists end in their terminators;
//  - a value just written reads back as written, in a new section and in
//    the first section the file names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "machine.h"
#include "platform/platform.h"

namespace {

constexpr char16_t kFile[] = u"C:\\fuzz\\profile.ini";
constexpr char16_t kGuard = 0xBEEF;
constexpr uint32_t kSizes[] = {0, 1, 2, 3, 7, 64, 4096};
constexpr uint32_t kValueSizes[] = {0, 2, 4096};
constexpr size_t kMaxNames = 8;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "profile_fuzz: %s\n", what);
  std::abort();
}

std::string g_hostPath;

void Prepare() {
  static bool ready = false;
  if (ready) return;
  char pattern[] = "/tmp/ovrix-profile-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) Fail("mkdtemp");
  setenv("OVRIXEMU_ROOT", pattern, 1);
  emu::ResetRoot();
  if (!plat::MachineInit() || !plat::CreateDirectoryW(u"C:\\fuzz")) Fail("machine");
  if (!emu::ToHostPath(kFile, &g_hostPath)) Fail("path");
  ready = true;
}

// A buffer of `size` cells and guard cells behind them.
struct Buffer {
  explicit Buffer(uint32_t cellCount) : size(cellCount), cells(cellCount + 2, kGuard) {}
  void Check(uint32_t result, bool list) const {
    if (cells[size] != kGuard || cells[size + 1] != kGuard) Fail("wrote past the buffer");
    if (size == 0) {
      if (result != 0) Fail("result without a buffer");
      return;
    }
    if (result >= size) Fail("result reaches the size");
    if (cells[result] != 0) Fail("not terminated");
    // A list ends in two terminators: its last string's and its own.
    bool closed = cells[result - (result > 0 ? 1 : 0)] == 0 ||
                  (result + 1 < size && cells[result + 1] == 0);
    if (list && !closed) Fail("list not closed");
  }
  uint32_t size;
  std::vector<char16_t> cells;
};

// The strings of a list that came back whole (a cut last string is left out).
std::vector<std::u16string> Split(const char16_t* list, uint32_t result, uint32_t size) {
  std::vector<std::u16string> strings;
  bool cut = size >= 2 && result == size - 2;
  for (uint32_t at = 0; at < result && strings.size() < kMaxNames;) {
    std::u16string item(list + at);
    at += static_cast<uint32_t>(item.size()) + 1;
    if (cut && at >= result) break;
    if (!item.empty()) strings.push_back(item);
  }
  return strings;
}

std::vector<std::u16string> ReadEverything() {
  std::vector<std::u16string> names;
  for (uint32_t size : kSizes) {
    Buffer buffer(size);
    uint32_t result = plat::GetPrivateProfileSectionNamesW(buffer.cells.data(), size, kFile);
    buffer.Check(result, true);
    if (size == 4096) names = Split(buffer.cells.data(), result, size);
  }
  for (const std::u16string& name : names) {
    std::vector<std::u16string> keys;
    for (uint32_t size : kSizes) {
      Buffer section(size);
      section.Check(plat::GetPrivateProfileSectionW(name.c_str(), section.cells.data(), size, kFile),
                    true);
      Buffer list(size);
      uint32_t result = plat::GetPrivateProfileStringW(name.c_str(), nullptr, u"dflt",
                                                       list.cells.data(), size, kFile);
      list.Check(result, false);
      if (size == 4096) keys = Split(list.cells.data(), result, size);
    }
    for (const std::u16string& key : keys) {
      for (uint32_t size : kValueSizes) {
        Buffer value(size);
        value.Check(plat::GetPrivateProfileStringW(name.c_str(), key.c_str(), u"dflt",
                                                   value.cells.data(), size, kFile),
                    false);
      }
      plat::GetPrivateProfileIntW(name.c_str(), key.c_str(), 7, kFile);
    }
  }
  return names;
}

void ExpectValue(const char16_t* section, const char16_t* key, const std::u16string& expected) {
  char16_t value[256];
  uint32_t result = plat::GetPrivateProfileStringW(section, key, u"", value, 256, kFile);
  if (std::u16string(value, result) != expected) Fail("a written value does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepare();
  if (!emu::WriteWholeFile(g_hostPath, std::string(reinterpret_cast<const char*>(data), size))) {
    Fail("write input");
  }
  std::vector<std::u16string> names = ReadEverything();
  if (!plat::WritePrivateProfileStringW(u"Fuzz Sec", u"k", u"value", kFile)) Fail("write new");
  ExpectValue(u"Fuzz Sec", u"k", u"value");
  if (!names.empty()) {
    const char16_t* first = names.front().c_str();
    if (!plat::WritePrivateProfileStringW(first, u"newkey", u"v2", kFile)) Fail("write first");
    ExpectValue(first, u"newkey", u"v2");
    plat::WritePrivateProfileStringW(first, u"newkey", nullptr, kFile);
    plat::WritePrivateProfileStringW(first, nullptr, nullptr, kFile);
  }
  ReadEverything();
  return 0;
}
