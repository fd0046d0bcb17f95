// Style words and colour texts of a watermark: what a text parses to, and
// the text written back for it.
#include <gtest/gtest.h>

#include <string>

#include "features/watermark_style.h"
#include "features/watermarks.h"
#include "util/text.h"

namespace {

// Returns the text that BuildWatermarkStyle writes into a full-size buffer, as a string up to its
// terminator.
std::u16string StyleText(const WatermarkEntry& entry) {
  TextBuffer text;
  BuildWatermarkStyle(entry, text, kTextCapacity);
  return text;
}

// The same as StyleText, for the colour text.
std::u16string ColorText(const WatermarkEntry& entry) {
  TextBuffer text;
  BuildWatermarkColor(entry, text, kTextCapacity);
  return text;
}

struct StyleCase {
  const char* name;
  const char16_t* text;
  // style holds the font-flag bits or one layout value; writethru is 0 or 1.
  int32_t style;
  int32_t writethru;
  const char16_t* written;
};

// Words are found case-insensitively anywhere in the text, even inside other words. The four font
// words combine as bits (all four give 15), but any layout word replaces them, and among layout
// words tile-x and tile-y beat tile, stretchedtofit beats tile, and stretchedtoheight beats
// stretchedtowidth. Flags are written back as "word, " each and a layout as "word ", followed by
// writethru.
const StyleCase kStyleCases[] = {
    {"empty", u"", 0, 0, u""},
    {"bold and italic in capitals", u"BOLD, Italic", 3, 0, u"bold, italic, "},
    {"all four flags in any order", u"strikeout underline italic bold", 15, 0,
     u"bold, italic, underline, strikeout, "},
    {"a layout word drops the flags", u"bold, tile", kStyleTile, 0, u"tile "},
    {"tile-x wins over the tile it holds", u"tile-x", kStyleTileX, 0, u"tile-x "},
    {"tile-y", u"Tile-Y", kStyleTileY, 0, u"tile-y "},
    {"stretchedtofit is tested after tile", u"stretchedtofit tile", kStyleStretchedToFit, 0,
     u"stretchedtofit "},
    {"stretchedtowidth", u"stretchedtowidth", kStyleStretchedToWidth, 0, u"stretchedtowidth "},
    {"stretchedtoheight over stretchedtowidth", u"stretchedtoheight,stretchedtowidth",
     kStyleStretchedToHeight, 0, u"stretchedtoheight "},
    {"writethru alone", u"writethru", 0, 1, u"writethru"},
    {"writethru with bold", u"writethru bold", kStyleBold, 1, u"bold, writethru"},
    {"writethru with a layout", u"tile writethru", kStyleTile, 1, u"tile writethru"},
    {"words found inside other words", u"superbolder", kStyleBold, 0, u"bold, "},
    {"unknown words", u"heavy, oblique", 0, 0, u""},
};

TEST(WatermarkStyle, ParsesAndWritesBack) {
  for (const StyleCase& c : kStyleCases) {
    SCOPED_TRACE(c.name);
    // Both fields start with non-zero values, so each case shows that parsing sets them outright,
    // down to 0, instead of adding to them.
    WatermarkEntry entry{};
    entry.style = 0x7FFF;
    entry.writethru = 7;
    ParseWatermarkStyle(c.text, &entry);
    EXPECT_EQ(entry.style, c.style);
    EXPECT_EQ(entry.writethru, c.writethru);
    EXPECT_EQ(StyleText(entry), std::u16string(c.written));
    // What is written parses to the same style again.
    WatermarkEntry again{};
    const std::u16string written = StyleText(entry);
    ParseWatermarkStyle(written.c_str(), &again);
    EXPECT_EQ(again.style, entry.style);
    EXPECT_EQ(again.writethru, entry.writethru);
  }
}

// Only the first 259 characters are searched, so 259 blanks push "bold" out of sight.
TEST(WatermarkStyle, WordsBeyondTheFirst259CharactersAreNotSeen) {
  std::u16string text(259, u' ');
  text += u"bold";
  WatermarkEntry entry{};
  ParseWatermarkStyle(text.c_str(), &entry);
  EXPECT_EQ(entry.style, 0);
}

struct ColorCase {
  const char* name;
  const char16_t* text;
  int32_t type;
  int32_t color;
  const char16_t* written;
};

// Up to three decimal components are read, with any non-digit as a separator, into red (low byte),
// green (shifted 8) and blue (shifted 16): "1;2;3" gives 0x030201. A component above 255 becomes
// 0, a minus sign only separates ("-5" reads as 5), missing components are 0, and a fourth is
// ignored. Only on an image watermark (type 1) do "auto" anywhere in the text or an empty text
// give kAutomaticColor, which is written back as an empty text.
const ColorCase kColorCases[] = {
    {"commas", u"255,0,0", 0, 0x0000FF, u"255, 0, 0"},
    {"blanks", u"255 0 0", 0, 0x0000FF, u"255, 0, 0"},
    {"commas and blanks", u"255, 0, 0", 0, 0x0000FF, u"255, 0, 0"},
    {"semicolons and tabs", u"1;\t2;3", 0, 0x030201, u"1, 2, 3"},
    {"out of range and a minus sign", u"300, 20, -5", 0, 20 * 0x100 + 5 * 0x10000, u"0, 20, 5"},
    {"hexadecimal with a number sign", u"#FF0000", 0, 0, u"0, 0, 0"},
    {"one component", u"128", 0, 128, u"128, 0, 0"},
    {"a fourth component is ignored", u"1 2 3 4", 0, 0x030201, u"1, 2, 3"},
    {"a very long number is above 255", u"99999999999999999999 7", 0, 7 * 0x100, u"0, 7, 0"},
    {"leading zeros", u"0255,0010,000", 0, 255 + 10 * 0x100, u"255, 10, 0"},
    {"no digits", u"red", 0, 0, u"0, 0, 0"},
    {"auto on a text watermark", u"auto", 0, 0, u"0, 0, 0"},
    {"empty on a text watermark", u"", 0, 0, u"0, 0, 0"},
    {"auto on an image watermark", u"AUTO", 1, kAutomaticColor, u""},
    {"auto inside a word", u"Automatic 1 2 3", 1, kAutomaticColor, u""},
    {"empty on an image watermark", u"", 1, kAutomaticColor, u""},
    {"numbers on an image watermark", u"0 0 255", 1, 0xFF0000, u"0, 0, 255"},
    {"a type of neither kind is no image", u"", 5, 0, u"0, 0, 0"},
};

TEST(WatermarkColor, ParsesAndWritesBack) {
  for (const ColorCase& c : kColorCases) {
    SCOPED_TRACE(c.name);
    WatermarkEntry entry{};
    entry.type = c.type;
    // The preset colour shows that every case overwrites it, even when the result is 0.
    entry.color = 0x123456;
    ParseWatermarkColor(c.text, &entry);
    EXPECT_EQ(entry.color, c.color);
    EXPECT_EQ(ColorText(entry), std::u16string(c.written));
  }
}

TEST(WatermarkColor, WrittenTextsReadBackAsTheSameColor) {
  for (int32_t type : {0, 1}) {
    for (int32_t color : {0, 0xFFFFFF, 0x010203, kAutomaticColor}) {
      // A text watermark cannot hold the automatic colour, since its empty written text reads back
      // as 0.
      if (type == 0 && color == kAutomaticColor) continue;
      WatermarkEntry entry{};
      entry.type = type;
      entry.color = color;
      const std::u16string text = ColorText(entry);
      WatermarkEntry again{};
      again.type = type;
      ParseWatermarkColor(text.c_str(), &again);
      EXPECT_EQ(again.color, color) << type;
    }
  }
}

// Size is kept to 8..400, opacity to at most 100, position to at most 10 and angle to at most 360.
// Negative values are clamped to the upper bound, as if they were very large. Any type other than
// 1 becomes 0. An image (type 1) with a tile or stretched style loses its angle entirely, even
// 400, while tile-x keeps it. Type 2 becomes a text first, so it keeps its angle.
TEST(WatermarkRules, BringALoadedEntryIntoRange) {
  struct Case {
    const char* name;
    WatermarkEntry before;
    WatermarkEntry after;
  };
  // Builds an entry with the six checked fields set and the rest zeroed.
  auto entry = [](int32_t type, int32_t size, int32_t opacity, int32_t position, int32_t style,
                  int32_t angle) {
    WatermarkEntry e{};
    e.type = type;
    e.size = size;
    e.opacity = opacity;
    e.position = position;
    e.style = style;
    e.angle = angle;
    return e;
  };
  const Case cases[] = {
      {"in range", entry(0, 8, 0, 0, 0, 360), entry(0, 8, 0, 0, 0, 360)},
      {"upper bounds", entry(1, 401, 101, 11, 0, 361), entry(1, 400, 100, 10, 0, 360)},
      {"negatives count as large", entry(0, -1, -1, -1, 0, -1), entry(0, 400, 100, 10, 0, 360)},
      {"small size", entry(0, 2, 50, 3, 0, 0), entry(0, 8, 50, 3, 0, 0)},
      {"other type", entry(7, 10, 100, 6, 0, 0), entry(0, 10, 100, 6, 0, 0)},
      {"tiled image is not rotated", entry(1, 10, 100, 6, kStyleTile, 45),
       entry(1, 10, 100, 6, kStyleTile, 0)},
      {"stretched image is not rotated", entry(1, 10, 100, 6, kStyleStretchedToFit, 400),
       entry(1, 10, 100, 6, kStyleStretchedToFit, 0)},
      {"tile-x keeps its angle", entry(1, 10, 100, 6, kStyleTileX, 45),
       entry(1, 10, 100, 6, kStyleTileX, 45)},
      {"a text watermark keeps its angle", entry(0, 10, 100, 6, kStyleTile, 45),
       entry(0, 10, 100, 6, kStyleTile, 45)},
      {"type 2 becomes a text first", entry(2, 10, 100, 6, kStyleTile, 45),
       entry(0, 10, 100, 6, kStyleTile, 45)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatermarkEntry e = c.before;
    ApplyWatermarkRules(&e);
    EXPECT_EQ(e.type, c.after.type);
    EXPECT_EQ(e.size, c.after.size);
    EXPECT_EQ(e.opacity, c.after.opacity);
    EXPECT_EQ(e.position, c.after.position);
    EXPECT_EQ(e.style, c.after.style);
    EXPECT_EQ(e.angle, c.after.angle);
  }
}

}  // namespace
