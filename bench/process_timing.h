// Whole-process timing shared by the benchmark drivers: a program is started
// with posix_spawn and reaped with wait4, so wall and CPU time of each start
// are known; callgrind counts its instructions (repeatable, unlike times).
#pragma once

#include <string>
#include <vector>

struct Sample {
  double wallMs;
  double cpuMs;
};

// A program with one or more command lines, taken in turn, one per start.
struct Program {
  std::string label;
  std::vector<std::vector<std::string>> commands;
  std::vector<Sample> samples;
  long long instructions = -1;
  size_t next = 0;
};

struct Summary {
  double wallMedian;
  double wallMin;
  double cpuMean;
};

// One start of the program's next command; false when it cannot be started
// or exits with a code other than 0.
bool RunOnce(Program& program);
// Instructions of one start of the program's next command; -1 when valgrind fails.
long long CountInstructions(Program& program);
// Clears the warm-up samples, then starts every program `runs` times, round
// by round, each round beginning with the next program in turn so that
// drifts hit all alike; with callgrind counts one start of each. False when
// a start fails.
bool MeasureInTurn(const std::vector<Program*>& programs, int runs, bool callgrind);
bool MeasureAlternately(Program& tool, Program& empty, int runs, bool callgrind);
Summary Summarise(const Program& program);
void PrintRow(const std::string& label, const Summary& summary, long long instructions);
// The tool's line, the empty process's line and their ratios.
void PrintComparison(const Program& tool, const Program& empty);
// One line of ratios of two measured programs.
void PrintRatio(const std::string& label, const Program& a, const Program& b);
