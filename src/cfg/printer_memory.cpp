// ovrixcfg.ini: section configure, key printername, written through the
// profile functions. A new file is made UTF-16 first, and an ANSI or UTF-8
// file is turned into UTF-16 before it is given a name ANSI cannot spell.
#include "cfg/printer_memory.h"

#include <cstdlib>

#include "platform/platform.h"
#include "store/locations.h"
#include "util/files.h"
#include "util/read_guard.h"
#include "util/run_report.h"
#include "util/text.h"
#include "util/text_encoding.h"

namespace {

constexpr const char16_t* kMemoryFile = u"ovrixcfg.ini";
constexpr const char16_t* kMemorySection = u"configure";
constexpr const char16_t* kMemoryKey = u"printername";

// A memory file beyond this is not ours to convert.
constexpr size_t kLargestConvertedFile = size_t{16} << 20;

// True when the name comes back unchanged through the ANSI code page.
bool AnsiSpells(const char16_t* name) {
  char ansi[kTextCapacity * 2] = {};
  if (plat::WideCharToMultiByte(plat::kCpAcp, name, -1, ansi, sizeof ansi) == 0) return false;
  TextBuffer back = {};
  if (plat::MultiByteToWideChar(plat::kCpAcp, ansi, -1, back, kTextCapacity) == 0) return false;
  return TextEquals(back, name);
}

// Replaces the file, ANSI or UTF-8 after its mark, with the same text in
// UTF-16LE behind a byte-order mark, every section and entry kept. False,
// the file as it was, when it cannot be read, converted or replaced.
bool ConvertToUtf16(const char16_t* path, TextEncoding encoding) {
  char* bytes = nullptr;
  size_t size = 0;
  if (!ReadFileWhole(path, kLargestConvertedFile, &bytes, &size)) return false;
  const uint32_t codePage = encoding == TextEncoding::kUtf8 ? plat::kCpUtf8 : plat::kCpAcp;
  const size_t skipped = encoding == TextEncoding::kUtf8 ? 3 : 0;  // EF BB BF
  const char* from = bytes + skipped;
  const int length = static_cast<int>(size - skipped);
  const int units = length == 0 ? 0 : plat::MultiByteToWideChar(codePage, from, length, nullptr, 0);
  auto* text = static_cast<char16_t*>(std::calloc(static_cast<size_t>(units) + 1, 2));
  bool replaced = false;
  const bool converted =
      length == 0 || (units > 0 && text != nullptr &&
                      plat::MultiByteToWideChar(codePage, from, length, text, units) == units);
  if (converted && text != nullptr) {
    PutUtf16LeBytes(text, static_cast<size_t>(units), reinterpret_cast<unsigned char*>(text));
    const FilePiece pieces[2] = {{kUtf16LeMark, sizeof kUtf16LeMark},
                                 {text, uint64_t{2} * static_cast<unsigned>(units)}};
    replaced = ReplaceFileWhole(path, pieces, 2);
  }
  std::free(text);
  std::free(bytes);
  return replaced;
}

}  // namespace

// Without a tool data folder there is nowhere to remember anything; a
// memory file that is there but cannot be read keeps what it holds.
void RememberPrinter(const char16_t* printerName, RunReport* report) {
  TextBuffer path;
  GetToolFilePath(kMemoryFile, path);
  if (path[0] == 0) return;
  ReadGuard guard;
  const bool unreadable = OpenReadGuard(path, &guard) == FileRead::kUnreadable;
  // The guard lets go before the file may be replaced by its UTF-16 form.
  CloseReadGuard(&guard);
  if (unreadable) {
    ReportLine(report, u"left %s alone: it could not be read (error %u)", path, guard.error);
    return;
  }
  bool written = CreateUnicodeFile(path);
  const TextEncoding encoding = written ? EncodingOfFile(path) : TextEncoding::kAnsi;
  const bool convertible = encoding == TextEncoding::kAnsi || encoding == TextEncoding::kUtf8;
  if (written && !AnsiSpells(printerName) && convertible && FileSizeOf(path) != 0) {
    ConvertToUtf16(path, encoding);
  }
  written =
      written && plat::WritePrivateProfileStringW(kMemorySection, kMemoryKey, printerName, path);
  if (!written) {
    ReportLine(report, u"remembering the printer in %s failed, error %u", path,
               plat::GetLastError());
  }
}

// A missing file, entry or folder gives the empty name, which no printer has.
void RecallPrinter(char16_t* printerName, RunReport* report) {
  printerName[0] = 0;
  TextBuffer path;
  GetToolFilePath(kMemoryFile, path);
  if (path[0] == 0) return;
  ProfileReads reads{path};
  ReadProfileText(&reads, kMemorySection, kMemoryKey, u"", printerName, kTextCapacity);
  printerName[kTextCapacity - 1] = 0;
  if (reads.failed) {
    ReportLine(report, u"reading %s failed, error %u: no remembered printer", path, reads.error);
    printerName[0] = 0;
  }
}
