// What ovrixctl prints: UTF-8 gathered in memory, then written to standard
// output or standard error at once. A console gets the text as its wide
// characters instead, so any script shows right whatever its code page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/json_text.h"

struct ConsoleOutput {
  JsonOutput text{nullptr, 0, 0, false};
};

// Room for the largest listing: every key of 256 printers, each with a
// message text of 32,767 characters.
constexpr size_t kConsoleOutputCapacity = 16u << 20;

bool OpenConsoleOutput(ConsoleOutput* output, size_t capacity = kConsoleOutputCapacity);
void CloseConsoleOutput(ConsoleOutput* output);
// Writes what was gathered to the standard handle (plat::kStdOutputHandle or
// kStdErrorHandle) and empties the buffer; false when it could not be
// written, or did not all fit in the buffer (what fitted is written).
bool FlushConsoleOutput(ConsoleOutput* output, uint32_t standardHandle);
// One line of ASCII text on standard error, for a message before anything
// was gathered (or when memory ran out).
void PrintErrorLine(const char* text);
