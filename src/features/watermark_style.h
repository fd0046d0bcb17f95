// The style and colour texts of watermark.ini: parsing a text into an
// entry's style, writethru flag and colour, and building the text the file
// stores from them.
#pragma once

#include <cstddef>
#include <cstdint>

struct WatermarkEntry;

// Text flags, combined freely.
constexpr int32_t kStyleBold = 1;
constexpr int32_t kStyleItalic = 2;
constexpr int32_t kStyleUnderline = 4;
constexpr int32_t kStyleStrikeout = 8;
// Layout codes of an image watermark: one of them is the whole style.
constexpr int32_t kStyleTile = 16;
constexpr int32_t kStyleStretchedToWidth = 32;
constexpr int32_t kStyleStretchedToHeight = 64;
constexpr int32_t kStyleStretchedToFit = 128;
constexpr int32_t kStyleTileX = 512;
constexpr int32_t kStyleTileY = 1024;

// The colour of an image watermark that takes its colours from the image.
constexpr int32_t kAutomaticColor = 0x1FFFFFF;

// Style words found anywhere in the text without regard to ASCII case, each
// tested on its own in a fixed order: the text flags add up, a layout word
// replaces the whole style (so the last layout word tested wins, and
// "tile-x" and "tile-y" win over the "tile" they contain). Empty text: no
// flags, no writethru.
void ParseWatermarkStyle(const char16_t* text, WatermarkEntry* entry);
// "auto" anywhere, or an empty text: the automatic colour for an image
// watermark (type 1), black otherwise. Else up to three decimal numbers
// (red, green, blue) separated by anything that is not a digit; a missing
// component is 0, one above 255 is 0.
void ParseWatermarkColor(const char16_t* text, WatermarkEntry* entry);

// "bold, italic, underline, strikeout, " as flagged, or exactly one layout
// word followed by a blank; then "writethru" when the flag is set.
void BuildWatermarkStyle(const WatermarkEntry& entry, char16_t* out, size_t capacity);
// "red, green, blue" in decimal; empty for the automatic colour.
void BuildWatermarkColor(const WatermarkEntry& entry, char16_t* out, size_t capacity);
