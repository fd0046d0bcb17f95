// The platform seam on Windows: every plat:: call forwards to the Win32 call
// it is named after. char16_t and wchar_t are both UTF-16 here, so texts and
// the spooler records pass through unchanged; the asserts below hold the
// records to the layout of their Win32 counterparts.
// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <sddl.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <winspool.h>

#include <cstddef>
#include <cstring>
#include <cwchar>

#include "platform/os_calls.h"
#include "platform/platform.h"

namespace {

// Every W and ReadOnly cast below treats char16_t text as wchar_t with no copy. That rests on both
// being two-byte UTF-16 units, and a toolchain with four-byte wchar_t stops the build here.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
// Handles pass between plat:: and Win32 without conversion, so the two types must have the same
// width.
static_assert(sizeof(plat::Handle) == sizeof(HANDLE));
// Buffers the core sizes by kMaxPath must hold exactly what the shell path helpers below assume.
static_assert(plat::kMaxPath == MAX_PATH);

// Same size and every field at the same offset as the Win32 record.
#define OVRIX_SAME_FIELD(ours, theirs, field) \
  static_assert(offsetof(ours, field) == offsetof(theirs, field), #theirs "::" #field)

// The size check catches padding or a missing field at the end, and the field checks that follow
// catch a field that moved inside the record. Together they let a DEVMODEW buffer from the spooler
// be read as plat::DevModeW in place.
static_assert(sizeof(plat::DevModeW) == sizeof(DEVMODEW));
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmDeviceName);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmSpecVersion);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmDriverVersion);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmSize);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmDriverExtra);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmFields);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmOrientation);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmPaperSize);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmPaperLength);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmPaperWidth);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmScale);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmCopies);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmDefaultSource);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmPrintQuality);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmColor);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmDuplex);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmYResolution);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmTTOption);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmCollate);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmFormName);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmLogPixels);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmBitsPerPel);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmPelsWidth);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmPelsHeight);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmNup);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmDisplayFrequency);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmICMMethod);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmICMIntent);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmMediaType);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmDitherType);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmReserved1);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmReserved2);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmPanningWidth);
OVRIX_SAME_FIELD(plat::DevModeW, DEVMODEW, dmPanningHeight);

// The record is made of pointers, so these checks also hold the pointer width to the one in
// windows.h for the build being compiled.
static_assert(sizeof(plat::DriverInfo3W) == sizeof(DRIVER_INFO_3W));
OVRIX_SAME_FIELD(plat::DriverInfo3W, DRIVER_INFO_3W, cVersion);
OVRIX_SAME_FIELD(plat::DriverInfo3W, DRIVER_INFO_3W, pName);
OVRIX_SAME_FIELD(plat::DriverInfo3W, DRIVER_INFO_3W, pEnvironment);
OVRIX_SAME_FIELD(plat::DriverInfo3W, DRIVER_INFO_3W, pDriverPath);
OVRIX_SAME_FIELD(plat::DriverInfo3W, DRIVER_INFO_3W, pDataFile);
OVRIX_SAME_FIELD(plat::DriverInfo3W, DRIVER_INFO_3W, pConfigFile);
OVRIX_SAME_FIELD(plat::DriverInfo3W, DRIVER_INFO_3W, pHelpFile);
OVRIX_SAME_FIELD(plat::DriverInfo3W, DRIVER_INFO_3W, pDependentFiles);
OVRIX_SAME_FIELD(plat::DriverInfo3W, DRIVER_INFO_3W, pMonitorName);
OVRIX_SAME_FIELD(plat::DriverInfo3W, DRIVER_INFO_3W, pDefaultDataType);

// Level 2 buffers from GetPrinterW are read through PrinterInfo2W in place, so every field offset
// must match.
static_assert(sizeof(plat::PrinterInfo2W) == sizeof(PRINTER_INFO_2W));
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pServerName);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pPrinterName);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pShareName);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pPortName);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pDriverName);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pComment);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pLocation);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pDevMode);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pSepFile);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pPrintProcessor);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pDatatype);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pParameters);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, pSecurityDescriptor);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, Attributes);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, Priority);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, DefaultPriority);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, StartTime);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, UntilTime);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, Status);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, cJobs);
OVRIX_SAME_FIELD(plat::PrinterInfo2W, PRINTER_INFO_2W, AveragePPM);

