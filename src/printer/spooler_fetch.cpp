// The spooler's size protocol (spooler_fetch.h).
#include "printer/spooler_fetch.h"

#include <cstdlib>

#include "platform/platform.h"

SpoolerFetch FetchFromSpooler(SpoolerCall call, const void* context, SpoolerRoom room,
                              uint8_t** buffer, uint32_t* offered) {
  *buffer = nullptr;
  if (offered != nullptr) *offered = 0;
  uint32_t needed = 0;
  // Only a successful first call that needs 0 bytes counts as empty; a failed first call still
  // goes on with whatever need it reported.
  if (call(context, nullptr, 0, &needed) && needed == 0) return SpoolerFetch::kEmpty;
  // Keeps the need plus the allocated room inside 32 bits, so a huge need yields kNoMemory instead
  // of a wrapped, small block.
  if (needed > UINT32_MAX - room.allocated) return SpoolerFetch::kNoMemory;
  auto* block = static_cast<uint8_t*>(std::calloc(size_t{needed} + room.allocated, 1));
  if (block == nullptr) return SpoolerFetch::kNoMemory;
  const uint32_t size = needed + room.offered;
  if (offered != nullptr) *offered = size;
  if (!call(context, block, size, &needed)) {
    // Saved before free and restored after it, so the caller sees the spooler's error.
    const uint32_t error = plat::GetLastError();
    std::free(block);
    plat::SetLastError(error);
    return SpoolerFetch::kFailed;
  }
  *buffer = block;
  return SpoolerFetch::kFetched;
}
