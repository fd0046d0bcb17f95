// The process's standard handles on the emulated machine: the host's
// descriptors 0, 1 and 2. The emulated machine has no console, so text goes
// to them as bytes, as to a pipe or a file on Windows.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace emu {
namespace {

// Far from the file and mutex handles' ranges, one a descriptor.
constexpr uintptr_t kStandardBase = 0x4F5A0000u;

}  // namespace

int StandardDescriptor(plat::Handle handle) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  if (value < kStandardBase || value > kStandardBase + 2) return -1;
  return static_cast<int>(value - kStandardBase);
}

}  // namespace emu

plat::Handle plat::GetStdHandle(uint32_t which) {
  if (which != kStdInputHandle && which != kStdOutputHandle && which != kStdErrorHandle) {
    emu::SetLastError(kErrorInvalidHandle);
    return kInvalidHandle;
  }
  const uintptr_t descriptor = static_cast<uint32_t>(-10) - which;  // 0, 1, 2
  return reinterpret_cast<Handle>(emu::kStandardBase + descriptor);
}

bool plat::GetConsoleMode(Handle, uint32_t* mode) {
  if (mode != nullptr) *mode = 0;
  emu::SetLastError(kErrorInvalidHandle);
  return false;
}

bool plat::WriteConsoleW(Handle, const char16_t*, uint32_t, uint32_t* written) {
  if (written != nullptr) *written = 0;
  emu::SetLastError(kErrorInvalidHandle);
  return false;
}

// The emulated process's current folder is the host's, seen through Z:
// (the host's tree, as under Wine); a host path from the root is taken the
// same way. A drive path stands as it is.
uint32_t plat::GetFullPathNameW(const char16_t* path, uint32_t size, char16_t* out) {
  if (path == nullptr || path[0] == 0) {
    emu::SetLastError(kErrorInvalidParameter);
    return 0;
  }
  std::u16string full = path;
  const bool drivePath = full.size() >= 2 && full[1] == u':';
  if (!drivePath) {
    std::string base = "/";
    if (full[0] != u'/' && full[0] != u'\\') {
      char cwd[4096];
      if (getcwd(cwd, sizeof cwd) == nullptr) {
        emu::SetErrorFromErrno(errno, "");
        return 0;
      }
      base = std::string(cwd) + "/";
    }
    full = u"Z:" + emu::FromUtf8(base) + full;
  }
  for (char16_t& c : full) {
    if (c == u'/') c = u'\\';
  }
  if (full.size() + 1 > size) return static_cast<uint32_t>(full.size() + 1);
  std::copy(full.begin(), full.end(), out);
  out[full.size()] = 0;
  return static_cast<uint32_t>(full.size());
}
