// The emulated print spooler's state and its files. Everything the spooler
// knows lives in three readable text files under <root>/system/spooler/:
// printers.txt (queues, their drivers and both levels of device defaults,
// device modes as hex), forms.txt (user forms) and user.txt (the user's
// default printer). Every call loads the state afresh and every change is
// saved at once with emu::WriteWholeFile, so separate processes see each
// other's changes and a failed write leaves the previous file in place.
// The emulated machine has one user, so the per-user items (level-9 device
// modes, the default printer) are kept once. Only src/platform/ uses this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace emu {

// Win32 error codes the spooler sets beyond those of platform.h.
using plat::kErrorFileExists;
using plat::kErrorInvalidLevel;
constexpr uint32_t kErrorNullReference = 1780;  // RPC_X_NULL_REF_POINTER
constexpr uint32_t kErrorInvalidUserBuffer = 1784;
constexpr uint32_t kErrorPrinterAlreadyExists = 1802;
using plat::kErrorInvalidFormName;
constexpr uint32_t kErrorInvalidFormSize = 1903;

// Smallest device mode the spooler accepts: everything up to dmFormName.
constexpr uint16_t kMinDevModeSize = offsetof(plat::DevModeW, dmFormName);
constexpr uint16_t kMaxDevModeSize = sizeof(plat::DevModeW);

struct SpoolPrinter {
  std::u16string name;
  std::u16string driverName;
  std::u16string dataFile;  // Windows path of the installed copy
  bool connection = false;
  std::string devMode8;  // raw device-mode bytes; empty: none kept
  std::string devMode9;  // the user's own; empty: none kept
};

struct SpoolForm {
  std::u16string name;
  plat::SizeL size{};
  plat::RectL imageableArea{};
};

struct SpoolerState {
  std::vector<SpoolPrinter> printers;
  std::vector<SpoolForm> forms;   // user forms only; built-in ones are constant
  std::u16string defaultPrinter;  // empty: no default printer
};

// Reads the spooler files; missing files give an empty spooler, and lines or
// records that do not parse are skipped (a damaged file never stops a load).
SpoolerState LoadSpooler();
// Writes all three files; false (with the Windows error set) when one failed.
bool SaveSpooler(const SpoolerState& state);
// Host folder of the spooler files, created on demand by SaveSpooler.
std::string SpoolerFolder();

// Creates a host folder and its missing parents (mkdir -p through g_host).
bool MakeHostFolders(const std::string& hostPath);

// Case-insensitive name lookups, the way the spooler compares names.
bool SameName(const std::u16string& a, const char16_t* b);
SpoolPrinter* FindPrinter(SpoolerState& state, const char16_t* name);
SpoolForm* FindForm(SpoolerState& state, const char16_t* name);

// The printer an open handle refers to, in the given freshly loaded state;
// nullptr (with the Windows error set) for a bad handle or a removed printer.
SpoolPrinter* PrinterOfHandle(plat::Handle handle, SpoolerState& state);

// Whether the bytes hold a device mode the spooler can keep: a known size
// range and exactly dmSize + dmDriverExtra bytes.
bool IsValidDevMode(const std::string& bytes);
// The device-mode bytes the caller points at (dmSize + dmDriverExtra of them),
// or empty when dmSize is outside the accepted range.
std::string CopyDevMode(const plat::DevModeW* devMode);

// Lays out a result the way the spooler returns it: fixed records first, then
// the device modes and strings they point to. A sizing pass (no buffer) and a
// filling pass run the same code, so the size reported is exactly the size used.
struct Packer {
  uint8_t* base = nullptr;  // nullptr: only count
  uint32_t fixedSize = 0;   // bytes of the records at the start
  uint64_t tail = 0;        // next free byte after the records

  char16_t* String(const std::u16string& text);
  plat::DevModeW* DevMode(const std::string& bytes);  // nullptr for empty bytes
};

// Runs the sizing pass and, when the buffer is large enough, the filling pass
// of `fill(packer)`. Sets *needed; false with ERROR_INSUFFICIENT_BUFFER (or
// the null-pointer errors Windows gives) when the result does not fit.
template <typename Fill>
bool PackResult(uint8_t* buffer, uint32_t size, uint32_t* needed, uint32_t fixedSize, Fill fill);
bool CheckResultArguments(const uint8_t* buffer, uint32_t size, const uint32_t* needed);

template <typename Fill>
bool PackResult(uint8_t* buffer, uint32_t size, uint32_t* needed, uint32_t fixedSize, Fill fill) {
  if (!CheckResultArguments(buffer, size, needed)) return false;
  Packer sizing{nullptr, fixedSize, fixedSize};
  fill(sizing);
  if (sizing.tail > UINT32_MAX) {
    *needed = 0;
    SetLastError(plat::kErrorNotEnoughMemory);
    return false;
  }
  *needed = static_cast<uint32_t>(sizing.tail);
  if (buffer == nullptr || sizing.tail > size) {
    SetLastError(plat::kErrorInsufficientBuffer);
    return false;
  }
  for (uint32_t i = 0; i < fixedSize; ++i) buffer[i] = 0;
  Packer filling{buffer, fixedSize, fixedSize};
  fill(filling);
  return true;
}

}  // namespace emu
