// The commands of ovrixemu: a table of command names and handlers, argument
// parsing, and readable output. Spooler results are read with the same
// size-then-fetch protocol the tool uses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "machine.h"
#include "ovrixemu.h"
#include "platform/platform.h"

namespace {

// Exit codes returned by RunOvrixEmu: the command worked, the operation failed, or the command
// line was wrong.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Used by add-printer when no --driver is given.
constexpr char16_t kDefaultDriverName[] = u"Ovrix Virtual Printer Driver";

// Added to the error output after each usage complaint, and to normal output for help.
constexpr char kUsageText[] =
    "usage: ovrixemu COMMAND [ARGUMENTS]\n"
    "  init                                  prepare the machine (again), print its folder\n"
    "  root                                  print the machine's folder\n"
    "  add-printer NAME --driver-data FILE [--driver DRIVERNAME]\n"
    "              [--connection] [--no-user-devmode] [--replace-driver]\n"
    "                                        the driver name defaults to\n"
    "                                        \"Ovrix Virtual Printer Driver\"; a driver\n"
    "                                        installed with another data file is only\n"
    "                                        replaced with --replace-driver\n"
    "  remove-printer NAME\n"
    "  printers                              name, driver, data file, local/connection\n"
    "  path WINPATH                          the host path of a Windows path\n"
    "  devmode NAME --level 8|9 [MEMBER=VALUE ...]\n"
    "                                        members: dmFields dmOrientation dmPaperSize\n"
    "                                        dmPrintQuality dmYResolution dmColor dmFormName\n"
    "  forms [PRINTER]                       name, size (thousandths of a mm), kind\n"
    "  default [NAME]                        print (or set) the default printer\n"
    "  hold WINPATH [--share none|read|write|both] [--write]\n"
    "                                        keep the file open (for reading, or reading and\n"
    "                                        writing) until standard input ends; prints\n"
    "                                        \"held\" once it is open\n"
    "  set-uninstall-string TEXT\n"
    "  remove-uninstall-string\n"
    "The emulated machine is the folder $OVRIXEMU_ROOT, else $XDG_DATA_HOME/ovrixemu,\n"
    "else ~/.local/share/ovrixemu.\n";

// out and err belong to the caller and are only ever appended to.
struct Context {
  std::vector<std::u16string> args;  // after the command name
  std::string* out;
  std::string* err;
};

int Usage(Context& c, const std::string& message) {
  *c.err += "ovrixemu: " + message + "\n" + kUsageText;
  return kUsage;
}

// Reports plat::GetLastError as it is at this moment, so this must be called straight after the
// failing platform call, before any other call can set a new error.
int Failed(Context& c, const std::string& message) {
  *c.err += "ovrixemu: " + message + " (error " + std::to_string(plat::GetLastError()) + ")\n";
  return kFailed;
}

// Converts to UTF-8 and adds double quotes, without escaping any quotes inside the text.
std::string Quoted(const std::u16string& text) { return "\"" + Utf8Of(text.c_str()) + "\""; }

// A spooler result fetched with the size protocol: asks for the size, then
// fetches into a buffer of that size. Empty on failure; a call that needs no
// bytes at all (an empty list, which the emulated spooler reports as a
// shortfall of zero bytes) gives a small zeroed buffer.
template <typename Call>
std::vector<uint8_t> FetchSpoolerData(Call call) {
  uint32_t needed = 0;
  // Success with no buffer at all means there is nothing to fetch. The zeroed buffer stays
  // non-empty, because callers treat an empty result as failure.
  if (call(nullptr, 0, &needed)) return std::vector<uint8_t>(16, 0);
  // Only a buffer shortfall leads to the second call; any other error is failure.
  if (plat::GetLastError() != plat::kErrorInsufficientBuffer) return {};
  if (needed == 0) return std::vector<uint8_t>(16, 0);
  std::vector<uint8_t> buffer(needed, 0);
  // The second call writes the real size back into needed; if this call fails, the result is empty
  // as well.
  if (!call(buffer.data(), needed, &needed)) return {};
  return buffer;
}

// The local and connected printers (PRINTER_INFO_2W records); empty when
// the listing fails.
std::vector<uint8_t> ListPrinters(uint32_t* returned) {
  // returned is set by the spooler through the captured pointer; callers walk that many records
  // rather than judging by the buffer size.
  constexpr uint32_t kFlags = plat::kPrinterEnumLocal | plat::kPrinterEnumConnections;
  return FetchSpoolerData([&](uint8_t* b, uint32_t s, uint32_t* n) {
    return plat::EnumPrintersW(kFlags, 2, b, s, n, returned);
  });
}

// Opens a printer for the length of a command, for use or with all rights.
struct OpenPrinter {
  // Stays null when opening fails, and every caller checks for that before using it.
  plat::Handle handle = nullptr;
  // An access of 0 asks for the default rights; the pointer members of the defaults are null.
  explicit OpenPrinter(const std::u16string& name, uint32_t access = 0) {
    const plat::PrinterDefaultsW defaults{nullptr, nullptr, access};
    if (!plat::OpenPrinterW(name.c_str(), &handle, &defaults)) handle = nullptr;
  }
  ~OpenPrinter() {
    if (handle != nullptr) plat::ClosePrinter(handle);
  }
  // Copying is deleted, so each handle is closed exactly once, by the destructor.
  OpenPrinter(const OpenPrinter&) = delete;
  OpenPrinter& operator=(const OpenPrinter&) = delete;
};

// Decimal or 0x-hexadecimal, within [low, high].
bool ParseNumber(const std::u16string& text, int64_t low, int64_t high, int64_t* value) {
  // Accepts an optional minus and then a 0x or 0X prefix, but the prefix counts only when at least
  // one character follows it; "0x" alone reads in base 10 and fails on the 'x'.
  size_t i = 0;
  bool negative = !text.empty() && text[0] == u'-';
  if (negative) ++i;
  int base = 10;
  if (text.size() > i + 2 && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // An empty text, "-" or "0x" with nothing after it has no digits left, so it is refused.
  if (i == text.size()) return false;
  int64_t result = 0;
  for (; i < text.size(); ++i) {
    char16_t ch = text[i];
    // Non-hex characters get 99 so they fail the base check; hex letters fail it in base 10, so
    // "1a" is refused.
    int digit = ch >= u'0' && ch <= u'9'   ? ch - u'0'
                : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10
                                           : 99;
    if (digit >= base) return false;
    result = result * base + digit;
    // Values are capped at 2^40 so the int64 product cannot overflow; anything larger is refused
    // whatever the range.
    if (result > (int64_t{1} << 40)) return false;
  }
  *value = negative ? -result : result;
  // The sign is applied before the range check, so "-0x10" is -16 and must lie within [low, high].
  return *value >= low && *value <= high;
}

// ---- init, printers -------------------------------------------------------

int CmdInit(Context& c) {
  if (!c.args.empty()) return Usage(c, "init takes no arguments");
  if (!plat::MachineInit()) return Failed(c, "cannot prepare the machine");
  std::string folder;
  // The folder is printed only when MachineFolderOf reports one; the command still succeeds when
  // it does not.
  if (MachineFolderOf(&folder)) *c.out += "machine folder: " + folder + "\n";
  return kOk;
}

int CmdRoot(Context& c) {
  if (!c.args.empty()) return Usage(c, "root takes no arguments");
  std::string folder;
  *c.out += MachineFolderOf(&folder) ? folder + "\n" : "this machine itself (no emulation)\n";
  return kOk;
}

std::u16string FileNameOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  // Either separator counts, so both Windows paths and host paths lose their directories.
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string DataFileOf(const char16_t* printerName) {
  // "?" means the printer could not be opened or its driver record could not be read; an empty
  // result means the driver names no data file.
  OpenPrinter printer(printerName);
  if (printer.handle == nullptr) return u"?";
  std::vector<uint8_t> data = FetchSpoolerData([&](uint8_t* b, uint32_t s, uint32_t* n) {
    return plat::GetPrinterDriverW(printer.handle, 3, b, s, n);
  });
  // This also refuses the 16-byte zeroed buffer that FetchSpoolerData gives when nothing needs
  // fetching.
  if (data.size() < sizeof(plat::DriverInfo3W)) return u"?";
  const auto* info = reinterpret_cast<const plat::DriverInfo3W*>(data.data());
  return info->pDataFile != nullptr ? info->pDataFile : u"";
}

// The data file that an installed driver of this name uses, found through
// the first printer of that driver; empty when no printer uses it.
std::u16string InstalledDataFileOf(const std::u16string& driver) {
  uint32_t returned = 0;
  std::vector<uint8_t> data = ListPrinters(&returned);
  if (data.empty()) return {};
  const auto* records = reinterpret_cast<const plat::PrinterInfo2W*>(data.data());
  for (uint32_t i = 0; i < returned; ++i) {
    const plat::PrinterInfo2W& p = records[i];
    // Driver names are compared case-insensitively, and only the first printer found with that
    // driver is consulted.
    if (p.pPrinterName != nullptr && p.pDriverName != nullptr &&
        plat::lstrcmpiW(p.pDriverName, driver.c_str()) == 0)
      return DataFileOf(p.pPrinterName);
  }
  return {};
}

// Installing a driver replaces its data file for every printer of that
// driver; a different file under a name already in use is almost always a
// forgotten --driver, so it needs to be asked for.
bool ReplacesAnotherDataFile(Context& c, const std::u16string& name, const std::u16string& driver,
                             const std::u16string& dataFile) {
  // With no printer using the driver there is nothing to clash with, so the addition goes ahead.
  const std::u16string installed = InstalledDataFileOf(driver);
  if (installed.empty()) return false;
  const std::u16string installedName = FileNameOf(installed);
  // Only file names are compared, case-insensitively, so the same file name in different
  // directories counts as the same data file.
  if (plat::lstrcmpiW(installedName.c_str(), FileNameOf(dataFile).c_str()) == 0) return false;
  *c.err += "ovrixemu: driver " + Quoted(driver) + " is installed with the data file " +
            Quoted(installedName) + "; adding " + Quoted(name) + " with " +
            Quoted(FileNameOf(dataFile)) +
            " would replace it for every printer of that driver (give the printer its own "
            "--driver name, or add --replace-driver)\n";
  // The explanation is already in err, so the caller returns kFailed without a second message.
  return true;
}

int CmdAddPrinter(Context& c) {
  std::u16string name;
  std::u16string dataFile;
  std::u16string driver = kDefaultDriverName;
  bool connection = false;
  bool userDevMode = true;
  bool replaceDriver = false;
  // Options may come anywhere. An option that needs a value but stands last falls through to the
  // "--" branch and is reported as incomplete. The first other argument is the name, and any
  // further one is an error.
  for (size_t i = 0; i < c.args.size(); ++i) {
    const std::u16string& a = c.args[i];
    bool hasValue = i + 1 < c.args.size();
    if (a == u"--driver-data" && hasValue) dataFile = c.args[++i];
    else if (a == u"--driver" && hasValue) driver = c.args[++i];
    else if (a == u"--connection") connection = true;
    else if (a == u"--no-user-devmode") userDevMode = false;
    else if (a == u"--replace-driver") replaceDriver = true;
    else if (a.rfind(u"--", 0) == 0) return Usage(c, "unknown or incomplete option " + Quoted(a));
    else if (name.empty()) name = a;
    else return Usage(c, "unexpected argument " + Quoted(a));
  }
  if (name.empty()) return Usage(c, "add-printer needs a printer name");
  if (dataFile.empty()) return Usage(c, "add-printer needs --driver-data FILE");
  // Catches an explicit --driver "".
  if (driver.empty()) return Usage(c, "--driver needs a name");
  // The clash check comes before the printer is added, so a refused addition changes nothing.
  if (!replaceDriver && ReplacesAnotherDataFile(c, name, driver, dataFile)) return kFailed;
  plat::PrinterSetup setup{name.c_str(), driver.c_str(), dataFile.c_str(), connection, userDevMode};
  if (!plat::MachineAddPrinter(setup)) return Failed(c, "cannot add printer " + Quoted(name));
  return kOk;
}

int CmdRemovePrinter(Context& c) {
  if (c.args.size() != 1) return Usage(c, "remove-printer needs exactly one printer name");
  if (!plat::MachineRemovePrinter(c.args[0].c_str()))
    return Failed(c, "cannot remove printer " + Quoted(c.args[0]));
  return kOk;
}

int CmdPrinters(Context& c) {
  if (!c.args.empty()) return Usage(c, "printers takes no arguments");
  uint32_t returned = 0;
  std::vector<uint8_t> data = ListPrinters(&returned);
  if (data.empty()) return Failed(c, "cannot list the printers");
  const auto* records = reinterpret_cast<const plat::PrinterInfo2W*>(data.data());
  for (uint32_t i = 0; i < returned; ++i) {
    const plat::PrinterInfo2W& p = records[i];
    // Records without a name are skipped. Each remaining line opens the printer again through
    // DataFileOf, and shows "?" when that fails.
    if (p.pPrinterName == nullptr) continue;
    // A printer with the network attribute is listed as a connection; all others are local.
    const char* kind =
        (p.Attributes & plat::kPrinterAttributeNetwork) != 0 ? "connection" : "local";
    *c.out += Utf8Of(p.pPrinterName) + "\t" + Utf8Of(p.pDriverName ? p.pDriverName : u"") + "\t" +
              Utf8Of(DataFileOf(p.pPrinterName).c_str()) + "\t" + kind + "\n";
  }
  return kOk;
}

int CmdPath(Context& c) {
  if (c.args.size() != 1) return Usage(c, "path needs exactly one Windows path");
  std::string host;
  if (!HostPathOf(c.args[0].c_str(), &host)) return Failed(c, "cannot map " + Quoted(c.args[0]));
  *c.out += host + "\n";
  return kOk;
}

// ---- device modes ---------------------------------------------------------

struct IntMember {
  const char16_t* name;
  // Each offset is applied to a DevModeW through IntMemberOf and PrintDevMode, which both read the
  // member as 16 bits.
  size_t offset;  // an int16_t member of DevModeW
};
constexpr IntMember kIntMembers[] = {
    {u"dmOrientation", offsetof(plat::DevModeW, dmOrientation)},
    {u"dmPaperSize", offsetof(plat::DevModeW, dmPaperSize)},
    {u"dmPrintQuality", offsetof(plat::DevModeW, dmPrintQuality)},
    {u"dmYResolution", offsetof(plat::DevModeW, dmYResolution)},
    {u"dmColor", offsetof(plat::DevModeW, dmColor)},
};
// The build fails if a member is added or removed without this count being updated.
static_assert(std::size(kIntMembers) == 5);

int16_t* IntMemberOf(plat::DevModeW* dm, const IntMember& m) {
  // Works through byte offsets, so one table serves all five members.
  return reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(dm) + m.offset);
}

// Applies one MEMBER=VALUE; an empty result means done, else the complaint.
std::string ApplyMember(plat::DevModeW* dm, const std::u16string& assignment) {
  // The split is at the first '=', so the value itself may contain '='.
  size_t equals = assignment.find(u'=');
  if (equals == std::u16string::npos) return "expected MEMBER=VALUE, got " + Quoted(assignment);
  const std::u16string member = assignment.substr(0, equals);
  const std::u16string value = assignment.substr(equals + 1);
  int64_t number = 0;
  if (member == u"dmFields") {
    // Decimal or 0x-hexadecimal, across the full unsigned 32-bit range.
    if (!ParseNumber(value, 0, UINT32_MAX, &number)) return "bad dmFields value " + Quoted(value);
    dm->dmFields = static_cast<uint32_t>(number);
    return {};
  }
  if (member == u"dmFormName") {
    // One element is kept back for the terminator, so the name must be shorter than the array.
    if (value.size() >= std::size(dm->dmFormName)) return "dmFormName is limited to 31 characters";
    // The array is zeroed first, so no characters of a longer earlier name stay behind the new
    // one.
    std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
    std::memcpy(dm->dmFormName, value.data(), value.size() * sizeof(char16_t));
    return {};
  }
  for (const IntMember& m : kIntMembers) {
    // Member names must match exactly, including case.
    if (member != m.name) continue;
    if (!ParseNumber(value, INT16_MIN, INT16_MAX, &number))
      return "bad 16-bit value " + Quoted(value) + " for " + Quoted(member);
    *IntMemberOf(dm, m) = static_cast<int16_t>(number);
    return {};
  }
  return "unknown member " + Quoted(member);
}

void PrintDevMode(Context& c, const plat::DevModeW& dm) {
  char fields[16];
  // Eight hexadecimal digits, so single bits are easy to read.
  std::snprintf(fields, sizeof fields, "0x%08x", static_cast<unsigned>(dm.dmFields));
  *c.out += std::string("dmFields=") + fields + "\n";
  for (const IntMember& m : kIntMembers) {
    int16_t value = 0;
    // memcpy reads the member without relying on the alignment of the computed address.
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&dm) + m.offset, sizeof value);
    *c.out += Utf8Of(m.name) + "=" + std::to_string(value) + "\n";
  }
  // One element longer than the field and zeroed, so a name that fills the field without a
  // terminator still ends.
  char16_t formName[sizeof dm.dmFormName / sizeof(char16_t) + 1] = {};
  std::memcpy(formName, dm.dmFormName, sizeof dm.dmFormName);
  *c.out += "dmFormName=" + Utf8Of(formName) + "\n";
}

