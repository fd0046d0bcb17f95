// Whole runs on a printer whose files hold the user's values while one file
// cannot be read: its first read fails, a read after the read guard's fails,
// or another handle holds it sharing nothing. That file keeps its bytes; the
// run's change reaches the others. And the read guard itself: its wait for a
// handle that lets go, and its record of unreadable files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <set>
#include <string>

#include "platform/emu/emu.h"
#include "platform/emu/profile.h"
#include "features/email_settings.h"
#include "features/printer_redirection.h"
#include "features/watermarks.h"
#include "printer_runs_fixture.h"
#include "util/read_guard.h"

namespace {

// The host path whose read number g_failingRead (from 1) fails, and the
// descriptors open on it.
std::string g_failingPath;
std::set<int> g_failingDescriptors;
int g_readsSeen = 0;
int g_failingRead = 1;
bool g_readFailed = false;

int OpenNoting(const char* path, int flags, mode_t mode) {
  const int fd = ::open(path, flags, mode);
  if (fd >= 0 && g_failingPath == path) g_failingDescriptors.insert(fd);
  return fd;
}

ssize_t ReadFailingOnce(int fd, void* buffer, size_t count) {
  if (!g_readFailed && g_failingDescriptors.count(fd) != 0 && ++g_readsSeen == g_failingRead) {
    g_readFailed = true;
    errno = EIO;
    return -1;
  }
  return ::read(fd, buffer, count);
}

int CloseNoting(int fd) {
  g_failingDescriptors.erase(fd);
  return ::close(fd);
}

struct Change {
  const char16_t* file;  // in the printer folder
  const char16_t* section;
  const char16_t* key;
  const char16_t* value;
};

struct Row {
  const char16_t* file;  // in the printer folder; nullptr: the memory file
  const char16_t* assignment;
  Change change;  // what the run still does elsewhere (file nullptr: none but the memory file)
  // A feature file is read by the settings load before its key loads it, so
  // a failing first read hits the settings load; its loader is tested alone.
  bool featureFile = false;
};

constexpr Change kQfactor = {u"image.ini", u"image", u"qfactor", u"90"};
constexpr Change kEmailPort = {u"email.ini", u"email", u"port", u"587"};
constexpr Change kMemoryOnly = {nullptr, nullptr, nullptr, nullptr};

constexpr Row kRows[] = {
    {u"save.ini", u"image.qfactor=90", kQfactor},
    {u"image.ini", u"save.filenameindex=3", {u"save.ini", u"save", u"filenameindex", u"3"}},
    {u"general.ini", u"image.qfactor=90", kQfactor},
    {u"app.ini", u"image.qfactor=90", kQfactor},
    {u"text.ini", u"image.qfactor=90", kQfactor},
    {u"docuname.ini", u"image.qfactor=90", kQfactor},
    {u"advimage.ini", u"image.qfactor=90", kQfactor},
    {u"orientation.ini", u"image.qfactor=90", kQfactor},  // written by every save otherwise
    {u"paper.ini", u"image.qfactor=90", kQfactor},
    {nullptr, u"image.qfactor=90", kQfactor},
    {u"watermark.ini", u"watermark.watermark_1.angle=30", kMemoryOnly, true},
    {u"email.ini", u"email.port=587", kMemoryOnly, true},
    {u"printerredirection.ini", u"printerredirection.fit=0", kMemoryOnly, true},
    {u"emailbody.txt", u"email.port=587", kEmailPort},
};

// Non-default values in every file a row names.
constexpr const char16_t* kUserValues[] = {
    u"save.filenameindex=7", u"image.qfactor=50",     u"general.startdlgindex=2",
    u"app.apptimeoutinterval=99", u"text.encoding=1", u"docuname.removepath=1",
    u"rotate.angle=90",      u"landscape.angle=270",  u"watermark.watermark_1.watermark=USER",
    u"email.servername=user.example", u"printerredirection.copies=3", u"email.body=User body",
};

// The guard reads the file first; the load's own read of it comes second.
enum class Failure { kFirstReadFails, kReadAfterTheGuardFails, kHeldSharingNothing };

class UnreadableFiles : public ProductPrinterRuns {
 protected:
  static std::u16string MemoryFile() {
    TextBuffer path;
    GetToolFilePath(u"ovrixcfg.ini", path);
    return path;
  }

