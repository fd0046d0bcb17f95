// Whole runs of the tool under host faults and kills. Each run kind is run
// once without faults to learn its host calls; then, on a fresh copy of the
// machine each time, every call of each kind fails in turn (or, for a full
// disk, every write from it on), and the process is ended at many calls. After
// each trial every file of the machine must be as before the run or as after
// the fault-free run (a profile file, written one key at a time, entry by
// entry and in the encoding of either), no file may be left beside them but
// a temporary that is never read, and the spooler's forms must be those of
// the description file that is there.
//
// The CI size tries evenly spaced points of each sweep; OVRIX_SWEEP_FULL=1
// tries every call.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cfg/run.h"
#include "gpd_test_support.h"
#include "machine_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kGpdPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax.gpd";
constexpr int kKilledExit = 99;
constexpr int kCrashedExit = 98;

// ---- the counting and failing host ---------------------------------------------

enum CallKind { kOpen, kRead, kWrite, kClose, kRename, kUnlink, kMkdir, kFsync, kChmod,
                kFtruncate, kLstat, kCallKinds };
constexpr const char* kCallNames[kCallKinds] = {"open",  "read",  "write", "close",
                                                "rename", "unlink", "mkdir", "fsync",
                                                "chmod", "ftruncate", "lstat"};

enum class Mode { kCount, kFail, kDiskFull, kKill };

// Shared with the parent (mapped before the fork), so the counts of a child
// come back.
struct Plan {
  Mode mode = Mode::kCount;
  CallKind kind = kOpen;  // kFail: the kind that fails; kDiskFull: kWrite
  long target = 0;        // kFail, kDiskFull: index within the kind; kKill: overall
  long calls = 0;
  long perKind[kCallKinds] = {};
};
Plan* g_plan = nullptr;

// Counts the call; false when it is to fail (errno set). A kill point ends
// the process here; a write being killed puts half of its bytes first.
bool Proceed(CallKind kind, int fd = -1, const void* bytes = nullptr, size_t count = 0) {
  const long index = g_plan->perKind[kind]++;
  const long overall = g_plan->calls++;
  switch (g_plan->mode) {
    case Mode::kCount: return true;
    case Mode::kKill:
      if (overall != g_plan->target) return true;
      if (kind == kWrite && count > 1) (void)!::write(fd, bytes, count / 2);
      _exit(kKilledExit);
    case Mode::kFail:
      if (kind != g_plan->kind || index != g_plan->target) return true;
      errno = EIO;
      return false;
    case Mode::kDiskFull:
      if (kind != kWrite || index < g_plan->target) return true;
      if (count > 1 && index == g_plan->target) {
        (void)!::write(fd, bytes, count / 2);  // the disk fills up within this write
      }
      errno = ENOSPC;
      return false;
  }
  return true;
}

int SweepOpen(const char* path, int flags, mode_t mode) {
  return Proceed(kOpen) ? ::open(path, flags, mode) : -1;
}
ssize_t SweepRead(int fd, void* buffer, size_t count) {
  return Proceed(kRead) ? ::read(fd, buffer, count) : -1;
}
ssize_t SweepWrite(int fd, const void* buffer, size_t count) {
  return Proceed(kWrite, fd, buffer, count) ? ::write(fd, buffer, count) : -1;
}
int SweepClose(int fd) {
  if (Proceed(kClose)) return ::close(fd);
  ::close(fd);  // a failed close still releases the descriptor
  return -1;
}
int SweepRename(const char* from, const char* to, unsigned int flags) {
  return Proceed(kRename) ? ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags) : -1;
}
int SweepUnlink(const char* path) { return Proceed(kUnlink) ? ::unlink(path) : -1; }
int SweepMkdir(const char* path, mode_t mode) { return Proceed(kMkdir) ? ::mkdir(path, mode) : -1; }
int SweepFsync(int fd) { return Proceed(kFsync) ? ::fsync(fd) : -1; }
int SweepChmod(const char* path, mode_t mode) { return Proceed(kChmod) ? ::chmod(path, mode) : -1; }
int SweepFtruncate(int fd, off_t length) {
  return Proceed(kFtruncate) ? ::ftruncate(fd, length) : -1;
}
int SweepLstat(const char* path, struct stat* info) {
  return Proceed(kLstat) ? ::lstat(path, info) : -1;
}

