// Whole-process timing shared by the benchmark drivers.
#include "process_timing.h"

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

// Handed to posix_spawn so that each child inherits this process's environment, including the
// OVRIXEMU_ROOT a driver sets before starting it.
extern char** environ;

namespace {

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Commands are taken in rotation; with two commands, successive starts use commands 0, 1, 0, 1.
std::vector<std::string>& NextCommand(Program& program) {
  return program.commands[program.next++ % program.commands.size()];
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and reaches popen's shell as one word.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// With an even count the two middle values are averaged: {1, 2, 3, 4} gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

// Timing brackets both spawn and reap, so the wall time includes process creation and exit. The
// CPU time comes from wait4's rusage for that child alone. The sample is kept even when the exit
// code is not 0.
bool RunOnce(Program& program) {
  std::vector<char*> argv;
  for (std::string& a : NextCommand(program)) argv.push_back(a.data());
  argv.push_back(nullptr);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the first word of each command must be a path to the
  // program.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  clock_gettime(CLOCK_MONOTONIC, &end);
  program.samples.push_back({(Seconds(end) - Seconds(start)) * 1e3,
                             (Seconds(usage.ru_utime) + Seconds(usage.ru_stime)) * 1e3});
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Callgrind's summary goes to stderr and is merged into the pipe by 2>&1. The last "Collected :"
// line gives the count, and a non-zero status from pclose turns it into -1.
long long CountInstructions(Program& program) {
  std::string command = "valgrind --tool=callgrind --callgrind-out-file=/dev/null";
  for (const std::string& a : NextCommand(program)) command += " " + ShellQuoted(a);
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  long long count = -1;
  std::array<char, 512> line{};
  while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
    const char* found = std::strstr(line.data(), "Collected :");
    if (found != nullptr) count = std::atoll(found + std::strlen("Collected :"));
  }
  return pclose(pipe) == 0 ? count : -1;
}

// Round r begins with program r mod n, so three programs run A B C, then B C A, then C A B. The
// first failed start ends the measuring, and instructions are counted only after every timed start
// succeeded.
bool MeasureInTurn(const std::vector<Program*>& programs, int runs, bool callgrind) {
  for (Program* program : programs) program->samples.clear();
  bool ok = true;
  for (int round = 0; ok && round < runs; ++round) {
    for (size_t i = 0; ok && i < programs.size(); ++i) {
      ok = RunOnce(*programs[(round + i) % programs.size()]);
    }
  }
  for (size_t i = 0; ok && callgrind && i < programs.size(); ++i) {
    programs[i]->instructions = CountInstructions(*programs[i]);
  }
  return ok;
}

bool MeasureAlternately(Program& tool, Program& empty, int runs, bool callgrind) {
  return MeasureInTurn({&tool, &empty}, runs, callgrind);
}

// Gives the median and the minimum of the wall times and the mean of the CPU times.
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

// The CPU denominator is floored at 1e-9 so that a reported CPU time of zero does not divide by
// zero. The instruction ratio is printed only when both programs have a positive count.
void PrintRatio(const std::string& label, const Program& a, const Program& b) {
  const Summary x = Summarise(a), y = Summarise(b);
  std::printf("%-38s median %7.2fx    min %7.2fx    cpu %7.2fx", label.c_str(),
              x.wallMedian / y.wallMedian, x.wallMin / y.wallMin,
              x.cpuMean / std::max(y.cpuMean, 1e-9));
  if (a.instructions > 0 && b.instructions > 0) {
    std::printf("    instructions %.2fx",
                static_cast<double>(a.instructions) / static_cast<double>(b.instructions));
  }
  std::printf("\n");
}

void PrintComparison(const Program& tool, const Program& empty) {
  PrintRow(tool.label, Summarise(tool), tool.instructions);
  PrintRow(empty.label, Summarise(empty), empty.instructions);
  PrintRatio("ratio (tool / empty)", tool, empty);
}
