// Diagnostics: DebugPrint always goes to the debugger output; LogPrint obeys
// section eventlog of the configuration file its caller names and writes
// time-stamped UTF-16LE lines.
#pragma once

#include <cstdint>

#include "util/text.h"

constexpr uint32_t kLogMarker = 0x12349876u;

struct LogConfig {
  uint32_t marker;
  int32_t ui;
  int32_t render;
  int32_t ovrixsrv;
  int32_t portmon;
  int32_t setup;
  int32_t uninstall;
  char16_t logFile[kTextCapacity];
};

// Section eventlog of the configuration file (the install's configure.ini,
// named by the caller: empty or nullptr when there is none).
bool LoadLogConfig(const char16_t* configFile, LogConfig* config);
void DebugPrint(const char16_t* format, ...);
// Reads the configuration afresh for every message, so a log switched on or
// off takes effect at once.
void LogPrint(const char16_t* configFile, const char16_t* format, ...);
bool AppendLogLine(const LogConfig* config, const char16_t* text, uint32_t byteCount);
