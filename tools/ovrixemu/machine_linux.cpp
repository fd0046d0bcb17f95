// Machine administration on the emulated machine: prepare the root folder,
// install and remove printers in the emulated spooler, set the product's
// uninstall value. What a printer installation leaves behind matches what
// the tool reads through the spooler calls: the driver's data file copied
// into the driver folder, and default device modes at levels 8 and 9.
#include <cstring>
#include <iterator>
#include <string>

#include "machine.h"
#include "platform/emu/emu.h"
#include "platform/emu/spooler_store.h"
#include "platform/platform.h"

namespace {

constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr size_t kMaxPrinterName = 220;  // longest queue name the spooler takes

// Folders of a fresh machine besides the shell folders.
constexpr const char16_t* kMachineFolders[] = {
    u"C:\\Windows\\System32",
    kDriverFolder,
};
static_assert(std::size(kMachineFolders) == 2);

constexpr char16_t kUninstallKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qxpfaxprinter50";

bool Fail(uint32_t error) {
  emu::SetLastError(error);
  return false;
}

bool MakeWindowsFolder(const char16_t* windowsPath) {
  std::string host;
  return emu::ToHostPath(windowsPath, &host) && emu::MakeHostFolders(host);
}

bool IsWindowsPath(const char16_t* path) {
  return path[0] != u'\0' && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
}

// The data file as a host path: a host path as given, or a Windows path of
// the emulated machine (so one test source can name a file it made itself).
bool DataFileHostPath(const char16_t* dataFile, std::string* host) {
  if (IsWindowsPath(dataFile)) return emu::ToHostPath(dataFile, host);
  *host = emu::ToUtf8(dataFile);
  return !host->empty();
}

std::u16string LastComponent(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// A local queue name has no backslash; a connection is \\server\share.
bool IsValidPrinterName(const std::u16string& name, bool connection) {
  if (name.empty() || name.size() > kMaxPrinterName || name.find(u',') != std::u16string::npos)
    return false;
  if (!connection) return name.find(u'\\') == std::u16string::npos;
  if (name.rfind(u"\\\\", 0) != 0) return false;
  size_t slash = name.find(u'\\', 2);
  return slash != std::u16string::npos && slash > 2 && slash + 1 < name.size() &&
         name.find(u'\\', slash + 1) == std::u16string::npos;
}

// Installs the data file in the driver folder; *installed receives its
// Windows path.
bool InstallDataFile(const char16_t* dataFile, std::u16string* installed) {
  std::string source;
  std::string bytes;
  if (!DataFileHostPath(dataFile, &source) || !emu::ReadWholeFile(source, &bytes))
    return Fail(plat::kErrorFileNotFound);
  const std::u16string name = LastComponent(dataFile);
  if (name.empty()) return Fail(plat::kErrorInvalidName);
  *installed = std::u16string(kDriverFolder) + u"\\" + name;
  std::string target;
  if (!MakeWindowsFolder(kDriverFolder) || !emu::ToHostPath(installed->c_str(), &target))
    return false;
  return emu::WriteWholeFile(target, bytes);
}

// The defaults a fresh queue gets: portrait, A4, 200 by 200 dpi, monochrome,
// one copy at 100 percent, with the printer's name as the device name.
std::string DefaultDevMode(const std::u16string& printerName) {
  plat::DevModeW dm{};
  size_t nameLength = printerName.size() < 31 ? printerName.size() : 31;
  std::memcpy(dm.dmDeviceName, printerName.data(), nameLength * sizeof(char16_t));
  dm.dmSpecVersion = 0x0401;
  dm.dmDriverVersion = 0x0600;
  dm.dmSize = sizeof(plat::DevModeW);
  dm.dmFields = plat::kDmOrientation | plat::kDmPaperSize | plat::kDmPrintQuality |
                plat::kDmYResolution | plat::kDmColor | plat::kDmFormName;
  dm.dmOrientation = 1;  // portrait
  dm.dmPaperSize = 9;    // A4
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmPrintQuality = 200;
  dm.dmYResolution = 200;
  dm.dmColor = 1;  // monochrome
  std::memcpy(dm.dmFormName, u"A4", sizeof(u"A4"));
  return std::string(reinterpret_cast<const char*>(&dm), sizeof dm);
}

}  // namespace

namespace plat {

bool MachineInit() {
  const std::string& root = emu::Root();
  if (root.empty() || !emu::MakeHostFolders(root + "/drive_c") ||
      !emu::MakeHostFolders(emu::SpoolerFolder()))
    return Fail(kErrorAccessDenied);
  for (const char16_t* folder : kMachineFolders) {
    if (!MakeWindowsFolder(folder)) return false;
  }
  return emu::CreateShellFolders();
}

// A driver name already installed is replaced by this installation's data
// file for every queue of that driver, as a driver update does.
bool MachineAddPrinter(const PrinterSetup& setup) {
  if (setup.name == nullptr || setup.driverName == nullptr || setup.driverName[0] == u'\0' ||
      setup.dataFile == nullptr || setup.dataFile[0] == u'\0')
    return Fail(kErrorInvalidParameter);
  const std::u16string name = setup.name;
  if (!IsValidPrinterName(name, setup.connection)) return Fail(kErrorInvalidPrinterName);
  emu::SpoolerState state = emu::LoadSpooler();
  if (emu::FindPrinter(state, setup.name) != nullptr) return Fail(emu::kErrorPrinterAlreadyExists);
  std::u16string installed;
  if (!InstallDataFile(setup.dataFile, &installed)) return false;
  for (emu::SpoolPrinter& other : state.printers) {
    if (emu::SameName(other.driverName, setup.driverName)) other.dataFile = installed;
  }
  emu::SpoolPrinter printer;
  printer.name = name;
  printer.driverName = setup.driverName;
  printer.dataFile = installed;
  printer.connection = setup.connection;
  printer.devMode8 = DefaultDevMode(name);
  if (setup.userDevMode) printer.devMode9 = printer.devMode8;
  state.printers.push_back(printer);
  return emu::SaveSpooler(state);
}

// The driver stays installed; the user's default is cleared with its queue.
bool MachineRemovePrinter(const char16_t* name) {
  emu::SpoolerState state = emu::LoadSpooler();
  emu::SpoolPrinter* printer = emu::FindPrinter(state, name);
  if (printer == nullptr) return Fail(kErrorInvalidPrinterName);
  if (emu::SameName(state.defaultPrinter, name)) state.defaultPrinter.clear();
  state.printers.erase(state.printers.begin() + (printer - state.printers.data()));
  return emu::SaveSpooler(state);
}

bool MachineSetUninstallString(const char16_t* text) {
  if (text == nullptr) return emu::RegDeleteKey(RegRoot::LocalMachine, kUninstallKey);
  return emu::RegSetValue(RegRoot::LocalMachine, kUninstallKey, u"UninstallString", text);
}

}  // namespace plat
