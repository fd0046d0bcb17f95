// ovrixemu: sets up and inspects a machine for ovrixcfg (printers, their
// device modes, forms, the default printer, the uninstall value). The
// commands work through the platform seam and the machine administration
// calls only, so the same tool runs on the emulated machine and on Windows.
#pragma once

#include <string>

// Runs one command line (arguments after the program name). Readable UTF-8
// output goes to *out, error messages to *err. Returns 0 on success, 1 when
// the operation failed, 2 for bad usage.
int RunOvrixEmu(int argc, const char16_t* const* argv, std::string* out, std::string* err);

// The host path holding a Windows path: the emulated machine's mapping on
// Linux, the path itself on Windows. False when the path cannot be mapped.
bool HostPathOf(const char16_t* windowsPath, std::string* hostPath);

// The host folder of the emulated machine; false on a real (or Wine) machine.
bool MachineFolderOf(std::string* folder);

// UTF-16 to UTF-8 and back for the tool's arguments and output.
std::string Utf8Of(const char16_t* text);
std::u16string Utf16Of(const char* text);
