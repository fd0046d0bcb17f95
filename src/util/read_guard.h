// Reading a file that a run may write again. A run that could not read an
// existing file's old contents must not write it: what it would write is
// made from defaults. The guard opens the file for reading before the run
// reads it through the profile functions and keeps it open meanwhile, so no
// other program can take the file for itself between the check and the reads.
#pragma once

#include <cstdint>

#include "platform/platform.h"

enum class FileRead : uint8_t {
  kMissing,     // no file there: its defaults hold
  kReadable,    // opened and read; the guard holds it open
  kUnreadable,  // there, but it could not be opened or read (logged)
};

struct ReadGuard {
  plat::Handle handle = plat::kInvalidHandle;
  uint32_t error = 0;  // why the file is unreadable
};

// Opens an existing file for reading, sharing read and write, and reads its
// first bytes. A sharing violation is retried a few times over a quarter of
// a second, since other programs (backup, virus scanners) hold files only
// briefly. An unreadable file is named in the diagnostics with the error.
FileRead OpenReadGuard(const char16_t* path, ReadGuard* guard);
void CloseReadGuard(ReadGuard* guard);

// The profile reads of one file, noting whether any failed. The profile
// functions open the file again for each read and give their default both
// for a missing entry and for a file they could not open or read; only the
// last error, taken right after the call, tells the two apart. A file whose
// read failed counts as unreadable, however the guard fared.
struct ProfileReads {
  const char16_t* path;
  bool failed = false;
  uint32_t error = 0;  // the first failed read's error
};

// Whether the file is there; a failed question (an error other than "not
// found") sets reads->failed.
bool ProfileFileExists(ProfileReads* reads);
uint32_t ReadProfileText(ProfileReads* reads, const char16_t* section, const char16_t* key,
                         const char16_t* fallback, char16_t* out, uint32_t size);
// The entry's text into out; false, with out empty, when the file has no
// such entry (two reads with different fallbacks tell a missing entry from
// one that holds a fallback's text).
bool ReadProfileEntry(ProfileReads* reads, const char16_t* section, const char16_t* key,
                      char16_t* out, uint32_t size);
int32_t ReadProfileInteger(ProfileReads* reads, const char16_t* section, const char16_t* key,
                           int32_t fallback);
void ReadProfileSection(ProfileReads* reads, const char16_t* section, char16_t* out, uint32_t size);
void ReadProfileSectionNames(ProfileReads* reads, char16_t* out, uint32_t size);

// The files of one run that exist but could not be read; the run leaves them
// as they are. Names are kept by pointer: constant names only.
struct UnreadableFiles {
  static constexpr uint32_t kCapacity = 16;
  uint32_t count = 0;
  bool overflowed = false;  // more than kCapacity: every file counts as unreadable
  const char16_t* names[kCapacity] = {};
  uint32_t errors[kCapacity] = {};
};

void MarkUnreadable(UnreadableFiles* files, const char16_t* name, uint32_t error = 0);
// The error the file could not be read with (0 when not known).
uint32_t UnreadableError(const UnreadableFiles* files, const char16_t* name);
bool IsUnreadable(const UnreadableFiles* files, const char16_t* name);
