// The platform seam: every operating-system call the tool makes, named after
// the Win32 call it stands for, in the project's own types (UTF-16 text in
// char16_t). Two implementations: platform_win.cpp forwards to the real API;
// the Linux build emulates a Windows machine rooted in one folder (emu/).
// The core includes this header and nothing platform-specific.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

using Handle = void*;
inline Handle const kInvalidHandle = reinterpret_cast<Handle>(static_cast<intptr_t>(-1));

constexpr uint32_t kMaxPath = 260;  // MAX_PATH, in characters

// ---- errors --------------------------------------------------------------
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorEnvVarNotFound = 203;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorMoreData = 234;
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorInvalidLevel = 124;
constexpr uint32_t kErrorInvalidPrinterName = 1801;
constexpr uint32_t kErrorInvalidFormName = 1902;
// A print spooler that is not running or not reachable yet.
constexpr uint32_t kRpcServerUnavailable = 1722;
constexpr uint32_t kRpcCallFailed = 1726;
constexpr uint32_t kRpcNoEndpoints = 1753;

uint32_t GetLastError();
// Puts back an error code that a clean-up call may have replaced.
void SetLastError(uint32_t error);

// ---- command line and memory ---------------------------------------------
const char16_t* GetCommandLineW();
// Splits like the shell does; the array and its strings are one block that
// LocalFree releases. Returns nullptr on failure.
char16_t** CommandLineToArgvW(const char16_t* commandLine, int* argumentCount);
void LocalFree(void* block);
// The variable's value into out (size characters with the terminator); the
// length without terminator, the size needed when it does not fit, or 0 when
// the variable is not set.
uint32_t GetEnvironmentVariableW(const char16_t* name, char16_t* out, uint32_t size);
uint32_t GetCurrentProcessId();

// ---- profile (.ini) files ------------------------------------------------
// A read gives its default both for a missing entry and for a file it could
// not open or read; only the last error tells them apart (ERROR_FILE_NOT_FOUND
// or none for a missing entry, the open's or the read's error otherwise).
uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                  const char16_t* defaultValue, char16_t* out, uint32_t size,
                                  const char16_t* file);
uint32_t GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int32_t defaultValue,
                               const char16_t* file);
uint32_t GetPrivateProfileSectionNamesW(char16_t* out, uint32_t size, const char16_t* file);
uint32_t GetPrivateProfileSectionW(const char16_t* section, char16_t* out, uint32_t size,
                                   const char16_t* file);
bool WritePrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* value,
                                const char16_t* file);

// ---- files and folders ---------------------------------------------------
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
constexpr uint32_t kFileAttributeReadOnly = 0x01;
constexpr uint32_t kFileAttributeHidden = 0x02;
constexpr uint32_t kFileAttributeSystem = 0x04;
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeArchive = 0x20;
constexpr uint32_t kFileAttributeNormal = 0x80;

constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
// Without kGenericWrite: every write goes to the end of the file as one piece,
// also among handles of other processes.
constexpr uint32_t kFileAppendData = 0x0004u;
constexpr uint32_t kFileShareNone = 0;
constexpr uint32_t kFileShareRead = 1;
constexpr uint32_t kFileShareWrite = 2;
constexpr uint32_t kCreateNew = 1;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;
constexpr uint32_t kTruncateExisting = 5;
constexpr uint32_t kFileBegin = 0;
constexpr uint32_t kFileCurrent = 1;
constexpr uint32_t kFileEnd = 2;
constexpr uint32_t kMoveFileReplaceExisting = 1;
constexpr uint32_t kMoveFileWriteThrough = 8;  // returns once the move is on disk

