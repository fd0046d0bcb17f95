// watermark.ini: the list of ten watermarks, read and written key by key in
// one fixed order through the profile functions, the rules a loaded entry
// is brought into line with, and the setting keys that change one entry.
#include "features/watermarks.h"

#include <iterator>
#include <new>

#include "features/watermark_style.h"
#include "platform/platform.h"
#include "store/key_context.h"
#include "store/locations.h"
#include "store/settings_writers.h"
#include "util/files.h"
#include "util/heap_record.h"
#include "util/numbers.h"
#include "util/read_guard.h"

namespace {

using E = WatermarkEntry;

// Resolved against the printer's folder by GetPrinterFilePath; an empty path from it means there
// is no printer folder.
constexpr const char16_t* kWatermarkFile = u"watermark.ini";
// The master section holds only the enable key, which HandleWatermarkEnable writes on its own.
constexpr const char16_t* kMasterSection = u"watermark";
// SectionName fills %d with 1 to 10, so entries[0] is read from and written to watermark_1.
constexpr const char16_t* kEntrySection = u"watermark_%d";

// Integer and text keys reach their field through a member pointer. Style and colour keys are
// parsed into the entry, and built back from it, by the watermark_style functions, because one
// text can set several fields (style and writethru).
enum class KeyKind : uint8_t { kInteger, kText, kStyle, kColor };

// One key of a watermark_N section. Integers name their field and the value
// a missing key gives; texts name their field.
struct EntryKey {
  const char16_t* name;
  KeyKind kind;
  // Set only for kInteger keys and null otherwise; the switches dereference it without checking.
  int32_t E::*integer;
  TextBuffer E::*text;
  // What ReadProfileInteger returns when the key is absent. This differs from the missing-file
  // defaults: a missing size key gives 0, which the rules then raise to 8.
  int32_t missingKeyValue;
};

constexpr EntryKey Integer(const char16_t* name, int32_t E::*field, int32_t missingKeyValue) {
  return {name, KeyKind::kInteger, field, nullptr, missingKeyValue};
}
constexpr EntryKey Text(const char16_t* name, TextBuffer E::*field) {
  return {name, KeyKind::kText, nullptr, field, 0};
}
// The kind must be kStyle or kColor, because both member pointers stay null.
constexpr EntryKey Styled(const char16_t* name, KeyKind kind) {
  return {name, kind, nullptr, nullptr, 0};
}

// The keys of a section in the order they are read and written. colour comes
// after type, since an empty colour means something else for an image.
constexpr EntryKey kEntryKeys[] = {
    Integer(u"enable", &E::enable, 0),
    Text(u"displayname", &E::displayname),
    Integer(u"type", &E::type, kWatermarkText),
    Text(u"watermark", &E::watermark),
    Text(u"pagerange", &E::pagerange),
    Text(u"font", &E::font),
    Integer(u"size", &E::size, 0),
    Integer(u"opacity", &E::opacity, 100),
    Integer(u"position", &E::position, 0),
    Styled(u"style", KeyKind::kStyle),
    Styled(u"color", KeyKind::kColor),
    Integer(u"offsetx", &E::offsetx, 0),
    Integer(u"offsety", &E::offsety, 0),
    Integer(u"angle", &E::angle, 0),
};
// SaveWatermarks promises fourteen keys, so adding a key means changing this count as well.
static_assert(std::size(kEntryKeys) == 14);

// Bounds of the rules after loading, compared as unsigned numbers (so a
// negative value counts as above every upper bound).
constexpr uint32_t kMaximumOpacity = 100;
constexpr uint32_t kMaximumPosition = 10;
// A size below 8 is raised to 8. This test is unsigned too, so a negative size is not raised;
// LimitAbove brings it down to 400 instead.
constexpr uint32_t kMinimumSize = 8;
constexpr uint32_t kMaximumSize = 400;
constexpr uint32_t kMaximumAngle = 360;

// These are used only when watermark.ini is absent, and no rule runs on them. The zeroed fields
// give a text watermark, black colour and no style.
void SetMissingFileDefaults(WatermarkEntry* entry) {
  *entry = WatermarkEntry{};
  entry->size = 10;
  entry->opacity = 100;
  entry->position = 6;
}

// Tiled or stretched images are never rotated; tile-x and tile-y may be.
bool IsUnrotatedLayout(int32_t style) {
  // The test is exact equality, so tile-x (512) and tile-y (1024) keep their angle.
  return style == kStyleTile || style == kStyleStretchedToWidth ||
         style == kStyleStretchedToHeight || style == kStyleStretchedToFit;
}

void LimitAbove(int32_t* value, uint32_t maximum) {
  // Because the cast is unsigned, opacity -1 becomes 4294967295, which is above 100, so it is
  // stored as 100. In the same way, angle -90 becomes 360.
  if (static_cast<uint32_t>(*value) > maximum) *value = static_cast<int32_t>(maximum);
}

void ReadTrimmedText(ProfileReads* reads, const char16_t* section, const char16_t* key,
                     char16_t* out) {
  // An absent key reads as empty text. The style parser turns that into no flags, and the colour
  // parser into black, or automatic for an image.
  ReadProfileText(reads, section, key, u"", out, kTextCapacity);
  plat::PathRemoveBlanksW(out);
}

void ReadEntry(const char16_t* section, ProfileReads* reads, WatermarkEntry* entry) {
  for (const EntryKey& key : kEntryKeys) {
    // The style and colour kinds read into this buffer and parse it into the entry; the other
    // kinds read or store without it.
    TextBuffer text;
    switch (key.kind) {
      case KeyKind::kInteger:
        // A failed read is not checked here. It is recorded in reads, and LoadWatermarks checks it
        // once all ten sections have been read.
        entry->*key.integer = ReadProfileInteger(reads, section, key.name, key.missingKeyValue);
        break;
      case KeyKind::kText: ReadTrimmedText(reads, section, key.name, entry->*key.text); break;
      case KeyKind::kStyle:
        ReadTrimmedText(reads, section, key.name, text);
        ParseWatermarkStyle(text, entry);
        break;
      case KeyKind::kColor:
        ReadTrimmedText(reads, section, key.name, text);
        ParseWatermarkColor(text, entry);
        break;
    }
  }
  // The rules run only after every key is read, so the final angle rule sees the type and style
  // read from the file.
  ApplyWatermarkRules(entry);
}

// The key's value as written (and as the next load parses it).
void EntryKeyText(const EntryKey& key, const WatermarkEntry& entry, char16_t* text) {
  switch (key.kind) {
    case KeyKind::kInteger: FormatBounded(text, kTextCapacity, u"%d", entry.*key.integer); break;
    case KeyKind::kText: CopyBounded(text, kTextCapacity, entry.*key.text); break;
    // Example: bold plus italic with writethru gives "bold, italic, writethru".
    // ParseWatermarkStyle finds the words anywhere in the text, so the trailing separators do it
    // no harm.
    case KeyKind::kStyle: BuildWatermarkStyle(entry, text, kTextCapacity); break;
    // Example: colour 0x0000FF is written as "255, 0, 0". The automatic colour is written as empty
    // text, which reads back as automatic only while the type is image.
    case KeyKind::kColor: BuildWatermarkColor(entry, text, kTextCapacity); break;
  }
}

// Stops at the first key that cannot be written, so the keys after it in the section keep their
// old values.
bool WriteEntry(const char16_t* section, const char16_t* path, const WatermarkEntry& entry) {
  for (const EntryKey& key : kEntryKeys) {
    TextBuffer text;
    EntryKeyText(key, entry, text);
    if (!WriteSettingText(section, key.name, text, path)) return false;
  }
  return true;
}

void SectionName(int32_t number, char16_t* out) {
  FormatBounded(out, kTextCapacity, kEntrySection, number);
}

}  // namespace

