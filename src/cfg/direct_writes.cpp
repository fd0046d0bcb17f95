// The setting keys that write a file of the printer at once: two keys of
// general.ini that the record's save never writes, and the sentinel template
// text file, rewritten in the encoding it already had.
#include "cfg/direct_writes.h"

#include <cstring>

#include "cfg/run_state.h"
#include "platform/platform.h"
#include "store/locations.h"
#include "store/settings_writers.h"
#include "util/files.h"
#include "util/text.h"

namespace {

constexpr const char16_t* kGeneralFile = u"general.ini";
constexpr const char16_t* kGeneralSection = u"general";
constexpr const char16_t* kTemplateFile = u"sentineltemplate.txt";

// A value of at most 259 UTF-16 units takes at most 3 bytes per unit in
// UTF-8 (a surrogate pair takes 4 for 2 units) and 2 in any ANSI code page.
constexpr uint32_t kTemplateCapacity = 3 + 3 * kTextCapacity;

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16LeMark[] = {0xFF, 0xFE};
constexpr unsigned char kUtf16BeMark[] = {0xFE, 0xFF};

// One key of the printer's general.ini, the file made as empty UTF-16LE
// first when it is missing.
void WriteGeneralKey(const char16_t* key, const char16_t* value) {
  TextBuffer path;
  GetPrinterFilePath(g_printerName, kGeneralFile, path);
  if (path[0] == 0) return;
  CreateUnicodeFile(path);
  WriteSettingText(kGeneralSection, key, value, path);
}

bool StartsWith(const unsigned char* bytes, uint32_t count, const unsigned char* mark,
                uint32_t markLength) {
  return count >= markLength && std::memcmp(bytes, mark, markLength) == 0;
}

// The text through a code page (ANSI or UTF-8) after `at` bytes of out.
bool ConvertThroughCodePage(uint32_t codePage, const char16_t* text, int units,
                            unsigned char* out, uint32_t at, uint32_t capacity,
                            uint32_t* length) {
  if (units == 0) {
    *length = at;
    return true;
  }
  const int written = plat::WideCharToMultiByte(codePage, text, units,
                                                reinterpret_cast<char*>(out + at),
                                                static_cast<int>(capacity - at));
  if (written <= 0) return false;
  *length = at + static_cast<uint32_t>(written);
  return true;
}

}  // namespace

void HandleHideUi(int32_t, const char16_t* value) { WriteGeneralKey(u"hideui", value); }

void HandleStsDialogPos(int32_t, const char16_t* value) {
  CopyBounded(g_settings.general_stsdialogpos, kStsDialogPosCapacity, value);
  WriteGeneralKey(u"stsdialogpos", value);
}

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
  const uint32_t count = size < sizeof head ? size : static_cast<uint32_t>(sizeof head);
  if (!ReadFileBytes(path, head, count)) return TextEncoding::kAnsi;
  return EncodingFromMark(head, count);
}

// UTF-16 is laid out byte by byte, so the result does not depend on the
// byte order of the machine the tool runs on.
bool EncodeTextFile(TextEncoding encoding, const char16_t* text, unsigned char* out,
                    uint32_t capacity, uint32_t* length) {
  const size_t units = TextLength(text, kTextCapacity);
  const unsigned char* mark = nullptr;
  uint32_t markLength = 0;
  switch (encoding) {
    case TextEncoding::kAnsi: break;
    case TextEncoding::kUtf8: mark = kUtf8Mark; markLength = sizeof kUtf8Mark; break;
    case TextEncoding::kUtf16Le: mark = kUtf16LeMark; markLength = sizeof kUtf16LeMark; break;
    case TextEncoding::kUtf16Be: mark = kUtf16BeMark; markLength = sizeof kUtf16BeMark; break;
  }
  if (capacity < markLength) return false;
  if (markLength != 0) std::memcpy(out, mark, markLength);
  if (encoding == TextEncoding::kAnsi || encoding == TextEncoding::kUtf8) {
    const uint32_t codePage = encoding == TextEncoding::kAnsi ? plat::kCpAcp : plat::kCpUtf8;
    return ConvertThroughCodePage(codePage, text, static_cast<int>(units), out, markLength,
                                  capacity, length);
  }
  if (capacity - markLength < 2 * units) return false;
  const bool bigEndian = encoding == TextEncoding::kUtf16Be;
  unsigned char* at = out + markLength;
  for (size_t i = 0; i < units; ++i) {
    const unsigned char low = static_cast<unsigned char>(text[i] & 0xFF);
    const unsigned char high = static_cast<unsigned char>(text[i] >> 8);
    *at++ = bigEndian ? high : low;
    *at++ = bigEndian ? low : high;
  }
  *length = markLength + static_cast<uint32_t>(2 * units);
  return true;
}

// The new contents are encoded whole before the file is replaced, so a text
// that cannot be encoded leaves the old file as it was, and the file is
// written with a single write.
void HandleSentinelTemplate(int32_t, const char16_t* value) {
  TextBuffer path;
  GetPrinterFilePath(g_printerName, kTemplateFile, path);
  if (path[0] == 0) return;
  unsigned char bytes[kTemplateCapacity];
  uint32_t length = 0;
  if (!EncodeTextFile(EncodingOfFile(path), value, bytes, sizeof bytes, &length)) return;
  plat::Handle file = plat::CreateFileW(path, plat::kGenericWrite, plat::kFileShareNone,
                                        plat::kCreateAlways, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return;
  uint32_t written = 0;
  if (length != 0) plat::WriteFile(file, bytes, length, &written);
  plat::CloseHandle(file);
}
