// The write overlay's state: which files were redirected to scratch copies,
// which folders were made, and the device modes and forms kept in memory.
// Only src/platform/overlay/ includes this header.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat::overlay {

// A file of the machine and the scratch file that stands for it.
struct Redirect {
  std::u16string path;
  std::u16string scratch;
};

struct OpenedPrinter {
  Handle handle;
  std::u16string name;
  uint32_t access;
};

// A device mode set while on; empty bytes: the level holds none.
struct KeptDevMode {
  std::u16string printer;
  uint32_t level;
  std::string bytes;
};

struct KeptForm {
  std::u16string name;
  uint32_t flags;
  SizeL size;
  RectL imageableArea;
};

struct State {
  bool on = false;
  std::u16string scratchFolder;  // ends in a backslash
  uint32_t scratchCount = 0;
  std::deque<Redirect> files;  // a deque: ReadPath hands out pointers into it
  std::vector<std::u16string> folders;
  std::vector<OpenedPrinter> printers;
  std::vector<KeptDevMode> devModes;
  bool formsKept = false;  // the machine's forms copied into `forms`
  std::vector<KeptForm> forms;
};

State& TheState();
bool SamePath(const std::u16string& a, const char16_t* b);
bool Fail(uint32_t error);

}  // namespace plat::overlay
