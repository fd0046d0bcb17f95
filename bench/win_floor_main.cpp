// The Win32 calls that one settings run of the tool cannot avoid, and
// nothing else: the per-user application-data folder, opening the printer,
// its driver's data file, one profile read and one profile write of the
// printer's image.ini. The Wine benchmark sets the tool against it.
// Usage: win_floor.exe PRINTER VALUE
#include <windows.h>
#include <shlobj.h>
#include <winspool.h>

#include <cwchar>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 3) return 2;
  wchar_t folder[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder) != S_OK) return 3;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(arguments[1], &printer, nullptr)) return 4;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> driver(needed + 1);
  const BOOL found = GetPrinterDriverW(printer, nullptr, 3, driver.data(), needed, &needed);
  ClosePrinter(printer);
  if (!found) return 5;
  wchar_t path[MAX_PATH] = {};
  std::swprintf(path, MAX_PATH, L"%ls\\qxpfaxprinter50\\%ls\\image.ini", folder, arguments[1]);
  wchar_t value[32] = {};
  GetPrivateProfileStringW(L"image", L"qfactor", L"", value, 32, path);
  const BOOL written = WritePrivateProfileStringW(L"image", L"qfactor", arguments[2], path);
  LocalFree(arguments);
  return written ? 0 : 6;
}
