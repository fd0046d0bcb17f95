// Micro-benchmarks of reading a settings file as it grows: one section of
// 100 to 10,000 entries, and 10 to 1,000 sections. What is measured is the
// emulated profile reads (read, decode and parse the file, then answer the
// calls) and the settings readers' scan over them. Items are entries, so the
// reported time per item shows whether the cost grows linearly (flat time
// per entry) or faster.
//
// Each "load" iteration makes the profile cache forget the file, so every
// iteration pays the read and the parse, as the first call of a run does; the
// "lookup" iterations keep the parsed file, as later calls of a run do.
//
// The second argument is the emulation's mode: 1 with the run cache on, as in
// the tool's own process; 0 with it off, as in the tests, where every call
// maps its path afresh and checks the file on the host. The file is dated an
// hour back, so that the cache does not compare the bytes of a file written
// within the last second on every call.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/emu/emu.h"
#include "platform/emu/profile.h"
#include "machine.h"
#include "platform/platform.h"
#include "store/settings_readers.h"
#include "store/settings_record.h"
#include "util/text.h"

namespace {

constexpr char16_t kFile[] = u"C:\\bench\\image.ini";

// A machine in a temporary folder for the whole process.
const std::string& MachineRoot() {
  static const std::string root = [] {
    char pattern[] = "/tmp/ovrix-profile-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    setenv("OVRIXEMU_ROOT", pattern, 1);
    emu::ResetRoot();
    if (!plat::MachineInit()) std::abort();
    return std::string(pattern);
  }();
  return root;
}

std::string HostPathOf(const char16_t* windowsPath) {
  std::string host;
  if (!emu::ToHostPath(windowsPath, &host)) std::abort();
  return host;
}

// The text as the tool stores settings files: UTF-16LE behind FF FE.
std::string Utf16File(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Section "image" with `entries` entries; the known keys come last, so a
// reader that stops early would not see them.
std::string OneSection(int64_t entries) {
  std::string text = "[image]\r\n";
  for (int64_t i = 0; i < entries - 2; ++i) {
    text += "option" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
  }
  text += "qfactor=80\r\nfileformat=2\r\n";
  return text;
}

// `sections` sections of four entries each.
std::string ManySections(int64_t sections) {
  std::string text;
  for (int64_t s = 0; s < sections; ++s) {
    text += "[section" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 4; ++k) text += "key" + std::to_string(k) + "=" + std::to_string(s) + "\r\n";
  }
  return text;
}

// Places the file, dated an hour back, and sets the emulation's mode.
std::string PlaceFile(const std::string& text, const benchmark::State& state) {
  MachineRoot();
  emu::EnableRunCache(false);
  const std::string host = HostPathOf(kFile);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  if (!emu::WriteWholeFile(host, Utf16File(text))) std::abort();
  std::filesystem::last_write_time(
      host, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  emu::profile::Forget(host);
  emu::EnableRunCache(state.range(1) != 0);
  return host;
}

// Read and parse the file, then the image reader's scan over it.
void LoadAndScan(benchmark::State& state, const std::string& text, int64_t entries) {
  const std::string host = PlaceFile(text, state);
  SettingsRecord record;
  for (auto _ : state) {
    emu::profile::Forget(host);
    ReadImageIni(kFile, &record);
    benchmark::DoNotOptimize(record);
  }
  state.SetItemsProcessed(state.iterations() * entries);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
}

void BM_LoadScanOneSection(benchmark::State& state) {
  LoadAndScan(state, OneSection(state.range(0)), state.range(0));
}
BENCHMARK(BM_LoadScanOneSection)->ArgsProduct({{100, 1000, 10000}, {1, 0}});

void BM_LoadScanManySections(benchmark::State& state) {
  LoadAndScan(state, ManySections(state.range(0)), state.range(0) * 4);
}
BENCHMARK(BM_LoadScanManySections)->ArgsProduct({{10, 100, 1000}, {1, 0}});

// Read and parse, then every section listed and read in full (what a reader
// would do with unbounded buffers): all the file's entries pass the calls.
void BM_LoadAllSectionsUnbounded(benchmark::State& state) {
  const int64_t sections = state.range(0);
  const std::string host = PlaceFile(ManySections(sections), state);
  std::u16string names(static_cast<size_t>(sections) * 16 + 2, u'\0');
  std::u16string entries(256, u'\0');
  for (auto _ : state) {
    emu::profile::Forget(host);
    plat::GetPrivateProfileSectionNamesW(names.data(), static_cast<uint32_t>(names.size()), kFile);
    for (const char16_t* name = names.data(); *name != 0; name += TextLength(name) + 1) {
      benchmark::DoNotOptimize(plat::GetPrivateProfileSectionW(
          name, entries.data(), static_cast<uint32_t>(entries.size()), kFile));
    }
  }
  state.SetItemsProcessed(state.iterations() * sections * 4);
}
BENCHMARK(BM_LoadAllSectionsUnbounded)->ArgsProduct({{10, 100, 1000}, {1, 0}});

// One key looked up in a parsed file: the cost should not grow with the
// section (the key is the last one).
void BM_LookupLastKey(benchmark::State& state) {
  PlaceFile(OneSection(state.range(0)), state);
  TextBuffer value;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        plat::GetPrivateProfileStringW(u"image", u"fileformat", u"", value, kTextCapacity, kFile));
  }
}
BENCHMARK(BM_LookupLastKey)->ArgsProduct({{100, 1000, 10000}, {1, 0}});

// Replacing one value in a file of that size (the file is rewritten whole,
// so this grows with the file, linearly). Run cache on only: a write leaves
// a file younger than a second, which the other mode compares on every call.
void BM_WriteOneKey(benchmark::State& state) {
  PlaceFile(OneSection(state.range(0)), state);
  int value = 0;
  for (auto _ : state) {
    const std::u16string text = value++ % 2 == 0 ? u"81" : u"80";
    plat::WritePrivateProfileStringW(u"image", u"qfactor", text.c_str(), kFile);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteOneKey)->ArgsProduct({{100, 1000, 10000}, {1}});

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(MachineRoot(), ignored);
  return 0;
}
