// Machine administration on Windows (and under Wine): installs printers
// through the real spooler, the way a driver installer does, and sets the
// product's uninstall value in the registry. A queue gets the same default
// device mode as on the emulated machine, so both builds start alike.
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>

#include "machine.h"
#include "platform/platform.h"

namespace {

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qxpfaxprinter50";

const wchar_t* W(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
wchar_t* ReadOnly(const wchar_t* text) { return const_cast<wchar_t*>(text); }

bool Fail(DWORD error) {
  ::SetLastError(error);
  return false;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The folder the spooler installs this machine's drivers into (…\x64).
std::wstring DriverFolder() {
  wchar_t folder[MAX_PATH] = {};
  DWORD needed = 0;
  if (!::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder),
                                    sizeof folder, &needed))
    return std::wstring();
  return folder;
}

// The module that renders for the queue, by its name in the driver folder's
// version folder (…\x64\3). The product's own renderer is not needed to
// configure a queue: any module already installed will do. Wine puts its
// PostScript driver there when it makes a prefix; Windows has the universal
// printer driver there once any printer used it.
bool FindDriverModules(const std::wstring& folder, const wchar_t** driver, const wchar_t** config) {
  struct Modules {
    const wchar_t* driver;
    const wchar_t* config;
  };
  constexpr Modules kCandidates[] = {
      {L"wineps.drv", L"wineps.drv"},
      {L"unidrv.dll", L"unidrvui.dll"},
  };
  for (const Modules& candidate : kCandidates) {
    if (FileExists(folder + L"\\3\\" + candidate.driver) &&
        FileExists(folder + L"\\3\\" + candidate.config)) {
      *driver = candidate.driver;
      *config = candidate.config;
      return true;
    }
  }
  return false;
}

// Installs or updates the driver the way a driver installer does: the data
// file is put into the driver folder and named there by its file name; the
// spooler then installs it into the version folder, replacing the copy of an
// earlier installation of the same driver.
bool InstallDriver(const char16_t* driverName, const char16_t* dataFile) {
  wchar_t source[MAX_PATH] = {};
  wchar_t* fileName = nullptr;
  const DWORD length = ::GetFullPathNameW(W(dataFile), MAX_PATH, source, &fileName);
  if (length == 0 || length >= MAX_PATH || fileName == nullptr) return Fail(ERROR_INVALID_NAME);
  const std::wstring folder = DriverFolder();
  const wchar_t* driverModule = nullptr;
  const wchar_t* configModule = nullptr;
  if (folder.empty() || !FindDriverModules(folder, &driverModule, &configModule))
    return Fail(ERROR_FILE_NOT_FOUND);
  const std::wstring staged = folder + L"\\" + fileName;
  if (!::CopyFileW(source, staged.c_str(), FALSE)) return false;
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = ReadOnly(W(driverName));
  driver.pEnvironment = nullptr;  // this machine's
  driver.pDriverPath = ReadOnly(driverModule);
  driver.pDataFile = fileName;
  driver.pConfigFile = ReadOnly(configModule);
  const bool ok = ::AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver),
                                        APD_COPY_ALL_FILES) != FALSE;
  const DWORD error = ::GetLastError();
  ::DeleteFileW(staged.c_str());  // the spooler took its copy (Windows moves it away itself)
  return ok || Fail(error);
}

// The defaults a fresh queue gets: portrait, A4, 200 by 200 dpi, monochrome,
// one copy at 100 percent, with the printer's name as the device name.
DEVMODEW DefaultDevMode(const char16_t* printerName) {
  DEVMODEW dm{};
  ::lstrcpynW(dm.dmDeviceName, W(printerName), CCHDEVICENAME);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 0x0600;
  dm.dmSize = sizeof dm;
  dm.dmFields =
      DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR | DM_FORMNAME;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmPrintQuality = 200;
  dm.dmYResolution = 200;
  dm.dmColor = DMCOLOR_MONOCHROME;
  ::lstrcpynW(dm.dmFormName, L"A4", CCHFORMNAME);
  return dm;
}

// Sets the queue's printer-wide defaults and, when asked, the user's own.
bool SetDefaultDevModes(HANDLE printer, const char16_t* name, bool userDevMode) {
  DEVMODEW dm = DefaultDevMode(name);
  PRINTER_INFO_8W printerWide{&dm};
  if (!::SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&printerWide), 0)) return false;
  if (!userDevMode) return true;
  PRINTER_INFO_9W perUser{&dm};
  return ::SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&perUser), 0) != FALSE;
}

// A local queue on the FILE: port, driven by the installed driver.
bool AddLocalQueue(const plat::PrinterSetup& setup) {
  PRINTER_INFO_2W info{};
  info.pPrinterName = ReadOnly(W(setup.name));
  info.pPortName = ReadOnly(L"FILE:");
  info.pDriverName = ReadOnly(W(setup.driverName));
  info.pPrintProcessor = ReadOnly(L"winprint");
  info.pDatatype = ReadOnly(L"RAW");
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE printer = ::AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (printer == nullptr) return false;
  const bool ok = SetDefaultDevModes(printer, setup.name, setup.userDevMode);
  const DWORD error = ::GetLastError();
  ::ClosePrinter(printer);
  return ok || Fail(error);
}

bool IsConnectionName(const char16_t* name) { return name[0] == u'\\' && name[1] == u'\\'; }

}  // namespace

namespace plat {

// The spooler and the registry are the machine's own: nothing to prepare
// but a check that the spooler answers.
bool MachineInit() { return !DriverFolder().empty(); }

// A connection (\\server\share) needs that server's shared queue; Wine's
// spooler cannot make one (its AddPrinterConnectionW is a stub that fails).
bool MachineAddPrinter(const PrinterSetup& setup) {
  if (setup.name == nullptr || setup.name[0] == u'\0' || setup.driverName == nullptr ||
      setup.driverName[0] == u'\0' || setup.dataFile == nullptr || setup.dataFile[0] == u'\0')
    return Fail(ERROR_INVALID_PARAMETER);
  if (!InstallDriver(setup.driverName, setup.dataFile)) return false;
  if (setup.connection) {
    ::SetLastError(ERROR_SUCCESS);
    if (::AddPrinterConnectionW(ReadOnly(W(setup.name)))) return true;
    // Wine's stub fails without saying why.
    return Fail(::GetLastError() != ERROR_SUCCESS ? ::GetLastError() : ERROR_NOT_SUPPORTED);
  }
  return AddLocalQueue(setup);
}

// The driver stays installed, as on the emulated machine; the queue goes
// once its last handle is closed.
bool MachineRemovePrinter(const char16_t* name) {
  if (name == nullptr || name[0] == u'\0') return Fail(ERROR_INVALID_PRINTER_NAME);
  if (IsConnectionName(name)) return ::DeletePrinterConnectionW(ReadOnly(W(name))) != FALSE;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!::OpenPrinterW(ReadOnly(W(name)), &printer, &access)) return false;
  const bool ok = ::DeletePrinter(printer) != FALSE;
  const DWORD error = ::GetLastError();
  ::ClosePrinter(printer);
  return ok || Fail(error);
}

bool MachineSetUninstallString(const char16_t* text) {
  if (text == nullptr) {
    const LONG status = ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY, 0);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || Fail(status);
  }
  HKEY key = nullptr;
  LONG status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0,
                                  KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return Fail(status);
  const DWORD bytes = static_cast<DWORD>((std::wcslen(W(text)) + 1) * sizeof(wchar_t));
  status = ::RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            bytes);
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS || Fail(status);
}

}  // namespace plat
