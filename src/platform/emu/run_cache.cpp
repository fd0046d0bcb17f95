// What the emulated machine remembers about its folder tree within one run of
// the tool. Mapping a Windows path walks the host tree one component at a
// time, and the tool resolves its folders afresh for every file it touches,
// so one run asks the host the same questions hundreds of times. With the
// run cache on, the answers (lstat results, folder listings, mapped paths,
// parsed profile files) are kept until the emulation itself changes the tree:
// every emulated call that creates, removes, renames a name or changes an
// attribute forgets them all, and a rewrite of one file forgets what was kept
// about that file. Changes made behind the emulation's back (another process,
// a test writing host files) are not seen while it is on, so only the tool's
// own process turns it on; everything else keeps asking the host each time.
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <unordered_map>

#include "platform/emu/emu.h"
#include "platform/emu/profile.h"

namespace emu {
namespace {

struct LstatResult {
  int result;
  int error;
  struct stat info;
};

bool g_enabled = false;
uint64_t g_generation = 1;

std::unordered_map<std::string, LstatResult>& Lstats() {
  static std::unordered_map<std::string, LstatResult> lstats;
  return lstats;
}

}  // namespace

void EnableRunCache(bool enabled) {
  g_enabled = enabled;
  NoteTreeChanged();
}

bool RunCacheEnabled() { return g_enabled; }

uint64_t RunCacheGeneration() { return g_generation; }

void NoteTreeChanged() {
  ++g_generation;
  Lstats().clear();
  ForgetSharingProbes();
}

void NoteContentChanged(const std::string& hostPath) {
  Lstats().erase(hostPath);
  profile::Forget(hostPath);
  ForgetSharingProbe(hostPath);
}

int CachedLstat(const std::string& hostPath, struct stat* info) {
  if (!g_enabled) return g_host.lstat(hostPath.c_str(), info);
  auto& lstats = Lstats();
  auto found = lstats.find(hostPath);
  if (found == lstats.end()) {
    LstatResult fresh{};
    fresh.result = g_host.lstat(hostPath.c_str(), &fresh.info);
    fresh.error = fresh.result == 0 ? 0 : errno;
    if (fresh.result != 0 && fresh.error != ENOENT && fresh.error != ENOTDIR) return -1;
    found = lstats.emplace(hostPath, fresh).first;
  }
  *info = found->second.info;
  if (found->second.result != 0) errno = found->second.error;
  return found->second.result;
}

}  // namespace emu
