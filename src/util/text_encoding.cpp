// Text file encodings: the byte-order mark that tells them apart, and a
// text's bytes in each of them.
#include "util/text_encoding.h"

#include <climits>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "util/files.h"
#include "util/text.h"

namespace {

// The UTF-16BE mark is the UTF-16LE mark from the header with its bytes reversed.
constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16BeMark[] = {0xFE, 0xFF};

// Checking count first means shorter input, zero bytes included, never matches, and memcmp reads
// only bytes that exist.
bool StartsWith(const unsigned char* bytes, uint32_t count, const unsigned char* mark,
                uint32_t markLength) {
  return count >= markLength && std::memcmp(bytes, mark, markLength) == 0;
}

// The text through a code page (ANSI or UTF-8) after `at` bytes of out.
bool ConvertThroughCodePage(uint32_t codePage, const char16_t* text, int units, unsigned char* out,
                            uint32_t at, uint32_t capacity, uint32_t* length) {
  // An empty text gives the mark alone: the conversion refuses a zero length, as the contract test
  // shows, so it is not called.
  if (units == 0) {
    *length = at;
    return true;
  }
  // A text that does not fit in capacity - at makes the call return 0, so the encoding fails
  // rather than being cut.
  const int written = plat::WideCharToMultiByte(
      codePage, text, units, reinterpret_cast<char*>(out + at), static_cast<int>(capacity - at));
  if (written <= 0) return false;
  *length = at + static_cast<uint32_t>(written);
  return true;
}

}  // namespace

TextEncoding EncodingFromMark(const unsigned char* bytes, uint32_t count) {
  if (StartsWith(bytes, count, kUtf8Mark, sizeof kUtf8Mark)) return TextEncoding::kUtf8;
  if (StartsWith(bytes, count, kUtf16LeMark, sizeof kUtf16LeMark)) return TextEncoding::kUtf16Le;
  if (StartsWith(bytes, count, kUtf16BeMark, sizeof kUtf16BeMark)) return TextEncoding::kUtf16Be;
  return TextEncoding::kAnsi;
}

TextEncoding EncodingOfFile(const char16_t* path) {
  const uint32_t size = FileSizeOf(path);
  if (size == 0) return TextEncoding::kAnsi;
  unsigned char head[3] = {};
  // A 2-byte file holding FF FE is read whole and gives kUtf16Le; a longer file gives only its
  // first three bytes.
  const uint32_t count = size < sizeof head ? size : static_cast<uint32_t>(sizeof head);
  if (!ReadFileBytes(path, head, count)) return TextEncoding::kAnsi;
  return EncodingFromMark(head, count);
}

// UTF-16 is laid out byte by byte, so the result does not depend on the
// byte order of the machine the tool runs on.
bool EncodeTextFile(TextEncoding encoding, const char16_t* text, unsigned char* out,
                    uint32_t capacity, uint32_t* length) {
  // The text is cut at kTextCapacity units, also when no terminator comes sooner.
  const size_t units = TextLength(text, kTextCapacity);
  const unsigned char* mark = nullptr;
  uint32_t markLength = 0;
  switch (encoding) {
    case TextEncoding::kAnsi: break;
    case TextEncoding::kUtf8:
      mark = kUtf8Mark;
      markLength = sizeof kUtf8Mark;
      break;
    case TextEncoding::kUtf16Le:
      mark = kUtf16LeMark;
      markLength = sizeof kUtf16LeMark;
      break;
    case TextEncoding::kUtf16Be:
      mark = kUtf16BeMark;
      markLength = sizeof kUtf16BeMark;
      break;
  }
  if (capacity < markLength) return false;
  if (markLength != 0) std::memcpy(out, mark, markLength);
  if (encoding == TextEncoding::kAnsi || encoding == TextEncoding::kUtf8) {
    const uint32_t codePage = encoding == TextEncoding::kAnsi ? plat::kCpAcp : plat::kCpUtf8;
    return ConvertThroughCodePage(codePage, text, static_cast<int>(units), out, markLength,
                                  capacity, length);
  }
  // Ten units after a 2-byte mark need capacity 22; capacity is at least markLength here, so the
  // subtraction cannot wrap.
  if (capacity - markLength < 2 * units) return false;
  const bool bigEndian = encoding == TextEncoding::kUtf16Be;
  unsigned char* at = out + markLength;
  for (size_t i = 0; i < units; ++i) {
    // U+20AC is written AC 20 in UTF-16LE and 20 AC in UTF-16BE.
    const unsigned char low = static_cast<unsigned char>(text[i] & 0xFF);
    const unsigned char high = static_cast<unsigned char>(text[i] >> 8);
    *at++ = bigEndian ? high : low;
    *at++ = bigEndian ? low : high;
  }
  *length = markLength + static_cast<uint32_t>(2 * units);
  return true;
}

