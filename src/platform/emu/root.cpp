// The emulated machine's root folder on the host and the thread's last
// Windows error, the two pieces of state every emulated call shares.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/emu/emu.h"
#include "platform/emu/profile.h"
#include "platform/platform.h"

namespace emu {
namespace {

std::string g_root;
bool g_rootKnown = false;
thread_local uint32_t t_lastError = 0;

// The folder named by the environment, per-user data folder as a fallback.
std::string FindRoot() {
  if (const char* root = std::getenv("OVRIXEMU_ROOT"); root != nullptr && *root != 0) {
    return root;
  }
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return std::string(data) + "/ovrixemu";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != 0 ? home : "/tmp") + "/.local/share/ovrixemu";
}

// Makes a relative root absolute (so that a later chdir does not move the
// machine) and drops trailing slashes; "/" stays "/".
std::string Normalise(std::string root) {
  if (root.front() != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) {
      root = std::string(cwd) + "/" + root;
    }
  }
  while (root.size() > 1 && root.back() == '/') {
    root.pop_back();
  }
  return root;
}

}  // namespace

const std::string& Root() {
  if (!g_rootKnown) {
    g_root = Normalise(FindRoot());
    g_rootKnown = true;
  }
  return g_root;
}

void ResetRoot() {
  g_rootKnown = false;
  g_root.clear();
  NoteTreeChanged();  // another machine: nothing remembered holds
  profile::ForgetAll();
}

void SetLastError(uint32_t error) { t_lastError = error; }

}  // namespace emu

uint32_t plat::GetLastError() { return emu::t_lastError; }
void plat::SetLastError(uint32_t error) { emu::t_lastError = error; }