// One record stands for levels 8 and 9 because each Win32 record holds only a device-mode pointer;
// these lines check that for both.
static_assert(sizeof(plat::PrinterInfo8W) == sizeof(PRINTER_INFO_8W));
static_assert(sizeof(plat::PrinterInfo8W) == sizeof(PRINTER_INFO_9W));
OVRIX_SAME_FIELD(plat::PrinterInfo8W, PRINTER_INFO_8W, pDevMode);
OVRIX_SAME_FIELD(plat::PrinterInfo8W, PRINTER_INFO_9W, pDevMode);

// OpenPrinterW below reinterprets the caller's defaults as PRINTER_DEFAULTSW, which these checks
// make valid.
static_assert(sizeof(plat::PrinterDefaultsW) == sizeof(PRINTER_DEFAULTSW));
OVRIX_SAME_FIELD(plat::PrinterDefaultsW, PRINTER_DEFAULTSW, pDatatype);
OVRIX_SAME_FIELD(plat::PrinterDefaultsW, PRINTER_DEFAULTSW, pDevMode);
OVRIX_SAME_FIELD(plat::PrinterDefaultsW, PRINTER_DEFAULTSW, DesiredAccess);

// AddFormW passes the record as bytes, and EnumFormsW fills buffers that are read as FormInfo1W.
// The nested SizeL and RectL get their own checks.
static_assert(sizeof(plat::FormInfo1W) == sizeof(FORM_INFO_1W));
OVRIX_SAME_FIELD(plat::FormInfo1W, FORM_INFO_1W, Flags);
OVRIX_SAME_FIELD(plat::FormInfo1W, FORM_INFO_1W, pName);
OVRIX_SAME_FIELD(plat::FormInfo1W, FORM_INFO_1W, Size);
OVRIX_SAME_FIELD(plat::FormInfo1W, FORM_INFO_1W, ImageableArea);
static_assert(sizeof(plat::SizeL) == sizeof(SIZEL));
static_assert(sizeof(plat::RectL) == sizeof(RECTL));
OVRIX_SAME_FIELD(plat::RectL, RECTL, left);
OVRIX_SAME_FIELD(plat::RectL, RECTL, top);
OVRIX_SAME_FIELD(plat::RectL, RECTL, right);
OVRIX_SAME_FIELD(plat::RectL, RECTL, bottom);

// GetLocalTime copies SYSTEMTIME byte for byte into SystemTime, so the sizes must agree. Only the
// first and last fields are checked by offset.
static_assert(sizeof(plat::SystemTime) == sizeof(SYSTEMTIME));
OVRIX_SAME_FIELD(plat::SystemTime, SYSTEMTIME, wYear);
OVRIX_SAME_FIELD(plat::SystemTime, SYSTEMTIME, wMilliseconds);

#undef OVRIX_SAME_FIELD