int CmdDevMode(Context& c) {
  std::u16string name;
  int64_t level = 0;
  std::vector<std::u16string> assignments;
  // The first argument that is not an option is the printer name, and every later one is a
  // MEMBER=VALUE assignment.
  for (size_t i = 0; i < c.args.size(); ++i) {
    const std::u16string& a = c.args[i];
    if (a == u"--level") {
      if (i + 1 >= c.args.size() || !ParseNumber(c.args[++i], 8, 9, &level))
        return Usage(c, "--level needs 8 or 9");
    } else if (a.rfind(u"--", 0) == 0) {
      return Usage(c, "unknown option " + Quoted(a));
    } else if (name.empty()) {
      name = a;
    } else {
      assignments.push_back(a);
    }
  }
  // A level of 0 means --level was never given, since ParseNumber accepts only 8 or 9.
  if (name.empty() || level == 0) return Usage(c, "devmode needs a printer name and --level 8|9");
  const auto lvl = static_cast<uint32_t>(level);
  // Storing the printer-wide defaults needs administer rights.
  OpenPrinter printer(name, assignments.empty() ? 0 : plat::kPrinterAllAccess);
  if (printer.handle == nullptr) return Failed(c, "cannot open printer " + Quoted(name));
  std::vector<uint8_t> data = FetchSpoolerData([&](uint8_t* b, uint32_t s, uint32_t* n) {
    return plat::GetPrinterW(printer.handle, lvl, b, s, n);
  });
  // A short or empty result, including the zeroed buffer for no data, is treated as a failed read.
  if (data.size() < sizeof(plat::PrinterInfo8W)) return Failed(c, "cannot read the device mode");
  auto* info = reinterpret_cast<plat::PrinterInfo8W*>(data.data());
  if (info->pDevMode == nullptr) {
    *c.err += "ovrixemu: printer " + Quoted(name) + " keeps no level-" + std::to_string(lvl) +
              " device mode\n";
    return kFailed;
  }
  // pDevMode points into data, so each assignment edits the fetched buffer in place. The first bad
  // one stops the command before anything is stored.
  for (const std::u16string& a : assignments) {
    std::string complaint = ApplyMember(info->pDevMode, a);
    if (!complaint.empty()) return Usage(c, complaint);
  }
  // The same buffer is written back only when something changed; a plain read stores nothing.
  if (!assignments.empty() && !plat::SetPrinterW(printer.handle, lvl, data.data()))
    return Failed(c, "cannot store the device mode");
  // The printed values come from the edited buffer, not from a fresh read.
  PrintDevMode(c, *info->pDevMode);
  return kOk;
}

