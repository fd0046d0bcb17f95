// Benchmark driver: the whole-process cost of `ovrixcfg "Qx Fax" -show` on a
// prepared emulated machine, side by side with a process that does nothing
// (empty_main), measured in one run. Both are started the same way
// (posix_spawn, then wait4), alternately, so that drifts of the machine hit
// both alike. Reports wall time and CPU time per run and, with --callgrind,
// the instruction counts valgrind measures (deterministic, unlike times).
//
// Usage: run_bench TOOL EMPTY GPD [--runs N] [--callgrind]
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

extern char** environ;

namespace {

struct Sample {
  double wallMs;
  double cpuMs;
};

struct Program {
  std::string label;
  std::vector<std::string> argv;
  std::vector<Sample> samples;
  long long instructions = -1;
};

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

std::vector<char*> ArgvOf(std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (std::string& a : argv) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

// One start of the program; false when it cannot be started or fails.
bool RunOnce(Program& program) {
  std::vector<char*> argv = ArgvOf(program.argv);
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

// Instructions of one run, counted by callgrind; -1 when valgrind fails.
long long CountInstructions(const Program& program) {
  std::string command = "valgrind --tool=callgrind --callgrind-out-file=/dev/null";
  for (const std::string& a : program.argv) command += " " + ShellQuoted(a);
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  long long count = -1;
  std::array<char, 512> line{};
  while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
    const char* found = std::strstr(line.data(), "Collected :");
    if (found != nullptr) count = std::atoll(found + std::strlen("Collected :"));
  }
  pclose(pipe);
  return count;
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
  std::vector<double> wall, cpu;
  for (const Sample& s : program.samples) {
    wall.push_back(s.wallMs);
    cpu.push_back(s.cpuMs);
  }
  double cpuSum = 0;
  for (double c : cpu) cpuSum += c;
  return {Median(wall), *std::min_element(wall.begin(), wall.end()), cpuSum / cpu.size()};
}

void PrintRow(const std::string& label, const Summary& s, long long instructions) {
  std::printf("%-34s median %7.3f ms   min %7.3f ms   cpu %7.3f ms", label.c_str(), s.wallMedian,
              s.wallMin, s.cpuMean);
  if (instructions >= 0) std::printf("   instructions %lld", instructions);
  std::printf("\n");
}

// A fresh emulated machine with the product's printer, in a temporary folder
// that the spawned processes find through OVRIXEMU_ROOT.
bool PrepareMachine(const char* gpd, std::string* temp) {
  char pattern[] = "/tmp/ovrix-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  *temp = pattern;
  const std::string root = *temp + "/machine";
  setenv("OVRIXEMU_ROOT", root.c_str(), 1);
  unsetenv("OVRIXEMU_DEBUG_LOG");
  emu::ResetRoot();
  const std::u16string data = emu::FromUtf8(gpd);
  const plat::PrinterSetup printer{u"Qx Fax", u"Qx Fax Driver", data.c_str(), false, true};
  return plat::MachineInit() && plat::MachineAddPrinter(printer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: run_bench TOOL EMPTY GPD [--runs N] [--callgrind]\n");
    return 2;
  }
  int runs = 300;
  bool callgrind = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--callgrind") == 0) callgrind = true;
  }
  std::string temp;
  if (!PrepareMachine(argv[3], &temp)) {
    std::fprintf(stderr, "run_bench: cannot prepare the emulated machine\n");
    return 1;
  }
  Program tool{"ovrixcfg \"Qx Fax\" -show", {argv[1], "Qx Fax", "-show"}, {}};
  Program empty{"empty process", {argv[2]}, {}};
  // One start each before measuring: the first run creates the tool's
  // folders and memory file, and warms the page cache for both.
  bool ok = RunOnce(tool) && RunOnce(empty);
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
  std::filesystem::remove_all(temp, error);
  if (!ok) {
    std::fprintf(stderr, "run_bench: a run failed or exited with a code other than 0\n");
    return 1;
  }

  const Summary t = Summarise(tool), e = Summarise(empty);
  std::printf("%d runs each, alternating\n", runs);
  PrintRow(tool.label, t, tool.instructions);
  PrintRow(empty.label, e, empty.instructions);
  std::printf("%-34s median %7.2fx    min %7.2fx    cpu %7.2fx", "ratio (tool / empty)",
              t.wallMedian / e.wallMedian, t.wallMin / e.wallMin, t.cpuMean / std::max(e.cpuMean, 1e-9));
  if (tool.instructions > 0 && empty.instructions > 0) {
    std::printf("    instructions %.2fx", static_cast<double>(tool.instructions) / empty.instructions);
  }
  std::printf("\n");
  return 0;
}
