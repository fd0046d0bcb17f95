// The emulation's run cache: with it on, the machine answers repeated
// questions about its folder tree from memory, and every change the
// emulation makes itself is seen by the very next call; with it off (the
// default), changes made on the host behind the emulation's back are seen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/emu/profile.h"
#include "platform/platform.h"
#include "util/text.h"

namespace {

constexpr uint32_t kMissing = plat::kInvalidFileAttributes;
constexpr uint32_t kFolder = plat::kFileAttributeDirectory;
constexpr uint32_t kFile = plat::kFileAttributeNormal;
constexpr uint32_t kReadOnly = plat::kFileAttributeReadOnly;

class RunCache : public EmulatedMachine {
 protected:
  void SetUp() override {
    EmulatedMachine::SetUp();
    emu::EnableRunCache(true);
  }
  void TearDown() override {
    emu::EnableRunCache(false);
    EmulatedMachine::TearDown();
  }

  static std::u16string Value(const char16_t* file, const char16_t* key) {
    TextBuffer value;
    plat::GetPrivateProfileStringW(u"s", key, u"<none>", value, kTextCapacity, file);
    return value;
  }
};

// Asks every probe once, so that the cache holds answers the next step must
// replace.
void Probe(const std::vector<const char16_t*>& paths) {
  for (const char16_t* path : paths) plat::GetFileAttributesW(path);
}

TEST_F(RunCache, OwnChangesAreSeenByTheNextCall) {
  ASSERT_TRUE(plat::CreateDirectoryW(u"C:\\data"));
  const std::vector<const char16_t*> probes = {u"C:\\data\\Box", u"C:\\data\\box\\a.ini",
                                               u"C:\\data\\BOX\\b.ini"};
  struct Step {
    const char* name;
    bool (*act)();
    uint32_t box, a, b;  // attributes of the three probes afterwards
  };
  const Step steps[] = {
      {"nothing yet", [] { return true; }, kMissing, kMissing, kMissing},
      {"folder made in another case", [] { return plat::CreateDirectoryW(u"C:\\DATA\\bOx"); },
       kFolder, kMissing, kMissing},
      {"file created",
       [] {
         plat::Handle file = plat::CreateFileW(u"C:\\data\\box\\A.INI", plat::kGenericWrite, 0,
                                               plat::kCreateNew, plat::kFileAttributeNormal);
         return file != plat::kInvalidHandle && plat::CloseHandle(file);
       },
       kFolder, kFile, kMissing},
      {"profile write creates a file",
       [] { return plat::WritePrivateProfileStringW(u"s", u"k", u"1", u"C:\\data\\box\\b.ini"); },
       kFolder, kFile, kFile},
      {"made read-only",
       [] { return plat::SetFileAttributesW(u"C:\\data\\box\\a.ini", kReadOnly); }, kFolder,
       kReadOnly, kFile},
      {"writable again",
       [] { return plat::SetFileAttributesW(u"C:\\data\\box\\a.ini", kFile); }, kFolder, kFile,
       kFile},
      {"deleted", [] { return plat::DeleteFileW(u"C:\\data\\box\\a.ini"); }, kFolder, kMissing,
       kFile},
      {"moved", [] { return plat::MoveFileExW(u"C:\\data\\box\\b.ini", u"C:\\data\\box\\a.ini", 0); },
       kFolder, kFile, kMissing},
      {"copied",
       [] { return plat::CopyFileW(u"C:\\data\\box\\a.ini", u"C:\\data\\box\\b.ini", true); },
       kFolder, kFile, kFile},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Probe(probes);
    ASSERT_TRUE(step.act());
    EXPECT_EQ(plat::GetFileAttributesW(probes[0]), step.box);
    EXPECT_EQ(plat::GetFileAttributesW(probes[1]), step.a);
    EXPECT_EQ(plat::GetFileAttributesW(probes[2]), step.b);
  }
  // The folder kept the spelling it was made with.
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/drive_c/data/bOx"));
}

TEST_F(RunCache, MissingFileReportsItsErrorFromMemoryToo) {
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plat::GetFileAttributesW(u"C:\\nowhere\\x.ini"), kMissing);
    EXPECT_EQ(plat::GetLastError(), plat::kErrorPathNotFound);
    EXPECT_EQ(plat::GetFileAttributesW(u"C:\\users\\x.ini"), kMissing);
    EXPECT_EQ(plat::GetLastError(), plat::kErrorFileNotFound);
    std::string host;
    EXPECT_FALSE(emu::ToHostPath(u"C:\\a\\con", &host));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidName);
  }
}

// A path mapped from its kept parent folder maps exactly as it does afresh:
// letter case of existing names, missing folders, dot and blank endings,
// device names and links below the root.
TEST_F(RunCache, PathsMappedFromKeptParentsMatchFreshMappings) {
  ASSERT_TRUE(plat::CreateDirectoryW(u"C:\\Data"));
  ASSERT_TRUE(plat::CreateDirectoryW(u"C:\\Data\\Box"));
  PutFile(u"C:\\Data\\Box\\Image.ini", "[s]\r\n");
  std::filesystem::create_directory_symlink(root_ + "/drive_c/Data", root_ + "/drive_c/link");
  const char16_t* paths[] = {
      u"C:\\data\\BOX\\image.INI",  u"C:\\data\\box\\new.ini",    u"C:\\data\\gone\\deeper\\x.ini",
      u"C:\\data\\box.\\image.ini", u"C:\\data\\box \\image.ini", u"C:\\data\\box\\..\\box\\image.ini",
      u"C:\\data\\box\\con",        u"C:\\data\\box\\image.ini.", u"C:\\data\\\\box\\image.ini",
      u"C:\\link\\box\\image.ini",  u"C:/data/box/image.ini",     u"C:\\data\\box\\a:b",
  };
  struct Mapped {
    bool ok;
    uint32_t error;
    std::string host;
  };
  auto map = [](const std::u16string& path) {
    Mapped mapped{};
    mapped.ok = emu::ToHostPath(path.c_str(), &mapped.host);
    mapped.error = mapped.ok ? 0 : plat::GetLastError();
    return mapped;
  };
  for (const char16_t* path : paths) {
    const std::u16string text = path;
    SCOPED_TRACE(emu::ToUtf8(path));
    emu::EnableRunCache(false);
    const Mapped fresh = map(text);
    emu::EnableRunCache(true);
    map(text.substr(0, text.find_last_of(u"\\/")));  // the parent is kept first
    const Mapped kept = map(text);
    EXPECT_EQ(kept.ok, fresh.ok);
    EXPECT_EQ(kept.error, fresh.error);
    EXPECT_EQ(kept.host, fresh.host);
  }
}