// The constants the core uses must be the system's.
static_assert(plat::kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(plat::kErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(plat::kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(plat::kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(plat::kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(plat::kErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(plat::kErrorInsufficientBuffer == ERROR_INSUFFICIENT_BUFFER);
static_assert(plat::kErrorInvalidName == ERROR_INVALID_NAME);
static_assert(plat::kErrorAlreadyExists == ERROR_ALREADY_EXISTS);
static_assert(plat::kErrorMoreData == ERROR_MORE_DATA);
static_assert(plat::kErrorInvalidPrinterName == ERROR_INVALID_PRINTER_NAME);
static_assert(plat::kErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(plat::kErrorEnvVarNotFound == ERROR_ENVVAR_NOT_FOUND);
static_assert(plat::kErrorNotOwner == ERROR_NOT_OWNER);
static_assert(plat::kErrorFileExists == ERROR_FILE_EXISTS);
static_assert(plat::kErrorInvalidLevel == ERROR_INVALID_LEVEL);
static_assert(plat::kErrorInvalidFormName == ERROR_INVALID_FORM_NAME);
// These are the codes a caller sees when the spooler cannot be reached. The last is compared with
// a system constant that has a different name.
static_assert(plat::kRpcServerUnavailable == RPC_S_SERVER_UNAVAILABLE);
static_assert(plat::kRpcCallFailed == RPC_S_CALL_FAILED);
static_assert(plat::kRpcNoEndpoints == EPT_S_NOT_REGISTERED);
// WaitForSingleObject returns the system's code unchanged, so the wait results must be the same
// numbers.
static_assert(plat::kWaitObject0 == WAIT_OBJECT_0 && plat::kWaitAbandoned == WAIT_ABANDONED);
static_assert(plat::kWaitTimeout == WAIT_TIMEOUT && plat::kWaitFailed == WAIT_FAILED);
static_assert(plat::kInfinite == INFINITE);
static_assert(plat::kFileAppendData == FILE_APPEND_DATA);
static_assert(plat::kFileAttributeReadOnly == FILE_ATTRIBUTE_READONLY);
static_assert(plat::kFileAttributeHidden == FILE_ATTRIBUTE_HIDDEN);
static_assert(plat::kFileAttributeSystem == FILE_ATTRIBUTE_SYSTEM);
static_assert(plat::kFileAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY);
static_assert(plat::kFileAttributeArchive == FILE_ATTRIBUTE_ARCHIVE);
static_assert(plat::kFileAttributeNormal == FILE_ATTRIBUTE_NORMAL);
static_assert(plat::kGenericRead == GENERIC_READ && plat::kGenericWrite == GENERIC_WRITE);
static_assert(plat::kFileShareRead == FILE_SHARE_READ && plat::kFileShareWrite == FILE_SHARE_WRITE);
static_assert(plat::kCreateNew == CREATE_NEW && plat::kCreateAlways == CREATE_ALWAYS);
static_assert(plat::kOpenExisting == OPEN_EXISTING && plat::kOpenAlways == OPEN_ALWAYS);
static_assert(plat::kTruncateExisting == TRUNCATE_EXISTING);
// SetFilePointerEx hands its method to the system unchanged.
static_assert(plat::kFileBegin == FILE_BEGIN && plat::kFileCurrent == FILE_CURRENT &&
              plat::kFileEnd == FILE_END);
// MoveFileExW hands its flags to the system unchanged.
static_assert(plat::kMoveFileReplaceExisting == MOVEFILE_REPLACE_EXISTING);
static_assert(plat::kMoveFileWriteThrough == MOVEFILE_WRITE_THROUGH);
// SHGetFolderPathW hands the CSIDL value to the system unchanged.
static_assert(plat::kCsidlPersonal == CSIDL_PERSONAL && plat::kCsidlAppData == CSIDL_APPDATA);
static_assert(plat::kCsidlCommonAppData == CSIDL_COMMON_APPDATA);
static_assert(plat::kCsidlProgramFiles == CSIDL_PROGRAM_FILES);
// Bits in dmFields are tested against the spooler's own bits, with no translation.
static_assert(plat::kDmOrientation == DM_ORIENTATION && plat::kDmPaperSize == DM_PAPERSIZE);
static_assert(plat::kDmPaperLength == DM_PAPERLENGTH && plat::kDmPaperWidth == DM_PAPERWIDTH);
static_assert(plat::kDmPrintQuality == DM_PRINTQUALITY && plat::kDmColor == DM_COLOR);
static_assert(plat::kDmYResolution == DM_YRESOLUTION && plat::kDmFormName == DM_FORMNAME);
static_assert(plat::kFormUser == FORM_USER && plat::kFormBuiltin == FORM_BUILTIN &&
              plat::kFormPrinter == FORM_PRINTER);
// OpenPrinterW gives DesiredAccess to the spooler unchanged.
static_assert(plat::kPrinterAccessAdminister == PRINTER_ACCESS_ADMINISTER &&
              plat::kPrinterAccessUse == PRINTER_ACCESS_USE &&
              plat::kPrinterAllAccess == PRINTER_ALL_ACCESS);
static_assert(plat::kPrinterEnumLocal == PRINTER_ENUM_LOCAL);
static_assert(plat::kPrinterEnumConnections == PRINTER_ENUM_CONNECTIONS);
static_assert(plat::kPrinterAttributeNetwork == PRINTER_ATTRIBUTE_NETWORK);
static_assert(plat::kPrinterAttributeLocal == PRINTER_ATTRIBUTE_LOCAL);
// The code page argument of the text calls is passed through as it is.
static_assert(plat::kCpAcp == CP_ACP && plat::kCpUtf8 == CP_UTF8);

// The pointers are reinterpreted, not converted. A null pointer stays null, which several calls
// below accept as an absent argument.
const wchar_t* W(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
wchar_t* W(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
// For the Win32 calls that take a non-const text they only read.
wchar_t* ReadOnly(const char16_t* text) { return const_cast<wchar_t*>(W(text)); }
// SetPrinterW and AddFormW take a non-const byte pointer to a record they only read.
BYTE* ReadOnly(const void* record) { return const_cast<BYTE*>(static_cast<const BYTE*>(record)); }

// Any root other than LocalMachine maps to the current user's hive.
HKEY RootKey(plat::RegRoot root) {
  return root == plat::RegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

}  // namespace

// This is the thread's last error, as the failing call before it left it.
uint32_t plat::GetLastError() { return ::GetLastError(); }
// It lets the core put back a code that a later clean-up call overwrote, as CreateMutexW below
// does for itself.
void plat::SetLastError(uint32_t error) { ::SetLastError(error); }

// ---- command line and memory ---------------------------------------------

const char16_t* plat::GetCommandLineW() {
  // The system owns this text for the life of the process, and it is not freed.
  return reinterpret_cast<const char16_t*>(::GetCommandLineW());
}

uint32_t plat::GetCurrentProcessId() { return ::GetCurrentProcessId(); }

// size counts characters, terminator included. When the variable is not set, the last error is
// kErrorEnvVarNotFound.
uint32_t plat::GetEnvironmentVariableW(const char16_t* name, char16_t* out, uint32_t size) {
  return ::GetEnvironmentVariableW(W(name), W(out), size);
}

// shell32 returns the array and its strings as one local-memory block, which is why
// plat::LocalFree releases it. argumentCount receives the number of arguments.
char16_t** plat::CommandLineToArgvW(const char16_t* commandLine, int* argumentCount) {
  return reinterpret_cast<char16_t**>(::CommandLineToArgvW(W(commandLine), argumentCount));
}

void plat::LocalFree(void* block) { ::LocalFree(block); }

// ---- profile (.ini) files ------------------------------------------------

uint32_t plat::os::GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                            const char16_t* defaultValue, char16_t* out,
                                            uint32_t size, const char16_t* file) {
  // The texts pass through as they are, so a null section or key gets the list of names from Win32
  // rather than one value.
  return ::GetPrivateProfileStringW(W(section), W(key), W(defaultValue), W(out), size, W(file));
}

uint32_t plat::os::GetPrivateProfileIntW(const char16_t* section, const char16_t* key,
                                         int32_t defaultValue, const char16_t* file) {
  return ::GetPrivateProfileIntW(W(section), W(key), defaultValue, W(file));
}

uint32_t plat::os::GetPrivateProfileSectionNamesW(char16_t* out, uint32_t size,
                                                  const char16_t* file) {
  // The names arrive as terminated strings, with one extra terminator after the last.
  return ::GetPrivateProfileSectionNamesW(W(out), size, W(file));
}

uint32_t plat::os::GetPrivateProfileSectionW(const char16_t* section, char16_t* out, uint32_t size,
                                             const char16_t* file) {
  // Each entry arrives as key=value, terminated, with one extra terminator after the last.
  return ::GetPrivateProfileSectionW(W(section), W(out), size, W(file));
}

bool plat::os::WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                          const char16_t* value, const char16_t* file) {
  // Win32's BOOL becomes bool here, with any nonzero result counted as success. The forwarding
  // calls below that return BOOL all do the same.
  return ::WritePrivateProfileStringW(W(section), W(key), W(value), W(file)) != FALSE;
}

// ---- files and folders ---------------------------------------------------

uint32_t plat::os::GetFileAttributesW(const char16_t* path) {
  // On failure this is 0xFFFFFFFF, the same bits as kInvalidFileAttributes.
  return ::GetFileAttributesW(W(path));
}

bool plat::os::SetFileAttributesW(const char16_t* path, uint32_t attributes) {
  return ::SetFileAttributesW(W(path), attributes) != FALSE;
}

bool plat::os::CreateDirectoryW(const char16_t* path) {
  // No security attributes are passed, so the new folder gets default security.
  return ::CreateDirectoryW(W(path), nullptr) != FALSE;
}

// The call fails for a folder that still holds entries.
bool plat::RemoveDirectoryW(const char16_t* path) { return ::RemoveDirectoryW(W(path)) != FALSE; }

// out receives at most size characters.
uint32_t plat::GetTempPathW(uint32_t size, char16_t* out) {
  return ::GetTempPathW(size, reinterpret_cast<wchar_t*>(out));
}

bool plat::os::CopyFileW(const char16_t* from, const char16_t* to, bool failIfExists) {
  // With failIfExists, an existing destination makes the copy fail instead of being overwritten.
  return ::CopyFileW(W(from), W(to), failIfExists ? TRUE : FALSE) != FALSE;
}

bool plat::os::MoveFileExW(const char16_t* from, const char16_t* to, uint32_t flags) {
  // flags are the kMoveFile* bits, which the asserts above hold equal to Win32's.
  return ::MoveFileExW(W(from), W(to), flags) != FALSE;
}

bool plat::os::DeleteFileW(const char16_t* path) { return ::DeleteFileW(W(path)) != FALSE; }

plat::Handle plat::os::CreateFileW(const char16_t* path, uint32_t access, uint32_t share,
                                   uint32_t disposition, uint32_t attributes) {
  // No security attributes and no template file are passed, and attributes goes into Win32's
  // flags-and-attributes argument. On failure the result has the same bits as kInvalidHandle, not
  // nullptr.
  return ::CreateFileW(W(path), access, share, nullptr, disposition, attributes, nullptr);
}

// The count pointer may be null here, unlike in Win32 without overlapped I/O.
bool plat::ReadFile(Handle file, void* buffer, uint32_t count, uint32_t* read) {
  // done starts at zero and is copied out whether or not the read succeeded, so a failed read
  // still reports a count. No OVERLAPPED structure is passed.
  DWORD done = 0;
  const bool ok = ::ReadFile(file, buffer, count, &done, nullptr) != FALSE;
  if (read != nullptr) *read = done;
  return ok;
}

// This follows ReadFile: a null count pointer is allowed, and the count is reported even on
// failure.
bool plat::WriteFile(Handle file, const void* buffer, uint32_t count, uint32_t* written) {
  DWORD done = 0;
  const bool ok = ::WriteFile(file, buffer, count, &done, nullptr) != FALSE;
  if (written != nullptr) *written = done;
  return ok;
}

// The kStd* constants are the system's values, so GetStdHandle passes which through unchanged.
static_assert(plat::kStdInputHandle == STD_INPUT_HANDLE);
static_assert(plat::kStdOutputHandle == STD_OUTPUT_HANDLE);
static_assert(plat::kStdErrorHandle == STD_ERROR_HANDLE);

uint32_t plat::GetFullPathNameW(const char16_t* path, uint32_t size, char16_t* out) {
  // The pointer to the file-name part is not asked for.
  return ::GetFullPathNameW(W(path), size, reinterpret_cast<wchar_t*>(out), nullptr);
}

// The system's result is returned as it is: a handle, INVALID_HANDLE_VALUE, or null when no such
// handle is attached.
plat::Handle plat::GetStdHandle(uint32_t which) { return ::GetStdHandle(which); }

bool plat::GetConsoleMode(Handle handle, uint32_t* mode) {
  // The mode is copied out even when the call fails, where it stays 0. Only the result tells a
  // console from a redirected handle.
  DWORD value = 0;
  const bool ok = ::GetConsoleMode(handle, &value) != FALSE;
  if (mode != nullptr) *mode = value;
  return ok;
}

// count and *written are in UTF-16 characters, not bytes as with WriteFile.
bool plat::WriteConsoleW(Handle console, const char16_t* text, uint32_t count, uint32_t* written) {
  DWORD done = 0;
  const bool ok = ::WriteConsoleW(console, W(text), count, &done, nullptr) != FALSE;
  if (written != nullptr) *written = done;
  return ok;
}

// distance is signed, so kFileCurrent or kFileEnd with a negative value moves back. *newPosition
// is written only on success, so a failed seek leaves the caller's value as it was.
bool plat::SetFilePointerEx(Handle file, int64_t distance, int64_t* newPosition, uint32_t method) {
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER position;
  position.QuadPart = 0;
  const bool ok = ::SetFilePointerEx(file, move, &position, method) != FALSE;
  if (ok && newPosition != nullptr) *newPosition = position.QuadPart;
  return ok;
}

// The file is cut or extended at its current file pointer.
bool plat::SetEndOfFile(Handle file) { return ::SetEndOfFile(file) != FALSE; }

bool plat::FlushFileBuffers(Handle file) { return ::FlushFileBuffers(file) != FALSE; }

// A low part of 0xFFFFFFFF is also Win32's failure value. Only the last error tells a failure from
// a file whose low part really is that number. *high is written in either case.
uint32_t plat::GetFileSize(Handle file, uint32_t* high) {
  DWORD upper = 0;
  const DWORD low = ::GetFileSize(file, &upper);
  if (high != nullptr) *high = upper;
  return low;
}

// This closes the handles from CreateFileW and CreateMutexW; printer handles go through
// ClosePrinter instead.
bool plat::CloseHandle(Handle file) { return ::CloseHandle(file) != FALSE; }

// ---- shell folders and path functions ------------------------------------

// The folder's current path; the folder is not created when missing.
int32_t plat::SHGetFolderPathW(int csidl, char16_t* out) {
  // No window and no token are passed, so the path is the current user's. The HRESULT comes back
  // as int32_t, negative on failure.
  return ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, W(out));
}

// Windows refuses a path that leaves no room for the backslash within
// MAX_PATH characters; Wine's shlwapi writes it one character past the
// buffer, so the refusal is made here before the call.
char16_t* plat::PathAddBackslashW(char16_t* path) {
  if (path == nullptr) return nullptr;
  const size_t length = ::wcsnlen(W(path), kMaxPath);
  // With kMaxPath 260, wcsnlen returns 260 when no terminator lies in the buffer, and that is
  // refused. A 259-character path not ending in a backslash would need 261 characters with its
  // terminator, also refused. A 259-character path already ending in one passes, since nothing is
  // added, and path[258] stays inside.
  if (length >= kMaxPath || (length == kMaxPath - 1 && path[length - 1] != u'\\')) return nullptr;
  return reinterpret_cast<char16_t*>(::PathAddBackslashW(W(path)));
}

// The last path element is cut in place; the result is true when something was removed.
bool plat::PathRemoveFileSpecW(char16_t* path) { return ::PathRemoveFileSpecW(W(path)) != FALSE; }

// The result points into the given text, at its last element; nothing is allocated.
const char16_t* plat::PathFindFileNameW(const char16_t* path) {
  return reinterpret_cast<const char16_t*>(::PathFindFileNameW(W(path)));
}

// Leading and trailing spaces are trimmed in place.
void plat::PathRemoveBlanksW(char16_t* text) { ::PathRemoveBlanksW(W(text)); }

// The result is true when the text has no backslash or colon.
bool plat::PathIsFileSpecW(const char16_t* path) { return ::PathIsFileSpecW(W(path)) != FALSE; }

// ---- registry (read only) ------------------------------------------------

// A string value from the 64-bit view, unexpanded and always terminated; a
// stored text without terminator needs room for one more character, as with
// RegGetValueW. Values of other types give ERROR_UNSUPPORTED_TYPE.
int32_t plat::RegGetValueW(RegRoot root, const char16_t* subKey, const char16_t* valueName,
                           char16_t* out, uint32_t* bytes) {
  // A buffer without a size is refused. From here on, out != nullptr implies bytes != nullptr, and
  // the unchecked writes through bytes further down rely on that.
  if (out != nullptr && bytes == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  // Only the right to query values is asked for, so a key the user may read but not change still
  // opens.
  LONG status =
      ::RegOpenKeyExW(RootKey(root), W(subKey), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key);
  if (status != ERROR_SUCCESS) return status;
  // With no buffer the query is made with size 0, so it reports only the value's size and type.
  const DWORD offered = bytes != nullptr ? *bytes : 0;
  DWORD type = 0;
  DWORD size = out != nullptr ? offered : 0;
  status =
      ::RegQueryValueExW(key, W(valueName), nullptr, &type, reinterpret_cast<BYTE*>(out), &size);
  ::RegCloseKey(key);
  // A missing key or value returns the system's code, such as ERROR_FILE_NOT_FOUND.
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return status;
  // The type is known even when the data did not fit, so a value of another type is refused before
  // any size is reported.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_UNSUPPORTED_TYPE;
  // A stored count of 9 bytes becomes 8, dropping a trailing half character.
  size &= ~static_cast<DWORD>(1);  // whole characters only
  // Example: a value stored as 14 bytes (7 characters) reports 16, whether or not those bytes end
  // in a terminator. With no buffer this is a success, as a size query; with a buffer too small it
  // is ERROR_MORE_DATA.
  if (out == nullptr || status == ERROR_MORE_DATA) {
    // Only the size is known: count room for a terminator that may be missing.
    if (bytes != nullptr) *bytes = size + sizeof(char16_t);
    return out == nullptr ? ERROR_SUCCESS : ERROR_MORE_DATA;
  }
  // The data fit, and length counts the whole characters received.
  size_t length = size / sizeof(char16_t);
  // A value stored with its terminator, such as abc plus terminator in 8 bytes, reports those 8
  // bytes as used.
  if (length > 0 && out[length - 1] == 0) {
    *bytes = static_cast<uint32_t>(size);
    return ERROR_SUCCESS;
  }
  // A value stored without a terminator, in a buffer with no room for one: an 8-byte abcd in an
  // 8-byte buffer reports 10 needed.
  if (size + sizeof(char16_t) > offered) {
    *bytes = size + sizeof(char16_t);
    return ERROR_MORE_DATA;
  }
  // There is room: abcd in a 10-byte buffer gets its terminator at out[4] and reports 10 bytes
  // used.
  out[length] = 0;
  *bytes = size + sizeof(char16_t);
  return ERROR_SUCCESS;
}

// ---- print spooler -------------------------------------------------------

bool plat::os::OpenPrinterW(const char16_t* printerName, Handle* printer,
                            const PrinterDefaultsW* defaults) {
  // The handle is null until the call succeeds, and on failure the caller's handle is set to
  // nullptr rather than left as it was.
  HANDLE handle = nullptr;
  // A null defaults pointer stays null. Otherwise the layout asserted above lets the record pass
  // as PRINTER_DEFAULTSW.
  auto* access = reinterpret_cast<PRINTER_DEFAULTSW*>(const_cast<PrinterDefaultsW*>(defaults));
  const bool ok = ::OpenPrinterW(ReadOnly(printerName), &handle, access) != FALSE;
  *printer = ok ? handle : nullptr;
  return ok;
}

// Printer handles are closed here, never through CloseHandle.
bool plat::os::ClosePrinter(Handle printer) { return ::ClosePrinter(printer) != FALSE; }

bool plat::GetPrinterDriverW(Handle printer, uint32_t level, uint8_t* buffer, uint32_t size,
                             uint32_t* needed) {
  DWORD need = 0;
  // A null environment asks for the default one. need is copied even on failure, so a buffer too
  // small still reports the size to ask for.
  const bool ok = ::GetPrinterDriverW(printer, nullptr, level, buffer, size, &need) != FALSE;
  if (needed != nullptr) *needed = need;
  return ok;
}

bool plat::EnumPrintersW(uint32_t flags, uint32_t level, uint8_t* buffer, uint32_t size,
                         uint32_t* needed, uint32_t* returned) {
  DWORD need = 0;
  DWORD count = 0;
  // A null name enumerates on the local machine. need and count are copied even on failure, which
  // is how a caller learns the size for a second call.
  const bool ok = ::EnumPrintersW(flags, nullptr, level, buffer, size, &need, &count) != FALSE;
  if (needed != nullptr) *needed = need;
  if (returned != nullptr) *returned = count;
  return ok;
}

bool plat::os::GetPrinterW(Handle printer, uint32_t level, uint8_t* buffer, uint32_t size,
                           uint32_t* needed) {
  DWORD need = 0;
  // need is copied even on failure, so a call with a buffer too small reports the size the level
  // needs.
  const bool ok = ::GetPrinterW(printer, level, buffer, size, &need) != FALSE;
  if (needed != nullptr) *needed = need;
  return ok;
}

bool plat::os::SetPrinterW(Handle printer, uint32_t level, const uint8_t* info) {
  // The final 0 is the command argument: with no command, the record at the given level is stored.
  return ::SetPrinterW(printer, level, ReadOnly(info), 0) != FALSE;
}

bool plat::os::AddFormW(Handle printer, const FormInfo1W* form) {
  // The record is always passed at level 1, the only form record this seam defines.
  return ::AddFormW(printer, 1, ReadOnly(form)) != FALSE;
}

bool plat::os::DeleteFormW(Handle printer, const char16_t* formName) {
  return ::DeleteFormW(printer, ReadOnly(formName)) != FALSE;
}

bool plat::os::EnumFormsW(Handle printer, uint8_t* buffer, uint32_t size, uint32_t* needed,
                          uint32_t* returned) {
  DWORD need = 0;
  DWORD count = 0;
  // This is level 1 too: the buffer receives the records followed by their names.
  const bool ok = ::EnumFormsW(printer, 1, buffer, size, &need, &count) != FALSE;
  if (needed != nullptr) *needed = need;
  if (returned != nullptr) *returned = count;
  return ok;
}

// The current user's default printer, the way the printing dialogs set it.
bool plat::SetDefaultPrinterW(const char16_t* printerName) {
  return ::SetDefaultPrinterW(W(printerName)) != FALSE;
}

bool plat::GetDefaultPrinterW(char16_t* out, uint32_t* size) {
  // *size is in characters, terminator included, in both directions. The room offered goes in, and
  // the length written or needed comes out, even on failure. A null size offers no room.
  DWORD characters = size != nullptr ? *size : 0;
  const bool ok = ::GetDefaultPrinterW(W(out), &characters) != FALSE;
  if (size != nullptr) *size = characters;
  return ok;
}

// ---- text ----------------------------------------------------------------

int plat::WideCharToMultiByte(uint32_t codePage, const char16_t* text, int length, char* out,
                              int outSize) {
  // Both default-character arguments are null, as CP_UTF8 requires.
  return ::WideCharToMultiByte(codePage, 0, W(text), length, out, outSize, nullptr, nullptr);
}

int plat::MultiByteToWideChar(uint32_t codePage, const char* text, int length, char16_t* out,
                              int outSize) {
  return ::MultiByteToWideChar(codePage, 0, text, length, W(out), outSize);
}

// The result is below, at or above zero, as with any string comparison.
int plat::lstrcmpiW(const char16_t* a, const char16_t* b) { return ::lstrcmpiW(W(a), W(b)); }

// ---- synchronisation -----------------------------------------------------

namespace {

// Everyone may wait on and release the mutex; the system and administrators
// hold every right. Without this, the default DACL of an elevated creator
// would refuse a standard user's run the mutex for as long as it exists.
constexpr wchar_t kMutexSecurity[] = L"D:(A;;0x00100001;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)";

}  // namespace

plat::Handle plat::CreateMutexW(const char16_t* name) {
  // The attributes carry their size, no descriptor yet, and no inheritance. If the conversion
  // below fails, the mutex gets default security.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The conversion allocates the descriptor, and it is freed with LocalFree once the mutex exists.
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(kMutexSecurity, SDDL_REVISION_1,
                                                             &descriptor, nullptr)) {
    attributes.lpSecurityDescriptor = descriptor;
  }
  // Asking only for what waiting and releasing need lets an existing mutex
  // be opened under the DACL above.
  HANDLE mutex = ::CreateMutexExW(&attributes, W(name), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
  // LocalFree may change the last error, so the code CreateMutexExW left is kept and put back.
  // That code is kErrorAlreadyExists when the mutex already existed.
  const DWORD error = ::GetLastError();
  if (descriptor != nullptr) ::LocalFree(descriptor);
  ::SetLastError(error);
  // The handle is not owned yet, because flags 0 leave out initial ownership. A caller takes it
  // with WaitForSingleObject.
  return mutex;
}

uint32_t plat::WaitForSingleObject(Handle handle, uint32_t milliseconds) {
  // The system's code comes back unchanged; the asserts above make it one of the kWait* values.
  return ::WaitForSingleObject(handle, milliseconds);
}

bool plat::ReleaseMutex(Handle mutex) { return ::ReleaseMutex(mutex) != FALSE; }

// ---- diagnostics and time ------------------------------------------------

void plat::OutputDebugStringW(const char16_t* text) { ::OutputDebugStringW(W(text)); }

void plat::GetLocalTime(SystemTime* time) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  // The layouts are asserted equal above, so one copy moves every field.
  std::memcpy(time, &now, sizeof now);
}

// Zero milliseconds gives up the rest of the thread's time slice.
void plat::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }
