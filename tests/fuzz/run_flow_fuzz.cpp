// libFuzzer target: whole runs of the tool on arbitrary UTF-16 command lines.
// The emulated machine is made once (a product printer, an ordinary printer,
// a remembered printer); every input is one run. Each run must end with exit
// code 0 or 1 and must leave everything outside the product's per-user
// folder and the machine's own spooler/registry store exactly as it was.
//
// Input: byte 0 chooses the shape (even: the text follows a program name,
// as the arguments; odd: the text is the whole command line), the rest is
// UTF-16LE (an odd last byte is dropped).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "cfg/run.h"
#include "platform/emu/emu.h"
#include "machine.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// A minimal driver data file; the product marker is in the file name.
constexpr char kGpd[] =
    "*GPDSpecVersion: \"1.0\"\r\n*ModelName: \"[%modelname]\"\r\n*MasterUnits: PAIR(1200, 1200)\r\n"
    "*Feature: Orientation\r\n{\r\n    *DefaultOption: PORTRAIT\r\n    *Option: PORTRAIT\r\n"
    "    {\r\n    }\r\n}\r\n";
constexpr char kMemory[] = "[configure]\r\nprintername=Qx Fax\r\n";

struct Machine {
  std::string temp;           // temporary folder holding everything below
  std::string root;           // emulated root on the host
  std::string productFolder;  // host path of %APPDATA%\qxpfaxprinter50
  std::string memoryFile;     // the tool's memory file in it
  std::string systemFolder;   // spooler and registry store: changed by -setdefault
  std::map<std::string, std::string> outside;  // snapshot of everything else
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "run_flow_fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

bool WriteHostFile(const std::string& path, const char* bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes, 1, std::strlen(bytes), file) == std::strlen(bytes);
  return std::fclose(file) == 0 && ok;
}

bool IsUnder(const std::string& path, const std::string& folder) {
  return path == folder || path.rfind(folder + "/", 0) == 0;
}

// Every entry under the root outside the product folder and the system
// store, with what identifies its state: kind, size and modification time.
std::map<std::string, std::string> SnapshotOutside(const Machine& machine) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  fs::recursive_directory_iterator it(machine.root, fs::directory_options::none, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const std::string path = it->path().string();
    if (IsUnder(path, machine.productFolder) || IsUnder(path, machine.systemFolder)) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    // A folder's own times change with its entries, which are listed anyway.
    if (S_ISDIR(st.st_mode)) {
      entries[path] = "folder";
      continue;
    }
    entries[path] = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" +
                    std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return entries;
}

std::string HostPathOfFolder(int csidl) {
  char16_t folder[plat::kMaxPath] = {};
  std::string host;
  if (plat::SHGetFolderPathW(csidl, folder) != 0 || !emu::ToHostPath(folder, &host)) {
    Fail("folder query", std::to_string(csidl));
  }
  return host;
}

void RemoveMachine() {
  std::error_code error;
  fs::remove_all(TheMachine().temp, error);
}

void PrepareMachine() {
  Machine& machine = TheMachine();
  char pattern[] = "/tmp/ovrix-run-flow-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) Fail("mkdtemp", pattern);
  const std::string temp = pattern;
  machine.temp = temp;
  std::atexit(RemoveMachine);
  machine.root = temp + "/machine";
  setenv("OVRIXEMU_ROOT", machine.root.c_str(), 1);
  unsetenv("OVRIXEMU_DEBUG_LOG");
  emu::ResetRoot();
  if (!plat::MachineInit()) Fail("MachineInit", machine.root);

  const std::string productGpd = temp + "/qxfax.gpd";
  const std::string plainGpd = temp + "/plain.gpd";
  if (!WriteHostFile(productGpd, kGpd) || !WriteHostFile(plainGpd, kGpd)) Fail("write", temp);
  const std::u16string productData = emu::FromUtf8(productGpd);
  const std::u16string plainData = emu::FromUtf8(plainGpd);
  const plat::PrinterSetup printers[] = {
      {u"Qx Fax", u"Qx Fax Driver", productData.c_str(), false, true},
      {u"Plain Printer", u"Plain Driver", plainData.c_str(), false, true},
  };
  for (const plat::PrinterSetup& printer : printers) {
    if (!plat::MachineAddPrinter(printer)) Fail("MachineAddPrinter", emu::ToUtf8(printer.name));
  }

  machine.productFolder = HostPathOfFolder(plat::kCsidlAppData) + "/qxpfaxprinter50";
  machine.memoryFile = machine.productFolder + "/ovrixcfg.ini";
  machine.systemFolder = machine.root + "/system";
  machine.outside = SnapshotOutside(machine);
}

// Each run starts from the same state: only the memory file in the product
// folder, naming the product printer.
void ResetProductFolder(const Machine& machine) {
  std::error_code error;
  fs::remove_all(machine.productFolder, error);
  fs::create_directories(machine.productFolder, error);
  if (!WriteHostFile(machine.memoryFile, kMemory)) Fail("write", machine.memoryFile);
}

void CheckNothingOutside(const Machine& machine) {
  const std::map<std::string, std::string> now = SnapshotOutside(machine);
  if (now == machine.outside) return;
  for (const auto& [path, state] : now) {
    auto old = machine.outside.find(path);
    if (old == machine.outside.end()) Fail("created outside the product folder", path);
    if (old->second != state) Fail("changed outside the product folder", path);
  }
  for (const auto& [path, state] : machine.outside) {
    if (now.count(path) == 0) Fail("removed outside the product folder", path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareMachine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Machine& machine = TheMachine();
  ResetProductFolder(machine);

  std::u16string line = (data[0] & 1) == 0 ? u"ovrixcfg.exe " : u"";
  for (size_t i = 1; i + 1 < size; i += 2) {
    line.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  // The command line ends at its first terminator, as a process's would.
  const int code = RunCommandLine(line.c_str());
  if (code != 0 && code != 1) Fail("exit code", std::to_string(code));
  CheckNothingOutside(machine);
  return 0;
}
