// Micro-benchmark of loading the e-mail settings as the message file grows:
// emailbody.txt of 1 KB to 50 MB in each encoding the loader reads, loaded
// (read whole, decoded into the record's block) and released. The
// throughput (bytes per second) staying flat shows linear growth. The emulation
// runs with its run cache on, as in the tool's own process.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "features/email_settings.h"
#include "platform/emu/emu.h"
#include "machine.h"
#include "platform/platform.h"
#include "store/locations.h"
#include "util/text.h"

namespace {

constexpr char16_t kPrinter[] = u"Qx Fax";

enum Encoding : int64_t { kUtf16Le, kUtf16Be, kUtf8, kAnsi };

// The printer folder of a machine in a temporary folder, for the process.
const std::string& PrinterFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") +
                          "/ovrix-email-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    setenv("OVRIXEMU_ROOT", pattern.c_str(), 1);
    emu::ResetRoot();
    if (!plat::MachineInit()) std::abort();
    emu::EnableRunCache(true);
    TextBuffer path;
    GetPrinterFilePath(kPrinter, u"email.ini", path);
    std::string host;
    if (path[0] == 0 || !emu::ToHostPath(path, &host)) std::abort();
    std::atexit([] { std::filesystem::remove_all(std::getenv("OVRIXEMU_ROOT")); });
    return std::filesystem::path(host).parent_path().string();
  }();
  return folder;
}

// A message file of about `size` bytes: lines of text with a few
// characters beyond ASCII, behind the encoding's mark.
std::string MessageFile(Encoding encoding, size_t size) {
  const std::u16string line = u"Sehr geehrte Damen und Herren, anbei das Fax. Gr\u00fc\u00dfe \u20ac\r\n";
  std::string bytes;
  switch (encoding) {
    case kUtf16Le: bytes = "\xFF\xFE"; break;
    case kUtf16Be: bytes = "\xFE\xFF"; break;
    case kUtf8: bytes = "\xEF\xBB\xBF"; break;
    case kAnsi: break;
  }
  std::string lineBytes;
  for (char16_t unit : line) {
    if (encoding == kUtf16Le) lineBytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    if (encoding == kUtf16Be) lineBytes += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  }
  if (encoding == kUtf8) lineBytes = emu::ToUtf8(line.c_str());
  if (encoding == kAnsi) {
    for (char16_t unit : line) lineBytes += static_cast<char>(unit == u'\u20ac' ? 0x80 : unit);
  }
  while (bytes.size() + lineBytes.size() <= size) bytes += lineBytes;
  return bytes;
}

void BM_LoadMessageFile(benchmark::State& state) {
  const auto encoding = static_cast<Encoding>(state.range(1));
  const std::string bytes = MessageFile(encoding, static_cast<size_t>(state.range(0)));
  std::ofstream(PrinterFolder() + "/emailbody.txt", std::ios::binary) << bytes;
  emu::NoteTreeChanged();
  for (auto _ : state) {
    EmailRecord* record = LoadEmailSettings(kPrinter);
    if (record == nullptr || record->body == nullptr) {
      state.SkipWithError("no message text");
      break;
    }
    benchmark::DoNotOptimize(record->body[record->bodyLength / 2]);
    ReleaseEmailSettings(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_LoadMessageFile)
    ->ArgsProduct({{1 << 10, 32 << 10, 1 << 20, 8 << 20, 16 << 20, 32 << 20, 50 << 20},
                   {kUtf16Le, kUtf16Be, kUtf8, kAnsi}})
    ->ArgNames({"bytes", "encoding"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
