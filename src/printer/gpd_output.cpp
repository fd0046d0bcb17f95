// The generator's in-memory output.
#include "printer/gpd_request.h"

#include <cstdlib>
#include <cstring>

bool GpdOutputReserve(GpdOutput* output, size_t capacity) {
  if (output->failed) return false;
  if (capacity <= output->capacity) return true;
  char* grown = static_cast<char*>(std::realloc(output->bytes, capacity));
  if (grown == nullptr) {
    output->failed = true;
    return false;
  }
  output->bytes = grown;
  output->capacity = capacity;
  return true;
}

void GpdOutputAppend(GpdOutput* output, const char* bytes, size_t count) {
  if (output->failed || count == 0) return;
  if (count > SIZE_MAX - output->length) {
    output->failed = true;
    return;
  }
  size_t needed = output->length + count;
  if (needed > output->capacity) {
    size_t doubled = output->capacity > SIZE_MAX / 2 ? SIZE_MAX : output->capacity * 2;
    if (!GpdOutputReserve(output, needed > doubled ? needed : doubled)) return;
  }
  std::memcpy(output->bytes + output->length, bytes, count);
  output->length = needed;
}

void GpdOutputLine(GpdOutput* output, const char* bytes, size_t count) {
  GpdOutputAppend(output, bytes, count);
  GpdOutputAppend(output, "\r\n", 2);
}

void GpdOutputText(GpdOutput* output, const char* text) {
  GpdOutputLine(output, text, std::strlen(text));
}

void GpdOutputRelease(GpdOutput* output) {
  std::free(output->bytes);
  *output = GpdOutput{};
}
