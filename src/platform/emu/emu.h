// Internals of the emulated Windows machine of the Linux build. The machine is
// rooted in one host folder ($OVRIXEMU_ROOT, else a per-user data folder):
// drive X: is <root>/drive_x, shell folders are Windows' defaults under C:,
// and the registry value store and the print spooler are files under
// <root>/system. Only files in src/platform/ include this header.
#pragma once

#include <fcntl.h>  // struct flock
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace emu {

namespace profile {
struct File;
}

// The machine's root folder on the host, without a trailing slash.
const std::string& Root();
// Forgets the cached root (tests switch machines within one process).
void ResetRoot();

void SetLastError(uint32_t error);

// Maps a Windows path to the host path that holds it. Accepts drive-letter
// paths with backslashes or slashes; resolves "." and ".." lexically and never
// above the drive's root, as Windows does; matches each existing component
// without regard to ASCII letter case. Fails (with the Windows error set) for
// relative, UNC and device paths and for names Windows rejects.
bool ToHostPath(const char16_t* windowsPath, std::string* hostPath);
// A path as the run cache keeps it: the host path, or the mapping's Windows
// error; and, once asked, the path's attributes (which only a tree change
// alters, and a tree change forgets every kept path).
struct KeptPath {
  bool ok = false;
  uint32_t error = 0;
  std::string host;
  bool missing = false;  // a folder on the way is not there
  bool attributesKnown = false;
  uint32_t attributes = 0;
  uint32_t attributesError = 0;
  // The parsed profile file at the path (nullptr: none), valid while the
  // profile cache's stamp is profileStamp.
  const profile::File* profile = nullptr;
  uint64_t profileStamp = 0;
};
// With the run cache on, the kept form of a path, mapped now if it was not
// kept (the Windows error set when it cannot be mapped); valid until the next
// emulated call. nullptr with the run cache off.
KeptPath* KeepPath(const char16_t* windowsPath);
// The Windows path of a host path under the root (for spooler records).
bool ToWindowsPath(const std::string& hostPath, std::u16string* windowsPath);

// The run cache (run_cache.cpp): within the tool's own process the machine
// keeps what it learned about its folder tree until the emulation itself
// changes it. Off unless turned on; changes made behind the emulation's back
// are not seen while it is on.
void EnableRunCache(bool enabled);
bool RunCacheEnabled();
// Counts the tree changes; what was remembered under another count is stale.
uint64_t RunCacheGeneration();
// To be called after a name was created, removed or renamed, or attributes
// changed (whether or not the call succeeded).
void NoteTreeChanged();
// To be called after the bytes of one existing file changed.
void NoteContentChanged(const std::string& hostPath);
// lstat(2) through g_host, answered from the run cache when it is on (errno as
// lstat left it). Only a name found or not there is kept: any other failure
// is asked again next time.
int CachedLstat(const std::string& hostPath, struct stat* info);

// Host calls of the emulation, through a table so that tests can make the
// N-th write or rename fail, or end the process there, and check that nothing
// was left half-written. Every call that changes or reads a file of the
// machine goes through it.
struct HostCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*close)(int fd);
  // flags: 0, or RENAME_NOREPLACE for a move that must not replace its
  // target (refused in one step when the name was taken meanwhile).
  int (*rename)(const char* from, const char* to, unsigned int flags);
  int (*unlink)(const char* path);
  int (*mkdir)(const char* path, mode_t mode);
  int (*fsync)(int fd);
  int (*chmod)(const char* path, mode_t mode);
  int (*ftruncate)(int fd, off_t length);
  int (*lstat)(const char* path, struct stat* info);  // through CachedLstat
  // The emulated mutexes and sharing modes: a byte-range lock (F_OFD_SETLK,
  // F_OFD_GETLK) and the mutex's state byte.
  int (*lockRange)(int fd, int command, struct flock* range);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  int (*rmdir)(const char* path);
};
extern HostCalls g_host;
void RestoreHostCalls();

