// The process command line on the emulated machine: GetCommandLineW builds
// the Windows command line from the host's argument vector as Wine does, so
// the tool sees the same text on both builds; CommandLineToArgvW splits it
// with the shell's rules; LocalFree releases the split block.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace emu {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// One argument, quoted and escaped as BuildCommandLine describes.
void AppendArgument(const std::u16string& argument, std::u16string* line) {
  bool hasBlank = argument.empty();
  bool hasQuote = false;
  for (char16_t c : argument) {
    hasBlank = hasBlank || IsBlank(c);
    hasQuote = hasQuote || c == u'"';
  }
  if (!hasBlank && !hasQuote) {
    *line += argument;
    return;
  }
  if (hasBlank) *line += u'"';
  size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
    } else {
      if (c == u'"') line->append(backslashes + 1, u'\\');
      backslashes = 0;
    }
    *line += c;
  }
  if (hasBlank) {
    line->append(backslashes, u'\\');
    *line += u'"';
  }
}

// The program's Windows path: under the root as mapped, elsewhere on the
// host as Wine shows it, on drive Z:.
std::u16string ProgramPath() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return u"C:\\ovrixcfg.exe";
  const std::string host(exe, static_cast<size_t>(n));
  std::u16string windows;
  if (ToWindowsPath(host, &windows)) return windows;
  windows = u"Z:" + FromUtf8(host);
  for (char16_t& c : windows) {
    if (c == u'/') c = u'\\';
  }
  return windows;
}

std::vector<std::u16string> HostArguments() {
  std::vector<std::u16string> arguments;
  std::string bytes;
  if (ReadWholeFile("/proc/self/cmdline", &bytes)) {
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find('\0', start);
      if (end == std::string::npos) end = bytes.size();
      arguments.push_back(FromUtf8(bytes.substr(start, end - start)));
      start = end + 1;
    }
  }
  if (arguments.empty()) arguments.emplace_back();
  arguments[0] = ProgramPath();
  return arguments;
}

// Splits a command line with the shell's rules. The program name (first
// argument) ends at the next quote when it starts with one, else at the
// first blank or tab, and knows no escapes. In the other arguments, 2n
// backslashes before a quote give n backslashes and the quote opens or
// closes quoting; 2n+1 give n backslashes and a literal quote; other
// backslashes are literal. In a run of quotes every third one counted from
// the opening quote is literal: "a""b c" is the two arguments a"b and c.
std::vector<std::u16string> Split(const char16_t* line) {
  std::vector<std::u16string> arguments(1);
  const char16_t* s = line;
  if (*s == u'"') {
    ++s;
    while (*s != 0 && *s != u'"') arguments[0] += *s++;
    if (*s == u'"') ++s;
  } else {
    while (*s != 0 && !IsBlank(*s)) arguments[0] += *s++;
  }
  while (IsBlank(*s)) ++s;
  if (*s == 0) return arguments;
  arguments.emplace_back();
  int quotes = 0;  // 1 while inside quotes
  size_t backslashes = 0;
  while (*s != 0) {
    if (IsBlank(*s) && quotes == 0) {
      while (IsBlank(*s)) ++s;
      if (*s != 0) arguments.emplace_back();
      backslashes = 0;
      continue;
    }
    std::u16string& argument = arguments.back();
    if (*s == u'"') {
      argument.resize(argument.size() - backslashes / 2);
      if (backslashes % 2 == 1) {
        argument.back() = u'"';
      } else {
        ++quotes;
      }
      backslashes = 0;
      for (++s; *s == u'"'; ++s) {
        if (++quotes == 3) {
          argument += u'"';
          quotes = 0;
        }
      }
      if (quotes == 2) quotes = 0;
      continue;
    }
    backslashes = *s == u'\\' ? backslashes + 1 : 0;
    argument += *s++;
  }
  return arguments;
}

}  // namespace

std::u16string BuildCommandLine(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0) {
      const bool quote =
          arguments[0].find_first_of(u" \t") != std::u16string::npos || arguments[0].empty();
      line += quote ? u"\"" + arguments[0] + u"\"" : arguments[0];
    } else {
      line += u' ';
      AppendArgument(arguments[i], &line);
    }
  }
  return line;
}

}  // namespace emu

const char16_t* plat::GetCommandLineW() {
  static const std::u16string line = emu::BuildCommandLine(emu::HostArguments());
  return line.c_str();
}

uint32_t plat::GetCurrentProcessId() { return static_cast<uint32_t>(getpid()); }

// The host's environment, read as UTF-8.
uint32_t plat::GetEnvironmentVariableW(const char16_t* name, char16_t* out, uint32_t size) {
  const char* value = std::getenv(emu::ToUtf8(name).c_str());
  if (value == nullptr) {
    emu::SetLastError(kErrorEnvVarNotFound);
    return 0;
  }
  const std::u16string text = emu::FromUtf8(value);
  if (out == nullptr || text.size() >= size) return static_cast<uint32_t>(text.size() + 1);
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return static_cast<uint32_t>(text.size());
}

// The block holds argumentCount + 1 pointers (the last one null) followed by
// the terminated strings. An empty command line gives the program's path.
char16_t** plat::CommandLineToArgvW(const char16_t* commandLine, int* argumentCount) {
  if (argumentCount == nullptr) {
    emu::SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  std::vector<std::u16string> arguments;
  if (commandLine == nullptr || *commandLine == 0) {
    arguments.push_back(emu::ProgramPath());
  } else {
    arguments = emu::Split(commandLine);
  }
  size_t characters = 0;
  for (const std::u16string& argument : arguments) characters += argument.size() + 1;
  const size_t pointerBytes = (arguments.size() + 1) * sizeof(char16_t*);
  void* block = std::malloc(pointerBytes + characters * sizeof(char16_t));
  if (block == nullptr) {
    emu::SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  auto** table = static_cast<char16_t**>(block);
  auto* text = reinterpret_cast<char16_t*>(static_cast<char*>(block) + pointerBytes);
  for (size_t i = 0; i < arguments.size(); ++i) {
    table[i] = text;
    arguments[i].copy(text, arguments[i].size());
    text[arguments[i].size()] = 0;
    text += arguments[i].size() + 1;
  }
  table[arguments.size()] = nullptr;
  *argumentCount = static_cast<int>(arguments.size());
  return table;
}

void plat::LocalFree(void* block) { std::free(block); }