uint32_t GetFileAttributesW(const char16_t* path);
bool SetFileAttributesW(const char16_t* path, uint32_t attributes);
bool CreateDirectoryW(const char16_t* path);
// Removes an empty folder.
bool RemoveDirectoryW(const char16_t* path);
bool CopyFileW(const char16_t* from, const char16_t* to, bool failIfExists);
bool MoveFileExW(const char16_t* from, const char16_t* to, uint32_t flags);
bool DeleteFileW(const char16_t* path);
Handle CreateFileW(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                   uint32_t attributes);
bool ReadFile(Handle file, void* buffer, uint32_t count, uint32_t* read);
bool WriteFile(Handle file, const void* buffer, uint32_t count, uint32_t* written);
bool SetFilePointerEx(Handle file, int64_t distance, int64_t* newPosition, uint32_t method);
bool SetEndOfFile(Handle file);
// Writes the file's buffered data through to the disk (needs write access).
bool FlushFileBuffers(Handle file);
// Low 32 bits of the size; the high part into *high when given.
uint32_t GetFileSize(Handle file, uint32_t* high);
bool CloseHandle(Handle file);
// The folder for temporary files, ending in a backslash; the length without
// the terminator, the size needed when out is too small, 0 on failure.
uint32_t GetTempPathW(uint32_t size, char16_t* out);

// ---- standard handles and the console ------------------------------------
constexpr uint32_t kStdInputHandle = static_cast<uint32_t>(-10);
constexpr uint32_t kStdOutputHandle = static_cast<uint32_t>(-11);
constexpr uint32_t kStdErrorHandle = static_cast<uint32_t>(-12);

// The process's standard input, output or error; ReadFile and WriteFile
// take it. kInvalidHandle, or nullptr when the process has none.
Handle GetStdHandle(uint32_t which);
// True when the handle is a console, whose text goes through WriteConsoleW.
bool GetConsoleMode(Handle handle, uint32_t* mode);
bool WriteConsoleW(Handle console, const char16_t* text, uint32_t count, uint32_t* written);

// ---- shell folders and path functions ------------------------------------
constexpr int kCsidlPersonal = 0x0005;       // the user's documents
constexpr int kCsidlAppData = 0x001a;        // per-user application data (roaming)
constexpr int kCsidlCommonAppData = 0x0023;  // all users' application data
constexpr int kCsidlProgramFiles = 0x0026;

// Current path of the folder, never created; out holds kMaxPath characters.
// Returns 0 (S_OK) on success, a negative result otherwise.
int32_t SHGetFolderPathW(int csidl, char16_t* out);
// The shell's path helpers; path buffers hold kMaxPath characters.
// The full path of a path relative to the current folder; the length
// written (without the terminator), or the size needed when out is too
// small, 0 on failure.
uint32_t GetFullPathNameW(const char16_t* path, uint32_t size, char16_t* out);
char16_t* PathAddBackslashW(char16_t* path);
bool PathRemoveFileSpecW(char16_t* path);
const char16_t* PathFindFileNameW(const char16_t* path);
void PathRemoveBlanksW(char16_t* text);
bool PathIsFileSpecW(const char16_t* path);

// ---- registry (read only) ------------------------------------------------
enum class RegRoot { LocalMachine, CurrentUser };
// Reads a string value (REG_SZ or REG_EXPAND_SZ, unexpanded). *bytes holds
// the buffer size in bytes and receives the size used, terminator included.
// Returns a Win32 error code: 0, kErrorFileNotFound, kErrorMoreData.
int32_t RegGetValueW(RegRoot root, const char16_t* subKey, const char16_t* valueName, char16_t* out,
                     uint32_t* bytes);

// ---- print spooler -------------------------------------------------------
// Records laid out exactly like their Win32 counterparts, so that the Windows
// build passes spooler buffers through unchanged.
struct DevModeW {
  char16_t dmDeviceName[32];
  uint16_t dmSpecVersion;
  uint16_t dmDriverVersion;
  uint16_t dmSize;
  uint16_t dmDriverExtra;
  uint32_t dmFields;
  int16_t dmOrientation;
  int16_t dmPaperSize;
  int16_t dmPaperLength;
  int16_t dmPaperWidth;
  int16_t dmScale;
  int16_t dmCopies;
  int16_t dmDefaultSource;
  int16_t dmPrintQuality;
  int16_t dmColor;
  int16_t dmDuplex;
  int16_t dmYResolution;
  int16_t dmTTOption;
  int16_t dmCollate;
  char16_t dmFormName[32];
  uint16_t dmLogPixels;
  uint32_t dmBitsPerPel;
  uint32_t dmPelsWidth;
  uint32_t dmPelsHeight;
  uint32_t dmNup;
  uint32_t dmDisplayFrequency;
  uint32_t dmICMMethod;
  uint32_t dmICMIntent;
  uint32_t dmMediaType;
  uint32_t dmDitherType;
  uint32_t dmReserved1;
  uint32_t dmReserved2;
  uint32_t dmPanningWidth;
  uint32_t dmPanningHeight;
};
static_assert(sizeof(DevModeW) == 220);

