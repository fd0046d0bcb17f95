// Regenerating one feature of a printer description file of 100 KB, 1 MB
// and 10 MB, next to copying the same file through the same file calls (the
// whole read, then the replacement through a temporary file, flushed and
// moved over the old one). The two are measured alternately in one run;
// for each size the driver prints the median and minimum of each, their
// ratio, and the cost per megabyte, whose steadiness across the sizes shows
// linear growth. A third figure is the floor of any line-by-line rewrite:
// the copy plus one pass of the line reader over the bytes in memory.
//
// Usage: gpd_generate_bench [--runs N]. The machine is made under $TMPDIR
// (default /tmp).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "machine.h"
#include "platform/platform.h"
#include "printer/gpd_generator.h"
#include "printer/gpd_lines.h"
#include "util/files.h"

namespace {

constexpr char16_t kGpdPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax.gpd";

// A description file of about `size` bytes: a head with the markers, many
// ordinary feature blocks, and the ColorMode feature halfway.
std::string DescriptionOfSize(size_t size) {
  std::string bytes =
      "*GPDSpecVersion: \"1.0\"\r\n*GPDFileName: \"[%gpdfile]\"\r\n*ModelName: \"[%modelname]\"\r\n"
      "*MasterUnits: PAIR(1200, 1200)\r\n";
  bool colorWritten = false;
  for (int n = 0; bytes.size() < size; ++n) {
    if (!colorWritten && bytes.size() >= size / 2) {
      bytes += "*Feature: ColorMode\r\n{\r\n    *DefaultOption: Mono\r\n    *Option: Mono { }\r\n}\r\n";
      colorWritten = true;
    }
    bytes += "*Feature: InputBin" + std::to_string(n) +
             "\r\n{\r\n    *rcNameID: =PAPER_SOURCE_DISPLAY\r\n    *DefaultOption: AUTO\r\n"
             "    *Option: AUTO\r\n    {\r\n        *rcNameID: =AUTO_DISPLAY\r\n"
             "        *Command: CmdSelect { *Order: DOC_SETUP.8 *Cmd: \"<1B>&l7H\" }\r\n"
             "    }\r\n}\r\n*% 100% of the bins %d\r\n";
  }
  return bytes;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// One regeneration; the include list alternates so that the file changes.
bool Regenerate(int turn) {
  char16_t include[16] = {};
  std::memcpy(include, turn % 2 == 0 ? u"mono" : u"all", turn % 2 == 0 ? 10 : 8);
  GeneratorRequest request;
  request.dstgpdfile = kGpdPath;
  request.colormode = include;
  return GenerateGpdFile(&request) == 0;
}

// The same file calls without the generator: read whole, replace whole.
bool Copy() {
  char* bytes = nullptr;
  size_t size = 0;
  if (!ReadFileWhole(kGpdPath, size_t{1} << 30, &bytes, &size)) return false;
  const FilePiece contents{bytes, size};
  const bool replaced = ReplaceFileWhole(kGpdPath, &contents, 1, true);
  std::free(bytes);
  return replaced;
}

// The line reader's pass over the template, and nothing else.
double LineScanMilliseconds(const std::string& bytes) {
  const auto start = std::chrono::steady_clock::now();
  LineReader reader = MakeLineReader(bytes.data(), bytes.size());
  LineView line;
  size_t lines = 0;
  while (NextLine(&reader, &line)) lines += line.length != 0 ? 1 : 0;
  const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
  if (lines == 0) std::abort();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 30;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/ovrix-gpd-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 2;
  setenv("OVRIXEMU_ROOT", pattern.c_str(), 1);
  emu::ResetRoot();
  if (!plat::MachineInit() || !CreateFolderPath(kGpdPath, true)) return 2;
  std::string host;
  if (!emu::ToHostPath(kGpdPath, &host)) return 2;

  std::printf("%-8s %5s | %-21s | %-21s | %-13s | %-17s | %s\n", "size", "runs",
              "regenerate med / min", "copy med / min", "ratio med/min", "floor: copy+scan",
              "regenerate / copy per MB (median)");
  for (size_t size : {size_t{100} << 10, size_t{1} << 20, size_t{10} << 20}) {
    const std::string bytes = DescriptionOfSize(size);
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
    std::vector<double> regenerate, copy, scan;
    for (int turn = -2; turn < runs; ++turn) {  // two unmeasured warm-up rounds
      const bool regenerateFirst = turn % 2 == 0;
      for (int step = 0; step < 2; ++step) {
        const bool isRegenerate = (step == 0) == regenerateFirst;
        const auto start = std::chrono::steady_clock::now();
        if (!(isRegenerate ? Regenerate(turn) : Copy())) {
          std::fprintf(stderr, "gpd_generate_bench: a run failed\n");
          return 1;
        }
        const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
        if (turn >= 0) (isRegenerate ? regenerate : copy).push_back(ms);
      }
      if (turn >= 0) scan.push_back(LineScanMilliseconds(bytes));
    }
    const double megabytes = static_cast<double>(bytes.size()) / (1 << 20);
    const double floor = Median(copy) + Median(scan);
    std::printf("%-8zu %5d | %9.2f / %7.2f ms | %9.2f / %7.2f ms | %5.2f / %5.2f | %6.2f ms (%4.2fx) | %.2f / %.2f ms\n",
                bytes.size(), runs, Median(regenerate), Minimum(regenerate), Median(copy), Minimum(copy),
                Median(regenerate) / Median(copy), Minimum(regenerate) / Minimum(copy), floor,
                floor / Median(copy), Median(regenerate) / megabytes, Median(copy) / megabytes);
  }
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return 0;
}
