// One ovrixctl process: its options, the printer it works on and what it
// prints. Commands return the process's exit code.
#pragma once

#include <cstdint>

#include "ctl/console_output.h"
#include "ctl/ctl_options.h"
#include "util/text.h"

constexpr int kCtlExitDone = 0;       // done, or in the state asked for
constexpr int kCtlExitDrift = 1;      // test: not in state; set, get: a failed write or read
constexpr int kCtlExitBadInput = 2;   // command line, file or key
constexpr int kCtlExitNoPrinter = 3;  // no product printer, named or remembered

// The longest value a command prints: a message text or template whole.
constexpr size_t kCtlValueCapacity = 32768;

struct CtlSession {
  CtlOptions options;
  ConsoleOutput out;
  ConsoleOutput err;
  TextBuffer printer = {};  // the product printer the command works on
  TextBuffer remembered = {};
  TextBuffer logConfigFile = {};
};

// One line on standard error, formatted as FormatBounded formats.
void PrintError(CtlSession& session, const char16_t* format, ...);
// Text as UTF-8 on standard output (plain), or as a JSON string.
void PrintText(CtlSession& session, const char16_t* text, size_t maxUnits = kTextCapacity);
void PrintAscii(CtlSession& session, const char* text);
void PrintJsonString(CtlSession& session, const char16_t* text, size_t maxUnits = kTextCapacity);

// The printer the command works on: the one named, which must be the
// product's, or else the remembered one. kCtlExitDone when there is one.
int ChooseCtlPrinter(CtlSession& session);
// The names of the product's printers (at most capacity), as the spooler
// lists them; 0 when it does not.
constexpr uint32_t kMaxListedPrinters = 256;
uint32_t ListProductPrinters(CtlSession& session, TextBuffer* names, uint32_t capacity);
// Runs the command the options name.
int RunCtlCommand(CtlSession& session);

int RunPrintersCommand(CtlSession& session);
int RunKeysCommand(CtlSession& session);
int RunGetCommand(CtlSession& session);
int RunExportCommand(CtlSession& session);
int RunSetCommand(CtlSession& session);
int RunTestCommand(CtlSession& session);
int RunDscCommand(CtlSession& session);
