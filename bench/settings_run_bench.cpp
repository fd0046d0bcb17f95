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
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "store/locations.h"
#include "util/text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"Qx Fax";
constexpr char16_t kUninstaller[] = u"C:\\Program Files\\qxpfaxprinter50\\uninstall.exe";

struct Sample {
  double wallMs;
  double cpuMs;
};

struct Program {
  std::string label;
  std::vector<std::vector<std::string>> commands;  // taken in turn, one per start
  std::vector<Sample> samples;
  long long instructions = -1;
  size_t next = 0;
};

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// One start of the program's next command; false when it cannot be started
// or exits with a code other than 0.
bool RunOnce(Program& program) {
  std::vector<std::string>& command = program.commands[program.next++ % program.commands.size()];
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  clock_gettime(CLOCK_MONOTONIC, &end);
  program.samples.push_back({(Seconds(end) - Seconds(start)) * 1e3,
                             (Seconds(usage.ru_utime) + Seconds(usage.ru_stime)) * 1e3});
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Instructions of one start of the program's next command, counted by
// callgrind; -1 when valgrind fails.
long long CountInstructions(Program& program) {
  const std::vector<std::string>& argv = program.commands[program.next++ % program.commands.size()];
  std::string command = "valgrind --tool=callgrind --callgrind-out-file=/dev/null";
  for (const std::string& a : argv) command += " " + ShellQuoted(a);
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  long long count = -1;
  std::array<char, 512> line{};
  while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
    const char* found = std::strstr(line.data(), "Collected :");
    if (found != nullptr) count = std::atoll(found + std::strlen("Collected :"));
  }
  const int status = pclose(pipe);
  return status == 0 ? count : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
  double wallMedian, wallMin, cpuMean;
};

Summary Summarise(const Program& program) {
  std::vector<double> wall;
  double cpuSum = 0;
  for (const Sample& s : program.samples) {
    wall.push_back(s.wallMs);
    cpuSum += s.cpuMs;
  }
  return {Median(wall), *std::min_element(wall.begin(), wall.end()),
          cpuSum / static_cast<double>(program.samples.size())};
}

void PrintRow(const std::string& label, const Summary& s, long long instructions) {
  std::printf("%-38s median %7.3f ms   min %7.3f ms   cpu %7.3f ms", label.c_str(), s.wallMedian,
              s.wallMin, s.cpuMean);
  if (instructions >= 0) std::printf("   instructions %lld", instructions);
  std::printf("\n");
}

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
  tool.samples.clear();
  empty.samples.clear();
  for (int i = 0; ok && i < runs; ++i) {
    ok = (i % 2 == 0) ? RunOnce(tool) && RunOnce(empty) : RunOnce(empty) && RunOnce(tool);
  }
  if (ok && callgrind) {
    tool.instructions = CountInstructions(tool);
    empty.instructions = CountInstructions(empty);
  }
  std::error_code error;
  if (keep) std::printf("machine kept: OVRIXEMU_ROOT=%s/machine\n", temp.c_str());
  else fs::remove_all(temp, error);
  if (!ok) {
    std::fprintf(stderr, "settings_run_bench: a run failed or exited with a code other than 0\n");
    return 1;
  }

  const Summary t = Summarise(tool), e = Summarise(empty);
  std::printf("%d runs each, alternating\n", runs);
  PrintRow(tool.label, t, tool.instructions);
  PrintRow(empty.label, e, empty.instructions);
  std::printf("%-38s median %7.2fx    min %7.2fx    cpu %7.2fx", "ratio (tool / empty)",
              t.wallMedian / e.wallMedian, t.wallMin / e.wallMin,
              t.cpuMean / std::max(e.cpuMean, 1e-9));
  if (tool.instructions > 0 && empty.instructions > 0) {
    std::printf("    instructions %.2fx", static_cast<double>(tool.instructions) / empty.instructions);
  }
  std::printf("\n");
  return 0;
}
