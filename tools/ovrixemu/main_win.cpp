// Process entry of ovrixemu on Windows (console, -municode): UTF-16
// arguments in, UTF-8 text out.
#include <cstdio>
#include <string>
#include <vector>

#include "ovrixemu.h"

// The entry -municode makes the C runtime call.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  std::vector<const char16_t*> pointers;
  for (int i = 1; i < argc; ++i) pointers.push_back(reinterpret_cast<const char16_t*>(argv[i]));
  std::string out;
  std::string err;
  int code = RunOvrixEmu(static_cast<int>(pointers.size()), pointers.data(), &out, &err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
