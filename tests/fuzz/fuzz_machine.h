// The emulated machine of a fuzz target: made once for the whole run, in
// memory where the host offers it (/dev/shm), removed at exit, with the
// emulation's run cache on as in the tool's own process; and the host
// folders of printer folders, emptied behind the emulation's back.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/emu/emu.h"
#include "machine.h"
#include "store/locations.h"
#include "util/text.h"

namespace fuzz_machine {

[[noreturn]] inline void Fail(const char* target, const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s: %s\n", target, what, detail != nullptr ? detail : "");
  std::abort();
}

// Makes the machine; call once (from a static initialiser).
inline void MakeMachine(const char* target) {
  std::string pattern = std::string("/dev/shm/ovrix-") + target + "-XXXXXX";
  std::string fallback = std::string("/tmp/ovrix-") + target + "-XXXXXX";
  const char* root = mkdtemp(pattern.data()) != nullptr ? pattern.c_str() : mkdtemp(fallback.data());
  if (root == nullptr) Fail(target, "mkdtemp", fallback.c_str());
  static const std::string made = root;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  setenv("OVRIXEMU_ROOT", root, 1);
  emu::ResetRoot();
  if (!plat::MachineInit()) Fail(target, "MachineInit", root);
  emu::EnableRunCache(true);
}

// Host folder of a printer's settings files (created by the lookup).
inline std::string PrinterHostFolder(const char* target, const char16_t* printer) {
  TextBuffer path;
  GetPrinterFilePath(printer, u"save.ini", path);
  std::string host;
  if (path[0] == 0 || !emu::ToHostPath(path, &host)) Fail(target, "printer folder", nullptr);
  return std::filesystem::path(host).parent_path().string();
}

// Removes the folder's files on the host, behind the emulation's back, and
// tells the emulation so.
inline void EmptyFolder(const std::string& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  std::filesystem::create_directories(folder, ignored);
  emu::NoteTreeChanged();
}

}  // namespace fuzz_machine