  static std::u16string Value(const std::u16string& path, const char16_t* section, const char16_t* key) {
    char16_t text[64] = {};
    plat::GetPrivateProfileStringW(section, key, u"<none>", text, 64, path.c_str());
    return text;
  }

  void PutUserValues() {
    for (const char16_t* assignment : kUserValues) ASSERT_EQ(Run(assignment), 0);
    PutFile(MemoryFile(), "[configure]\r\nprintername=Other\r\n");
  }

  // Makes the file unreadable: returns the handle that holds it, if any.
  plat::Handle Fail(const std::u16string& path, Failure failure) {
    if (failure == Failure::kHeldSharingNothing) {
      return plat::CreateFileW(path.c_str(), plat::kGenericRead, plat::kFileShareNone, plat::kOpenExisting,
                               plat::kFileAttributeNormal);
    }
    g_failingPath = HostPath(path);
    // A file the profile cache holds unchanged is not read again; the
    // failure is for the run's own reads.
    emu::profile::Forget(g_failingPath);
    g_failingDescriptors.clear();
    g_readsSeen = 0;
    g_failingRead = failure == Failure::kReadAfterTheGuardFails ? 2 : 1;
    g_readFailed = false;
    emu::g_host.open = OpenNoting;
    emu::g_host.read = ReadFailingOnce;
    emu::g_host.close = CloseNoting;
    return plat::kInvalidHandle;
  }

  static void Recover(plat::Handle held, Failure failure) {
    emu::RestoreHostCalls();
    if (held != plat::kInvalidHandle) plat::CloseHandle(held);
    if (failure != Failure::kHeldSharingNothing) {
      EXPECT_TRUE(g_readFailed) << "the read that was to fail was not made";
    }
  }

  void CheckRow(const Row& row, Failure failure) {
    PutUserValues();
    const std::u16string path = row.file != nullptr ? PrinterFile(row.file) : MemoryFile();
    const std::string before = FileBytes(path);
    ASSERT_FALSE(before.empty());

    plat::Handle held = Fail(path, failure);
    EXPECT_EQ(Run(row.assignment), 0);
    Recover(held, failure);

    EXPECT_TRUE(FileBytes(path) == before) << "the file was written";
    if (row.file != nullptr) {
      EXPECT_EQ(Value(MemoryFile(), u"configure", u"printername"), u"Qx Fax");
    }
    if (row.change.file != nullptr) {
      EXPECT_EQ(Value(PrinterFile(row.change.file), row.change.section, row.change.key), row.change.value);
    }
  }
};

TEST_F(UnreadableFiles, AFileWhoseReadFailsKeepsItsBytes) {
  for (const Row& row : kRows) {
    if (row.featureFile) continue;
    SCOPED_TRACE(emu::ToUtf8(row.file != nullptr ? row.file : u"ovrixcfg.ini"));
    TearDown();
    SetUp();
    CheckRow(row, Failure::kFirstReadFails);
  }
}

// The guard's read succeeds and the profile functions' own read fails: the
// load must see that and leave the file alone, not take its defaults.
TEST_F(UnreadableFiles, AFileWhoseReadFailsAfterTheGuardKeepsItsBytes) {
  for (const Row& row : kRows) {
    if (row.featureFile || row.file == nullptr) continue;
    SCOPED_TRACE(emu::ToUtf8(row.file));
    TearDown();
    SetUp();
    CheckRow(row, Failure::kReadAfterTheGuardFails);
  }
}

TEST_F(UnreadableFiles, AFileHeldByAnotherHandleKeepsItsBytes) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(emu::ToUtf8(row.file != nullptr ? row.file : u"ovrixcfg.ini"));
    TearDown();
    SetUp();
    CheckRow(row, Failure::kHeldSharingNothing);
  }
}

// A feature key loads its file and writes it all back: the loader gives
// nothing to change when the file is there but cannot be read.
TEST_F(UnreadableFiles, FeatureLoadersGiveNothingForAnUnreadableFile) {
  struct Loader {
    const char16_t* file;
    bool (*loads)();  // true when the loader gave a record
  } const loaders[] = {
      {u"watermark.ini",
       [] {
         WatermarkList* list = LoadWatermarks(u"Qx Fax");
         ReleaseWatermarks(list);
         return list != nullptr;
       }},
      {u"email.ini",
       [] {
         EmailRecord* record = LoadEmailSettings(u"Qx Fax");
         ReleaseEmailSettings(record);
         return record != nullptr;
       }},
      {u"printerredirection.ini",
       [] {
         RedirectionList* list = LoadRedirection(u"Qx Fax");
         FreeRedirection(list);
         return list != nullptr;
       }},
  };
  PutUserValues();
  for (const Loader& loader : loaders) {
    SCOPED_TRACE(emu::ToUtf8(loader.file));
    for (Failure failure : {Failure::kFirstReadFails, Failure::kReadAfterTheGuardFails,
                            Failure::kHeldSharingNothing}) {
      plat::Handle held = Fail(PrinterFile(loader.file), failure);
      EXPECT_FALSE(loader.loads());
      Recover(held, failure);
      EXPECT_TRUE(loader.loads());
    }
  }
}

// A scanner or a backup holds a file for a moment: the guard waits for it.
TEST_F(UnreadableFiles, GuardWaitsForAHandleThatLetsGoSoon) {
  ASSERT_EQ(Run(u"image.qfactor=50"), 0);
  const std::u16string path = PrinterFile(u"image.ini");
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    plat::Handle file = plat::CreateFileW(path.c_str(), plat::kGenericRead, plat::kFileShareNone,
                                          plat::kOpenExisting, plat::kFileAttributeNormal);
    (void)!write(held[1], "h", 1);
    usleep(60'000);
    plat::CloseHandle(file);
    _exit(file == plat::kInvalidHandle ? 1 : 0);
  }
  char signal = 0;
  ASSERT_EQ(read(held[0], &signal, 1), 1);
  ReadGuard guard;
  const FileRead state = OpenReadGuard(path.c_str(), &guard);
  CloseReadGuard(&guard);
  int status = 0;
  waitpid(holder, &status, 0);
  close(held[0]);
  close(held[1]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder could not take the file";
  EXPECT_EQ(state, FileRead::kReadable);
}

// More unreadable files than the record names: every file counts as
// unreadable from then on, and the names already there stay.
TEST(UnreadableFileRecord, AFullRecordCountsEveryFileAsUnreadable) {
  static constexpr const char16_t* kNames[] = {
      u"a.ini", u"b.ini", u"c.ini", u"d.ini", u"e.ini", u"f.ini", u"g.ini", u"h.ini", u"i.ini",
      u"j.ini", u"k.ini", u"l.ini", u"m.ini", u"n.ini", u"o.ini", u"p.ini", u"q.ini", u"r.ini"};
  static_assert(std::size(kNames) > ::UnreadableFiles::kCapacity + 1);
  ::UnreadableFiles files;
  for (uint32_t i = 0; i < ::UnreadableFiles::kCapacity; ++i) MarkUnreadable(&files, kNames[i]);
  MarkUnreadable(&files, kNames[0]);  // a name marked again takes no room
  EXPECT_FALSE(files.overflowed);
  EXPECT_FALSE(IsUnreadable(&files, u"save.ini"));
  EXPECT_TRUE(IsUnreadable(&files, u"P.INI"));
  for (const char16_t* name : kNames) MarkUnreadable(&files, name);
  EXPECT_TRUE(files.overflowed);
  EXPECT_EQ(files.count, ::UnreadableFiles::kCapacity);
  for (const char16_t* name : kNames) EXPECT_TRUE(IsUnreadable(&files, name));
  EXPECT_TRUE(IsUnreadable(&files, u"save.ini"));
}

}  // namespace
