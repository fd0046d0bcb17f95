// Where the product's and each printer's files live. Folders are resolved
// afresh on every call; an empty path means "no location" and is treated by
// every caller as a file that does not exist. Outputs hold kTextCapacity.
#pragma once

#include "util/text.h"

// Install folder, ending in a backslash, or empty.
void GetInstallFolder(char16_t* out);
// Full path of configure.ini in the install folder; true when it exists.
bool GetProductConfigFile(char16_t* out);
// Name of the product's folder under the data folders; never empty.
void GetProductFolderName(char16_t* out);
// Full path of file's last component in the printer's folder (created when
// needed), or empty.
void GetPrinterFilePath(const char16_t* printerName, const char16_t* fileName, char16_t* out);
// The same in two steps, for the paths of many files at once: the folder
// GetPrinterFilePath would put fileName in (made as it would make it; empty
// when there is none), then a file's path in that folder (empty when the
// name is not a plain file name or the path does not fit).
void GetPrinterFolder(const char16_t* printerName, const char16_t* fileName, char16_t* out);
void JoinPrinterFile(const char16_t* folder, const char16_t* fileName, char16_t* out);
// Full path of fileName in the tool data folder (created when needed), or empty.
void GetToolFilePath(const char16_t* fileName, char16_t* out);
// Full path of the install folder's default copy of the settings file at
// path (its last component in the default folder); false, with out empty,
// when there is none.
bool GetDefaultCopyPath(const char16_t* path, char16_t* out);
// Copies a missing settings file from the install folder's default folder.
// False when there is a default copy but it could not be placed: the file
// then stands for defaults the run did not see.
bool SeedMissingFile(const char16_t* path);
// Clears a settings file's read-only bit unless its folder holds readonly.ini.
void ReleaseReadOnly(const char16_t* path);
