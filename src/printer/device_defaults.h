// The print queue's default device modes: the printer-wide one (level 8)
// and the current user's own (level 9), read and stored through the
// spooler, and the eight setting keys that change one setting of either.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "store/key_context.h"

constexpr uint32_t kPrinterWideDefaults = 8;
constexpr uint32_t kUserDefaults = 9;

// One zero-filled block holding the level-8 or level-9 record followed by
// the device mode it points to; nullptr for another level, a printer that
// cannot be opened, a failed fetch or a level that keeps no device mode.
// Released by WriteDeviceDefaults or FreeDeviceDefaults.
uint8_t* ReadDeviceDefaults(const char16_t* printerName, uint32_t level);
// The same, telling apart a level that keeps no device mode (kNone, the
// fetch itself succeeded) from a failed open or fetch and a failed
// allocation. *buffer is set only for kHeld.
enum class DefaultsFetch : uint8_t { kHeld, kNone, kFailed, kNoMemory };
DefaultsFetch FetchDeviceDefaults(const char16_t* printerName, uint32_t level, uint8_t** buffer);
// Stores the block's device mode at the level (8 or 9) and frees the block
// on every path; true when the spooler took it.
bool WriteDeviceDefaults(const char16_t* printerName, uint32_t level, uint8_t* buffer);
void FreeDeviceDefaults(uint8_t* buffer);
// The device mode inside a block from ReadDeviceDefaults.
plat::DevModeW* DeviceModeOf(uint8_t* buffer);

// The resolution pair of a print-quality value: every character that is not
// a decimal digit counts as a blank, then two numbers are read (a missing one
// is 0). True when the pair is one the printer offers.
bool ParsePrintQuality(const char16_t* value, int16_t* x, int16_t* y);

// printer.8.* and printer.9.*: an accepted value is written into the device
// mode of the run's printer at that level, its dmFields bit is set and the
// device mode is stored at once; anything else leaves the spooler alone.
KeyOutcome HandlePrinterWideOrientation(KeyContext& context, int32_t instance,
                                        const char16_t* value);
KeyOutcome HandleUserOrientation(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandlePrinterWidePaperSize(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleUserPaperSize(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandlePrinterWidePrintQuality(KeyContext& context, int32_t instance,
                                         const char16_t* value);
KeyOutcome HandleUserPrintQuality(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandlePrinterWideColor(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleUserColor(KeyContext& context, int32_t instance, const char16_t* value);