// ---- forms, default printer, uninstall value ------------------------------

// Forms belong to the machine but are reached through a printer: the one
// named, else the default printer, else the first one listed.
std::u16string PrinterForForms(Context& c) {
  if (!c.args.empty()) return c.args[0];
  char16_t name[plat::kMaxPath] = {};
  // The size goes in as the capacity in characters, and the call sets it.
  uint32_t size = plat::kMaxPath;
  if (plat::GetDefaultPrinterW(name, &size)) return name;
  uint32_t returned = 0;
  std::vector<uint8_t> data = ListPrinters(&returned);
  // An empty result makes CmdForms report that there is no printer to use.
  if (returned == 0 || data.empty()) return {};
  return reinterpret_cast<const plat::PrinterInfo2W*>(data.data())->pPrinterName;
}

int CmdForms(Context& c) {
  if (c.args.size() > 1) return Usage(c, "forms takes at most one printer name");
  const std::u16string printerName = PrinterForForms(c);
  if (printerName.empty()) return Failed(c, "no printer to read the forms through");
  OpenPrinter printer(printerName);
  if (printer.handle == nullptr) return Failed(c, "cannot open printer " + Quoted(printerName));
  uint32_t returned = 0;
  std::vector<uint8_t> data = FetchSpoolerData([&](uint8_t* b, uint32_t s, uint32_t* n) {
    return plat::EnumFormsW(printer.handle, b, s, n, &returned);
  });
  if (data.empty()) return Failed(c, "cannot list the forms");
  const auto* forms = reinterpret_cast<const plat::FormInfo1W*>(data.data());
  for (uint32_t i = 0; i < returned; ++i) {
    // Any Flags value other than the builtin or printer value is listed as user.
    const char* kind = forms[i].Flags == plat::kFormBuiltin   ? "builtin"
                       : forms[i].Flags == plat::kFormPrinter ? "printer"
                                                              : "user";
    *c.out += Utf8Of(forms[i].pName) + "\t" + std::to_string(forms[i].Size.cx) + "x" +
              std::to_string(forms[i].Size.cy) + "\t" + kind + "\n";
  }
  return kOk;
}

