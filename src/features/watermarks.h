// The printer's watermarks: up to ten text or image watermarks kept in
// watermark.ini of the printer folder, one section watermark_N per entry
// (N = 1 to 10), and the master switch in section watermark. Each
// per-watermark setting key loads the whole list, changes one field of one
// entry, writes the list back at once and releases it.
#pragma once

#include <cstdint>

#include "store/key_context.h"
#include "util/text.h"

struct RunReport;

constexpr int32_t kWatermarkCount = 10;
constexpr int32_t kWatermarkText = 0;   // type: the text is stamped
constexpr int32_t kWatermarkImage = 1;  // type: the image file is stamped

struct WatermarkEntry {
  int32_t enable;
  TextBuffer displayname;
  int32_t type;          // kWatermarkText or kWatermarkImage
  TextBuffer watermark;  // the text, or the image file's path
  TextBuffer pagerange;  // kept as text, never parsed
  TextBuffer font;
  int32_t size;
  int32_t opacity;   // percent
  int32_t position;  // 0 to 10
  int32_t style;     // text flags or one layout code (watermark_style.h)
  int32_t writethru;
  int32_t color;  // red | green << 8 | blue << 16, or kAutomaticColor
  int32_t offsetx;
  int32_t offsety;
  int32_t angle;  // degrees
};

// Entry N is entries[N - 1].
struct WatermarkList {
  WatermarkEntry entries[kWatermarkCount];
};

// The printer's list, in one heap block; nullptr when no memory can be had
// or when watermark.ini is there but cannot be read. Without watermark.ini (or without a printer
// folder) every entry holds the defaults of a missing file and no rule is applied; otherwise each
// entry is read from its section (defaults for missing keys) and brought
// into range.
// The error of an unreadable file into *readError when given.
WatermarkList* LoadWatermarks(const char16_t* printerName, uint32_t* readError = nullptr);
// Writes all ten sections with their fourteen keys in order; other sections
// and keys of the file stay as they are. Nothing is written without a
// printer folder. False when the file could not be made or a key could not
// be written (the report, when given, names the call); the keys after it
// are not tried.
bool SaveWatermarks(const char16_t* printerName, const WatermarkList& list,
                    RunReport* report = nullptr);
void ReleaseWatermarks(WatermarkList* list);

// The rules a loaded entry is brought into line with, in their order: type,
// opacity, position, size, angle, and no rotation of a tiled or stretched
// image.
void ApplyWatermarkRules(WatermarkEntry* entry);

// The entry's key of that name (enable, type, style, colour, ...) as the
// list's save writes it and its setting key takes it again: the parsed style
// and colour are built back into text. False, with text empty, for a name
// that is no key of a watermark_N section. text holds kTextCapacity.
bool WatermarkKeyText(const WatermarkEntry& entry, const char16_t* keyName, char16_t* text);

// Setting-key handlers. watermark.enable sets the settings record's
// watermark.enable and writes it to section watermark at once. The others
// take the instance 0 to 9 of watermark_1 to watermark_10, set the field of
// their name in that entry as given (integers by ParseInteger, texts cut to
// 259 characters, colour and style parsed), and write the list back; the
// rules apply at the next load.
KeyOutcome HandleWatermarkEnable(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleWatermarkEntryType(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleWatermarkEntryEnable(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleWatermarkEntryDisplayName(KeyContext& context, int32_t instance,
                                           const char16_t* value);
KeyOutcome HandleWatermarkEntryWatermark(KeyContext& context, int32_t instance,
                                         const char16_t* value);
KeyOutcome HandleWatermarkEntryFont(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleWatermarkEntryPageRange(KeyContext& context, int32_t instance,
                                         const char16_t* value);
KeyOutcome HandleWatermarkEntrySize(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleWatermarkEntryOpacity(KeyContext& context, int32_t instance,
                                       const char16_t* value);
KeyOutcome HandleWatermarkEntryAngle(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleWatermarkEntryPosition(KeyContext& context, int32_t instance,
                                        const char16_t* value);
KeyOutcome HandleWatermarkEntryOffsetX(KeyContext& context, int32_t instance,
                                       const char16_t* value);
KeyOutcome HandleWatermarkEntryOffsetY(KeyContext& context, int32_t instance,
                                       const char16_t* value);
KeyOutcome HandleWatermarkEntryColor(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleWatermarkEntryStyle(KeyContext& context, int32_t instance, const char16_t* value);
