// The emulated machine's code page conversions: WideCharToMultiByte and
// MultiByteToWideChar for the ANSI code page (Windows-1252, with Windows'
// best-fit spellings of other characters) and UTF-8, with the Win32
// contracts for lengths, size queries and short buffers.
#include "platform/emu/codepage.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace emu {
namespace {

// Bytes 80..9F of code page 1252; the rest of the code page is Latin-1.
constexpr char16_t kHighControls[] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};
static_assert(std::size(kHighControls) == 32);

// Characters outside the code page that Windows spells by a similar byte
// (best fit, e.g. Greek capital omega as "O"), ascending by unit.
struct BestFit {
  char16_t unit;
  unsigned char byte;
};
constexpr BestFit kBestFits[] = {
#include "platform/emu/cp1252_best_fit.inc"
};

constexpr bool AscendingByUnit() {
  for (size_t i = 1; i < std::size(kBestFits); ++i) {
    if (kBestFits[i - 1].unit >= kBestFits[i].unit) return false;
  }
  return true;
}
static_assert(AscendingByUnit());

// The best-fit byte of a unit, or '?' when it has none.
char BestFitByte(char16_t unit) {
  const auto before = [](const BestFit& fit, char16_t u) { return fit.unit < u; };
  const BestFit* found = std::lower_bound(std::begin(kBestFits), std::end(kBestFits), unit, before);
  if (found == std::end(kBestFits) || found->unit != unit) return '?';
  return static_cast<char>(found->byte);
}

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends the UTF-8 form of one code point.
void AppendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, as Windows encodes it.
std::string EncodeUtf8(const char16_t* text, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(text[i + 1])) {
      uint32_t code = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                      (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      AppendUtf8(code, &out);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(kReplacement, &out);
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}

// Length of the well-formed UTF-8 sequence at bytes[0..count), or 0 when the
// bytes there are ill-formed; *consumed receives the length of the maximal
// ill-formed subpart (at least 1) so that each one becomes one U+FFFD.
size_t Utf8Sequence(const unsigned char* bytes, size_t count, uint32_t* code, size_t* consumed) {
  unsigned char lead = bytes[0];
  size_t length = 0;
  uint32_t value = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no encoded surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    *consumed = 1;
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= count || bytes[i] < low || bytes[i] > high) {
      *consumed = i;
      return 0;
    }
    value = (value << 6) | (bytes[i] & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  *code = value;
  return length;
}

// UTF-8 to UTF-16; ill-formed input becomes U+FFFD, one per maximal subpart.
std::u16string DecodeUtf8(const char* text, size_t count) {
  std::u16string out;
  out.reserve(count);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < count) {
    uint32_t code = 0;
    size_t consumed = 1;
    size_t length = Utf8Sequence(bytes + i, count - i, &code, &consumed);
    if (length == 0) {
      out.push_back(kReplacement);
      i += consumed;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

// Common tail of both calls: the size query, the short buffer, the copy.
template <typename Unit>
int Deliver(const std::basic_string<Unit>& converted, Unit* out, int outSize) {
  if (converted.size() > static_cast<size_t>(INT32_MAX)) {
    SetLastError(plat::kErrorNotEnoughMemory);
    return 0;
  }
  int needed = static_cast<int>(converted.size());
  if (outSize == 0) return needed;
  if (needed > outSize) {
    SetLastError(plat::kErrorInsufficientBuffer);
    return 0;
  }
  for (int i = 0; i < needed; ++i) out[i] = converted[static_cast<size_t>(i)];
  return needed;
}

// Checks the arguments shared by both calls and resolves length -1.
template <typename Unit, typename OutUnit>
bool ValidArguments(uint32_t codePage, const Unit* text, int* length, const OutUnit* out,
                    int outSize) {
  bool known = codePage == plat::kCpAcp || codePage == plat::kCpUtf8;
  if (!known || text == nullptr || *length == 0 || *length < -1 || outSize < 0 ||
      (outSize > 0 && out == nullptr) ||
      (outSize > 0 && static_cast<const void*>(text) == static_cast<const void*>(out))) {
    SetLastError(plat::kErrorInvalidParameter);
    return false;
  }
  if (*length == -1) {
    size_t count = 0;
    while (count < static_cast<size_t>(INT32_MAX) && text[count] != 0) ++count;
    if (count == static_cast<size_t>(INT32_MAX)) {
      SetLastError(plat::kErrorInvalidParameter);
      return false;
    }
    *length = static_cast<int>(count) + 1;  // the terminator is converted too
  }
  return true;
}

}  // namespace

char16_t Cp1252ToUnit(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

char UnitToCp1252(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (size_t i = 0; i < std::size(kHighControls); ++i) {
    if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
  }
  return BestFitByte(unit);
}

std::u16string DecodeCp1252(const char* bytes, size_t count) {
  std::u16string out(count, u'\0');
  for (size_t i = 0; i < count; ++i) out[i] = Cp1252ToUnit(static_cast<unsigned char>(bytes[i]));
  return out;
}

std::string EncodeCp1252(const char16_t* text, size_t count) {
  std::string out(count, '\0');
  for (size_t i = 0; i < count; ++i) out[i] = UnitToCp1252(text[i]);
  return out;
}

}  // namespace emu

namespace plat {

int WideCharToMultiByte(uint32_t codePage, const char16_t* text, int length, char* out,
                        int outSize) {
  if (!emu::ValidArguments(codePage, text, &length, out, outSize)) return 0;
  size_t count = static_cast<size_t>(length);
  std::string converted =
      codePage == kCpUtf8 ? emu::EncodeUtf8(text, count) : emu::EncodeCp1252(text, count);
  return emu::Deliver(converted, out, outSize);
}

int MultiByteToWideChar(uint32_t codePage, const char* text, int length, char16_t* out,
                        int outSize) {
  if (!emu::ValidArguments(codePage, text, &length, out, outSize)) return 0;
  size_t count = static_cast<size_t>(length);
  std::u16string converted =
      codePage == kCpUtf8 ? emu::DecodeUtf8(text, count) : emu::DecodeCp1252(text, count);
  return emu::Deliver(converted, out, outSize);
}

}  // namespace plat
