// Benchmark driver: the whole-process cost of one settings run of ovrixcfg,
// `ovrixcfg "Qx Fax" image.qfactor=N`, next to a process that does nothing
// (empty_main), measured in one run. The run loads all fourteen settings
// files of a printer, applies the key and saves; N alternates between two
// values so that every run rewrites image.ini (and, as always,
// orientation.ini).
//
// The machine is set up as an installed product has it: the uninstall value,
// the install folder with configure.ini, and a printer folder holding the
// files of bench/fixtures/printer, stored as UTF-16LE with a byte-order mark
// and CR LF line ends, as the tool writes them.
//
// Tool and empty process are started the same way (posix_spawn, then wait4),
// alternately, so that drifts of the machine hit both alike. Reports wall
// and CPU time per run and, with --callgrind, valgrind's instruction counts
// (repeatable, unlike times).
//
// Usage: settings_run_bench TOOL EMPTY GPD FIXTURES [--runs N] [--callgrind] [--keep]
// With --keep the prepared machine is left in place and its root printed, for
// profiling the tool by hand (OVRIXEMU_ROOT=<root> perf record ...).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "process_timing.h"
#include "platform/emu/emu.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "store/locations.h"
#include "util/text.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"Qx Fax";
constexpr char16_t kUninstaller[] = u"C:\\Program Files\\qxpfaxprinter50\\uninstall.exe";

// The text of a fixture as the tool stores settings files: UTF-16LE behind
// the byte-order mark, lines ended by CR LF.
std::string AsUnicodeFile(const std::string& utf8) {
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
    crlf += c;
  }
  const std::u16string text = emu::FromUtf8(crlf);
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Copies every file of one fixture folder into a host folder as UTF-16LE.
bool PlaceFixtures(const fs::path& from, const std::string& hostFolder) {
  std::error_code error;
  fs::create_directories(hostFolder, error);
  size_t placed = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
    std::string utf8;
    if (!emu::ReadWholeFile(entry.path().string(), &utf8)) return false;
    const std::string target = hostFolder + "/" + entry.path().filename().string();
    if (!emu::WriteWholeFile(target, AsUnicodeFile(utf8))) return false;
    ++placed;
  }
  return !error && placed > 0;
}

std::string HostPathOf(const char16_t* windowsPath) {
  std::string host;
  return emu::ToHostPath(windowsPath, &host) ? host : std::string();
}

// A fresh emulated machine with the product installed and its printer's
// settings files in place, in a temporary folder that the spawned processes
// find through OVRIXEMU_ROOT.
bool PrepareMachine(const char* gpd, const fs::path& fixtures, std::string* temp) {
  char pattern[] = "/tmp/ovrix-settings-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  *temp = pattern;
  const std::string root = *temp + "/machine";
  setenv("OVRIXEMU_ROOT", root.c_str(), 1);
  unsetenv("OVRIXEMU_DEBUG_LOG");
  emu::ResetRoot();
  const std::u16string data = emu::FromUtf8(gpd);
  const plat::PrinterSetup printer{kPrinter, u"Qx Fax Driver", data.c_str(), false, true};
  if (!plat::MachineInit() || !plat::MachineAddPrinter(printer) ||
      !plat::MachineSetUninstallString(kUninstaller)) {
    return false;
  }
  const std::string install = HostPathOf(u"C:\\Program Files\\qxpfaxprinter50");
  if (install.empty() || !PlaceFixtures(fixtures / "install", install)) return false;
  TextBuffer savePath;
  GetPrinterFilePath(kPrinter, u"save.ini", savePath);
  const std::string printerFolder = fs::path(HostPathOf(savePath)).parent_path().string();
  return !printerFolder.empty() && PlaceFixtures(fixtures / "printer", printerFolder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: settings_run_bench TOOL EMPTY GPD FIXTURES [--runs N] [--callgrind] "
                 "[--keep]\n");
    return 2;
  }
  int runs = 300;
  bool callgrind = false;
  bool keep = false;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--callgrind") == 0) callgrind = true;
    else if (std::strcmp(argv[i], "--keep") == 0) keep = true;
  }
  std::string temp;
  if (!PrepareMachine(argv[3], argv[4], &temp)) {
    std::fprintf(stderr, "settings_run_bench: cannot prepare the emulated machine\n");
    return 1;
  }
  Program tool{"ovrixcfg \"Qx Fax\" image.qfactor=80|81",
               {{argv[1], "Qx Fax", "image.qfactor=80"}, {argv[1], "Qx Fax", "image.qfactor=81"}},
               {}};
  Program empty{"empty process", {{argv[2]}}, {}};
  // One start each before measuring: warms the page cache for both. The
  // tool's start must have stored its value, or the figures mean nothing.
  bool ok = RunOnce(tool) && RunOnce(empty);
  TextBuffer imagePath;
  GetPrinterFilePath(kPrinter, u"image.ini", imagePath);
  if (ok && plat::GetPrivateProfileIntW(u"image", u"qfactor", 0, imagePath) != 80) {
    std::fprintf(stderr, "settings_run_bench: the tool did not store image.qfactor\n");
    ok = false;
  }
  ok = ok && MeasureAlternately(tool, empty, runs, callgrind);
  std::error_code error;
  if (keep) std::printf("machine kept: OVRIXEMU_ROOT=%s/machine\n", temp.c_str());
  else fs::remove_all(temp, error);
  if (!ok) {
    std::fprintf(stderr, "settings_run_bench: a run failed or exited with a code other than 0\n");
    return 1;
  }

  std::printf("%d runs each, alternating\n", runs);
  PrintComparison(tool, empty);
  return 0;
}
