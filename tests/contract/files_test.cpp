// Files and folders through the platform seam: dispositions and last errors
// of CreateFileW, handle reads, writes and seeks, the read-only attribute,
// folder creation, copy, move and delete, and path spelling.
#include <gtest/gtest.h>

#include <string>

#include "contract_env.h"
#include "platform/platform.h"

namespace {

using contract::ReadBytes;
using contract::ScratchPath;
using contract::WriteBytes;

// Last-error values compared directly with GetLastError. kErrorFileExists is what kCreateNew on an
// existing file and a fail-if-exists CopyFileW report, distinct from plat::kErrorAlreadyExists.
constexpr uint32_t kErrorFileExists = 80;
// The last error SetFilePointerEx reports for a seek before the start of the file.
constexpr uint32_t kErrorNegativeSeek = 131;

// Table-driven: each case uses its own file, and an existing file holds "old". Dispositions that
// succeed on an existing file may still set kErrorAlreadyExists, while other successes must leave
// the last error 0.
TEST(Files, CreateFileFollowsTheDispositions) {
  struct Case {
    const char* name;
    uint32_t disposition;
    bool exists;
    bool opens;
    uint32_t error;       // last error after the call
    const char* content;  // afterwards; nullptr: no file
  } const cases[] = {
      {"create new, missing", plat::kCreateNew, false, true, 0, ""},
      {"create new, existing", plat::kCreateNew, true, false, kErrorFileExists, "old"},
      {"create always, missing", plat::kCreateAlways, false, true, 0, ""},
      {"create always, existing", plat::kCreateAlways, true, true, plat::kErrorAlreadyExists, ""},
      {"open existing, missing", plat::kOpenExisting, false, false, plat::kErrorFileNotFound, nullptr},
      {"open existing, existing", plat::kOpenExisting, true, true, 0, "old"},
      {"open always, missing", plat::kOpenAlways, false, true, 0, ""},
      {"open always, existing", plat::kOpenAlways, true, true, plat::kErrorAlreadyExists, "old"},
      {"truncate, missing", plat::kTruncateExisting, false, false, plat::kErrorFileNotFound, nullptr},
      {"truncate, existing", plat::kTruncateExisting, true, true, 0, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ten cases get the names da through dj, so no case sees another's file.
    const std::u16string path = ScratchPath((u"d" + std::u16string(1, static_cast<char16_t>(u'a' + n++))).c_str());
    if (c.exists) {
      ASSERT_TRUE(WriteBytes(path, "old"));
    }
    plat::Handle file = plat::CreateFileW(path.c_str(), plat::kGenericRead | plat::kGenericWrite,
                                          plat::kFileShareRead, c.disposition, plat::kFileAttributeNormal);
    // Taken right after CreateFileW, before CloseHandle can change it.
    const uint32_t error = plat::GetLastError();
    EXPECT_EQ(file != plat::kInvalidHandle, c.opens);
    EXPECT_EQ(error, c.error);
    if (file != plat::kInvalidHandle) {
      EXPECT_TRUE(plat::CloseHandle(file));
    }
    bool exists = false;
    const std::string content = ReadBytes(path, &exists);
    // content nullptr means the failed open must not leave a file behind. The exists flag tells
    // that apart from an empty file.
    EXPECT_EQ(exists, c.content != nullptr);
    if (c.content != nullptr) {
      EXPECT_EQ(content, c.content);
    }
  }
}

// A missing intermediate folder gives path-not-found, even for dispositions that create. A missing
// file in an existing folder gives file-not-found instead.
TEST(Files, MissingFoldersAndBadDispositionsAreRefused) {
  const std::u16string deep = ScratchPath(u"no\\such\\file.ini");
  for (uint32_t disposition : {plat::kOpenExisting, plat::kCreateAlways, plat::kCreateNew}) {
    SCOPED_TRACE(disposition);
    EXPECT_EQ(plat::CreateFileW(deep.c_str(), plat::kGenericWrite, 0, disposition, 0), plat::kInvalidHandle);
    EXPECT_EQ(plat::GetLastError(), plat::kErrorPathNotFound);
  }
  EXPECT_EQ(plat::GetFileAttributesW(deep.c_str()), plat::kInvalidFileAttributes);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorPathNotFound);
  EXPECT_EQ(plat::GetFileAttributesW(ScratchPath(u"none.ini").c_str()), plat::kInvalidFileAttributes);
  EXPECT_EQ(plat::GetLastError(), plat::kErrorFileNotFound);
  // A folder is not opened as a file.
  EXPECT_EQ(plat::CreateFileW(contract::ScratchFolder(), plat::kGenericRead, 0, plat::kOpenExisting, 0),
            plat::kInvalidHandle);
  // A folder opened as a file reports access denied, not file-not-found.
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
}

// One handle used throughout: 11 bytes are written, and a seek of -6 from the end gives 11 - 6 =
// 5, where SetEndOfFile truncates to "hello".
TEST(Files, HandlesReadWriteSeekAndTruncate) {
  const std::u16string path = ScratchPath(u"rw.bin");
  plat::Handle file = plat::CreateFileW(path.c_str(), plat::kGenericRead | plat::kGenericWrite, 0,
                                        plat::kCreateNew, plat::kFileAttributeNormal);
  ASSERT_NE(file, plat::kInvalidHandle);
  uint32_t done = 0;
  ASSERT_TRUE(plat::WriteFile(file, "hello world", 11, &done));
  EXPECT_EQ(done, 11u);
  // Starts at 7 so the test sees GetFileSize really writes 0 into the high word.
  uint32_t high = 7;
  EXPECT_EQ(plat::GetFileSize(file, &high), 11u);
  EXPECT_EQ(high, 0u);

  // Starts at -1 so the test sees the new position is written back.
  int64_t at = -1;
  ASSERT_TRUE(plat::SetFilePointerEx(file, -6, &at, plat::kFileEnd));
  EXPECT_EQ(at, 5);
  ASSERT_TRUE(plat::SetEndOfFile(file));
  EXPECT_EQ(plat::GetFileSize(file, nullptr), 5u);
  char buffer[16] = {};
  ASSERT_TRUE(plat::ReadFile(file, buffer, sizeof buffer, &done));
  // The pointer sits at 5, the new end, so the read succeeds with 0 bytes.
  EXPECT_EQ(done, 0u);  // at the end
  ASSERT_TRUE(plat::SetFilePointerEx(file, 1, &at, plat::kFileBegin));
  ASSERT_TRUE(plat::SetFilePointerEx(file, 1, &at, plat::kFileCurrent));
  EXPECT_EQ(at, 2);
  ASSERT_TRUE(plat::ReadFile(file, buffer, sizeof buffer, &done));
  // 1 from the start plus 1 from there gives 2, so the rest of "hello" is "llo".
  EXPECT_EQ(std::string(buffer, done), "llo");
  // A seek before the start fails.
  EXPECT_FALSE(plat::SetFilePointerEx(file, -1, &at, plat::kFileBegin));
  EXPECT_EQ(plat::GetLastError(), kErrorNegativeSeek);
  // Writing past the end fills the gap with zeros.
  ASSERT_TRUE(plat::SetFilePointerEx(file, 8, nullptr, plat::kFileBegin));
  ASSERT_TRUE(plat::WriteFile(file, "!", 1, &done));
  EXPECT_TRUE(plat::CloseHandle(file));
  // The write at 8 grows the file to 9 bytes, leaving offsets 5 to 7 zero.
  EXPECT_EQ(ReadBytes(path), std::string("hello\0\0\0!", 9));
}

// A read-only handle can neither write nor truncate, and a write-only handle cannot read. Only the
// write and read failures are checked for access denied, and the content stays "data".
TEST(Files, HandlesKeepToTheirAccess) {
  const std::u16string path = ScratchPath(u"access.bin");
  ASSERT_TRUE(WriteBytes(path, "data"));
  char buffer[8] = {};
  uint32_t done = 99;
  plat::Handle reader = plat::CreateFileW(path.c_str(), plat::kGenericRead, plat::kFileShareRead,
                                          plat::kOpenExisting, 0);
  ASSERT_NE(reader, plat::kInvalidHandle);
  EXPECT_FALSE(plat::WriteFile(reader, "x", 1, &done));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
  EXPECT_FALSE(plat::SetEndOfFile(reader));
  EXPECT_TRUE(plat::CloseHandle(reader));
  plat::Handle writer = plat::CreateFileW(path.c_str(), plat::kGenericWrite, 0, plat::kOpenExisting, 0);
  ASSERT_NE(writer, plat::kInvalidHandle);
  EXPECT_FALSE(plat::ReadFile(writer, buffer, sizeof buffer, &done));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
  EXPECT_TRUE(plat::CloseHandle(writer));
  EXPECT_EQ(ReadBytes(path), "data");
}

TEST(Files, ReadOnlyFilesRefuseChanges) {
  const std::u16string path = ScratchPath(u"ro.ini");
  const std::u16string other = ScratchPath(u"other.ini");
  ASSERT_TRUE(WriteBytes(path, "kept"));
  ASSERT_TRUE(WriteBytes(other, "other"));
  ASSERT_TRUE(plat::SetFileAttributesW(path.c_str(), plat::kFileAttributeReadOnly));
  EXPECT_NE(plat::GetFileAttributesW(path.c_str()) & plat::kFileAttributeReadOnly, 0u);

  {
    // Under Wine the failures of this block are reported as the known difference, not as test
    // failures.
    OVRIX_KNOWN_WINE_DIFFERENCE("Wine run as root opens read-only files for writing");
    for (uint32_t disposition : {plat::kOpenExisting, plat::kCreateAlways}) {
      SCOPED_TRACE(disposition);
      plat::Handle writer = plat::CreateFileW(path.c_str(), plat::kGenericWrite, 0, disposition, 0);
      EXPECT_EQ(writer, plat::kInvalidHandle);
      EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
      // Closes a handle that should not have opened. It was opened with no sharing and would block
      // the later opens.
      if (writer != plat::kInvalidHandle) plat::CloseHandle(writer);
    }
    EXPECT_FALSE(plat::DeleteFileW(path.c_str()));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
    EXPECT_FALSE(plat::CopyFileW(other.c_str(), path.c_str(), false));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
    EXPECT_FALSE(plat::MoveFileExW(other.c_str(), path.c_str(), plat::kMoveFileReplaceExisting));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
    EXPECT_EQ(ReadBytes(path), "kept");
    EXPECT_EQ(ReadBytes(other), "other");
  }
  // Whatever the difference did, start the rest from a read-only file again.
  plat::SetFileAttributesW(path.c_str(), plat::kFileAttributeNormal);
  ASSERT_TRUE(WriteBytes(path, "kept"));
  ASSERT_TRUE(plat::SetFileAttributesW(path.c_str(), plat::kFileAttributeReadOnly));

  // Reading works; a copy of a read-only file is read-only too.
  plat::Handle reader = plat::CreateFileW(path.c_str(), plat::kGenericRead, 0, plat::kOpenExisting, 0);
  ASSERT_NE(reader, plat::kInvalidHandle);
  EXPECT_TRUE(plat::CloseHandle(reader));
  const std::u16string copy = ScratchPath(u"copy.ini");
  // The copy uses fail-if-exists; copy.ini does not exist yet.
  ASSERT_TRUE(plat::CopyFileW(path.c_str(), copy.c_str(), true));
  EXPECT_NE(plat::GetFileAttributesW(copy.c_str()) & plat::kFileAttributeReadOnly, 0u);

  for (const std::u16string& file : {path, copy}) {
    // Read-only is cleared before deleting, since DeleteFileW refuses read-only files, as shown
    // above.
    ASSERT_TRUE(plat::SetFileAttributesW(file.c_str(), plat::kFileAttributeNormal));
    EXPECT_EQ(plat::GetFileAttributesW(file.c_str()) & plat::kFileAttributeReadOnly, 0u);
    EXPECT_TRUE(plat::DeleteFileW(file.c_str()));
  }
}

// Creating an existing folder, or a folder where a file of that name stands, both report
// already-exists. A missing parent reports path-not-found.
TEST(Files, CreatesFoldersOnce) {
  const std::u16string folder = ScratchPath(u"sub");
  ASSERT_TRUE(plat::CreateDirectoryW(folder.c_str()));
  EXPECT_NE(plat::GetFileAttributesW(folder.c_str()) & plat::kFileAttributeDirectory, 0u);
  EXPECT_FALSE(plat::CreateDirectoryW(folder.c_str()));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAlreadyExists);
  EXPECT_FALSE(plat::CreateDirectoryW(ScratchPath(u"none\\sub").c_str()));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorPathNotFound);
  // A file is in the way.
  const std::u16string file = ScratchPath(u"file");
  ASSERT_TRUE(WriteBytes(file, "x"));
  EXPECT_FALSE(plat::CreateDirectoryW(file.c_str()));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAlreadyExists);
  // A folder is not deleted as a file.
  EXPECT_FALSE(plat::DeleteFileW(folder.c_str()));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
}