constexpr uint32_t kDmOrientation = 0x00000001;
constexpr uint32_t kDmPaperSize = 0x00000002;
constexpr uint32_t kDmPaperLength = 0x00000004;
constexpr uint32_t kDmPaperWidth = 0x00000008;
constexpr uint32_t kDmPrintQuality = 0x00000400;
constexpr uint32_t kDmColor = 0x00000800;
constexpr uint32_t kDmYResolution = 0x00002000;
constexpr uint32_t kDmFormName = 0x00010000;

struct DriverInfo3W {
  uint32_t cVersion;
  char16_t* pName;
  char16_t* pEnvironment;
  char16_t* pDriverPath;
  char16_t* pDataFile;
  char16_t* pConfigFile;
  char16_t* pHelpFile;
  char16_t* pDependentFiles;
  char16_t* pMonitorName;
  char16_t* pDefaultDataType;
};

struct PrinterInfo2W {
  char16_t* pServerName;
  char16_t* pPrinterName;
  char16_t* pShareName;
  char16_t* pPortName;
  char16_t* pDriverName;
  char16_t* pComment;
  char16_t* pLocation;
  DevModeW* pDevMode;
  char16_t* pSepFile;
  char16_t* pPrintProcessor;
  char16_t* pDatatype;
  char16_t* pParameters;
  void* pSecurityDescriptor;
  uint32_t Attributes;
  uint32_t Priority;
  uint32_t DefaultPriority;
  uint32_t StartTime;
  uint32_t UntilTime;
  uint32_t Status;
  uint32_t cJobs;
  uint32_t AveragePPM;
};

struct PrinterInfo8W {  // also level 9
  DevModeW* pDevMode;
};

