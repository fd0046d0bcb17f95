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
// With --replay (and strace on the machine), a third process shows the floor:
// the file-system calls of one run of the tool, recorded with strace and
// replayed by syscall_replay without any of the tool's logic.
//
// The processes are started the same way (posix_spawn, then wait4), in turn,
// so that drifts of the machine hit all alike. Reports wall and CPU time per
// run and, with --callgrind, valgrind's instruction counts (repeatable,
// unlike times).
//
// With --feature KEY VALUE1 VALUE2 a feature-key run, `ovrixcfg "Qx Fax"
// KEY=VALUE1|VALUE2` (alternating, so every run rewrites the feature's file),
// is measured in the same rounds and set against the settings run.
//
// With --crudini PATH the same key is set by crudini in a plain copy of the
// fixture's image.ini (crudini reads no UTF-16), in the same rounds: a
// general .ini editor editing one key of one file, next to the tool.
//
// Usage: settings_run_bench TOOL EMPTY GPD FIXTURES [--runs N] [--callgrind] [--keep]
//                           [--replay SYSCALL_REPLAY] [--feature KEY VALUE1 VALUE2]
//                           [--crudini CRUDINI]
// The machine is made under $TMPDIR (default /tmp).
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

#include "machine.h"
#include "platform/emu/emu.h"
#include "platform/platform.h"
#include "process_timing.h"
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
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") +
                        "/ovrix-settings-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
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

// The replay script line for one line of strace's output, or empty. The
// calls a replayed verb makes itself (the reads after an open, the temporary
// file of a replacement, the status query of a listed folder) are left out.
std::string ScriptLine(const std::string& traced) {
  auto quoted = [&](size_t from) {
    const size_t begin = traced.find('"', from);
    const size_t end = begin == std::string::npos ? begin : traced.find('"', begin + 1);
    return end == std::string::npos ? std::string() : traced.substr(begin + 1, end - begin - 1);
  };
  auto startsWith = [&](const char* call) { return traced.rfind(call, 0) == 0; };
  if (startsWith("openat(AT_FDCWD, ")) {
    if (traced.find("O_DIRECTORY") != std::string::npos) return "list " + quoted(0);
    if (traced.find("O_RDONLY") != std::string::npos) return "read " + quoted(0);
  } else if (startsWith("newfstatat(AT_FDCWD, ")) {
    return "stat " + quoted(0);
  } else if (startsWith("readlink(")) {
    return "link " + quoted(0);
  } else if (startsWith("rename(") || startsWith("renameat(")) {
    return "replace " + quoted(traced.rfind(", \"") + 2);  // the second path
  }
  return {};
}

// Records the file-system calls of one start of the tool's next command as a
// replay script; false when strace is missing or the run fails.
bool RecordSystemCalls(Program& tool, const std::string& folder, std::string* script) {
  const std::string strace = "/usr/bin/strace";
  const std::string trace = folder + "/tool.strace";
  if (access(strace.c_str(), X_OK) != 0) return false;
  Program traced{"strace",
                 {{strace, "-qq", "-s", "4096", "-e",
                   "trace=openat,newfstatat,readlink,rename,renameat", "-o", trace}},
                 {}};
  for (const std::string& argument : tool.commands[tool.next++ % tool.commands.size()]) {
    traced.commands[0].push_back(argument);
  }
  std::string output;
  if (!RunOnce(traced) || !emu::ReadWholeFile(trace, &output)) return false;
  std::string text;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = ScriptLine(output.substr(start, end - start));
    if (!line.empty()) text += line + "\n";
    start = end + 1;
  }
  *script = folder + "/tool.replay";
  return !text.empty() && emu::WriteWholeFile(*script, text);
}

