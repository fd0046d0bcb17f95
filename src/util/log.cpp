// Diagnostics: DebugPrint always goes to the debugger output; LogPrint reads
// section eventlog of the configuration file its caller names, on every
// message, and appends a time-stamped UTF-16LE line to the configured log
// file, or sends the bare message to the debugger output when no file is
// configured. Every failure is silent.
#include "util/log.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "util/files.h"

namespace {

constexpr char16_t kSection[] = u"eventlog";
constexpr size_t kDebugCapacity = 261;
constexpr size_t kMessageCapacity = 1025;  // at most 1024 characters of message

int32_t ReadFlag(const char16_t* key, const char16_t* file) {
  return static_cast<int32_t>(plat::GetPrivateProfileIntW(kSection, key, 0, file));
}

}  // namespace

// False, with logging off, when the configuration file is missing or names a
// bare file name as log file; true otherwise, even with every category off.
bool LoadLogConfig(const char16_t* file, LogConfig* config) {
  if (config == nullptr) return false;
  std::memset(config, 0, sizeof *config);
  if (file == nullptr || file[0] == 0 || !FileExists(file)) return false;
  plat::GetPrivateProfileStringW(kSection, u"logfile", u"", config->logFile, kTextCapacity, file);
  TrimBlanks(config->logFile);
  if (config->logFile[0] != 0 && plat::PathIsFileSpecW(config->logFile)) return false;
  config->marker = kLogMarker;
  if (ReadFlag(u"enable", file) != 0) {
    config->ui = config->render = config->ovrixsrv = config->portmon = config->setup = 1;
  } else {
    config->ui = ReadFlag(u"ui", file);
    config->render = ReadFlag(u"render", file);
    config->ovrixsrv = ReadFlag(u"ovrixsrv", file);
    config->portmon = ReadFlag(u"portmon", file);
    config->setup = ReadFlag(u"setup", file);
    config->uninstall = ReadFlag(u"uninstall", file);
  }
  return true;
}

void DebugPrint(const char16_t* format, ...) {
  char16_t* message = new (std::nothrow) char16_t[kDebugCapacity];
  if (message == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  FormatBoundedV(message, kDebugCapacity, format, arguments);
  va_end(arguments);
  plat::OutputDebugStringW(message);
  delete[] message;
}

// Logs in the ui category only; the message is cut at 1024 characters and
// the line end is added after the cut, so every entry ends with CR LF.
void LogPrint(const char16_t* configFile, const char16_t* format, ...) {
  LogConfig config;
  if (!LoadLogConfig(configFile, &config) || config.ui == 0) return;
  char16_t* message = new (std::nothrow) char16_t[kMessageCapacity + 2];
  if (message == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  FormatBoundedV(message, kMessageCapacity, format, arguments);
  va_end(arguments);
  if (config.logFile[0] != 0) {
    size_t length = TextLength(message);
    message[length++] = u'\r';
    message[length++] = u'\n';
    message[length] = 0;
    AppendLogLine(&config, message, static_cast<uint32_t>(length * sizeof(char16_t)));
  } else {
    plat::OutputDebugStringW(message);
  }
  delete[] message;
}

namespace {

// Opened to append, sharing reading and writing, so that runs at once and a
// reader never keep a line out; a handle that shares less is waited for a
// little, as the read guard waits.
plat::Handle OpenLogToAppend(const char16_t* path) {
  return OpenWaitingForSharing(path, plat::kFileAppendData,
                               plat::kFileShareRead | plat::kFileShareWrite, plat::kOpenExisting);
}

}  // namespace

// A new file appears whole with its byte-order mark; an existing one is
// extended as it is. The time and the text go in one write, so lines of
// runs at once never mix. False when there is nothing to write or the file
// cannot be made or opened (then nothing is written).
bool AppendLogLine(const LogConfig* config, const char16_t* text, uint32_t byteCount) {
  // A record that was never loaded names no log; a path of two characters
  // or fewer ("C:" or less) names no file.
  constexpr size_t kShortestLogPath = 3;
  if (config == nullptr || config->marker != kLogMarker ||
      TextLength(config->logFile, kTextCapacity) < kShortestLogPath || text == nullptr ||
      byteCount == 0) {
    return false;
  }
  plat::SystemTime now{};
  plat::GetLocalTime(&now);
  TextBuffer prefix;
  FormatBounded(prefix, kTextCapacity, u"%d:%02d:%02d---", now.wHour, now.wMinute, now.wSecond);
  const size_t prefixBytes = TextLength(prefix) * sizeof(char16_t);
  auto* line = static_cast<unsigned char*>(std::malloc(prefixBytes + byteCount));
  if (line == nullptr) return false;
  std::memcpy(line, prefix, prefixBytes);
  std::memcpy(line + prefixBytes, text, byteCount);
  bool written = false;
  if (CreateUnicodeFile(config->logFile)) {
    plat::Handle file = OpenLogToAppend(config->logFile);
    if (file != plat::kInvalidHandle) {
      const auto total = static_cast<uint32_t>(prefixBytes + byteCount);
      uint32_t done = 0;
      written = plat::WriteFile(file, line, total, &done) && done == total;
      plat::CloseHandle(file);
    }
  }
  std::free(line);
  return written;
}