// ---- handlers ---------------------------------------------------------------

namespace {

// Takes the value as the style and colour parsers do.
using ChangeEntry = void (*)(const char16_t* value, WatermarkEntry* entry);

template <int32_t E::*Field>
void SetInteger(const char16_t* value, WatermarkEntry* entry) {
  // No range check happens here; ChangeWatermark applies the load's rules right after the change.
  entry->*Field = ParseInteger(value);
}

template <TextBuffer E::*Field>
void SetText(const char16_t* value, WatermarkEntry* entry) {
  // Longer values are cut to the buffer's capacity.
  CopyBounded(entry->*Field, kTextCapacity, value);
}

// The key of the entry as the next load gives it.
void ReportStoredKey(KeyContext& context, int32_t instance, const char16_t* keyName) {
  // Loads the file again instead of reusing the saved list, so the reported value is what was
  // actually stored. If the reload fails, nothing is reported.
  WatermarkList* list = LoadWatermarks(context.printerName);
  if (list == nullptr) return;
  TextBuffer text;
  // keyName must be a name in kEntryKeys; otherwise WatermarkKeyText returns false and nothing is
  // reported.
  if (WatermarkKeyText(list->entries[instance], keyName, text)) {
    ReportStored(&context.report, context.report.asked, text);
  }
  ReleaseWatermarks(list);
}

// Load, change entry instance + 1 and apply the load's rules to it, save,
// release. An instance outside 0..9 names no entry and changes nothing.
void ChangeWatermark(KeyContext& context, int32_t instance, const char16_t* value,
                     ChangeEntry change, const char16_t* keyName) {
  // Nothing is loaded, written or reported in this case.
  if (instance < 0 || instance >= kWatermarkCount || value == nullptr) return;
  uint32_t readError = 0;
  WatermarkList* list = LoadWatermarks(context.printerName, &readError);
  if (list == nullptr) {
    TextBuffer path;
    GetPrinterFilePath(context.printerName, kWatermarkFile, path);
    // A null list without a read error, such as no memory, is not reported.
    if (readError != 0) ReportUnreadFile(&context.report, path, readError);
    return;
  }
  // Only this entry changes. The other nine are written back as loaded, with the rules already
  // applied to them.
  change(value, &list->entries[instance]);
  // Written as the next load reads it, so the next key finds the file as
  // this one wrote it.
  ApplyWatermarkRules(&list->entries[instance]);
  WatchPrinterFile(context, kWatermarkFile);
  const bool saved = SaveWatermarks(context.printerName, *list, &context.report);
  // The list is released before ReportStoredKey, which loads its own copy.
  ReleaseWatermarks(list);
  if (saved) ReportStoredKey(context, instance, keyName);
}

}  // namespace

