// Diagnostics: DebugPrint always goes to the debugger output; LogPrint reads
// section eventlog of the configuration file its caller names, on every
// message, and appends a time-stamped UTF-16LE line to the configured log file, or sends the bare
// message to the debugger output when no file is configured. Every failure
// is silent.
#include "util/log.h"

#include <cstdarg>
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
  if (!LoadLogConfig(configFile, &config) || config.marker != kLogMarker || config.ui == 0) return;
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

// A new file gets the byte-order mark first; an existing one is extended
// as it is. False when there is nothing to write or the file cannot be
// opened (then nothing is written).
bool AppendLogLine(const LogConfig* config, const char16_t* text, uint32_t byteCount) {
  if (config == nullptr || TextLength(config->logFile, kTextCapacity) <= 2 || text == nullptr ||
      byteCount == 0) {
    return false;
  }
  const bool existed = FileExists(config->logFile);
  plat::Handle file = plat::CreateFileW(config->logFile, plat::kGenericWrite, plat::kFileShareNone,
                                        plat::kOpenAlways, plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return false;
  uint32_t written = 0;
  if (!existed) {
    static const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
    plat::WriteFile(file, kByteOrderMark, sizeof kByteOrderMark, &written);
  }
  plat::SetFilePointerEx(file, 0, nullptr, plat::kFileEnd);
  plat::SystemTime now{};
  plat::GetLocalTime(&now);
  TextBuffer prefix;
  FormatBounded(prefix, kTextCapacity, u"%d:%02d:%02d---", now.wHour, now.wMinute, now.wSecond);
  plat::WriteFile(file, prefix, static_cast<uint32_t>(TextLength(prefix) * sizeof(char16_t)),
                  &written);
  plat::WriteFile(file, text, byteCount, &written);
  plat::CloseHandle(file);
  return true;
}