TEST(Files, CopiesMovesAndDeletes) {
  const std::u16string a = ScratchPath(u"a.ini");
  const std::u16string b = ScratchPath(u"b.ini");
  // The 8 bytes contain zeros, and the std::string length keeps them, so copies are compared byte
  // for byte including the NULs.
  ASSERT_TRUE(WriteBytes(a, std::string("\xFF\xFE[\0s\0]\0", 8)));
  ASSERT_TRUE(plat::CopyFileW(a.c_str(), b.c_str(), true));
  EXPECT_EQ(ReadBytes(b), ReadBytes(a));
  ASSERT_TRUE(WriteBytes(b, "changed"));
  // With fail-if-exists the copy fails with kErrorFileExists and b is untouched. Without it, b is
  // overwritten.
  EXPECT_FALSE(plat::CopyFileW(a.c_str(), b.c_str(), true));
  EXPECT_EQ(plat::GetLastError(), kErrorFileExists);
  EXPECT_EQ(ReadBytes(b), "changed");
  ASSERT_TRUE(plat::CopyFileW(a.c_str(), b.c_str(), false));
  EXPECT_EQ(ReadBytes(b), ReadBytes(a));
  EXPECT_FALSE(plat::CopyFileW(ScratchPath(u"none.ini").c_str(), b.c_str(), false));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorFileNotFound);

  const std::u16string c = ScratchPath(u"c.ini");
  ASSERT_TRUE(WriteBytes(c, "c"));
  EXPECT_FALSE(plat::MoveFileExW(c.c_str(), b.c_str(), 0));
  // A move onto an existing file without the replace flag reports kErrorAlreadyExists, not the
  // kErrorFileExists CopyFileW gives in the same case.
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAlreadyExists);
  EXPECT_EQ(ReadBytes(c), "c");
  ASSERT_TRUE(plat::MoveFileExW(c.c_str(), b.c_str(), plat::kMoveFileReplaceExisting));
  EXPECT_EQ(ReadBytes(b), "c");
  EXPECT_FALSE(contract::FileExists(c));
  // The source is gone after the move, so moving it again fails even with the replace flag.
  EXPECT_FALSE(plat::MoveFileExW(c.c_str(), a.c_str(), plat::kMoveFileReplaceExisting));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorFileNotFound);

  EXPECT_TRUE(plat::DeleteFileW(b.c_str()));
  EXPECT_FALSE(contract::FileExists(b));
  // A second delete of the same file reports file-not-found.
  EXPECT_FALSE(plat::DeleteFileW(b.c_str()));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorFileNotFound);
}

