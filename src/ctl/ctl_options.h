// ovrixctl's command line: a command, its operands and the options every
// command takes, in any order.
#pragma once

#include <cstdint>

enum class CtlCommand : uint8_t {
  kNone,
  kPrinters,
  kKeys,
  kGet,
  kExport,
  kTest,
  kSet,
  kDsc,
  kHelp
};

constexpr uint32_t kMaxCtlOperands = 256;

struct CtlOptions {
  CtlCommand command = CtlCommand::kNone;
  const char16_t* printer = nullptr;  // --printer NAME; nullptr: the remembered printer
  bool json = false;                  // --json
  bool all = false;                   // get --all
  bool allPrinters = false;           // export --all-printers
  bool whatIf = false;                // set --what-if
  const char16_t* operands[kMaxCtlOperands] = {};  // keys for get; the file for test and set
  uint32_t operandCount = 0;
  // Why the command line was refused (ASCII), with the argument it names.
  const char* fault = nullptr;
  const char16_t* faultArgument = nullptr;
};

// Reads the arguments after the program name. False, with fault set, when
// they do not make one valid command.
bool ParseCtlOptions(int argumentCount, char16_t** arguments, CtlOptions* options);
