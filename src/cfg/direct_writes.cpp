// The setting keys that write a file of the printer at once: two keys of
// general.ini that the record's save never writes, and the sentinel template
// text file, rewritten in the encoding it already had.
#include "cfg/direct_writes.h"

#include "platform/platform.h"
#include "store/key_context.h"
#include "store/locations.h"
#include "store/settings_writers.h"
#include "util/files.h"
#include "util/text.h"
#include "util/text_encoding.h"

namespace {

constexpr const char16_t* kGeneralFile = u"general.ini";
constexpr const char16_t* kGeneralSection = u"general";
constexpr const char16_t* kTemplateFile = u"sentineltemplate.txt";

// A value of at most 259 UTF-16 units takes at most 3 bytes per unit in
// UTF-8 (a surrogate pair takes 4 for 2 units) and 2 in any ANSI code page.
constexpr uint32_t kTemplateCapacity = 3 + 3 * kTextCapacity;

// One key of the printer's general.ini, the file made as empty UTF-16LE
// first when it is missing. The value is stored up to its first line break.
void WriteGeneralKey(KeyContext& context, const char16_t* key, const char16_t* value) {
  TextBuffer path;
  GetPrinterFilePath(context.printerName, kGeneralFile, path);
  if (path[0] == 0) {
    ReportNoPrinterFile(&context.report, context.printerName, kGeneralFile);
    return;
  }
  WatchFile(&context.report, path);
  if (!ReportedCall(&context.report, CreateUnicodeFile(path), u"CreateFile", path)) return;
  if (!ReportedCall(&context.report, WriteSettingText(kGeneralSection, key, value, path),
                    u"WritePrivateProfileString", path))
    return;
  TextBuffer stored;
  FirstLineOf(value, stored);
  ReportStored(&context.report, value, stored);
}

}  // namespace

KeyOutcome HandleHideUi(KeyContext& context, int32_t, const char16_t* value) {
  WriteGeneralKey(context, u"hideui", value);
  return {};
}

KeyOutcome HandleStsDialogPos(KeyContext& context, int32_t, const char16_t* value) {
  CopyBounded(context.settings.general_stsdialogpos, kStsDialogPosCapacity, value);
  WriteGeneralKey(context, u"stsdialogpos", value);
  return {};
}

// The new contents are encoded whole and then take the old file's place in
// one step, so a text that cannot be encoded, a failed write or a stopped run
// leaves the old file as it was.
KeyOutcome HandleSentinelTemplate(KeyContext& context, int32_t, const char16_t* value) {
  TextBuffer path;
  GetPrinterFilePath(context.printerName, kTemplateFile, path);
  if (path[0] == 0) {
    ReportNoPrinterFile(&context.report, context.printerName, kTemplateFile);
    return {};
  }
  unsigned char bytes[kTemplateCapacity];
  uint32_t length = 0;
  if (!EncodeTextFile(EncodingOfFile(path), value, bytes, sizeof bytes, &length)) {
    ReportLine(&context.report, u"left %s alone: the text does not fit its encoding", path);
    return {};
  }
  WatchFile(&context.report, path);
  const FilePiece contents{bytes, length};
  if (ReportedCall(&context.report, ReplaceFileWhole(path, &contents, 1), u"ReplaceFile", path)) {
    ReportStored(&context.report, value, value);
  }
  return {};
}
