// The default device modes of the run's printer through the spooler, and
// the eight keys that change one setting of them. Each key reads the device
// mode at its level, changes one setting (two for the resolution), marks it
// present in dmFields and stores the device mode back at once. A value that
// is not accepted never reaches the spooler and is reported as refused; a
// failed spooler call is reported with its error code.
#include "printer/device_defaults.h"

#include <cstdlib>
#include <iterator>

#include "printer/printer_check.h"
#include "printer/printer_readback.h"
#include "printer/spooler_fetch.h"
#include "store/key_context.h"
#include "util/numbers.h"
#include "util/run_report.h"
#include "util/text.h"

namespace {

constexpr int32_t kPortrait = 1;
constexpr int32_t kLandscape = 2;
constexpr int32_t kMonochrome = 1;
constexpr int32_t kColor = 2;
constexpr uint32_t kFirstPaperSize = 1;
constexpr uint32_t kLastPaperSize = 118;

struct ResolutionPair {
  int16_t x;
  int16_t y;
};
// The print-quality pairs, in the order they are looked up.
constexpr ResolutionPair kPrintQualityPairs[] = {
    {600, 600}, {300, 300}, {200, 200}, {150, 150}, {120, 120}, {200, 100}, {100, 100},
};
static_assert(std::size(kPrintQualityPairs) == 7);

bool IsDefaultsLevel(uint32_t level) {
  return level == kPrinterWideDefaults || level == kUserDefaults;
}

// Opens with all rights. The user's own defaults need only use rights, so a
// user who is no administrator still reaches them.
plat::Handle OpenForDefaults(const char16_t* printerName, uint32_t level) {
  plat::Handle printer = nullptr;
  const plat::PrinterDefaultsW allAccess{nullptr, nullptr, plat::kPrinterAllAccess};
  if (plat::OpenPrinterW(printerName, &printer, &allAccess)) return printer;
  if (level != kUserDefaults || plat::GetLastError() != plat::kErrorAccessDenied) return nullptr;
  const plat::PrinterDefaultsW useAccess{nullptr, nullptr, plat::kPrinterAccessUse};
  if (plat::OpenPrinterW(printerName, &printer, &useAccess)) return printer;
  return nullptr;
}

// One setting (and for the resolution a second one) and its dmFields bit.
struct DevModeChange {
  int16_t plat::DevModeW::*member;
  int16_t value;
  int16_t plat::DevModeW::*secondMember;  // nullptr: none
  int16_t secondValue;
  uint32_t field;
};

// Whether the device mode already holds the change.
bool HoldsChange(const plat::DevModeW& devMode, const DevModeChange& change) {
  return devMode.*change.member == change.value &&
         (change.secondMember == nullptr || devMode.*change.secondMember == change.secondValue) &&
         (devMode.dmFields & change.field) == change.field;
}

// The field's number (two for a resolution), as the report names it stored
// and a reader gives it back.
void FormatMembers(int16_t value, bool withSecond, int16_t secondValue, char16_t* out,
                   size_t capacity) {
  if (withSecond) {
    FormatBounded(out, capacity, u"%d %d", static_cast<int32_t>(value),
                  static_cast<int32_t>(secondValue));
  } else {
    FormatBounded(out, capacity, u"%d", static_cast<int32_t>(value));
  }
}

void ApplyChange(KeyContext& context, uint32_t level, const DevModeChange& change) {
  TextBuffer what;
  FormatBounded(what, kTextCapacity, u"device mode (level %u) of \"%s\"", level,
                context.printerName);
  uint8_t* buffer = ReadDeviceDefaults(context.printerName, level);
  if (buffer == nullptr) {
    ReportFailure(&context.report, u"GetPrinter", what, plat::GetLastError());
    return;
  }
  plat::DevModeW* devMode = DeviceModeOf(buffer);
  const bool held = HoldsChange(*devMode, change);
  devMode->*change.member = change.value;
  if (change.secondMember != nullptr) devMode->*change.secondMember = change.secondValue;
  devMode->dmFields |= change.field;
  if (!WriteDeviceDefaults(context.printerName, level, buffer)) {
    ReportFailure(&context.report, u"SetPrinter", what, plat::GetLastError());
    return;
  }
  if (held) {
    ReportLine(&context.report, u"left %s alone: it holds the value already", what);
  } else {
    ReportChange(&context.report, what);
  }
  TextBuffer stored;
  FormatMembers(change.value, change.secondMember != nullptr, change.secondValue, stored,
                kTextCapacity);
  ReportStored(&context.report, context.report.asked, stored);
}

void ReportRefused(KeyContext& context, const char16_t*) {
  ReportRefusal(&context.report, u"the device mode cannot hold it");
}

void SetOrientation(KeyContext& context, uint32_t level, const char16_t* value) {
  const int32_t orientation = ParseInteger(value);
  if (orientation != kPortrait && orientation != kLandscape) {
    ReportRefused(context, value);
    return;
  }
  ApplyChange(context, level,
              {&plat::DevModeW::dmOrientation, static_cast<int16_t>(orientation), nullptr, 0,
               plat::kDmOrientation});
}

// Compared unsigned, so a negative number is out of range too.
void SetPaperSize(KeyContext& context, uint32_t level, const char16_t* value) {
  const auto paperSize = static_cast<uint32_t>(ParseInteger(value));
  if (paperSize < kFirstPaperSize || paperSize > kLastPaperSize) {
    ReportRefused(context, value);
    return;
  }
  ApplyChange(context, level,
              {&plat::DevModeW::dmPaperSize, static_cast<int16_t>(paperSize), nullptr, 0,
               plat::kDmPaperSize});
}

// The y resolution goes with the x resolution, under the print-quality bit.
void SetPrintQuality(KeyContext& context, uint32_t level, const char16_t* value) {
  int16_t x = 0;
  int16_t y = 0;
  if (!ParsePrintQuality(value, &x, &y)) {
    ReportRefused(context, value);
    return;
  }
  ApplyChange(context, level,
              {&plat::DevModeW::dmPrintQuality, x, &plat::DevModeW::dmYResolution, y,
               plat::kDmPrintQuality});
}

void SetColor(KeyContext& context, uint32_t level, const char16_t* value) {
  const int32_t color = ParseInteger(value);
  if (color != kMonochrome && color != kColor) {
    ReportRefused(context, value);
    return;
  }
  ApplyChange(context, level,
              {&plat::DevModeW::dmColor, static_cast<int16_t>(color), nullptr, 0, plat::kDmColor});
}

// The text after the first number (blanks, then digits).
const char16_t* AfterFirstNumber(const char16_t* text) {
  while (*text == u' ') ++text;
  while (IsDecimalDigit(*text)) ++text;
  return text;
}

}  // namespace

