// Options are matched exactly (lower case, two dashes); a word that is no
// option is the command or one of its operands. "-" is an operand: the file
// on standard input.
#include "ctl/ctl_options.h"

#include "util/text.h"

namespace {

struct CommandName {
  const char16_t* name;
  CtlCommand command;
};

// Also holds "--help", so that option, found where the command is expected, selects kHelp just as
// the word help does.
constexpr CommandName kCommands[] = {
    {u"printers", CtlCommand::kPrinters}, {u"keys", CtlCommand::kKeys},
    {u"get", CtlCommand::kGet},           {u"export", CtlCommand::kExport},
    {u"test", CtlCommand::kTest},         {u"set", CtlCommand::kSet},
    {u"dsc", CtlCommand::kDsc},           {u"help", CtlCommand::kHelp},
    {u"--help", CtlCommand::kHelp},
};

// Records the reason and the word it names (nullptr when none) and returns false, so callers can
// return its result directly.
bool Refuse(CtlOptions* options, const char* fault, const char16_t* argument) {
  options->fault = fault;
  options->faultArgument = argument;
  return false;
}

CtlCommand CommandNamed(const char16_t* word) {
  for (const CommandName& row : kCommands) {
    if (TextEquals(row.name, word)) return row.command;
  }
  return CtlCommand::kNone;
}

// A flag that only one command takes.
bool FlagFits(const CtlOptions& options) {
  // Each of these flags belongs to one command; the same flag given with any other command refuses
  // the whole line.
  if (options.all && options.command != CtlCommand::kGet) return false;
  if (options.allPrinters && options.command != CtlCommand::kExport) return false;
  if (options.whatIf && options.command != CtlCommand::kSet) return false;
  // The instance names the printer; the operations always print JSON.
  if (options.command == CtlCommand::kDsc && (options.printer != nullptr || options.json)) {
    return false;
  }
  return true;
}

bool OperandsFit(CtlOptions* options) {
  const uint32_t count = options->operandCount;
  switch (options->command) {
    // Reached only when there were no words at all, since an unknown first word is already refused
    // while parsing.
    case CtlCommand::kNone: return Refuse(options, "no command given", nullptr);
    case CtlCommand::kGet:
      // Refuses keys given together with --all, and neither given: only all with no operands, or
      // keys without all, passes.
      if (options->all == (count != 0)) {
        return Refuse(options, "get takes keys, or --all", nullptr);
      }
      return true;
    case CtlCommand::kDsc:
      if (count != 1) {
        return Refuse(options, "dsc takes one operation: get, test, set, whatif or export",
                      nullptr);
      }
      return true;
    case CtlCommand::kTest:
    case CtlCommand::kSet:
      if (count != 1)
        return Refuse(options, "the command takes one file, or - for standard input", nullptr);
      return true;
    // printers, keys and export take no operands; help returns before this check, so it accepts
    // any.
    default:
      if (count != 0) return Refuse(options, "the command takes no operand", options->operands[0]);
      return true;
  }
}

}  // namespace

bool ParseCtlOptions(int argumentCount, char16_t** arguments, CtlOptions* options) {
  *options = CtlOptions{};
  for (int i = 0; i < argumentCount; ++i) {
    const char16_t* word = arguments[i];
    if (TextEquals(word, u"--printer")) {
      // --printer as the last word, or followed by an empty argument, is refused rather than
      // leaving a null or empty name.
      if (i + 1 >= argumentCount) return Refuse(options, "--printer needs a printer name", nullptr);
      options->printer = arguments[++i];
      if (options->printer[0] == 0)
        return Refuse(options, "--printer needs a printer name", nullptr);
    } else if (TextEquals(word, u"--json")) {
      options->json = true;
    } else if (TextEquals(word, u"--all")) {
      options->all = true;
    } else if (TextEquals(word, u"--all-printers")) {
      options->allPrinters = true;
    } else if (TextEquals(word, u"--what-if")) {
      options->whatIf = true;
    } else if (word[0] == u'-' && word[1] != 0 && options->command != CtlCommand::kNone &&
               CommandNamed(word) == CtlCommand::kNone) {
      return Refuse(options, "unknown option", word);
    } else if (options->command == CtlCommand::kNone) {
      options->command = CommandNamed(word);
      if (options->command == CtlCommand::kNone) return Refuse(options, "unknown command", word);
    } else if (options->operandCount < kMaxCtlOperands) {
      options->operands[options->operandCount++] = word;
    } else {
      return Refuse(options, "too many operands", word);
    }
  }
  // help skips the flag and operand checks, so any other words given with it are accepted.
  if (options->command == CtlCommand::kHelp) return true;
  if (!FlagFits(*options)) return Refuse(options, "an option the command does not take", nullptr);
  return OperandsFit(options);
}
