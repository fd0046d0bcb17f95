// Process entry of ovrixemu on Linux: UTF-8 arguments in, UTF-8 text out.
#include <cstdio>
#include <string>
#include <vector>

#include "ovrixemu.h"

// Converts each argument after the program name to UTF-16 and hands them to RunOvrixEmu.
int main(int argc, char** argv) {
  std::vector<std::u16string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 1; i < argc; ++i) args.push_back(Utf16Of(argv[i]));
  std::vector<const char16_t*> pointers;
  pointers.reserve(args.size());
  // These pointers stay valid only while args is not changed, so args must not grow after this
  // loop.
  for (const std::u16string& a : args) pointers.push_back(a.c_str());
  std::string out;
  std::string err;
  int code = RunOvrixEmu(static_cast<int>(pointers.size()), pointers.data(), &out, &err);
  // Output is written only once the run ends, stdout before stderr.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