int CmdDefault(Context& c) {
  if (c.args.size() > 1) return Usage(c, "default takes at most one printer name");
  if (c.args.size() == 1) {
    if (!plat::SetDefaultPrinterW(c.args[0].c_str()))
      return Failed(c, "cannot make " + Quoted(c.args[0]) + " the default printer");
    return kOk;
  }
  char16_t name[plat::kMaxPath] = {};
  uint32_t size = plat::kMaxPath;
  // With no default printer the command fails instead of printing an empty line.
  if (!plat::GetDefaultPrinterW(name, &size)) return Failed(c, "no default printer");
  *c.out += Utf8Of(name) + "\n";
  return kOk;
}

int CmdSetUninstallString(Context& c) {
  if (c.args.size() != 1) return Usage(c, "set-uninstall-string needs exactly one text");
  if (!plat::MachineSetUninstallString(c.args[0].c_str()))
    return Failed(c, "cannot set the uninstall value");
  return kOk;
}

int CmdRemoveUninstallString(Context& c) {
  if (!c.args.empty()) return Usage(c, "remove-uninstall-string takes no arguments");
  // A null text asks MachineSetUninstallString to remove the value rather than set it.
  if (!plat::MachineSetUninstallString(nullptr))
    return Failed(c, "cannot remove the uninstall key");
  return kOk;
}