// A file's replacement in one step: written beside it, flushed, and moved
// over it with write-through; a read-only target is not replaced.
TEST(Files, FlushesAndReplacesWithWriteThrough) {
  const std::u16string target = ScratchPath(u"desc.gpd");
  const std::u16string fresh = ScratchPath(u"desc.gpd.new");
  ASSERT_TRUE(WriteBytes(target, "old"));
  plat::Handle file = plat::CreateFileW(fresh.c_str(), plat::kGenericWrite, plat::kFileShareNone,
                                        plat::kCreateAlways, plat::kFileAttributeNormal);
  ASSERT_NE(file, plat::kInvalidHandle);
  uint32_t done = 0;
  ASSERT_TRUE(plat::WriteFile(file, "new\r\n", 5, &done));
  EXPECT_TRUE(plat::FlushFileBuffers(file));
  EXPECT_TRUE(plat::CloseHandle(file));
  // A handle already closed is no longer valid to flush.
  EXPECT_FALSE(plat::FlushFileBuffers(file));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidHandle);

  const uint32_t replace = plat::kMoveFileReplaceExisting | plat::kMoveFileWriteThrough;
  ASSERT_TRUE(plat::MoveFileExW(fresh.c_str(), target.c_str(), replace));
  EXPECT_EQ(ReadBytes(target), "new\r\n");
  EXPECT_FALSE(contract::FileExists(fresh));

  // Rewritten because the previous move consumed fresh.
  ASSERT_TRUE(WriteBytes(fresh, "newer"));
  ASSERT_TRUE(plat::SetFileAttributesW(target.c_str(), plat::kFileAttributeReadOnly));
  {
    OVRIX_KNOWN_WINE_DIFFERENCE("Wine run as root replaces read-only files");
    EXPECT_FALSE(plat::MoveFileExW(fresh.c_str(), target.c_str(), replace));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
    EXPECT_EQ(ReadBytes(target), "new\r\n");
    EXPECT_EQ(ReadBytes(fresh), "newer");
  }
  // The result is unchecked: this clears read-only whether or not Wine replaced the target.
  plat::SetFileAttributesW(target.c_str(), plat::kFileAttributeNormal);
}

