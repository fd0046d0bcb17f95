// Style words and colour components of a watermark, in both directions.
#include "features/watermark_style.h"

#include <iterator>

#include "features/watermarks.h"
#include "util/text.h"

namespace {

enum class StyleEffect : uint8_t { kAddFlag, kReplaceStyle };

struct StyleWord {
  const char16_t* word;
  int32_t code;
  StyleEffect effect;
};

// Tested in this order; a later replacement wins over an earlier one.
constexpr StyleWord kStyleWords[] = {
    {u"bold", kStyleBold, StyleEffect::kAddFlag},
    {u"italic", kStyleItalic, StyleEffect::kAddFlag},
    {u"underline", kStyleUnderline, StyleEffect::kAddFlag},
    {u"strikeout", kStyleStrikeout, StyleEffect::kAddFlag},
    {u"tile", kStyleTile, StyleEffect::kReplaceStyle},
    {u"tile-x", kStyleTileX, StyleEffect::kReplaceStyle},
    {u"tile-y", kStyleTileY, StyleEffect::kReplaceStyle},
    {u"stretchedtowidth", kStyleStretchedToWidth, StyleEffect::kReplaceStyle},
    {u"stretchedtoheight", kStyleStretchedToHeight, StyleEffect::kReplaceStyle},
    {u"stretchedtofit", kStyleStretchedToFit, StyleEffect::kReplaceStyle},
};
constexpr const char16_t* kWritethruWord = u"writethru";

// How each style is written back: the text flags in this order, each
// followed by ", "; a layout code as its one word followed by a blank.
struct StyleText {
  int32_t code;
  const char16_t* text;
};
constexpr StyleText kFlagTexts[] = {
    {kStyleBold, u"bold, "},
    {kStyleItalic, u"italic, "},
    {kStyleUnderline, u"underline, "},
    {kStyleStrikeout, u"strikeout, "},
};
constexpr StyleText kLayoutTexts[] = {
    {kStyleTile, u"tile "},
    {kStyleTileX, u"tile-x "},
    {kStyleTileY, u"tile-y "},
    {kStyleStretchedToWidth, u"stretchedtowidth "},
    {kStyleStretchedToHeight, u"stretchedtoheight "},
    {kStyleStretchedToFit, u"stretchedtofit "},
};

constexpr int32_t kComponentCount = 3;
constexpr int32_t kComponentMaximum = 255;
// Larger numbers are all "above 255"; keeps the sum from overflowing.
constexpr int32_t kComponentCeiling = 1000;

const char16_t* LayoutText(int32_t style) {
  for (const StyleText& layout : kLayoutTexts) {
    if (layout.code == style) return layout.text;
  }
  return nullptr;
}

// The decimal digits from *at on; *at ends behind them.
int32_t ReadComponent(const char16_t** at, const char16_t* end) {
  int32_t value = 0;
  const char16_t* c = *at;
  for (; c < end && IsDecimalDigit(*c); ++c) {
    if (value < kComponentCeiling) value = value * 10 + (*c - u'0');
  }
  *at = c;
  return value > kComponentMaximum ? 0 : value;
}

}  // namespace

void ParseWatermarkStyle(const char16_t* text, WatermarkEntry* entry) {
  entry->style = 0;
  entry->writethru = 0;
  if (text == nullptr || text[0] == 0) return;
  for (const StyleWord& word : kStyleWords) {
    if (FindNoCase(text, word.word) == nullptr) continue;
    if (word.effect == StyleEffect::kAddFlag) {
      entry->style |= word.code;
    } else {
      entry->style = word.code;
    }
  }
  if (FindNoCase(text, kWritethruWord) != nullptr) entry->writethru = 1;
}

// Every character other than a digit separates components, so commas,
// semicolons, blanks and minus signs all do; at most the first 259
// characters are looked at.
void ParseWatermarkColor(const char16_t* text, WatermarkEntry* entry) {
  entry->color = 0;
  if (text == nullptr || text[0] == 0 || FindNoCase(text, u"auto") != nullptr) {
    if (entry->type == kWatermarkImage) entry->color = kAutomaticColor;
    return;
  }
  const char16_t* at = text;
  const char16_t* end = text + TextLength(text, kTextCapacity - 1);
  int32_t components[kComponentCount] = {};
  for (int32_t& component : components) {
    while (at < end && !IsDecimalDigit(*at)) ++at;
    if (at == end) break;
    component = ReadComponent(&at, end);
  }
  entry->color = components[0] + components[1] * 0x100 + components[2] * 0x10000;
}

void BuildWatermarkStyle(const WatermarkEntry& entry, char16_t* out, size_t capacity) {
  CopyBounded(out, capacity, u"");
  const char16_t* layout = LayoutText(entry.style);
  if (layout != nullptr) {
    AppendBounded(out, capacity, layout);
  } else {
    for (const StyleText& flag : kFlagTexts) {
      if ((entry.style & flag.code) != 0) AppendBounded(out, capacity, flag.text);
    }
  }
  if (entry.writethru != 0) AppendBounded(out, capacity, kWritethruWord);
}

void BuildWatermarkColor(const WatermarkEntry& entry, char16_t* out, size_t capacity) {
  if (entry.color == kAutomaticColor) {
    CopyBounded(out, capacity, u"");
    return;
  }
  const int32_t red = entry.color & 0xFF;
  const int32_t green = (entry.color >> 8) & 0xFF;
  const int32_t blue = (entry.color >> 16) & 0xFF;
  FormatBounded(out, capacity, u"%d, %d, %d", red, green, blue);
}