// The standard handles (console.cpp): the host descriptor a handle from
// GetStdHandle stands for (0, 1, 2), or -1 for any other handle.
int StandardDescriptor(plat::Handle handle);
// ReadFile and WriteFile on a host descriptor through g_host: count bytes,
// or to the end of the input; the Windows error set on failure.
bool ReadDescriptor(int fd, void* buffer, uint32_t count, uint32_t* read);
bool WriteDescriptor(int fd, const void* buffer, uint32_t count, uint32_t* written);

// Whole-file helpers over g_host. WriteWholeFile writes a temporary file in
// the same folder and renames it over the target, so a failure leaves the
// old file (or no file) in place, never a half-written one.
bool ReadWholeFile(const std::string& hostPath, std::string* bytes);
bool WriteWholeFile(const std::string& hostPath, const std::string& bytes);

// Sharing modes (sharing.cpp), enforced among all handles of the machine, in
// one process and across processes. Access and sharing are both given as
// these bits (the sharing bits are Windows' FILE_SHARE_* values).
constexpr uint32_t kShareRead = 1;
constexpr uint32_t kShareWrite = 2;
constexpr uint32_t kShareDelete = 4;
constexpr uint32_t kShareAll = kShareRead | kShareWrite | kShareDelete;
constexpr uint32_t kDeleteAccess = 0x00010000u;  // DELETE
using plat::kErrorSharingViolation;
// The sharing bits of a CreateFileW access mask.
uint32_t SharingAccessOf(uint32_t desiredAccess);
// Records, on a descriptor open for reading, what its handle does and lets
// others do, for as long as the descriptor's description lives. False, with
// ERROR_SHARING_VIOLATION, when a handle open now conflicts; the caller then
// closes the descriptor.
bool ClaimSharing(int fd, uint32_t access, uint32_t share);
// Whether the handles open now let a passing open of hostPath with access and
// share through; sets ERROR_SHARING_VIOLATION when not. A file that cannot be
// opened is let through: the operation reports its own error.
bool SharingAllows(const std::string& hostPath, uint32_t access, uint32_t share);
// Whether a handle of this process has the file open for reading, sharing
// reading. Then no handle that refuses readers can be open on it (it would
// have refused this one, or this one would refuse it), so a read sharing
// read and write needs no test.
bool HeldForReading(const std::string& hostPath);
// Drops the descriptors SharingAllows keeps while the run cache is on: one
// path's when its file was replaced, all when the tree changed.
void ForgetSharingProbe(const std::string& hostPath);
void ForgetSharingProbes();

// Closes a handle made by CreateMutexW (sync.cpp); false, with no error
// set, when the handle is not one.
bool CloseSyncHandle(plat::Handle handle);

// UTF-8 <-> UTF-16 for host-side names and texts. Unpaired surrogates and
// malformed UTF-8 become U+FFFD.
std::string ToUtf8(const char16_t* text);
std::u16string FromUtf8(const std::string& text);

// Sets the Windows error for a failed host call on hostPath: errno mapped to
// the nearest Win32 code (ENOENT becomes PATH_NOT_FOUND when the folder that
// should hold hostPath is missing too).
void SetErrorFromErrno(int error, const std::string& hostPath);

// Letter-case folding shared by lstrcmpiW and the path matching: upper-case
// letters of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic become
// their lower-case forms; other characters are returned unchanged.
char16_t FoldCase(char16_t c);

// Joins host arguments into a Windows command line the way Wine does when
// it starts a Windows program: an argument with a blank or tab, or an empty
// one, is quoted; quotes are escaped with backslashes, and backslashes are
// doubled where they precede a quote. The first argument is taken as is.
std::u16string BuildCommandLine(const std::vector<std::u16string>& arguments);

// Creates the machine's standard shell folders (documents, roaming
// application data, common application data, program files) with their
// parents, as an installed Windows has them. For machine set-up and tests;
// SHGetFolderPathW itself never creates a folder.
bool CreateShellFolders();

// Sets (text non-null) or removes (text null) a string value in the
// machine's registry, creating the key as needed.
bool RegSetValue(plat::RegRoot root, const char16_t* subKey, const char16_t* valueName,
                 const char16_t* text);
// Removes a key with its values and subkeys; true also when it was absent.
bool RegDeleteKey(plat::RegRoot root, const char16_t* subKey);

}  // namespace emu
