// libFuzzer target: the watermark loader on arbitrary watermark.ini bytes,
// then the writer. The input becomes the printer's watermark.ini (an empty
// input: no file). Checked on every input:
//  - every loaded entry obeys the rules after loading, and its texts are
//    terminated within their buffers;
//  - the list written to a printer without the file loads back as itself
//    (texts that the profile functions would unquote are left out of the
//    comparison);
//  - the fuzzed file, written back, loads again without harm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "features/watermark_style.h"
#include "features/watermarks.h"
#include "fuzz_machine.h"
#include "platform/emu/emu.h"
#include "machine.h"
#include "platform/platform.h"
#include "store/locations.h"
#include "util/text.h"

namespace {

constexpr char16_t kFuzzed[] = u"Fuzzed Fax";
constexpr char16_t kClean[] = u"Clean Fax";

[[noreturn]] void Fail(const char* what, int number = 0) {
  std::fprintf(stderr, "watermark_load_fuzz: %s (watermark %d)\n", what, number);
  std::abort();
}

std::string HostFile(const char16_t* printer) {
  TextBuffer path;
  GetPrinterFilePath(printer, u"watermark.ini", path);
  std::string host;
  if (path[0] == 0 || !emu::ToHostPath(path, &host)) Fail("printer folder");
  return host;
}

struct Machine {
  std::string fuzzedFile;
  std::string cleanFile;
};

const Machine& SetUpMachine() {
  static const Machine machine = [] {
    // As in the tool's own process: each path is mapped once, and a stale
    // answer would show as a list that does not load back.
    fuzz_machine::MakeMachine("watermark_load_fuzz");
    return Machine{HostFile(kFuzzed), HostFile(kClean)};
  }();
  return machine;
}

bool Terminated(const TextBuffer& text) { return TextLength(text, kTextCapacity) < kTextCapacity; }

void CheckRules(const WatermarkEntry& e, int number) {
  if (e.type != kWatermarkText && e.type != kWatermarkImage) Fail("type", number);
  if (e.opacity < 0 || e.opacity > 100) Fail("opacity", number);
  if (e.position < 0 || e.position > 10) Fail("position", number);
  if (e.size < 8 || e.size > 400) Fail("size", number);
  if (e.angle < 0 || e.angle > 360) Fail("angle", number);
  const bool unrotated = e.style == kStyleTile || e.style == kStyleStretchedToWidth ||
                         e.style == kStyleStretchedToHeight || e.style == kStyleStretchedToFit;
  if (e.type == kWatermarkImage && unrotated && e.angle != 0) Fail("angle of a tiled image", number);
  if (e.color == kAutomaticColor ? e.type != kWatermarkImage : (e.color < 0 || e.color > 0xFFFFFF)) {
    Fail("colour", number);
  }
  if (!Terminated(e.displayname) || !Terminated(e.watermark) || !Terminated(e.pagerange) ||
      !Terminated(e.font)) {
    Fail("text not terminated", number);
  }
}

// A text the profile functions give back unchanged once written.
bool Comparable(const char16_t* text) {
  for (const char16_t* c = text; *c != 0; ++c) {
    if (*c == u'"' || *c == u'\'') return false;
  }
  return true;
}

void CheckSame(const WatermarkEntry& a, const WatermarkEntry& b, int number) {
  if (a.enable != b.enable || a.type != b.type || a.size != b.size || a.opacity != b.opacity ||
      a.position != b.position || a.style != b.style || a.writethru != b.writethru ||
      a.color != b.color || a.offsetx != b.offsetx || a.offsety != b.offsety || a.angle != b.angle) {
    Fail("number read back differs", number);
  }
  for (const auto field : {&WatermarkEntry::displayname, &WatermarkEntry::watermark,
                           &WatermarkEntry::pagerange, &WatermarkEntry::font}) {
    if (Comparable(a.*field) && !TextEquals(a.*field, b.*field)) Fail("text read back differs", number);
  }
}

WatermarkList* LoadChecked(const char16_t* printer) {
  WatermarkList* list = LoadWatermarks(printer);
  if (list == nullptr) Fail("no list");
  for (int n = 0; n < kWatermarkCount; ++n) CheckRules(list->entries[n], n + 1);
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Machine& machine = SetUpMachine();
  std::error_code ignored;
  std::filesystem::remove(machine.fuzzedFile, ignored);
  std::filesystem::remove(machine.cleanFile, ignored);
  if (size > 0) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!emu::WriteWholeFile(machine.fuzzedFile, bytes)) Fail("write input");
  }
  // The files changed behind the emulation's back.
  emu::NoteTreeChanged();
  emu::NoteContentChanged(machine.fuzzedFile);
  emu::NoteContentChanged(machine.cleanFile);
  WatermarkList* loaded = LoadChecked(kFuzzed);

  SaveWatermarks(kClean, *loaded);
  WatermarkList* again = LoadChecked(kClean);
  for (int n = 0; n < kWatermarkCount; ++n) CheckSame(loaded->entries[n], again->entries[n], n + 1);
  ReleaseWatermarks(again);

  SaveWatermarks(kFuzzed, *loaded);
  ReleaseWatermarks(LoadChecked(kFuzzed));
  ReleaseWatermarks(loaded);
  return 0;
}