struct ShareName {
  const char16_t* name;
  uint32_t share;
};

// Sharing words for --share; "none" lets no other opener share the file.
constexpr ShareName kShareNames[] = {
    {u"none", plat::kFileShareNone},
    {u"read", plat::kFileShareRead},
    {u"write", plat::kFileShareWrite},
    {u"both", plat::kFileShareRead | plat::kFileShareWrite},
};

// Holds a file open as another program would (a backup or a virus scanner).
// The "held" line goes out at once, not with the rest of the output, since
// whoever started the command waits for it before going on.
int CmdHold(Context& c) {
  if (c.args.empty()) return Usage(c, "hold needs a path");
  uint32_t access = plat::kGenericRead;
  uint32_t share = plat::kFileShareNone;
  // The path must come first and the options after it; when --share appears more than once, the
  // last one wins.
  for (size_t i = 1; i < c.args.size(); ++i) {
    if (c.args[i] == u"--write") {
      access |= plat::kGenericWrite;
      continue;
    }
    if (c.args[i] != u"--share" || i + 1 == c.args.size()) return Usage(c, "hold: bad option");
    const std::u16string& wanted = c.args[++i];
    const ShareName* found = nullptr;
    for (const ShareName& entry : kShareNames) {
      if (wanted == entry.name) found = &entry;
    }
    if (found == nullptr) return Usage(c, "hold: unknown sharing " + Quoted(wanted));
    share = found->share;
  }
  // kOpenExisting never creates the file, so a missing path fails here.
  plat::Handle file = plat::CreateFileW(c.args[0].c_str(), access, share, plat::kOpenExisting,
                                        plat::kFileAttributeNormal);
  if (file == plat::kInvalidHandle) return Failed(c, "cannot open " + Quoted(c.args[0]));
  // Written straight to stdout and flushed, not added to c.out, which is returned only when the
  // command ends.
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  // Blocks until standard input reaches end of file; only then is the handle closed.
  while (std::fgetc(stdin) != EOF) {
  }
  plat::CloseHandle(file);
  return kOk;
}