namespace {

struct PrinterLevel {
  plat::Handle handle;
  uint32_t level;
};

bool GetPrinterLevel(const void* context, uint8_t* buffer, uint32_t size, uint32_t* needed) {
  const auto* printer = static_cast<const PrinterLevel*>(context);
  return plat::GetPrinterW(printer->handle, printer->level, buffer, size, needed);
}

}  // namespace

plat::DevModeW* DeviceModeOf(uint8_t* buffer) {
  return reinterpret_cast<plat::PrinterInfo8W*>(buffer)->pDevMode;
}

void FreeDeviceDefaults(uint8_t* buffer) { std::free(buffer); }

// The printer is closed on every path, also when the level keeps no device mode.
DefaultsFetch FetchDeviceDefaults(const char16_t* printerName, uint32_t level, uint8_t** buffer) {
  *buffer = nullptr;
  if (!IsDefaultsLevel(level) || printerName == nullptr) return DefaultsFetch::kFailed;
  PrinterLevel printer{OpenForDefaults(printerName, level), level};
  if (printer.handle == nullptr) return DefaultsFetch::kFailed;
  uint8_t* block = nullptr;
  DefaultsFetch result = DefaultsFetch::kNone;
  switch (FetchFromSpooler(GetPrinterLevel, &printer, kDeviceModeRoom, &block)) {
    case SpoolerFetch::kEmpty: result = DefaultsFetch::kNone; break;
    case SpoolerFetch::kNoMemory: result = DefaultsFetch::kNoMemory; break;
    case SpoolerFetch::kFailed: result = DefaultsFetch::kFailed; break;
    case SpoolerFetch::kFetched:
      result = DeviceModeOf(block) == nullptr ? DefaultsFetch::kNone : DefaultsFetch::kHeld;
      break;
  }
  if (result == DefaultsFetch::kHeld) {
    *buffer = block;
  } else {
    FreeDeviceDefaults(block);
  }
  plat::ClosePrinter(printer.handle);
  return result;
}

uint8_t* ReadDeviceDefaults(const char16_t* printerName, uint32_t level) {
  uint8_t* buffer = nullptr;
  FetchDeviceDefaults(printerName, level, &buffer);
  return buffer;
}