bool CopyTextUnits(char16_t* out, size_t capacity, const char16_t* text, size_t length) {
  if (capacity == 0) return length == 0;
  // Capacity 4 and length 5 give count 3, leaving room for the terminator.
  size_t count = length < capacity - 1 ? length : capacity - 1;
  // Only when cutting: a high surrogate as the last kept unit would leave half a pair, so count 3
  // with text[2] = 0xD83D becomes 2.
  if (count < length && count != 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
    --count;
  for (size_t i = 0; i < count; ++i) out[i] = text[i];
  out[count] = 0;
  return count == length;
}

// UTF-16 is put together byte by byte, as it is laid out in EncodeTextFile.
bool DecodeTextFile(const unsigned char* bytes, uint32_t count, char16_t* out, size_t capacity) {
  if (capacity != 0) out[0] = 0;
  const TextEncoding encoding = EncodingFromMark(bytes, count);
  if (encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be) {
    // The mark matched, so count is at least 2; the mark is skipped and an odd last byte dropped,
    // so 7 bytes give 2 units.
    const size_t units = (count - 2) / 2;
    char16_t* text = new (std::nothrow) char16_t[units + 1];
    if (text == nullptr) return false;
    const bool bigEndian = encoding == TextEncoding::kUtf16Be;
    for (size_t i = 0; i < units; ++i) {
      const unsigned char first = bytes[2 + 2 * i];
      const unsigned char second = bytes[3 + 2 * i];
      text[i] = bigEndian ? static_cast<char16_t>(first << 8 | second)
                          : static_cast<char16_t>(second << 8 | first);
    }
    // Decoding the whole text first lets CopyTextUnits avoid splitting a surrogate pair; a cut
    // text still returns true.
    CopyTextUnits(out, capacity, text, units);
    delete[] text;
    return true;
  }
  const uint32_t skip = encoding == TextEncoding::kUtf8 ? sizeof kUtf8Mark : 0;
  const uint32_t length = count - skip;
  // No bytes, or the UTF-8 mark alone, succeed with out empty; more than INT_MAX bytes cannot be
  // passed as an int length and give false.
  if (length == 0 || length > INT_MAX) return length == 0;
  // One unit per byte is the most these conversions produce, so length units suffice.
  char16_t* text = new (std::nothrow) char16_t[length];
  if (text == nullptr) return false;
  const uint32_t codePage = encoding == TextEncoding::kUtf8 ? plat::kCpUtf8 : plat::kCpAcp;
  const int units =
      plat::MultiByteToWideChar(codePage, reinterpret_cast<const char*>(bytes + skip),
                                static_cast<int>(length), text, static_cast<int>(length));
  // A failed conversion leaves out empty and still returns true.
  CopyTextUnits(out, capacity, text, units > 0 ? static_cast<size_t>(units) : 0);
  delete[] text;
  return true;
}

void PutUtf16LeBytes(const char16_t* text, size_t units, unsigned char* out) {
  for (size_t i = 0; i < units; ++i) {
    const char16_t unit = text[i];  // read before out, which may be text, is written
    // When out is text, bytes 2i and 2i+1 are unit i's own storage, already read, so no later unit
    // is overwritten early.
    out[2 * i] = static_cast<unsigned char>(unit & 0xFF);
    out[2 * i + 1] = static_cast<unsigned char>(unit >> 8);
  }
}