// Profile contents changed by the emulation in any of its ways are read
// back at once, however soon after the last read.
TEST_F(RunCache, RewrittenProfileIsReadAgain) {
  const char16_t* file = u"C:\\data.ini";
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"s", u"k", u"first", file));
  EXPECT_EQ(Value(file, u"k"), u"first");

  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"s", u"k", u"again", file));
  EXPECT_EQ(Value(file, u"k"), u"again");

  // Same size, written through a handle: no change of size or name.
  plat::Handle handle = plat::CreateFileW(file, plat::kGenericWrite, 0, plat::kOpenExisting,
                                          plat::kFileAttributeNormal);
  ASSERT_NE(handle, plat::kInvalidHandle);
  const char text[] = "[s]\r\nk=hands\r\n";
  uint32_t written = 0;
  ASSERT_TRUE(plat::WriteFile(handle, text, sizeof text - 1, &written));
  ASSERT_TRUE(plat::SetEndOfFile(handle));
  ASSERT_TRUE(plat::CloseHandle(handle));
  EXPECT_EQ(Value(file, u"k"), u"hands");

  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"s", u"k", u"other", u"C:\\other.ini"));
  ASSERT_TRUE(plat::CopyFileW(u"C:\\other.ini", file, false));
  EXPECT_EQ(Value(file, u"k"), u"other");

  ASSERT_TRUE(plat::DeleteFileW(file));
  EXPECT_EQ(Value(file, u"k"), u"<none>");
}

// The spooler's state is kept within a run: the emulation's own changes to
// it are seen by the next call.
TEST_F(RunCache, SpoolerChangesAreSeenByTheNextCall) {
  auto opens = [](const char16_t* name) {
    plat::Handle printer = nullptr;
    if (!plat::OpenPrinterW(name, &printer)) return false;
    plat::ClosePrinter(printer);
    return true;
  };
  EXPECT_FALSE(opens(u"Kept Fax"));
  AddPrinter(u"Kept Fax", "qxfax.gpd");
  EXPECT_TRUE(opens(u"Kept Fax"));
  ASSERT_TRUE(plat::SetDefaultPrinterW(u"Kept Fax"));
  char16_t name[plat::kMaxPath] = {};
  uint32_t size = plat::kMaxPath;
  ASSERT_TRUE(plat::GetDefaultPrinterW(name, &size));
  EXPECT_EQ(std::u16string(name), u"Kept Fax");
  ASSERT_TRUE(plat::MachineRemovePrinter(u"Kept Fax"));
  EXPECT_FALSE(opens(u"Kept Fax"));
}

// A file read whole is read to its end even when it grew behind the
// emulation's back after its size was kept.
TEST_F(RunCache, FileThatGrewIsReadWhole) {
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"s", u"k", u"short", u"C:\\grows.ini"));
  EXPECT_EQ(plat::GetFileAttributesW(u"C:\\grows.ini"), kFile);  // keeps its size
  const std::string longer = "[s]\r\nk=" + std::string(70000, 'x') + "\r\n";
  std::ofstream(HostPath(u"C:\\grows.ini"), std::ios::binary) << longer;
  std::string bytes;
  ASSERT_TRUE(emu::ReadWholeFile(HostPath(u"C:\\grows.ini"), &bytes));
  EXPECT_EQ(bytes, longer);
}

TEST_F(RunCache, AnotherMachineStartsAfresh) {
  ASSERT_TRUE(plat::CreateDirectoryW(u"C:\\kept"));
  EXPECT_EQ(plat::GetFileAttributesW(u"C:\\kept"), kFolder);
  const std::string first = root_;
  root_ += "-second";
  setenv("OVRIXEMU_ROOT", root_.c_str(), 1);
  emu::ResetRoot();
  ASSERT_TRUE(plat::MachineInit());
  EXPECT_EQ(plat::GetFileAttributesW(u"C:\\kept"), kMissing);
  std::error_code ignored;
  std::filesystem::remove_all(first, ignored);
}

// Off, as everywhere but in the tool's own process: host changes made
// between two calls are seen.
TEST_F(EmulatedMachine, WithoutRunCacheHostChangesAreSeen) {
  ASSERT_FALSE(emu::RunCacheEnabled());
  EXPECT_EQ(plat::GetFileAttributesW(u"C:\\Host"), kMissing);
  std::filesystem::create_directory(root_ + "/drive_c/host");
  EXPECT_EQ(plat::GetFileAttributesW(u"C:\\Host"), kFolder);
  std::filesystem::remove(root_ + "/drive_c/host");
  EXPECT_EQ(plat::GetFileAttributesW(u"C:\\Host"), kMissing);
}

}  // namespace