bool WriteDeviceDefaults(const char16_t* printerName, uint32_t level, uint8_t* buffer) {
  bool stored = false;
  if (IsDefaultsLevel(level) && printerName != nullptr && buffer != nullptr) {
    plat::Handle printer = OpenForDefaults(printerName, level);
    if (printer != nullptr) {
      stored = plat::SetPrinterW(printer, level, buffer);
      plat::ClosePrinter(printer);
    }
  }
  FreeDeviceDefaults(buffer);
  return stored;
}

bool ParsePrintQuality(const char16_t* value, int16_t* x, int16_t* y) {
  TextBuffer numbers;
  CopyBounded(numbers, kTextCapacity, value == nullptr ? u"" : value);
  for (char16_t* p = numbers; *p != 0; ++p) {
    if (!IsDecimalDigit(*p)) *p = u' ';
  }
  const int32_t first = ParseInteger(numbers);
  const int32_t second = ParseInteger(AfterFirstNumber(numbers));
  for (const ResolutionPair& pair : kPrintQualityPairs) {
    if (pair.x == first && pair.y == second) {
      *x = pair.x;
      *y = pair.y;
      return true;
    }
  }
  return false;
}

KeyOutcome HandlePrinterWideOrientation(KeyContext& context, int32_t, const char16_t* value) {
  SetOrientation(context, kPrinterWideDefaults, value);
  return {};
}
KeyOutcome HandleUserOrientation(KeyContext& context, int32_t, const char16_t* value) {
  SetOrientation(context, kUserDefaults, value);
  return {};
}
KeyOutcome HandlePrinterWidePaperSize(KeyContext& context, int32_t, const char16_t* value) {
  SetPaperSize(context, kPrinterWideDefaults, value);
  return {};
}
KeyOutcome HandleUserPaperSize(KeyContext& context, int32_t, const char16_t* value) {
  SetPaperSize(context, kUserDefaults, value);
  return {};
}
KeyOutcome HandlePrinterWidePrintQuality(KeyContext& context, int32_t, const char16_t* value) {
  SetPrintQuality(context, kPrinterWideDefaults, value);
  return {};
}
KeyOutcome HandleUserPrintQuality(KeyContext& context, int32_t, const char16_t* value) {
  SetPrintQuality(context, kUserDefaults, value);
  return {};
}
KeyOutcome HandlePrinterWideColor(KeyContext& context, int32_t, const char16_t* value) {
  SetColor(context, kPrinterWideDefaults, value);
  return {};
}
KeyOutcome HandleUserColor(KeyContext& context, int32_t, const char16_t* value) {
  SetColor(context, kUserDefaults, value);
  return {};
}

namespace {

// The members a key sets and the dmFields bit that marks them.
DevModeChange MembersOf(DeviceSetting setting) {
  switch (setting) {
    case DeviceSetting::kOrientation:
      return {&plat::DevModeW::dmOrientation, 0, nullptr, 0, plat::kDmOrientation};
    case DeviceSetting::kPaperSize:
      return {&plat::DevModeW::dmPaperSize, 0, nullptr, 0, plat::kDmPaperSize};
    case DeviceSetting::kPrintQuality:
      return {&plat::DevModeW::dmPrintQuality, 0, &plat::DevModeW::dmYResolution, 0,
              plat::kDmPrintQuality};
    case DeviceSetting::kColor: break;
  }
  return {&plat::DevModeW::dmColor, 0, nullptr, 0, plat::kDmColor};
}

}  // namespace

// A user who never stored defaults of their own keeps no device mode at
// level 9, and a member whose dmFields bit is clear holds no setting: both
// read as the empty value. The key refuses it, so giving it back changes
// nothing, just as the key itself finds nothing to change there.
PrinterRead ReadDeviceSetting(const char16_t* printerName, uint32_t level, DeviceSetting setting,
                              char16_t* value, size_t capacity) {
  if (capacity != 0) value[0] = 0;
  uint8_t* buffer = nullptr;
  switch (FetchDeviceDefaults(printerName, level, &buffer)) {
    case DefaultsFetch::kHeld: break;
    case DefaultsFetch::kNone: return PrinterRead::kValue;
    case DefaultsFetch::kNoMemory: return PrinterRead::kNoMemory;
    case DefaultsFetch::kFailed: return PrinterRead::kUnreadable;
  }
  const plat::DevModeW& devMode = *DeviceModeOf(buffer);
  const DevModeChange members = MembersOf(setting);
  if ((devMode.dmFields & members.field) == members.field) {
    const bool withSecond = members.secondMember != nullptr;
    FormatMembers(devMode.*members.member, withSecond,
                  withSecond ? devMode.*members.secondMember : int16_t{0}, value, capacity);
  }
  FreeDeviceDefaults(buffer);
  return PrinterRead::kValue;
}