struct Command {
  const char16_t* name;
  int (*run)(Context&);
};

constexpr Command kCommands[] = {
    {u"init", CmdInit},
    {u"root", CmdRoot},
    {u"add-printer", CmdAddPrinter},
    {u"remove-printer", CmdRemovePrinter},
    {u"printers", CmdPrinters},
    {u"path", CmdPath},
    {u"devmode", CmdDevMode},
    {u"forms", CmdForms},
    {u"default", CmdDefault},
    {u"hold", CmdHold},
    {u"set-uninstall-string", CmdSetUninstallString},
    {u"remove-uninstall-string", CmdRemoveUninstallString},
};
// The build fails if a command is added or removed without this count being updated.
static_assert(std::size(kCommands) == 12);

}  // namespace

int RunOvrixEmu(int argc, const char16_t* const* argv, std::string* out, std::string* err) {
  Context c{{}, out, err};
  // argv[0] is the command name here, not the program name.
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) return Usage(c, "no command given");
  // Null arguments become empty texts, so the handlers never meet a null pointer.
  for (int i = 1; i < argc; ++i) c.args.emplace_back(argv[i] != nullptr ? argv[i] : u"");
  const std::u16string command = argv[0];
  if (command == u"help" || command == u"--help" || command == u"-h") {
    *out += kUsageText;
    return kOk;
  }
  for (const Command& entry : kCommands) {
    // Command names must match exactly, including case.
    if (command == entry.name) return entry.run(c);
  }
  return Usage(c, "unknown command " + Quoted(command));
}

std::string Utf8Of(const char16_t* text) {
  if (text == nullptr || text[0] == u'\0') return {};
  // A length of -1 makes the reported size include the terminator.
  int size = plat::WideCharToMultiByte(plat::kCpUtf8, text, -1, nullptr, 0);
  // 0 means the conversion failed and 1 means only the terminator; both give an empty string.
  if (size <= 1) return {};
  std::string out(static_cast<size_t>(size), '\0');
  plat::WideCharToMultiByte(plat::kCpUtf8, text, -1, out.data(), size);
  // Drops the terminator that the conversion wrote: for "é", size is 3 and two bytes remain.
  out.resize(static_cast<size_t>(size - 1));
  return out;
}

std::u16string Utf16Of(const char* text) {
  if (text == nullptr || text[0] == '\0') return {};
  // Same scheme as Utf8Of: the size includes the terminator, and 0 or 1 gives an empty result.
  int size = plat::MultiByteToWideChar(plat::kCpUtf8, text, -1, nullptr, 0);
  if (size <= 1) return {};
  std::u16string out(static_cast<size_t>(size), u'\0');
  plat::MultiByteToWideChar(plat::kCpUtf8, text, -1, out.data(), size);
  out.resize(static_cast<size_t>(size - 1));
  return out;
}
