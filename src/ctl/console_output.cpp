// Standard output and error for ovrixctl.
#include "ctl/console_output.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

// Writes in pieces of at most 1 MiB (1u << 20), so each length fits the uint32_t count; a 3 MiB
// buffer takes three calls, or more when a call writes less than asked.
bool WriteBytes(plat::Handle handle, const char* bytes, size_t length) {
  while (length > 0) {
    const uint32_t piece = length > (1u << 20) ? (1u << 20) : static_cast<uint32_t>(length);
    uint32_t written = 0;
    // A call that fails or writes nothing ends the loop with false, so a stalled handle cannot
    // make it spin forever.
    if (!plat::WriteFile(handle, bytes, piece, &written) || written == 0) return false;
    bytes += written;
    length -= written;
  }
  return true;
}

// A console takes UTF-16; converted in one piece, so no character is split.
bool WriteToConsole(plat::Handle console, const char* bytes, size_t length) {
  // Keeps the byte length within the int that the conversion takes, with room for its count of
  // UTF-16 units.
  if (length > INT_MAX / 2) return false;
  // The first call, with no buffer, only counts the units needed; the second call fills a buffer
  // of exactly that size.
  const int units =
      plat::MultiByteToWideChar(plat::kCpUtf8, bytes, static_cast<int>(length), nullptr, 0);
  if (units <= 0) return false;
  auto* wide = static_cast<char16_t*>(std::malloc(static_cast<size_t>(units) * sizeof(char16_t)));
  if (wide == nullptr) return false;
  plat::MultiByteToWideChar(plat::kCpUtf8, bytes, static_cast<int>(length), wide, units);
  bool ok = true;
  for (int done = 0; ok && done < units;) {
    uint32_t written = 0;
    // Each console write is at most 8192 units; done advances by what was written, and a write of
    // zero units stops the loop with false.
    const uint32_t piece = static_cast<uint32_t>(units - done > 8192 ? 8192 : units - done);
    ok = plat::WriteConsoleW(console, wide + done, piece, &written) && written != 0;
    done += static_cast<int>(written);
  }
  std::free(wide);
  return ok;
}

}  // namespace

bool OpenConsoleOutput(ConsoleOutput* output, size_t capacity) {
  output->text = JsonOutput{static_cast<char*>(std::malloc(capacity)), capacity, 0, false};
  if (output->text.bytes == nullptr) output->text.capacity = 0;
  return output->text.bytes != nullptr;
}

void CloseConsoleOutput(ConsoleOutput* output) {
  std::free(output->text.bytes);
  output->text = JsonOutput{nullptr, 0, 0, false};
}

bool FlushConsoleOutput(ConsoleOutput* output, uint32_t standardHandle) {
  const plat::Handle handle = plat::GetStdHandle(standardHandle);
  const size_t length = output->text.length;
  // The length is cleared before any check, so the gathered text is dropped even when the handle
  // is missing.
  output->text.length = 0;
  if (handle == nullptr || handle == plat::kInvalidHandle) return false;
  if (length == 0) return true;
  uint32_t mode = 0;
  // GetConsoleMode succeeds only on a console handle; a file or pipe gets the UTF-8 bytes
  // unchanged.
  if (plat::GetConsoleMode(handle, &mode))
    return WriteToConsole(handle, output->text.bytes, length);
  return WriteBytes(handle, output->text.bytes, length);
}

void PrintErrorLine(const char* text) {
  const plat::Handle handle = plat::GetStdHandle(plat::kStdErrorHandle);
  if (handle == nullptr || handle == plat::kInvalidHandle) return;
  // Written straight to the handle rather than through a buffer, so it works before any
  // ConsoleOutput is open.
  WriteBytes(handle, text, std::strlen(text));
  WriteBytes(handle, "\n", 1);
}