struct SizeL {
  int32_t cx;
  int32_t cy;
};
struct RectL {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
struct FormInfo1W {
  uint32_t Flags;  // kFormUser, kFormBuiltin, kFormPrinter
  char16_t* pName;
  SizeL Size;           // thousandths of a millimetre
  RectL ImageableArea;  // thousandths of a millimetre
};
constexpr uint32_t kFormUser = 0;
constexpr uint32_t kFormBuiltin = 1;
constexpr uint32_t kFormPrinter = 2;

constexpr uint32_t kPrinterEnumLocal = 0x00000002;
constexpr uint32_t kPrinterEnumConnections = 0x00000004;
constexpr uint32_t kPrinterAttributeNetwork = 0x00000010;
constexpr uint32_t kPrinterAttributeLocal = 0x00000040;

struct PrinterDefaultsW {
  char16_t* pDatatype;
  DevModeW* pDevMode;
  uint32_t DesiredAccess;
};
// Access rights asked of OpenPrinterW. A printer opened without defaults (or
// with no access asked) is open for use only; storing the printer-wide
// device mode (level 8) needs administer rights, the user's own (level 9)
// only use. Asking for administer rights without holding them fails with
// kErrorAccessDenied.
constexpr uint32_t kPrinterAccessAdminister = 0x00000004;
constexpr uint32_t kPrinterAccessUse = 0x00000008;
constexpr uint32_t kPrinterAllAccess = 0x000F000C;

bool OpenPrinterW(const char16_t* printerName, Handle* printer,
                  const PrinterDefaultsW* defaults = nullptr);
bool ClosePrinter(Handle printer);
// Level 3 only, default environment. Buffers receive the record followed by
// its strings; *needed receives the size the call needs.
bool GetPrinterDriverW(Handle printer, uint32_t level, uint8_t* buffer, uint32_t size,
                       uint32_t* needed);
bool EnumPrintersW(uint32_t flags, uint32_t level, uint8_t* buffer, uint32_t size, uint32_t* needed,
                   uint32_t* returned);
// Levels 2, 8 and 9 (GetPrinterW); 8 and 9 (SetPrinterW, command 0).
bool GetPrinterW(Handle printer, uint32_t level, uint8_t* buffer, uint32_t size, uint32_t* needed);
bool SetPrinterW(Handle printer, uint32_t level, const uint8_t* info);
bool AddFormW(Handle printer, const FormInfo1W* form);
bool DeleteFormW(Handle printer, const char16_t* formName);
bool EnumFormsW(Handle printer, uint8_t* buffer, uint32_t size, uint32_t* needed,
                uint32_t* returned);
bool SetDefaultPrinterW(const char16_t* printerName);
bool GetDefaultPrinterW(char16_t* out, uint32_t* size);

// ---- text ----------------------------------------------------------------
constexpr uint32_t kCpAcp = 0;
constexpr uint32_t kCpUtf8 = 65001;

// Both follow the Win32 contract: a length of -1 means "up to and including
// the terminator"; a destination size of 0 asks for the size needed; flags 0,
// default character '?'. Return the number of units written, 0 on failure.
int WideCharToMultiByte(uint32_t codePage, const char16_t* text, int length, char* out,
                        int outSize);
int MultiByteToWideChar(uint32_t codePage, const char* text, int length, char16_t* out,
                        int outSize);
// Case-insensitive comparison the way lstrcmpiW compares names.
int lstrcmpiW(const char16_t* a, const char16_t* b);

// ---- synchronisation -----------------------------------------------------
constexpr uint32_t kErrorNotOwner = 288;
constexpr uint32_t kWaitObject0 = 0x00000000;
constexpr uint32_t kWaitAbandoned = 0x00000080;  // taken over from a holder that died
constexpr uint32_t kWaitTimeout = 0x00000102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Creates the named mutex, not owned, or opens it when it exists (last error
// kErrorAlreadyExists). Names start with "Global\" or "Local\". The handle
// may wait on and release the mutex, nothing more; a mutex this call creates
// lets every user of the machine do the same, so a run of an administrator
// never locks a standard user out. nullptr on failure; CloseHandle closes it.
Handle CreateMutexW(const char16_t* name);
// Waits until the mutex is owned by the calling thread (an owner may take it
// again; each take needs its own release), or until the milliseconds pass.
// Returns kWaitObject0, kWaitAbandoned (owned now; its last owner ended
// without releasing it), kWaitTimeout, or kWaitFailed.
uint32_t WaitForSingleObject(Handle handle, uint32_t milliseconds);
// Gives up one take of a mutex the calling thread owns; else false with
// kErrorNotOwner.
bool ReleaseMutex(Handle mutex);

// ---- write overlay (write_overlay.cpp, the same on both platforms) ---------
// While the overlay is on, the calls that would change the machine change
// scratch copies and records in memory instead, and every later call sees
// those changes: the program runs as it would, and the machine stays as it
// was. Files are copied on their first change into a scratch folder under
// the temporary folder; device modes and forms are kept in memory. A change
// the real call would refuse because another program holds the file, or
// because the file is read-only, is refused the same way.
// False (the last error set) when the scratch folder cannot be made.
bool BeginWriteOverlay();
// Discards every change made while it was on and removes the scratch folder.
void EndWriteOverlay();
bool WriteOverlayActive();

// ---- diagnostics and time ------------------------------------------------
void OutputDebugStringW(const char16_t* text);

struct SystemTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};
void GetLocalTime(SystemTime* time);
// Suspends the calling thread for at least the given time.
void Sleep(uint32_t milliseconds);

}  // namespace plat
