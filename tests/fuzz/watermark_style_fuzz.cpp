// libFuzzer target: the watermark style and colour parsers on arbitrary
// text. The input's bytes, taken in pairs as UTF-16 units, become a text in
// a buffer of exactly its length plus terminator (so a read past the end is
// caught by the sanitizer). Checked on every input:
//  - the style is no flags, text flags only, or exactly one layout code;
//    writethru is 0 or 1;
//  - the colour is a 24-bit colour, or the automatic colour for an image;
//  - the texts built from the result parse back to the same result.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "features/watermark_style.h"
#include "features/watermarks.h"
#include "util/text.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "watermark_style_fuzz: %s\n", what);
  std::abort();
}

bool IsLayoutCode(int32_t style) {
  return style == kStyleTile || style == kStyleTileX || style == kStyleTileY ||
         style == kStyleStretchedToWidth || style == kStyleStretchedToHeight ||
         style == kStyleStretchedToFit;
}

void CheckStyle(const char16_t* text) {
  WatermarkEntry entry{};
  ParseWatermarkStyle(text, &entry);
  if (!(entry.style >= 0 && entry.style <= 15) && !IsLayoutCode(entry.style)) Fail("style");
  if (entry.writethru != 0 && entry.writethru != 1) Fail("writethru");
  TextBuffer built;
  BuildWatermarkStyle(entry, built, kTextCapacity);
  WatermarkEntry again{};
  ParseWatermarkStyle(built, &again);
  if (again.style != entry.style || again.writethru != entry.writethru) Fail("style round trip");
}

void CheckColor(const char16_t* text, int32_t type) {
  WatermarkEntry entry{};
  entry.type = type;
  ParseWatermarkColor(text, &entry);
  const bool automatic = entry.color == kAutomaticColor;
  if (automatic && type != kWatermarkImage) Fail("automatic colour on a text watermark");
  if (!automatic && (entry.color < 0 || entry.color > 0xFFFFFF)) Fail("colour range");
  TextBuffer built;
  BuildWatermarkColor(entry, built, kTextCapacity);
  WatermarkEntry again{};
  again.type = type;
  ParseWatermarkColor(built, &again);
  if (again.color != entry.color) Fail("colour round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> text(size / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size; i += 2) {
    text[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  CheckStyle(text.data());
  CheckColor(text.data(), kWatermarkText);
  CheckColor(text.data(), kWatermarkImage);
  return 0;
}