bool WatermarkKeyText(const WatermarkEntry& entry, const char16_t* keyName, char16_t* text) {
  // The text is emptied first, so an unknown name leaves it empty.
  text[0] = 0;
  for (const EntryKey& key : kEntryKeys) {
    if (!TextEquals(key.name, keyName)) continue;
    EntryKeyText(key, entry, text);
    return true;
  }
  return false;
}

void ApplyWatermarkRules(WatermarkEntry* entry) {
  // The type is settled first, because the last rule depends on it.
  if (entry->type != kWatermarkText && entry->type != kWatermarkImage) entry->type = kWatermarkText;
  LimitAbove(&entry->opacity, kMaximumOpacity);
  LimitAbove(&entry->position, kMaximumPosition);
  if (static_cast<uint32_t>(entry->size) < kMinimumSize) entry->size = kMinimumSize;
  LimitAbove(&entry->size, kMaximumSize);
  LimitAbove(&entry->angle, kMaximumAngle);
  // This runs after the angle limit. Example: a tiled image with angle 45 ends at 0, while tile-x
  // with angle 45 keeps 45.
  if (entry->type == kWatermarkImage && IsUnrotatedLayout(entry->style)) entry->angle = 0;
}

WatermarkList* LoadWatermarks(const char16_t* printerName, uint32_t* readError) {
  auto* list = NewRecord<WatermarkList>();
  // No readError is set here, so the caller cannot tell this case from a file that is missing.
  if (list == nullptr) return nullptr;
  // The defaults go in before the file is opened, so a missing file returns them untouched.
  for (WatermarkEntry& entry : list->entries) SetMissingFileDefaults(&entry);
  TextBuffer path;
  GetPrinterFilePath(printerName, kWatermarkFile, path);
  ReadGuard guard;
  const FileRead state = OpenReadGuard(path, &guard);
  if (state == FileRead::kUnreadable) {
    if (readError != nullptr) *readError = guard.error;
    ReleaseWatermarks(list);
    return nullptr;
  }
  if (state == FileRead::kMissing) return list;
  ProfileReads reads{path};
  // Section N fills entries[N - 1].
  for (int32_t number = 1; number <= kWatermarkCount; ++number) {
    TextBuffer section;
    SectionName(number, section);
    ReadEntry(section, &reads, &list->entries[number - 1]);
  }
  CloseReadGuard(&guard);
  // A read failure in any section discards the whole list instead of returning entries that are
  // only partly read.
  if (reads.failed) {
    if (readError != nullptr) *readError = reads.error;
    ReleaseWatermarks(list);
    return nullptr;
  }
  return list;
}

// A missing file is made as empty UTF-16LE first, as the master switch's
// key makes it, so that texts outside the ANSI code page (a watermark text,
// a font or an image path) are stored as given instead of as question marks.
bool SaveWatermarks(const char16_t* printerName, const WatermarkList& list, RunReport* report) {
  TextBuffer path;
  GetPrinterFilePath(printerName, kWatermarkFile, path);
  if (path[0] == 0) {
    ReportNoPrinterFile(report, printerName, kWatermarkFile);
    return false;
  }
  if (!ReportedCall(report, CreateUnicodeFile(path), u"CreateFile", path)) return false;
  // If a section fails, the call is named and the later sections are left as they were in the
  // file.
  for (int32_t number = 1; number <= kWatermarkCount; ++number) {
    TextBuffer section;
    SectionName(number, section);
    if (!ReportedCall(report, WriteEntry(section, path, list.entries[number - 1]),
                      u"WritePrivateProfileString", path))
      return false;
  }
  return true;
}

