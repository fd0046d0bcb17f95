// The print spooler's size protocol, written once: a call without a buffer
// says how many bytes the answer needs, a second call fills a buffer of that
// size. Between the two another program may add a printer or a form, or a
// driver may grow its record, so the buffer is given room to spare: it is
// allocated larger than the need, and offered to the spooler a little less
// than allocated, so that a spooler that writes past what it was offered
// still writes inside the block.
#pragma once

#include <cstdint>

struct SpoolerRoom {
  uint32_t allocated;  // bytes beyond the need, allocated
  uint32_t offered;    // bytes beyond the need, offered to the spooler
};
// The driver record (level 3): a data file path and a dependent-file list
// that a driver update can lengthen.
constexpr SpoolerRoom kDriverRecordRoom{1200, 1024};
// The printer list (level 2) and a printer's default device mode: a printer
// added, or a driver's private device-mode part grown, in between.
constexpr SpoolerRoom kPrinterListRoom{1208, 1200};
constexpr SpoolerRoom kDeviceModeRoom{1208, 1200};
// The form list: the size asked for is used as it is.
constexpr SpoolerRoom kFormListRoom{0, 0};

// One spooler call of the protocol, bound to its arguments by context.
using SpoolerCall = bool (*)(const void* context, uint8_t* buffer, uint32_t size, uint32_t* needed);

enum class SpoolerFetch : uint8_t {
  kFetched,   // *buffer holds the answer; free() it
  kEmpty,     // the first call needed no buffer: nothing to fetch
  kNoMemory,  // the block could not be had
  kFailed,    // the second call failed; its error is the last error
};
// Asks for the size, then fetches into a zero-filled block of the need plus
// the room (so a record the spooler leaves short reads as empty). *offered
// (when given) receives the bytes offered to the second call, which bound
// what a count of records in the answer can be.
SpoolerFetch FetchFromSpooler(SpoolerCall call, const void* context, SpoolerRoom room,
                              uint8_t** buffer, uint32_t* offered = nullptr);