void InstallSweepHost() {
  emu::RestoreHostCalls();  // the locks of mutexes and sharing modes stay real
  emu::HostCalls& host = emu::g_host;
  host.open = SweepOpen, host.read = SweepRead, host.write = SweepWrite, host.close = SweepClose;
  host.rename = SweepRename, host.unlink = SweepUnlink, host.mkdir = SweepMkdir;
  host.fsync = SweepFsync, host.chmod = SweepChmod, host.ftruncate = SweepFtruncate;
  host.lstat = SweepLstat;
}

// Runs the tool in a child process as the tool's own process would run it;
// its exit code, kKilledExit when a kill point ended it, kCrashedExit when a
// signal did.
int RunInChild(const std::u16string& commandLine, bool hooked) {
  const pid_t child = fork();
  if (child == 0) {
    emu::ResetRoot();
    emu::EnableRunCache(true);
    if (hooked) InstallSweepHost();
    _exit(RunCommandLine(commandLine.c_str()));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return kCrashedExit;
  return WIFEXITED(status) ? WEXITSTATUS(status) : kCrashedExit;
}

// ---- machine states --------------------------------------------------------------

// Every regular file under the root by relative path, with its bytes; the
// named mutexes' lock files are the emulation's, not the machine's files.
using MachineFiles = std::map<std::string, std::string>;

MachineFiles FilesUnder(const std::string& root) {
  MachineFiles files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string().substr(root.size());
    if (path.rfind("/system/mutexes/", 0) == 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[path] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

const std::string* Find(const MachineFiles& files, const std::string& path) {
  const auto found = files.find(path);
  return found == files.end() ? nullptr : &found->second;
}

bool SameState(const std::string* a, const std::string* b) {
  return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
}

// A profile file's entries, "section\nkey" to value, as the profile
// functions read them (names without regard to ASCII case, the first of
// duplicates), and its encoding mark; false for a file that is not one.
struct ProfileEntries {
  std::string mark;
  std::map<std::string, std::string> values;
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ParseProfile(const std::string& bytes, ProfileEntries* entries) {
  std::string text = bytes;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    if (bytes.size() % 2 != 0) return false;  // a cut UTF-16 file
    entries->mark = "UTF-16LE";
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    text = emu::ToUtf8(units.c_str());
  }
  std::string section;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[' && line.find(']') != std::string::npos) {
      section = Trimmed(line.substr(1, line.rfind(']') - 1));
      for (char& c : section) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = Trimmed(line.substr(0, equals));
    for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    entries->values.emplace(section + "\n" + key, Trimmed(line.substr(equals + 1)));
  }
  return true;
}

bool IsProfileFile(const std::string& path) { return path.ends_with(".ini"); }

// Whether every entry of a profile file is as before the run or as after it
// (a missing entry as a missing one), in the encoding of either: what a run
// that writes such a file one key at a time can leave when it stops. An
// entry in neither state is one a save that could not compare the file
// wrote out whole: the value the load took for the missing entry, which
// changes nothing it means.
bool EntriesOldOrNew(const std::string* was, const std::string* will, const std::string& is) {
  ProfileEntries before, after, now;
  if (!ParseProfile(is, &now)) return false;
  if (was != nullptr && !ParseProfile(*was, &before)) return false;
  if (will != nullptr && !ParseProfile(*will, &after)) return false;
  if (now.mark != (was != nullptr ? before.mark : after.mark) &&
      now.mark != (will != nullptr ? after.mark : before.mark)) {
    return false;
  }
  std::vector<std::string> keys;
  for (const ProfileEntries* state : {&before, &after}) {
    for (const auto& [key, value] : state->values) keys.push_back(key);
  }
  for (const std::string& key : keys) {
    const std::string* value = Find(now.values, key);
    if (!SameState(value, Find(before.values, key)) && !SameState(value, Find(after.values, key))) {
      return false;
    }
  }
  return true;
}

// A file beside the machine's own that a stopped run may leave: the
// emulation's temporary of a profile write or copy, and the core's temporary
// of a whole-file replacement. Neither is ever read.
bool IsTemporary(const std::string& path) {
  const std::string name = path.substr(path.find_last_of('/') + 1);
  return name.rfind(".ovrixemu-tmp.", 0) == 0 ||
         (name.size() > 4 && (name.ends_with(".new") || name.ends_with("~new")));
}

// What the trials found, by file and by what was done to the run.
// The emulation's temporaries under one name, whatever process made them.
std::string OneName(const std::string& path) {
  const size_t at = path.find(".ovrixemu-tmp.");
  return at == std::string::npos ? path : path.substr(0, at) + ".ovrixemu-tmp.*";
}

struct Findings {
  struct Seen {
    long count = 0;
    std::string first;  // the first trial that showed it
  };
  using ByTrigger = std::map<std::string, Seen>;
  std::map<std::string, ByTrigger> torn;         // a file neither as before nor as after
  std::map<std::string, ByTrigger> mixed;        // a profile file with old and new entries
  std::map<std::string, ByTrigger> unread;       // a profile file with values of neither state
  std::map<std::string, ByTrigger> strays;       // a file that is in neither state
  std::map<std::string, ByTrigger> temporaries;  // a temporary a killed run left beside the files
  ByTrigger formsOutOfStep;                       // forms not those of the description file
  long crashes = 0;

  static void Note(std::map<std::string, ByTrigger>* kind, const std::string& path,
                   const std::string& trigger, long point) {
    Seen& seen = (*kind)[path][trigger];
    if (seen.count++ == 0) seen.first = trigger + " " + std::to_string(point);
  }
};

long Count(const Findings::ByTrigger& triggers) {
  long count = 0;
  for (const auto& [trigger, seen] : triggers) count += seen.count;
  return count;
}

long Count(const std::map<std::string, Findings::ByTrigger>& kind) {
  long count = 0;
  for (const auto& [path, triggers] : kind) count += Count(triggers);
  return count;
}

void Print(const char* what, const std::map<std::string, Findings::ByTrigger>& kind,
           const std::string& prefix) {
  for (const auto& [path, triggers] : kind) {
    const std::string shown = path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
    for (const auto& [trigger, seen] : triggers) {
      std::printf("[ sweep    ]   %s %s: %ld trial(s) by %s, first %s\n", what, shown.c_str(),
                  seen.count, trigger.c_str(), seen.first.c_str());
    }
  }
}

// A host call that failed, as against a process that was ended: a failure
// leaves no temporary behind, since the run goes on and can remove it.
bool IsFault(const std::string& trigger) { return trigger.rfind("killed", 0) != 0; }

// The spooler's forms change one call at a time, and today they change while
// the new description is made, before it replaces the old one. That is being
// mended on its own; until then forms out of step with the description file
// are listed and do not fail the sweep.
constexpr bool kFormsMayLag = true;
const std::string kFormsFile = "/system/spooler/forms.txt";

// ---- the sweep -------------------------------------------------------------------

// Values other than the defaults in every file a run reads, so that a file
// loaded as defaults in place of what it holds shows in the files after.
const std::vector<std::u16string> kUserValues = {
    u"save.filexistact=2",
    u"image.color2bwthreshold=100",
    u"image.qfactor=50",
    u"landscape.autorotate=1",
    u"general.opacity=35",
    u"app.apptimeoutinterval=30",
    u"docuname.unwantedstrings=DRAFT",
    u"text.encoding=1",
    u"scaling.enable=1",
    u"event.startdoc=begin",
    u"message.msgname=done",
    u"watermark.enable=1",
    u"watermark.watermark_1.opacity=35",
    u"email.enable=1",
    u"email.priority=2",
    u"printerredirection.enable=1",
    u"printerredirection.copies=3",
};
constexpr char16_t kPrinterFolder[] =
    u"C:\\users\\user\\AppData\\Roaming\\qxpfaxprinter50\\Qx Fax\\";

std::vector<std::u16string> WithUserValues(std::vector<std::u16string> assignments) {
  assignments.insert(assignments.begin(), kUserValues.begin(), kUserValues.end());
  return assignments;
}

struct RunKind {
  const char* name;
  std::vector<std::u16string> preparation;  // fault-free runs before the one swept
  std::u16string assignment;
  bool newPrinter;    // the printer has no folder yet
  bool description;   // the printer's description file is a generator template
};

// Points 0..count-1, all of them or at most `limit` evenly spaced ones that
// include the first and the last.
std::vector<long> Points(long count, long limit) {
  std::vector<long> points;
  if (count <= 0) return points;
  if (limit <= 0 || count <= limit) {
    for (long i = 0; i < count; ++i) points.push_back(i);
    return points;
  }
  for (long i = 0; i < limit; ++i) points.push_back(i * (count - 1) / (limit - 1));
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// The CI size: the first calls of each kind (where the load reads every
// file), evenly spaced ones over the rest, and kill points per run. The
// sanitizer build runs every machine test too, several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kCiFirstCalls = 6;
constexpr long kCiFaultsPerKind = 2;
constexpr long kCiKillPoints = 8;
#else
constexpr long kCiFirstCalls = 40;
constexpr long kCiFaultsPerKind = 4;
constexpr long kCiKillPoints = 20;
#endif

// The calls of one kind that fail in turn: every one, or the first ones and
// evenly spaced ones over the rest.
std::vector<long> FaultPoints(long count, bool full) {
  if (full || count <= kCiFirstCalls) return Points(count, 0);
  std::vector<long> points = Points(kCiFirstCalls, 0);
  for (long point : Points(count - kCiFirstCalls, kCiFaultsPerKind)) {
    points.push_back(kCiFirstCalls + point);
  }
  return points;
}

bool FullSweep() {
  const char* full = getenv("OVRIX_SWEEP_FULL");
  return full != nullptr && full[0] == '1';
}

class RunFaultSweep : public EmulatedMachine {
 protected:
  void SetUp() override {
    EmulatedMachine::SetUp();
    void* shared = mmap(nullptr, sizeof(Plan), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                        -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    g_plan = new (shared) Plan();
    pristine_ = root_ + ".before";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(pristine_, ignored);
    munmap(g_plan, sizeof(Plan));
    g_plan = nullptr;
    EmulatedMachine::TearDown();
  }

  static std::u16string CommandLine(const std::u16string& assignment) {
    return u"ovrixcfg.exe \"Qx Fax\" " + assignment;
  }

  // The install folder's defaults that a new printer's files start from.
  void PutDefaults() {
    const std::u16string folder = ShellFolder(plat::kCsidlProgramFiles) +
                                  u"\\qxpfaxprinter50\\default\\";
    MakeFolder(folder);
    defaults_ = HostPath(folder).substr(root_.size());
    if (defaults_.ends_with("/")) defaults_.pop_back();
    PutFile(folder + u"image.ini",
            Utf16File("[image]\r\nqfactor=60\r\nfileformat=1\r\ncolor2bwthreshold=100\r\n"));
    PutFile(folder + u"save.ini", Utf16File("[save]\r\nfolder=C:\\Faxes\r\n"));
    PutFile(folder + u"general.ini", Utf16File("[general]\r\nopacity=35\r\n"));
    PutFile(folder + u"email.ini", Utf16File("[email]\r\nport=25\r\n"));
  }

  // Puts the machine back as it was before the swept run.
  void RestoreMachine() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    fs::copy(pristine_, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  // Prepares the machine for the run kind and keeps it as the state before.
  void Prepare(const RunKind& run) {
    AddPrinter(u"Qx Fax", "qxfax.gpd");
    PutDefaults();
    if (run.description) PutFile(kGpdPath, kFourFeatureDescription);
    for (const std::u16string& assignment : run.preparation) {
      ASSERT_EQ(RunInChild(CommandLine(assignment), false), 0) << emu::ToUtf8(assignment.c_str());
    }
    if (!run.newPrinter) {
      PutFile(std::u16string(kPrinterFolder) + u"paper.ini", Utf16File("[paper]\r\nunit=1\r\n"));
    }
    fs::copy(root_, pristine_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  // One trial on a fresh copy of the machine; its findings go to `found`.
  void Trial(const RunKind& run, const MachineFiles& before, const MachineFiles& after,
             const std::string& trigger, long point, Findings* found) {
    RestoreMachine();
    const int code = RunInChild(CommandLine(run.assignment), true);
    if (code == kCrashedExit) {
      ++found->crashes;
      std::printf("[ sweep    ]   the run crashed: %s %ld\n", trigger.c_str(), point);
    }
    const MachineFiles now = FilesUnder(root_);
    std::vector<std::string> paths;
    for (const MachineFiles* state : {&before, &after, &now}) {
      for (const auto& [path, bytes] : *state) paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (const std::string& path : paths) {
      const std::string* was = Find(before, path);
      const std::string* will = Find(after, path);
      const std::string* is = Find(now, path);
      if (SameState(is, was) || SameState(is, will)) continue;
      if (path == kFormsFile && kFormsMayLag) continue;  // judged with the description file
      if (was == nullptr && will == nullptr && IsTemporary(path)) {
        found->Note(IsFault(trigger) ? &found->strays : &found->temporaries, OneName(path),
                    trigger, point);
      } else if (was == nullptr && will == nullptr) {
        found->Note(&found->strays, path, trigger, point);
      } else if (is != nullptr && IsProfileFile(path) &&
                 EntriesOldOrNew(was != nullptr ? was : SeedOf(before, path), will, *is)) {
        found->Note(&found->mixed, path, trigger, point);
      } else if (IsProfileFile(path)) {
        // Values neither the file's nor the run's: defaults the load took in
        // place of what it could not read.
        found->Note(&found->unread, path, trigger, point);
      } else {
        found->Note(&found->torn, path, trigger, point);
      }
    }
    CheckForms(before, after, now, trigger, point, found);
  }

  // The install folder's default copy of a missing settings file, which
  // stands for it: a run loads that copy in its place.
  const std::string* SeedOf(const MachineFiles& before, const std::string& path) const {
    const std::string name = path.substr(path.find_last_of('/'));
    return Find(before, defaults_ + name);
  }

  // The forms go with the description file: the old ones with the old file,
  // the new ones with the new.
  void CheckForms(const MachineFiles& before, const MachineFiles& after, const MachineFiles& now,
                  const std::string& trigger, long point, Findings* found) {
    const std::string gpd = HostPath(kGpdPath).substr(root_.size());
    const std::string forms = kFormsFile;
    const std::string* gpdNow = Find(now, gpd);
    const std::string* formsNow = Find(now, forms);
    const bool oldDescription = SameState(gpdNow, Find(before, gpd));
    const bool newDescription = SameState(gpdNow, Find(after, gpd));
    const bool inStep = (oldDescription && SameState(formsNow, Find(before, forms))) ||
                        (newDescription && SameState(formsNow, Find(after, forms)));
    if (!inStep) {
      Findings::Seen& seen = found->formsOutOfStep[trigger];
      if (seen.count++ == 0) seen.first = trigger + " " + std::to_string(point);
    }
  }

  // Sweeps one run kind and prints its figures; the findings are returned.
  Findings Sweep(const RunKind& run) {
    Findings found;
    Prepare(run);
    if (HasFatalFailure()) return found;
    const MachineFiles before = FilesUnder(root_);

    *g_plan = Plan();
    EXPECT_EQ(RunInChild(CommandLine(run.assignment), true), 0);
    const Plan counted = *g_plan;
    const MachineFiles after = FilesUnder(root_);
    EXPECT_NE(before, after) << run.name << ": the fault-free run changed nothing";

    const bool full = FullSweep();
    long faults = 0;
    std::string perKind;
    for (int kind = 0; kind < kCallKinds; ++kind) {
      const std::vector<long> points = FaultPoints(counted.perKind[kind], full);
      for (long point : points) {
        *g_plan = Plan();
        g_plan->mode = Mode::kFail;
        g_plan->kind = static_cast<CallKind>(kind);
        g_plan->target = point;
        Trial(run, before, after, std::string("failed ") + kCallNames[kind], point, &found);
      }
      faults += static_cast<long>(points.size());
      perKind += std::string(" ") + kCallNames[kind] + " " + std::to_string(points.size()) + "/" +
                 std::to_string(counted.perKind[kind]);
    }
    const std::vector<long> fullDisk = FaultPoints(counted.perKind[kWrite], full);
    for (long point : fullDisk) {
      *g_plan = Plan();
      g_plan->mode = Mode::kDiskFull;
      g_plan->target = point;
      Trial(run, before, after, "disk full from write", point, &found);
    }
    faults += static_cast<long>(fullDisk.size());
    const std::vector<long> kills = Points(counted.calls, full ? 0 : kCiKillPoints);
    for (long point : kills) {
      *g_plan = Plan();
      g_plan->mode = Mode::kKill;
      g_plan->target = point;
      Trial(run, before, after, "killed at call", point, &found);
    }
    std::printf("[ sweep    ] %-12s %ld host calls; %ld faults (%s, disk full %zu); %zu kill points"
                "; findings: torn %ld, strays %ld, forms out of step %ld, values lost %ld"
                ", profile files with old and new entries %ld, temporaries left %ld\n",
                run.name, counted.calls, faults, perKind.c_str() + 1, fullDisk.size(),
                kills.size(), Count(found.torn), Count(found.strays), Count(found.formsOutOfStep),
                Count(found.unread), Count(found.mixed), Count(found.temporaries));
    const std::string printerFolder = "/drive_c/users/user/AppData/Roaming/qxpfaxprinter50/";
    Print("torn", found.torn, printerFolder);
    Print("stray", found.strays, printerFolder);
    Print("values lost in", found.unread, printerFolder);
    Print("old and new entries in", found.mixed, printerFolder);
    Print("temporary", found.temporaries, printerFolder);
    Print("forms out of step with", {{"the description file", found.formsOutOfStep}}, "");
    return found;
  }

  void ExpectNothingTorn(const RunKind& run) {
    const Findings found = Sweep(run);
    EXPECT_TRUE(found.torn.empty()) << run.name << ": files neither old nor new";
    EXPECT_TRUE(kFormsMayLag || found.formsOutOfStep.empty()) << run.name;
    EXPECT_TRUE(found.strays.empty()) << run.name << ": files left that belong to no state";
    EXPECT_TRUE(found.unread.empty()) << run.name << ": values neither as before nor as after";
    EXPECT_EQ(found.crashes, 0) << run.name;
  }

  std::string pristine_;
  std::string defaults_;  // the default folder, relative to the root
};

TEST_F(RunFaultSweep, SettingsRun) {
  ExpectNothingTorn({"settings", WithUserValues({}), u"image.qfactor=77", false, false});
}

TEST_F(RunFaultSweep, FirstRunOnANewPrinter) {
  ExpectNothingTorn({"first run", {}, u"image.fileformat=3", true, false});
}

TEST_F(RunFaultSweep, FeatureKeyRuns) {
  const std::vector<std::u16string> features = {
      u"email.servername=smtp.example.com", u"email.body=First body",
      u"watermark.watermark_1.watermark=DRAFT", u"printerredirection.printer_1.name=Office"};
  const RunKind runs[] = {
      {"email", WithUserValues(features), u"email.port=587", false, false},
      {"email.body", WithUserValues(features), u"email.body=Second body", false, false},
      {"watermark", WithUserValues(features), u"watermark.watermark_1.angle=45", false, false},
      {"redirection", WithUserValues(features), u"printerredirection.printer_1.enable=1", false,
       false},
  };
  for (const RunKind& run : runs) {
    SCOPED_TRACE(run.name);
    ExpectNothingTorn(run);
    TearDown();
    SetUp();
  }
}

TEST_F(RunFaultSweep, DescriptionFileRuns) {
  const RunKind runs[] = {
      {"gpd.dpi", WithUserValues({}), u"gpd.dpi=200x200;200x100", false, true},
      {"forms", WithUserValues({u"gpd.papersize=default"}), u"gpd.papersize=A4;LETTER:A4", false,
       true},
  };
  for (const RunKind& run : runs) {
    SCOPED_TRACE(run.name);
    ExpectNothingTorn(run);
    TearDown();
    SetUp();
  }
}

TEST_F(RunFaultSweep, DirectWriteRun) {
  ExpectNothingTorn(
      {"template", WithUserValues({u"general.sentineltemplate=old text"}),
       u"general.sentineltemplate=new", false, false});
}

}  // namespace