// Pairs with the NewRecord in LoadWatermarks. Every list that LoadWatermarks returns must end
// here.
void ReleaseWatermarks(WatermarkList* list) { ReleaseRecord(list); }

KeyOutcome HandleWatermarkEnable(KeyContext& context, int32_t, const char16_t* value) {
  // The instance is ignored. The settings field changes even when no printer folder is found
  // below.
  context.settings.watermark_enable = ParseInteger(value);
  TextBuffer path;
  GetPrinterFilePath(context.printerName, kWatermarkFile, path);
  if (path[0] == 0) {
    ReportNoPrinterFile(&context.report, context.printerName, kWatermarkFile);
    return {};
  }
  WatchFile(&context.report, path);
  if (!ReportedCall(&context.report, CreateUnicodeFile(path), u"CreateFile", path)) return {};
  if (!ReportedCall(
          &context.report,
          WriteProfileInteger(kMasterSection, u"enable", context.settings.watermark_enable, path),
          u"WritePrivateProfileString", path))
    return {};
  TextBuffer stored;
  // The stored value is reported as the parsed number in decimal, not as the given text.
  FormatBounded(stored, kTextCapacity, u"%d", context.settings.watermark_enable);
  ReportStored(&context.report, value, stored);
  return {};
}

KeyOutcome HandleWatermarkEntryType(KeyContext& context, int32_t instance, const char16_t* value) {
  // In each handler, the last argument must match the key's name in kEntryKeys so that
  // ReportStoredKey can find the key.
  ChangeWatermark(context, instance, value, SetInteger<&E::type>, u"type");
  return {};
}
KeyOutcome HandleWatermarkEntryEnable(KeyContext& context, int32_t instance,
                                      const char16_t* value) {
  ChangeWatermark(context, instance, value, SetInteger<&E::enable>, u"enable");
  return {};
}
KeyOutcome HandleWatermarkEntryDisplayName(KeyContext& context, int32_t instance,
                                           const char16_t* value) {
  ChangeWatermark(context, instance, value, SetText<&E::displayname>, u"displayname");
  return {};
}
KeyOutcome HandleWatermarkEntryWatermark(KeyContext& context, int32_t instance,
                                         const char16_t* value) {
  ChangeWatermark(context, instance, value, SetText<&E::watermark>, u"watermark");
  return {};
}
KeyOutcome HandleWatermarkEntryFont(KeyContext& context, int32_t instance, const char16_t* value) {
  ChangeWatermark(context, instance, value, SetText<&E::font>, u"font");
  return {};
}
KeyOutcome HandleWatermarkEntryPageRange(KeyContext& context, int32_t instance,
                                         const char16_t* value) {
  ChangeWatermark(context, instance, value, SetText<&E::pagerange>, u"pagerange");
  return {};
}
KeyOutcome HandleWatermarkEntrySize(KeyContext& context, int32_t instance, const char16_t* value) {
  ChangeWatermark(context, instance, value, SetInteger<&E::size>, u"size");
  return {};
}
KeyOutcome HandleWatermarkEntryOpacity(KeyContext& context, int32_t instance,
                                       const char16_t* value) {
  ChangeWatermark(context, instance, value, SetInteger<&E::opacity>, u"opacity");
  return {};
}
KeyOutcome HandleWatermarkEntryAngle(KeyContext& context, int32_t instance, const char16_t* value) {
  ChangeWatermark(context, instance, value, SetInteger<&E::angle>, u"angle");
  return {};
}
KeyOutcome HandleWatermarkEntryPosition(KeyContext& context, int32_t instance,
                                        const char16_t* value) {
  ChangeWatermark(context, instance, value, SetInteger<&E::position>, u"position");
  return {};
}
KeyOutcome HandleWatermarkEntryOffsetX(KeyContext& context, int32_t instance,
                                       const char16_t* value) {
  ChangeWatermark(context, instance, value, SetInteger<&E::offsetx>, u"offsetx");
  return {};
}
KeyOutcome HandleWatermarkEntryOffsetY(KeyContext& context, int32_t instance,
                                       const char16_t* value) {
  ChangeWatermark(context, instance, value, SetInteger<&E::offsety>, u"offsety");
  return {};
}
KeyOutcome HandleWatermarkEntryColor(KeyContext& context, int32_t instance, const char16_t* value) {
  // An empty value or "auto" is judged by the entry's current type. On a text entry it gives
  // black, so setting the type to image afterwards does not make the colour automatic.
  ChangeWatermark(context, instance, value, ParseWatermarkColor, u"color");
  return {};
}
KeyOutcome HandleWatermarkEntryStyle(KeyContext& context, int32_t instance, const char16_t* value) {
  // The style is parsed afresh, which replaces both the style and the writethru flag.
  ChangeWatermark(context, instance, value, ParseWatermarkStyle, u"style");
  return {};
}
