// The e-mail record: its loader (emailbody.txt in any of four encodings,
// then email.ini key by key with the rules after loading), its writer, the
// message file writer and the setting-key handlers.
#include "features/email_settings.h"

#include <bit>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "features/password_scramble.h"
#include "platform/platform.h"
#include "store/key_context.h"
#include "store/locations.h"
#include "store/settings_writers.h"
#include "util/files.h"
#include "util/heap_record.h"
#include "util/log.h"
#include "util/read_guard.h"
#include "util/run_report.h"
#include "util/text_encoding.h"

// The message text is used and written as it lies in memory: UTF-16LE.
static_assert(std::endian::native == std::endian::little);

namespace {

using E = EmailRecord;

constexpr const char16_t* kEmailFile = u"email.ini";
constexpr const char16_t* kBodyFile = u"emailbody.txt";
constexpr const char16_t* kSection = u"email";

enum class Kind : uint8_t { kInteger, kText, kPassword };
enum class Written : bool { kNo, kYes };

// One key of section email: its field, the value without the key, and
// whether the writer writes it back.
struct EmailKey {
  const char16_t* key;
  Kind kind;
  int32_t E::*integer;
  TextBuffer E::*text;
  int32_t defaultValue;
  Written written;
};

constexpr EmailKey Int(const char16_t* key, int32_t E::*field, int32_t defaultValue, Written w) {
  return {key, Kind::kInteger, field, nullptr, defaultValue, w};
}
constexpr EmailKey Text(const char16_t* key, TextBuffer E::*field, Written w) {
  return {key, Kind::kText, nullptr, field, 0, w};
}
constexpr EmailKey Password(const char16_t* key, TextBuffer E::*field, Written w) {
  return {key, Kind::kPassword, nullptr, field, 0, w};
}

constexpr Written W = Written::kYes;
constexpr Written N = Written::kNo;

// In the order the loader reads them; the written ones in the order the
// writer writes them.
constexpr EmailKey kEmailKeys[] = {
    Int(u"enable", &E::enable, 0, W),
    Int(u"method", &E::method, 0, W),
    Int(u"port", &E::port, 25, W),
    Text(u"from", &E::from, W),
    Text(u"to", &E::to, W),
    Text(u"cc", &E::cc, W),
    Text(u"bcc", &E::bcc, N),
    Text(u"displayname", &E::displayname, W),
    Text(u"servername", &E::servername, W),
    Text(u"username", &E::username, W),
    Password(u"password", &E::password, W),
    Text(u"profile", &E::profile, W),
    Int(u"priority", &E::priority, 0, W),
    Int(u"ssl", &E::ssl, 0, W),
    Int(u"auth", &E::auth, 2, W),
    Int(u"mime", &E::mime, 1, N),
    Int(u"html", &E::html, 0, N),
    Int(u"encoding", &E::encoding, 21, W),
    Text(u"subject", &E::subject, W),
    Int(u"autoconnect", &E::autoconnect, 0, N),
    Text(u"attach", &E::attach, N),
    Int(u"zip", &E::zip, 1, W),
    Int(u"maxsize", &E::maxsize, 5, W),
    Int(u"maxfiles", &E::maxfiles, 100, N),
    Int(u"deletefiles", &E::deletefiles, 0, W),
    Int(u"mxautosettings", &E::mxautosettings, 1, N),
    Int(u"interactive", &E::interactive, 0, N),
    Int(u"sharedsession", &E::sharedsession, 1, W),
    Int(u"resolve", &E::resolve, 0, N),
};

constexpr size_t CountWritten() {
  size_t count = 0;
  for (const EmailKey& row : kEmailKeys) count += row.written == W ? 1 : 0;
  return count;
}
static_assert(CountWritten() == 20);

constexpr uint32_t kLargestMaxSize = 10;
constexpr uint32_t kLargestEncoding = 22;
constexpr uint32_t kLargestMaxFiles = 500;

// Room in the block for a message file of size bytes: its bytes and four zero
// bytes behind them, and, for a file to be converted to UTF-16, the
// conversion (at most one unit per byte), with space to spare.
uint64_t BodyRoom(uint32_t size, bool converted) {
  return converted ? 3ull * size + 256 : uint64_t{size} + 8;
}

// UTF-16 text is handed on as it stands; the other encodings are converted.
bool NeedsConversion(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 || encoding == TextEncoding::kAnsi;
}

// Swaps each pair of bytes; an odd count swaps its last byte with the one
// behind it. The index is 64-bit: a count just below 4 GB wraps a 32-bit one.
void SwapBytePairs(unsigned char* bytes, uint64_t count) {
  for (uint64_t i = 0; i < count; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// ---- loading ----------------------------------------------------------------------

void SetDefaults(EmailRecord* record) {
  for (const EmailKey& row : kEmailKeys) {
    if (row.kind == Kind::kInteger) {
      record->*row.integer = row.defaultValue;
    } else {
      (record->*row.text)[0] = 0;
    }
  }
}

void ReadKeys(EmailRecord* record, ProfileReads* reads) {
  for (const EmailKey& row : kEmailKeys) {
    if (row.kind == Kind::kInteger) {
      record->*row.integer = ReadProfileInteger(reads, kSection, row.key, row.defaultValue);
      continue;
    }
    char16_t* field = record->*row.text;
    ReadProfileText(reads, kSection, row.key, u"", field, kTextCapacity);
    plat::PathRemoveBlanksW(field);
    if (row.kind == Kind::kPassword) {
      TextBuffer stored;
      CopyBounded(stored, kTextCapacity, field);
      UnscramblePassword(stored, field);
    }
  }
}

// Values compared as unsigned numbers, so negative ones take the bound.
void CapUnsigned(int32_t* value, uint32_t bound) {
  if (static_cast<uint32_t>(*value) > bound) *value = static_cast<int32_t>(bound);
}

// Each value within its own range.
void ApplyRanges(EmailRecord* r) {
  if (r->method < 0 || r->method > 2) r->method = 0;
  if (r->priority < 0 || r->priority > 3) r->priority = 0;
  if (r->auth < 0 || r->auth > 4) r->auth = 2;
  CapUnsigned(&r->maxsize, kLargestMaxSize);
  CapUnsigned(&r->encoding, kLargestEncoding);
  CapUnsigned(&r->maxfiles, kLargestMaxFiles);
}

// The ranges, then the automatic settings of method 0, which set three
// other values.
void ApplyRules(EmailRecord* r) {
  ApplyRanges(r);
  if (r->method == 0 && r->mxautosettings != 0) {
    r->port = 25;
    r->ssl = 0;
    r->auth = 0;
  }
}

// count bytes of 8-bit text in a code page, converted into out (room for
// count units); the body stays absent when they do not convert.
void ConvertBody(EmailRecord* record, uint32_t codePage, const unsigned char* bytes, uint32_t count,
                 char16_t* out) {
  if (count == 0) {
    record->body = out;
    return;
  }
  if (count > INT_MAX) return;
  const int units =
      plat::MultiByteToWideChar(codePage, reinterpret_cast<const char*>(bytes),
                                static_cast<int>(count), out, static_cast<int>(count));
  if (units <= 0) return;
  record->body = out;
  record->bodyLength = static_cast<size_t>(units);
}

// The size bytes of the message file at raw, with four zero bytes behind
// them, decoded by their mark. A UTF-16 file of odd length ends in a byte
// without a partner; the zero byte behind it completes its last unit. A file
// that now needs a conversion the block has no room for (it changed since
// its mark was read) leaves the body absent.
void DecodeBody(EmailRecord* record, unsigned char* raw, uint32_t size, bool roomToConvert) {
  char16_t* converted = reinterpret_cast<char16_t*>(raw + ((uint64_t{size} + 5) & ~uint64_t{1}));
  const TextEncoding encoding = EncodingFromMark(raw, size);
  if (NeedsConversion(encoding) && !roomToConvert) return;
  switch (encoding) {
    case TextEncoding::kUtf8:
      ConvertBody(record, plat::kCpUtf8, raw + 3, size - 3, converted);
      return;
    case TextEncoding::kUtf16Be: SwapBytePairs(raw + 2, uint64_t{size} - 2); break;
    case TextEncoding::kUtf16Le: record->bodyFileIsUtf16Le = size % 2 == 0; break;
    case TextEncoding::kAnsi: ConvertBody(record, plat::kCpAcp, raw, size, converted); return;
  }
  record->body = reinterpret_cast<const char16_t*>(raw + 2);
  record->bodyLength = (size - 1) / 2;
}

// Reads the message file whole into the block behind the record; a file
// that cannot be read whole leaves the body absent.
void ReadBody(EmailRecord* record, const char16_t* path, uint32_t size, bool roomToConvert) {
  if (size == 0) return;
  unsigned char* raw = reinterpret_cast<unsigned char*>(record + 1);
  uint32_t delivered = 0;
  const bool opened = ReadFileBytes(path, raw, size, &delivered);
  if (!opened || delivered != size) {
    record->bodyUnreadable = true;
    record->bodyReadError = opened ? 0 : plat::GetLastError();
    return;
  }
  std::memset(raw + size, 0, 4);
  DecodeBody(record, raw, size, roomToConvert);
}

// ---- handlers -----------------------------------------------------------------------

void SetPassword(EmailRecord* record, const char16_t* value) {
  CopyBounded(record->password, kTextCapacity, value);
}

void SetMaxSize(EmailRecord* record, const char16_t* value) {
  record->maxsize = ParseInteger(value);
  CapUnsigned(&record->maxsize, kLargestMaxSize);
}

void ReportRefusedPassword() {
  DebugPrint(u"emailcfg: password longer than %d characters not stored",
             static_cast<int32_t>(kLongestScrambledPassword));
}

}  // namespace

EmailRecord* LoadEmailSettings(const char16_t* printerName, uint32_t* readError) {
  TextBuffer iniPath;
  TextBuffer bodyPath;
  GetPrinterFilePath(printerName, kEmailFile, iniPath);
  GetPrinterFilePath(printerName, kBodyFile, bodyPath);
  const bool bodyThere = FileExists(bodyPath);
  uint32_t size = 0;
  uint32_t sizeHigh = 0;
  uint32_t openError = 0;
  // A message file held by another program must not pass for an empty one.
  const bool opened = bodyThere && OpenedFileSize(bodyPath, &size, &sizeHigh, &openError);
  // A file of 4 GB or more is never read: a part of it handed on would
  // replace the whole.
  const bool readable = sizeHigh == 0;
  const bool converted = readable && size != 0 && NeedsConversion(EncodingOfFile(bodyPath));
  const uint64_t total =
      sizeof(EmailRecord) + (bodyThere ? BodyRoom(readable ? size : 0, converted) : 0);
  auto* record = NewRecord<EmailRecord>(static_cast<size_t>(total - sizeof(EmailRecord)));
  if (record == nullptr) {
    DebugPrint(u"emailcfg: HeapAlloc=NULL");
    return nullptr;
  }
  if (bodyThere && !opened) {
    record->bodyUnreadable = true;
    record->bodyReadError = openError;
  }
  if (opened && readable) ReadBody(record, bodyPath, size, converted);
  SetDefaults(record);
  ReadGuard guard;
  const FileRead state = OpenReadGuard(iniPath, &guard);
  if (state == FileRead::kUnreadable) {
    if (readError != nullptr) *readError = guard.error;
    ReleaseEmailSettings(record);
    return nullptr;
  }
  // The rules apply to a missing file's defaults too, so that the file a
  // first key writes is already what the next load makes of it.
  if (state == FileRead::kMissing) {
    ApplyRules(record);
    return record;
  }
  ProfileReads reads{iniPath};
  ReadKeys(record, &reads);
  CloseReadGuard(&guard);
  if (reads.failed) {
    if (readError != nullptr) *readError = reads.error;
    ReleaseEmailSettings(record);
    return nullptr;
  }
  ApplyRules(record);
  return record;
}

// A missing email.ini is made as empty UTF-16LE just before its first key
// is written, so that texts outside the ANSI code page (a subject, a display
// name, an address) are stored as given instead of as question marks; an
// existing file keeps its encoding.
// A key that cannot be written ends the save: the rest would fail alike. A
// message file that cannot be rewritten does not keep the keys from theirs.
bool SaveEmailSettings(const char16_t* printerName, const EmailRecord& record, const char16_t* body,
                       size_t bodyLength, RunReport* report) {
  const bool bodyWritten = WriteEmailBody(printerName, body, bodyLength, report);
  TextBuffer path;
  GetPrinterFilePath(printerName, kEmailFile, path);
  if (path[0] == 0) {
    ReportNoPrinterFile(report, printerName, kEmailFile);
    return false;
  }
  if (!ReportedCall(report, CreateUnicodeFile(path), u"CreateFile", path)) return false;
  for (const EmailKey& row : kEmailKeys) {
    if (row.written == N) continue;
    bool written = true;
    if (row.kind == Kind::kInteger) {
      written = WriteProfileInteger(kSection, row.key, record.*row.integer, path);
    } else if (row.kind == Kind::kText) {
      written = WriteSettingText(kSection, row.key, record.*row.text, path);
    } else {
      TextBuffer stored;
      if (ScramblePassword(record.*row.text, stored)) {
        written = WriteSettingText(kSection, row.key, stored, path);
      } else {
        ReportRefusedPassword();
      }
    }
    if (!ReportedCall(report, written, u"WritePrivateProfileString", path)) return false;
  }
  return bodyWritten;
}

bool WriteEmailBody(const char16_t* printerName, const char16_t* body, size_t bodyLength,
                    RunReport* report) {
  if (body == nullptr) return true;
  TextBuffer path;
  GetPrinterFilePath(printerName, kBodyFile, path);
  if (path[0] == 0) {
    ReportNoPrinterFile(report, printerName, kBodyFile);
    return false;
  }
  // The units as they lie in memory are already UTF-16LE (asserted above):
  // a message of many megabytes is written without a copy.
  const FilePiece pieces[] = {{kUtf16LeMark, sizeof kUtf16LeMark},
                              {body, 2 * uint64_t{bodyLength}}};
  return ReportedCall(report, ReplaceFileWhole(path, pieces, std::size(pieces)), u"ReplaceFile",
                      path);
}

void ReleaseEmailSettings(EmailRecord* record) { ReleaseRecord(record); }

// The body goes back as it was loaded, so no key loses or changes the
// message text; a file that already holds it as written is left alone.
// email.ini that cannot be read is left alone, and so is the body.
void ChangeEmailSettings(KeyContext& context, EmailChange change, const char16_t* value,
                         EmailStored stored) {
  if (value == nullptr) return;
  uint32_t readError = 0;
  EmailRecord* record = LoadEmailSettings(context.printerName, &readError);
  if (record == nullptr) {
    TextBuffer path;
    GetPrinterFilePath(context.printerName, kEmailFile, path);
    if (readError != 0) ReportUnreadFile(&context.report, path, readError);
    return;
  }
  change(record, value);
  // A value out of its range is written as the next load reads it, so the
  // next e-mail key finds the file as this one wrote it. The automatic
  // settings are left to the load: they rest on the method, not on the
  // value given.
  ApplyRanges(record);
  WatchPrinterFile(context, kEmailFile);
  if (record->bodyUnreadable) {
    TextBuffer bodyPath;
    GetPrinterFilePath(context.printerName, kBodyFile, bodyPath);
    ReportUnreadFile(&context.report, bodyPath, record->bodyReadError);
    ReportLine(&context.report, u"left %s alone: it could not be read", bodyPath);
  } else {
    WatchPrinterFile(context, kBodyFile);
  }
  const char16_t* body = record->bodyFileIsUtf16Le ? nullptr : record->body;
  const bool saved =
      SaveEmailSettings(context.printerName, *record, body, record->bodyLength, &context.report);
  ReleaseEmailSettings(record);
  if (!saved || stored == nullptr) return;
  EmailRecord* reloaded = LoadEmailSettings(context.printerName);
  if (reloaded == nullptr) return;
  TextBuffer text;
  stored(*reloaded, text);
  ReportStored(&context.report, context.report.asked, text);
  ReleaseEmailSettings(reloaded);
}

KeyOutcome HandleEmailMaxSize(KeyContext& context, int32_t, const char16_t* value) {
  ChangeEmailSettings(context, SetMaxSize, value, [](const EmailRecord& r, char16_t* out) {
    FormatBounded(out, kTextCapacity, u"%d", r.maxsize);
  });
  return {};
}

// The password itself is never logged or reported: only its length.
KeyOutcome HandleEmailPassword(KeyContext& context, int32_t, const char16_t* value) {
  if (value == nullptr) return {};
  const size_t length = TextLength(value, kTextCapacity);
  FormatBounded(context.report.asked, kTextCapacity, u"(%u characters)",
                static_cast<uint32_t>(length));
  if (length > kLongestScrambledPassword) {
    ReportRefusedPassword();
    TextBuffer reason;
    FormatBounded(reason, kTextCapacity, u"a password of more than %d characters cannot be stored",
                  static_cast<int>(kLongestScrambledPassword));
    ReportRefusal(&context.report, reason);
    return {};
  }
  ChangeEmailSettings(context, SetPassword, value, [](const EmailRecord& r, char16_t* out) {
    FormatBounded(out, kTextCapacity, u"(%u characters)",
                  static_cast<uint32_t>(TextLength(r.password, kTextCapacity)));
  });
  return {};
}

KeyOutcome HandleEmailBody(KeyContext& context, int32_t, const char16_t* value) {
  if (value == nullptr) return {};
  WatchPrinterFile(context, kBodyFile);
  if (WriteEmailBody(context.printerName, value, TextLength(value, kTextCapacity),
                     &context.report)) {
    ReportStored(&context.report, value, value);
  }
  return {};
}