// Flushing needs write access to the file.
TEST(Files, FlushNeedsWriteAccess) {
  const std::u16string path = ScratchPath(u"flush.bin");
  ASSERT_TRUE(WriteBytes(path, "data"));
  plat::Handle reader = plat::CreateFileW(path.c_str(), plat::kGenericRead, plat::kFileShareRead,
                                          plat::kOpenExisting, plat::kFileAttributeNormal);
  ASSERT_NE(reader, plat::kInvalidHandle);
  EXPECT_FALSE(plat::FlushFileBuffers(reader));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
  EXPECT_TRUE(plat::CloseHandle(reader));
}

TEST(Files, PathsMatchWithoutRegardToCaseAndSeparators) {
  ASSERT_TRUE(plat::CreateDirectoryW(ScratchPath(u"Mixed Case").c_str()));
  ASSERT_TRUE(WriteBytes(ScratchPath(u"Mixed Case\\Data.INI"), "x"));
  // Six spellings of one file: lower case, forward slashes, a "." segment, ".." after a folder
  // that does not exist, a trailing dot, and trailing spaces. All must read the same content, so
  // ".." resolves without the "other" folder being present.
  for (const char16_t* spelling : {u"mixed case\\data.ini", u"MIXED CASE/DATA.INI", u"Mixed Case\\.\\Data.INI",
                                   u"other\\..\\Mixed Case\\Data.INI", u"Mixed Case\\Data.INI.", u"Mixed Case\\Data.INI  "}) {
    // Each char16_t is cut to a char for the trace; the spellings are ASCII.
    SCOPED_TRACE(std::string(spelling, spelling + std::char_traits<char16_t>::length(spelling)).c_str());
    EXPECT_EQ(ReadBytes(ScratchPath(spelling)), "x");
  }
  // The name keeps the spelling of its creation.
  ASSERT_TRUE(WriteBytes(ScratchPath(u"MIXED CASE\\DATA.ini"), "y"));
  // Writing through a differently cased spelling replaced the same file's content instead of
  // making a second file.
  EXPECT_EQ(ReadBytes(ScratchPath(u"Mixed Case\\Data.INI")), "y");
}

TEST(Files, NamesWindowsRefuses) {
  // Each name puts one of the six characters in the last path component only, and each must fail
  // with kErrorInvalidName.
  for (const char16_t* name : {u"a<b", u"a>b", u"a|b", u"a\"b", u"a?b", u"a*b"}) {
    const std::u16string path = ScratchPath(name);
    EXPECT_EQ(plat::CreateFileW(path.c_str(), plat::kGenericWrite, 0, plat::kCreateAlways, 0), plat::kInvalidHandle);
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidName);
  }
}

}  // namespace
