// File and folder helpers on an emulated machine: existence tests, folder
// path creation, the empty Unicode settings file, whole reads, integers in
// profile files, whole-file replacement.
#include "util/files.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "machine_fixture.h"

namespace {

using UtilFiles = EmulatedMachine;

TEST_F(UtilFiles, ExistenceTellsFilesFromFolders) {
  PutFile(u"C:\\Data\\a.ini", "x");
  EXPECT_TRUE(FileExists(u"C:\\Data\\a.ini"));
  EXPECT_TRUE(FileExists(u"c:\\data\\A.INI"));
  EXPECT_FALSE(FolderExists(u"C:\\Data\\a.ini"));
  EXPECT_TRUE(FolderExists(u"C:\\Data"));
  EXPECT_TRUE(FolderExists(u"C:\\Data\\"));
  EXPECT_FALSE(FileExists(u"C:\\Data"));
  for (const char16_t* missing : {u"C:\\Data\\b.ini", u"C:\\None\\a.ini", u"", u"a.ini"}) {
    EXPECT_FALSE(FileExists(missing));
    EXPECT_FALSE(FolderExists(missing));
  }
  EXPECT_FALSE(FileExists(nullptr));
  EXPECT_FALSE(FolderExists(nullptr));
}

TEST_F(UtilFiles, CreateFolderPathMakesEveryMissingFolder) {
  struct Case {
    const char* name;
    const char16_t* path;
    bool lastIsFile;
    const char16_t* folder;    // must exist afterwards
    const char16_t* notThere;  // must not exist afterwards (nullptr: no check)
  } const cases[] = {
      {"nested", u"C:\\A\\B\\C", false, u"C:\\A\\B\\C", nullptr},
      {"trailing separator", u"C:\\T\\U\\", false, u"C:\\T\\U", nullptr},
      {"forward slashes", u"C:/F/G", false, u"C:\\F\\G", nullptr},
      {"last is a file", u"C:\\P\\Q\\file.ini", true, u"C:\\P\\Q", u"C:\\P\\Q\\file.ini"},
      {"doubled separator", u"C:\\D\\\\E", false, u"C:\\D\\E", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(CreateFolderPath(c.path, c.lastIsFile));
    EXPECT_TRUE(FolderExists(c.folder));
    if (c.notThere != nullptr) {
      EXPECT_FALSE(FolderExists(c.notThere));
      EXPECT_FALSE(FileExists(c.notThere));
    }
  }
}

TEST_F(UtilFiles, CreateFolderPathFailures) {
  const auto before = Snapshot();
  EXPECT_FALSE(CreateFolderPath(u"NoSeparatorAtAll", false));
  EXPECT_FALSE(CreateFolderPath(u"", false));
  EXPECT_EQ(Snapshot(), before);

  // A file where a folder should be: the creation fails and stops there.
  PutFile(u"C:\\Blocked", "x");
  EXPECT_FALSE(CreateFolderPath(u"C:\\Blocked\\Sub", false));
  EXPECT_FALSE(FolderExists(u"C:\\Blocked\\Sub"));
}

TEST_F(UtilFiles, CreateFolderPathOverExistingFoldersCreatesNothing) {
  MakeFolder(u"C:\\Have\\All");
  const auto before = Snapshot();
  EXPECT_TRUE(CreateFolderPath(u"C:\\Have\\All", false));
  EXPECT_TRUE(CreateFolderPath(u"c:\\HAVE\\all\\", false));
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(UtilFiles, CreateUnicodeFileWritesOnlyTheByteOrderMark) {
  MakeFolder(u"C:\\S");
  CreateUnicodeFile(u"C:\\S\\new.ini");
  EXPECT_EQ(FileBytes(u"C:\\S\\new.ini"), "\xFF\xFE");

  PutFile(u"C:\\S\\old.ini", "[a]\r\nb=1\r\n");
  CreateUnicodeFile(u"C:\\S\\old.ini");
  EXPECT_EQ(FileBytes(u"C:\\S\\old.ini"), "[a]\r\nb=1\r\n");

  // The profile functions then keep the file's text as UTF-16LE.
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\S\\new.ini"));
  const std::string bytes = FileBytes(u"C:\\S\\new.ini");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE[\0", 4));

  const auto before = Snapshot();
  CreateUnicodeFile(u"C:\\Missing\\x.ini");
  CreateUnicodeFile(u"");
  CreateUnicodeFile(nullptr);
  EXPECT_EQ(Snapshot(), before);
}

// A mark that cannot be written and moved into place whole leaves no file,
// never an empty one that the profile functions would fill as ANSI text.
TEST_F(UtilFiles, CreateUnicodeFileThatFailsLeavesNoFile) {
  MakeFolder(u"C:\\S");
  const auto before = Snapshot();
  for (auto inject : {+[] {
                        emu::g_host.write = [](int, const void*, size_t) -> ssize_t {
                          errno = ENOSPC;
                          return -1;
                        };
                      },
                      +[] {
                        emu::g_host.rename = [](const char*, const char*, unsigned int) {
                          errno = EIO;
                          return -1;
                        };
                      }}) {
    inject();
    CreateUnicodeFile(u"C:\\S\\new.ini");
    emu::RestoreHostCalls();
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(UtilFiles, SizeAndReads) {
  PutFile(u"C:\\R\\five.bin", "12345");
  EXPECT_EQ(FileSizeOf(u"C:\\R\\five.bin"), 5u);
  EXPECT_EQ(FileSizeOf(u"C:\\R\\none.bin"), 0u);
  EXPECT_EQ(FileSizeOf(u"C:\\R"), 0u);

  char buffer[8] = "-------";
  EXPECT_TRUE(ReadFileBytes(u"C:\\R\\five.bin", buffer, 3));
  EXPECT_EQ(std::string(buffer), "123----");
  // A short read still counts as success.
  EXPECT_TRUE(ReadFileBytes(u"C:\\R\\five.bin", buffer, 7));
  EXPECT_EQ(std::string(buffer, 5), "12345");

  char untouched[4] = "abc";
  EXPECT_FALSE(ReadFileBytes(u"C:\\R\\five.bin", untouched, 0));
  EXPECT_FALSE(ReadFileBytes(u"C:\\R\\none.bin", untouched, 3));
  EXPECT_FALSE(ReadFileBytes(u"C:\\R", untouched, 3));
  EXPECT_EQ(std::string(untouched), "abc");
}

TEST_F(UtilFiles, WriteProfileIntegerWritesSignedDecimal) {
  MakeFolder(u"C:\\W");
  const char16_t* file = u"C:\\W\\n.ini";
  const struct {
    int32_t value;
    const char16_t* text;
  } cases[] = {{0, u"0"}, {7, u"7"}, {-42, u"-42"}, {INT32_MIN, u"-2147483648"}, {INT32_MAX, u"2147483647"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(WriteProfileInteger(u"sec", u"key", c.value, file));
    char16_t read[32] = {};
    plat::GetPrivateProfileStringW(u"sec", u"key", u"", read, 32, file);
    EXPECT_EQ(std::u16string(read), c.text);
  }
  EXPECT_FALSE(WriteProfileInteger(u"sec", u"key", 1, u"C:\\Missing\\n.ini"));
}

// A replacement whose temporary was written but not closed cleanly (the
// data may not be on the disk) leaves the old file and no temporary.
TEST_F(UtilFiles, ReplaceFileWholeWhoseCloseFailsLeavesNoTemporary) {
  MakeFolder(u"C:\\R");
  PutFile(u"C:\\R\\report.json", "old");
  const auto before = Snapshot();
  emu::g_host.close = [](int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
  };
  const char kNew[] = "new contents";
  const FilePiece piece{kNew, sizeof kNew - 1};
  const bool replaced = ReplaceFileWhole(u"C:\\R\\report.json", &piece, 1);
  emu::RestoreHostCalls();
  EXPECT_FALSE(replaced);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
