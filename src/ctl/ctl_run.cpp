// ovrixctl from its command line to its exit code: the options, the printer,
// the command, and then what it printed, on standard output and error.
#include "ctl/ctl_run.h"

#include <new>

#include "cfg/printer_memory.h"
#include "ctl/ctl_session.h"
#include "platform/platform.h"
#include "store/locations.h"

namespace {

// Printed on standard output for help, and on standard error after a refused command line.
constexpr const char kUsage[] =
    "usage: ovrixctl COMMAND [--printer NAME] [--json]\n"
    "  printers               the product's printers, the remembered one marked\n"
    "  keys                   every setting key\n"
    "  get KEY... | --all     the current value of each key\n"
    "  export [--all-printers] every key's value, as a file set takes\n"
    "  test FILE|-            is the printer as the file asks? (exit 1 when not)\n"
    "  set [--what-if] FILE|- applies a file of section.key=value lines; with\n"
    "                         --what-if, prints what it would change, changing nothing\n"
    "  dsc OPERATION          get, test, set, whatif or export of one JSON instance on\n"
    "                         standard input, as the DSC engine calls a resource\n"
    "exit codes: 0 done or in state, 1 drift or a failed write or read,\n"
    "            2 bad command line, file or key,\n"
    "            3 no product printer\n";

// Commands on one printer choose it first; printers, keys and export of
// every printer do not need one.
bool NeedsPrinter(const CtlOptions& options) {
  // test, set and dsc choose their printer themselves, set only after its file is checked; export
  // needs one unless every printer is exported.
  switch (options.command) {
    case CtlCommand::kPrinters:
    case CtlCommand::kKeys:
    case CtlCommand::kHelp:
    case CtlCommand::kTest:
    case CtlCommand::kDsc:
    case CtlCommand::kSet: return false;  // after its file is checked
    case CtlCommand::kExport: return !options.allPrinters;
    default: return true;
  }
}

int RunParsed(CtlSession& session) {
  // The config file and the remembered printer are read before any command runs, since choosing a
  // printer and the printers listing use them.
  GetProductConfigFile(session.logConfigFile);
  RecallPrinter(session.remembered);
  if (NeedsPrinter(session.options)) {
    const int chosen = ChooseCtlPrinter(session);
    // A failed choice returns its own exit code (2 or 3), with the reason already gathered for
    // standard error.
    if (chosen != kCtlExitDone) return chosen;
  }
  switch (session.options.command) {
    case CtlCommand::kPrinters: return RunPrintersCommand(session);
    case CtlCommand::kKeys: return RunKeysCommand(session);
    case CtlCommand::kGet: return RunGetCommand(session);
    case CtlCommand::kExport: return RunExportCommand(session);
    case CtlCommand::kSet: return RunSetCommand(session);
    case CtlCommand::kTest: return RunTestCommand(session);
    case CtlCommand::kDsc: return RunDscCommand(session);
    case CtlCommand::kHelp: PrintAscii(session, kUsage); return kCtlExitDone;
    case CtlCommand::kNone: break;
  }
  // kNone is refused while parsing, so this is reached only by a value outside the listed
  // commands.
  return kCtlExitBadInput;
}

int RunSession(CtlSession& session, int argumentCount, char16_t** arguments) {
  // The first argument is the program name, so parsing starts after it.
  if (!ParseCtlOptions(argumentCount - 1, arguments + 1, &session.options)) {
    if (session.options.faultArgument != nullptr) {
      TextBuffer fault;
      // The fault is ASCII; it is copied into a UTF-16 buffer so that %s can format it together
      // with the argument it names.
      CopyAscii(fault, kTextCapacity, session.options.fault);
      PrintError(session, u"%s: %s", fault, session.options.faultArgument);
    } else {
      TextBuffer fault;
      CopyAscii(fault, kTextCapacity, session.options.fault);
      PrintError(session, u"%s", fault);
    }
    // The usage text follows the fault line on the error buffer.
    PutJsonAscii(&session.err.text, kUsage);
    return kCtlExitBadInput;
  }
  return RunParsed(session);
}

}  // namespace

int RunControl() { return RunControlCommandLine(plat::GetCommandLineW()); }

int RunControlCommandLine(const char16_t* commandLine) {
  int argumentCount = 0;
  // Splits the command line by the Windows rules into an argument array that is later freed with
  // LocalFree.
  char16_t** arguments = plat::CommandLineToArgvW(commandLine, &argumentCount);
  auto* session = new (std::nothrow) CtlSession;
  // Standard output gets the full default capacity; standard error gets 1 MiB.
  if (arguments == nullptr || session == nullptr || !OpenConsoleOutput(&session->out) ||
      !OpenConsoleOutput(&session->err, 1u << 20)) {
    // Nothing has been gathered yet, so the message is written directly; running out of memory
    // here exits with 1.
    PrintErrorLine("ovrixctl: not enough memory");
    if (session != nullptr) {
      CloseConsoleOutput(&session->out);
      CloseConsoleOutput(&session->err);
    }
    delete session;
    plat::LocalFree(arguments);
    return kCtlExitDrift;
  }
  const int exitCode = RunSession(*session, argumentCount, arguments);
  const bool written = FlushConsoleOutput(&session->out, plat::kStdOutputHandle);
  // Standard output is flushed first, so a failure to write it can still be reported on standard
  // error, which is flushed next.
  if (!written) PrintError(*session, u"the output could not be written whole");
  FlushConsoleOutput(&session->err, plat::kStdErrorHandle);
  CloseConsoleOutput(&session->out);
  CloseConsoleOutput(&session->err);
  delete session;
  plat::LocalFree(arguments);
  // A command that succeeded but whose output was not written whole exits with 1; any other exit
  // code is kept.
  if (!written && exitCode == kCtlExitDone) return kCtlExitDrift;
  return exitCode;
}
