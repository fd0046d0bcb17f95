// Benchmark driver: the whole-process cost of `ovrixcfg "Qx Fax" -show` on a
// prepared emulated machine, side by side with a process that does nothing
// (empty_main), measured in one run. Both are started the same way
// (posix_spawn, then wait4), alternately, so that drifts of the machine hit
// both alike. Reports wall time and CPU time per run and, with --callgrind,
// the instruction counts valgrind measures (deterministic, unlike times).
//
// Usage: run_bench TOOL EMPTY GPD [--runs N] [--callgrind]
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
#include "machine.h"

namespace {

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
  Program tool{"ovrixcfg \"Qx Fax\" -show", {{argv[1], "Qx Fax", "-show"}}, {}};
  Program empty{"empty process", {{argv[2]}}, {}};
  // One start each before measuring: the first run creates the tool's
  // folders and memory file, and warms the page cache for both.
  bool ok = RunOnce(tool) && RunOnce(empty);
  ok = ok && MeasureAlternately(tool, empty, runs, callgrind);
  std::error_code error;
  std::filesystem::remove_all(temp, error);
  if (!ok) {
    std::fprintf(stderr, "run_bench: a run failed or exited with a code other than 0\n");
    return 1;
  }

  std::printf("%d runs each, alternating\n", runs);
  PrintComparison(tool, empty);
  return 0;
}
