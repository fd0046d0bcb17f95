// The generator's in-memory output.
#include "printer/gpd_request.h"

#include <cstdlib>
#include <cstring>

// A failed output refuses every later request, and a capacity at or below the current one succeeds
// without touching the buffer, so memory never shrinks. When realloc fails, the old block stays
// owned by the output, and the failed flag turns every later append into a no-op.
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
  // Checked before the sum is formed, so that length + count cannot wrap around.
  if (count > SIZE_MAX - output->length) {
    output->failed = true;
    return;
  }
  size_t needed = output->length + count;
  if (needed > output->capacity) {
    // Growth at least doubles, so repeated small appends stay cheap. For example, with length 95,
    // capacity 100 and count 10, needed is 105 and doubled is 200, so 200 is reserved. From
    // capacity 0, doubled is 0 and exactly the needed bytes are reserved. Doubling is capped at
    // SIZE_MAX.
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

namespace {

// Appends the bytes while room is left for the terminator.
void Put(char* out, size_t capacity, size_t* length, const char* bytes, size_t count) {
  // Bytes beyond capacity - 1 are dropped silently, which keeps one slot for the terminator that
  // FormatNumbered writes.
  for (size_t i = 0; i < count && *length + 1 < capacity; ++i) out[(*length)++] = bytes[i];
}

void PutDecimal(char* out, size_t capacity, size_t* length, int32_t number) {
  // Ten digits and a sign fit in twelve bytes.
  char digits[12];
  size_t at = sizeof digits;
  // The negation is done in unsigned arithmetic, so INT32_MIN becomes 2147483648 without signed
  // overflow.
  uint32_t magnitude =
      number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) digits[--at] = '-';
  Put(out, capacity, length, digits + at, sizeof digits - at);
}

}  // namespace

void FormatNumbered(char* out, size_t capacity, const char* pattern,
                    std::initializer_list<int32_t> numbers) {
  if (capacity == 0) return;
  size_t length = 0;
  const int32_t* next = numbers.begin();
  for (const char* at = pattern; *at != 0; ++at) {
    // Reading at[1] stays in bounds because at[0] is '%' and therefore not the terminator. Once
    // the numbers run out, "%d" falls through and is copied byte by byte.
    if (at[0] == '%' && at[1] == 'd' && next != numbers.end()) {
      PutDecimal(out, capacity, &length, *next++);
      ++at;
    } else {
      Put(out, capacity, &length, at, 1);
    }
  }
  // Put keeps length + 1 < capacity, so this index is always inside the buffer.
  out[length] = 0;
}

void GpdOutputNumbered(GpdOutput* output, const char* pattern,
                       std::initializer_list<int32_t> numbers) {
  char line[260];
  FormatNumbered(line, sizeof line, pattern, numbers);
  GpdOutputText(output, line);
}

// Frees the bytes and resets every field, failed included, so the same output can be used again
// from empty.
void GpdOutputRelease(GpdOutput* output) {
  std::free(output->bytes);
  *output = GpdOutput{};
}