// Every file of the printer folder, for telling whether a run changed one.
std::string PrinterFolderBytes() {
  TextBuffer savePath;
  GetPrinterFilePath(kPrinter, u"save.ini", savePath);
  std::string all;
  std::error_code error;
  for (const auto& entry :
       fs::directory_iterator(fs::path(HostPathOf(savePath)).parent_path(), error)) {
    std::string bytes;
    if (emu::ReadWholeFile(entry.path().string(), &bytes))
      all += entry.path().filename().string() + bytes;
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: settings_run_bench TOOL EMPTY GPD FIXTURES [--runs N] [--callgrind] "
                 "[--keep] [--replay SYSCALL_REPLAY] [--feature KEY VALUE1 VALUE2] "
                 "[--crudini CRUDINI]\n");
    return 2;
  }
  int runs = 300;
  bool callgrind = false;
  bool keep = false;
  const char* replay = nullptr;
  const char* crudiniPath = nullptr;
  Program feature{"", {}, {}};
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--callgrind") == 0) callgrind = true;
    else if (std::strcmp(argv[i], "--keep") == 0) keep = true;
    else if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) replay = argv[++i];
    else if (std::strcmp(argv[i], "--crudini") == 0 && i + 1 < argc) crudiniPath = argv[++i];
    else if (std::strcmp(argv[i], "--feature") == 0 && i + 3 < argc) {
      const std::string key = argv[i + 1];
      feature.label = "ovrixcfg \"Qx Fax\" " + key + "=" + argv[i + 2] + "|" + argv[i + 3];
      feature.commands = {{argv[1], "Qx Fax", key + "=" + argv[i + 2]},
                          {argv[1], "Qx Fax", key + "=" + argv[i + 3]}};
      i += 3;
    }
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
  bool ok = RunOnce(tool) && RunOnce(empty) && (feature.commands.empty() || RunOnce(feature));
  TextBuffer imagePath;
  GetPrinterFilePath(kPrinter, u"image.ini", imagePath);
  if (ok && plat::GetPrivateProfileIntW(u"image", u"qfactor", 0, imagePath) != 80) {
    std::fprintf(stderr, "settings_run_bench: the tool did not store image.qfactor\n");
    ok = false;
  }
  Program floor{"its file-system calls alone", {}, {}};
  std::string script;
  if (ok && replay != nullptr && RecordSystemCalls(tool, temp, &script)) {
    floor.commands.push_back({replay, script});
  }
  // The feature key's warm-up runs must each change a file of the printer.
  for (size_t i = 0; ok && !feature.commands.empty() && i < 2; ++i) {
    const std::string before = PrinterFolderBytes();
    ok = RunOnce(feature) && PrinterFolderBytes() != before;
    if (!ok) std::fprintf(stderr, "settings_run_bench: the feature key changed no file\n");
  }
  Program crudini{"crudini --set image.ini image qfactor 80|81", {}, {}};
  if (ok && crudiniPath != nullptr) {
    const std::string plain = temp + "/image.ini";
    std::error_code copyError;
    fs::copy_file(fs::path(argv[4]) / "printer" / "image.ini", plain, copyError);
    crudini.commands = {{crudiniPath, "--set", plain, "image", "qfactor", "80"},
                        {crudiniPath, "--set", plain, "image", "qfactor", "81"}};
    ok = !copyError && RunOnce(crudini);
    if (!ok) std::fprintf(stderr, "settings_run_bench: crudini failed\n");
  }
  std::vector<Program*> programs = {&tool, &empty};
  if (!floor.commands.empty()) programs.push_back(&floor);
  if (!feature.commands.empty()) programs.push_back(&feature);
  if (!crudini.commands.empty()) programs.push_back(&crudini);
  ok = ok && MeasureInTurn(programs, runs, callgrind);
  std::error_code error;
  if (keep) std::printf("machine kept: OVRIXEMU_ROOT=%s/machine\n", temp.c_str());
  else fs::remove_all(temp, error);
  if (!ok) {
    std::fprintf(stderr, "settings_run_bench: a run failed or exited with a code other than 0\n");
    return 1;
  }

  std::printf("%d runs each, in turn\n", runs);
  PrintComparison(tool, empty);
  if (!floor.commands.empty()) {
    PrintRow(floor.label, Summarise(floor), floor.instructions);
    PrintRatio("ratio (calls alone / empty)", floor, empty);
    PrintRatio("ratio (tool / calls alone)", tool, floor);
  } else if (replay != nullptr) {
    std::printf("(no floor: strace is not at /usr/bin/strace or the traced run failed)\n");
  }
  if (!feature.commands.empty()) {
    PrintRow(feature.label, Summarise(feature), feature.instructions);
    PrintRatio("ratio (feature key / settings run)", feature, tool);
    PrintRatio("ratio (feature key / empty)", feature, empty);
  }
  if (!crudini.commands.empty()) {
    PrintRow(crudini.label, Summarise(crudini), crudini.instructions);
    PrintRatio("ratio (crudini / settings run)", crudini, tool);
    PrintRatio("ratio (crudini / empty)", crudini, empty);
  }
  return 0;
}
