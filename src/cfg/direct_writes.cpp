// The setting keys that write a file of the printer at once: two keys of
// general.ini that the record's save never writes, and the sentinel template
// text file, rewritten in the encoding it already had.
#include "cfg/direct_writes.h"

#include "platform/platform.h"
#include "store/locations.h"
#include "store/run_record.h"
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
void WriteGeneralKey(Run& run, const char16_t* key, const char16_t* value) {
  TextBuffer path;
  GetPrinterFilePath(run.printerName, kGeneralFile, path);
  if (path[0] == 0) {
    ReportNoPrinterFile(&run.report, run.printerName, kGeneralFile);
    return;
  }
  WatchFile(&run.report, path);
  if (!ReportedCall(&run.report, CreateUnicodeFile(path), u"CreateFile", path)) return;
  if (!ReportedCall(&run.report, WriteSettingText(kGeneralSection, key, value, path),
                    u"WritePrivateProfileString", path))
    return;
  TextBuffer stored;
  FirstLineOf(value, stored);
  ReportStored(&run.report, value, stored);
}

}  // namespace

void HandleHideUi(Run& run, int32_t, const char16_t* value) {
  WriteGeneralKey(run, u"hideui", value);
}

void HandleStsDialogPos(Run& run, int32_t, const char16_t* value) {
  CopyBounded(run.settings.general_stsdialogpos, kStsDialogPosCapacity, value);
  WriteGeneralKey(run, u"stsdialogpos", value);
}

// The new contents are encoded whole and then take the old file's place in
// one step, so a text that cannot be encoded, a failed write or a stopped run
// leaves the old file as it was.
void HandleSentinelTemplate(Run& run, int32_t, const char16_t* value) {
  TextBuffer path;
  GetPrinterFilePath(run.printerName, kTemplateFile, path);
  if (path[0] == 0) {
    ReportNoPrinterFile(&run.report, run.printerName, kTemplateFile);
    return;
  }
  unsigned char bytes[kTemplateCapacity];
  uint32_t length = 0;
  if (!EncodeTextFile(EncodingOfFile(path), value, bytes, sizeof bytes, &length)) {
    ReportLine(&run.report, u"left %s alone: the text does not fit its encoding", path);
    return;
  }
  WatchFile(&run.report, path);
  const FilePiece contents{bytes, length};
  if (ReportedCall(&run.report, ReplaceFileWhole(path, &contents, 1), u"ReplaceFile", path)) {
    ReportStored(&run.report, value, value);
  }
}
