// The emulated spooler's printer calls: open and close, the driver record,
// the printer listing, printer records at levels 2, 8 and 9, and the user's
// default printer, with the Win32 results, sizes and error codes.
//
// Device modes follow the Windows spooler: level 8 is the printer-wide
// default, level 9 the user's own, which is null when the user never stored
// one (no fallback to level 8); level 2 gives the user's own when there is
// one, else the printer-wide one.
//
// Access rights: a handle is open for use unless administer rights were
// asked for; storing level 8 needs them, level 9 does not. The machine's user
// is an administrator unless $OVRIXEMU_STANDARD_USER is set (non-empty), and
// then asking for administer rights fails with ERROR_ACCESS_DENIED.
// $OVRIXEMU_FAIL_PRINTER_LISTING (non-empty) makes EnumPrintersW fail as it
// does when the spooler service cannot be reached (RPC_S_SERVER_UNAVAILABLE).
// $OVRIXEMU_SPOOLER_DOWN=ERROR[:COUNT] makes OpenPrinterW and
// GetPrinterDriverW fail with that error (1722, 1726, 1753: a spooler not
// running or starting), every time, or the first COUNT calls of the process.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "platform/emu/spooler_store.h"
#include "platform/os_calls.h"
#include "platform/platform.h"

namespace emu {
namespace {

constexpr uint32_t kHandleMagic = 0x4C4F4F53u;  // "SPOL"

// An open printer. The handle is its address, checked against the list of
// live handles before any use, so a stale or forged handle is refused.
struct PrinterHandle {
  uint32_t magic;
  std::u16string printerName;
  uint32_t access;  // the rights granted at open
};

constexpr uint32_t kErrorServerUnavailable = 1722;  // RPC_S_SERVER_UNAVAILABLE

bool EnvironmentSays(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != 0;
}

// The rights a request is granted; false (access denied) when it asks for
// administer rights that the user does not hold.
bool GrantAccess(const plat::PrinterDefaultsW* defaults, uint32_t* granted) {
  const uint32_t asked = defaults == nullptr ? 0 : defaults->DesiredAccess;
  if ((asked & plat::kPrinterAccessAdminister) != 0 && EnvironmentSays("OVRIXEMU_STANDARD_USER"))
    return false;
  *granted = asked == 0 ? plat::kPrinterAccessUse : asked | plat::kPrinterAccessUse;
  return true;
}

std::vector<PrinterHandle*>& OpenHandles() {
  static std::vector<PrinterHandle*> handles;
  return handles;
}

PrinterHandle* FindHandle(plat::Handle handle) {
  auto& handles = OpenHandles();
  auto it = std::find(handles.begin(), handles.end(), static_cast<PrinterHandle*>(handle));
  if (handle == nullptr || it == handles.end() || (*it)->magic != kHandleMagic) {
    SetLastError(plat::kErrorInvalidHandle);
    return nullptr;
  }
  return *it;
}

// The error of a spooler that is down for this call, or 0. The calls are
// counted afresh on another machine (each test has its own).
uint32_t SpoolerDownError() {
  static uint32_t calls = 0;
  static std::string countedOn;
  const char* value = std::getenv("OVRIXEMU_SPOOLER_DOWN");
  if (value == nullptr || value[0] == 0) return 0;
  if (Root() != countedOn) {
    countedOn = Root();
    calls = 0;
  }
  char* end = nullptr;
  const unsigned long error = std::strtoul(value, &end, 10);
  if (*end == ':' && ++calls > std::strtoul(end + 1, nullptr, 10)) return 0;
  return static_cast<uint32_t>(error);
}

bool SpoolerIsDown() {
  const uint32_t error = SpoolerDownError();
  if (error == 0) return false;
  SetLastError(error);
  return true;
}

const char16_t kEnvironment[] = u"Windows x64";

// Folder part of a Windows path, with its trailing backslash.
std::u16string FolderOf(const std::u16string& path) {
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// A connection's name is \\server\share; its server part is \\server.
std::u16string ServerOf(const SpoolPrinter& printer) {
  if (!printer.connection || printer.name.rfind(u"\\\\", 0) != 0) return {};
  size_t slash = printer.name.find(u'\\', 2);
  return printer.name.substr(0, slash);
}

const std::string& EffectiveDevMode(const SpoolPrinter& printer) {
  return printer.devMode9.empty() ? printer.devMode8 : printer.devMode9;
}

void PackInfo2(Packer& p, plat::PrinterInfo2W* record, const SpoolPrinter& printer) {
  std::u16string server = ServerOf(printer);
  plat::PrinterInfo2W info{};
  info.pDevMode = p.DevMode(EffectiveDevMode(printer));
  info.pServerName = server.empty() ? nullptr : p.String(server);
  info.pPrinterName = p.String(printer.name);
  info.pShareName = p.String(u"");
  info.pPortName = p.String(u"FILE:");
  info.pDriverName = p.String(printer.driverName);
  info.pComment = p.String(u"");
  info.pLocation = p.String(u"");
  info.pSepFile = p.String(u"");
  info.pPrintProcessor = p.String(u"winprint");
  info.pDatatype = p.String(u"RAW");
  info.pParameters = p.String(u"");
  info.Attributes =
      printer.connection ? plat::kPrinterAttributeNetwork : plat::kPrinterAttributeLocal;
  info.Priority = 1;
  if (record != nullptr) *record = info;
}

bool IsKnownLevel(uint32_t level) { return level == 2 || level == 8 || level == 9; }

}  // namespace

SpoolPrinter* PrinterOfHandle(plat::Handle handle, SpoolerState& state) {
  PrinterHandle* open = FindHandle(handle);
  if (open == nullptr) return nullptr;
  SpoolPrinter* printer = FindPrinter(state, open->printerName.c_str());
  if (printer == nullptr) SetLastError(plat::kErrorInvalidPrinterName);
  return printer;
}
}  // namespace emu

namespace plat {

using namespace emu;

// A null name would open the print server; the tool never does, so only
// installed printers open here.
bool os::OpenPrinterW(const char16_t* printerName, Handle* printer,
                      const PrinterDefaultsW* defaults) {
  if (printer == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  *printer = nullptr;
  if (SpoolerIsDown()) return false;
  SpoolerState state = LoadSpooler();
  SpoolPrinter* found = FindPrinter(state, printerName);
  if (found == nullptr) {
    SetLastError(kErrorInvalidPrinterName);
    return false;
  }
  uint32_t granted = 0;
  if (!GrantAccess(defaults, &granted)) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  auto* handle = new PrinterHandle{kHandleMagic, found->name, granted};
  OpenHandles().push_back(handle);
  *printer = handle;
  SetLastError(kErrorSuccess);
  return true;
}

bool os::ClosePrinter(Handle printer) {
  PrinterHandle* open = FindHandle(printer);
  if (open == nullptr) return false;
  auto& handles = OpenHandles();
  handles.erase(std::find(handles.begin(), handles.end(), open));
  open->magic = 0;
  delete open;
  return true;
}

bool GetPrinterDriverW(Handle printer, uint32_t level, uint8_t* buffer, uint32_t size,
                       uint32_t* needed) {
  if (SpoolerIsDown()) return false;
  SpoolerState state = LoadSpooler();
  SpoolPrinter* found = PrinterOfHandle(printer, state);
  if (found == nullptr) return false;
  if (level != 3) {
    SetLastError(kErrorInvalidLevel);
    return false;
  }
  const std::u16string folder = FolderOf(found->dataFile);
  return PackResult(buffer, size, needed, sizeof(DriverInfo3W), [&](Packer& p) {
    DriverInfo3W info{};
    info.cVersion = 3;
    info.pName = p.String(found->driverName);
    info.pEnvironment = p.String(kEnvironment);
    info.pDriverPath = p.String(folder + u"ovrixdrv.dll");
    info.pDataFile = p.String(found->dataFile);
    info.pConfigFile = p.String(folder + u"ovrixui.dll");
    info.pDefaultDataType = p.String(u"RAW");
    if (p.base != nullptr) *reinterpret_cast<DriverInfo3W*>(p.base) = info;
  });
}

bool EnumPrintersW(uint32_t flags, uint32_t level, uint8_t* buffer, uint32_t size, uint32_t* needed,
                   uint32_t* returned) {
  if (returned == nullptr) {
    SetLastError(kErrorNullReference);
    return false;
  }
  *returned = 0;
  if (level != 2) {
    SetLastError(kErrorInvalidLevel);
    return false;
  }
  if (EnvironmentSays("OVRIXEMU_FAIL_PRINTER_LISTING")) {
    if (needed != nullptr) *needed = 0;
    SetLastError(kErrorServerUnavailable);
    return false;
  }
  SpoolerState state = LoadSpooler();
  std::vector<const SpoolPrinter*> listed;
  for (const SpoolPrinter& printer : state.printers) {
    uint32_t kind = printer.connection ? kPrinterEnumConnections : kPrinterEnumLocal;
    if ((flags & kind) != 0) listed.push_back(&printer);
  }
  const auto fixed = static_cast<uint32_t>(listed.size() * sizeof(PrinterInfo2W));
  bool ok = PackResult(buffer, size, needed, fixed, [&](Packer& p) {
    auto* records = reinterpret_cast<PrinterInfo2W*>(p.base);
    for (size_t i = 0; i < listed.size(); ++i) {
      PackInfo2(p, records == nullptr ? nullptr : &records[i], *listed[i]);
    }
  });
  if (ok) *returned = static_cast<uint32_t>(listed.size());
  return ok;
}

bool os::GetPrinterW(Handle printer, uint32_t level, uint8_t* buffer, uint32_t size,
                     uint32_t* needed) {
  SpoolerState state = LoadSpooler();
  SpoolPrinter* found = PrinterOfHandle(printer, state);
  if (found == nullptr) return false;
  if (!IsKnownLevel(level)) {
    SetLastError(kErrorInvalidLevel);
    return false;
  }
  if (level == 2) {
    return PackResult(buffer, size, needed, sizeof(PrinterInfo2W), [&](Packer& p) {
      PackInfo2(p, reinterpret_cast<PrinterInfo2W*>(p.base), *found);
    });
  }
  const std::string& devMode = level == 8 ? found->devMode8 : found->devMode9;
  return PackResult(buffer, size, needed, sizeof(PrinterInfo8W), [&](Packer& p) {
    DevModeW* packed = p.DevMode(devMode);
    if (p.base != nullptr) reinterpret_cast<PrinterInfo8W*>(p.base)->pDevMode = packed;
  });
}

// Level 8 needs a device mode and administer rights; a null one at level 9
// forgets the user's own.
bool os::SetPrinterW(Handle printer, uint32_t level, const uint8_t* info) {
  SpoolerState state = LoadSpooler();
  SpoolPrinter* found = PrinterOfHandle(printer, state);
  if (found == nullptr) return false;
  if (level != 8 && level != 9) {
    SetLastError(kErrorInvalidLevel);
    return false;
  }
  if (info == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (level == 8 && (FindHandle(printer)->access & kPrinterAccessAdminister) == 0) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  const DevModeW* devMode = reinterpret_cast<const PrinterInfo8W*>(info)->pDevMode;
  std::string bytes = CopyDevMode(devMode);
  if (bytes.empty() && (devMode != nullptr || level == 8)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  (level == 8 ? found->devMode8 : found->devMode9) = bytes;
  return SaveSpooler(state);
}

// Without a name, keeps an existing default or else picks the first printer.
bool SetDefaultPrinterW(const char16_t* printerName) {
  SpoolerState state = LoadSpooler();
  if (printerName == nullptr || printerName[0] == u'\0') {
    if (!state.defaultPrinter.empty()) return true;
    if (state.printers.empty()) {
      SetLastError(kErrorInvalidPrinterName);
      return false;
    }
    state.defaultPrinter = state.printers.front().name;
    return SaveSpooler(state);
  }
  SpoolPrinter* found = FindPrinter(state, printerName);
  if (found == nullptr) {
    SetLastError(kErrorInvalidPrinterName);
    return false;
  }
  state.defaultPrinter = found->name;
  return SaveSpooler(state);
}

bool GetDefaultPrinterW(char16_t* out, uint32_t* size) {
  if (size == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  SpoolerState state = LoadSpooler();
  if (state.defaultPrinter.empty()) {
    SetLastError(kErrorFileNotFound);
    return false;
  }
  const auto required = static_cast<uint32_t>(state.defaultPrinter.size() + 1);
  if (out == nullptr || *size < required) {
    *size = required;
    SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  std::memcpy(out, state.defaultPrinter.c_str(), required * sizeof(char16_t));
  *size = required;
  return true;
}

}  // namespace plat
