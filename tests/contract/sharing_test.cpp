// Sharing modes: what a file held open by one handle lets other handles, the
// profile functions and copy, move and delete do with it. The expectations
// are Wine's answers; every refused call leaves the file as it was.
#include <gtest/gtest.h>

#include <string>

#include "contract_env.h"
#include "platform/platform.h"

namespace {

using contract::ReadBytes;
using contract::ScratchPath;
using contract::WriteBytes;

// Error code that the refused opens, profile calls, copies and the delete below are checked
// against; moving another file onto a held path is the one exception, and it expects access
// denied.
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kRead = plat::kGenericRead;
constexpr uint32_t kWrite = plat::kGenericWrite;
constexpr uint32_t kShareRead = plat::kFileShareRead;
constexpr uint32_t kShareWrite = plat::kFileShareWrite;
constexpr uint32_t kShareBoth = kShareRead | kShareWrite;
// Holds one section s with one key k=v and CRLF line ends; the profile test reads k back as v and,
// when writing is refused, expects the file unchanged byte for byte.
constexpr char kProfile[] = "[s]\r\nk=v\r\n";

// One way of holding the file open: the access the holder asked for and the sharing it grants to
// later handles; name goes into the trace, so a failure shows which holder it came from.
struct Holder {
  const char* name;
  uint32_t access;
  uint32_t share;
};

// None of these six holders grants delete sharing, which the copy, move and delete test relies on;
// the last is the only one sharing both read and write, so it alone lets profile writes and
// copying over the file succeed.
constexpr Holder kHolders[] = {
    {"reads, shares nothing", kRead, 0},
    {"reads, shares read", kRead, kShareRead},
    {"writes, shares read", kWrite, kShareRead},
    {"reads, shares write", kRead, kShareWrite},
    {"reads and writes, shares write", kRead | kWrite, kShareWrite},
    {"reads and writes, shares both", kRead | kWrite, kShareBoth},
};

// Opens an existing file unless a disposition is given, with normal attributes; callers treat
// plat::kInvalidHandle as failure and close only the handles that opened.
plat::Handle Open(const std::u16string& path, uint32_t access, uint32_t share,
                  uint32_t disposition = plat::kOpenExisting) {
  return plat::CreateFileW(path.c_str(), access, share, disposition, plat::kFileAttributeNormal);
}

// Expects the call's outcome: success, or failure with the error.
void ExpectOutcome(bool succeeded, bool allowed, uint32_t error) {
  // The error is read before any assertion runs, so the assertions cannot disturb it; it is
  // compared only when the call was expected to fail, because a success leaves whatever error was
  // set earlier.
  const uint32_t lastError = plat::GetLastError();
  EXPECT_EQ(succeeded, allowed);
  if (!allowed) {
    EXPECT_EQ(lastError, error);
  }
}

TEST(Sharing, HandlesOpenOnlyWhereTheHolderShares) {
  int n = 0;
  for (const Holder& h : kHolders) {
    SCOPED_TRACE(h.name);
    // Each holder gets its own file, open plus a letter (opena, openb, …), so a file that one pass
    // replaced cannot affect the next pass.
    const std::u16string path = ScratchPath((u"open" + std::u16string(1, char16_t(u'a' + n++))).c_str());
    ASSERT_TRUE(WriteBytes(path, "old"));
    plat::Handle held = Open(path, h.access, h.share);
    ASSERT_NE(held, plat::kInvalidHandle);

    // Whether each attempt should succeed is derived from the holder. For example, holder "writes,
    // shares read" admits the read sharing both, refuses the write and the replace, and refuses
    // the read sharing only read, because the holder writes and the new handle does not share
    // writing.
    struct Attempt {
      const char* name;
      uint32_t access;
      uint32_t share;
      uint32_t disposition;
      bool allowed;
    } const attempts[] = {
        {"read, sharing both", kRead, kShareBoth, plat::kOpenExisting, (h.share & kShareRead) != 0},
        {"write, sharing both", kWrite, kShareBoth, plat::kOpenExisting, (h.share & kShareWrite) != 0},
        // The new handle's own sharing must admit what the holder does.
        {"read, sharing read", kRead, kShareRead, plat::kOpenExisting,
         (h.share & kShareRead) != 0 && (h.access & kWrite) == 0},
        {"replace, sharing both", kWrite, kShareBoth, plat::kCreateAlways, (h.share & kShareWrite) != 0},
    };
    // Set once an allowed kCreateAlways attempt has run; that attempt truncates the file, so the
    // content check expects "" instead of "old". This happens for the three holders that share
    // write.
    bool replaced = false;
    for (const Attempt& a : attempts) {
      SCOPED_TRACE(a.name);
      plat::Handle other = Open(path, a.access, a.share, a.disposition);
      ExpectOutcome(other != plat::kInvalidHandle, a.allowed, kErrorSharingViolation);
      // Each admitted handle is closed at once, so the next attempt competes with the holder
      // alone.
      if (other != plat::kInvalidHandle) plat::CloseHandle(other);
      replaced = replaced || (a.allowed && a.disposition == plat::kCreateAlways);
    }
    EXPECT_TRUE(plat::CloseHandle(held));
    EXPECT_EQ(ReadBytes(path), replaced ? "" : "old");  // a refused replace cuts nothing
    // Once the holder is gone, nothing is in the way.
    plat::Handle after = Open(path, kRead | kWrite, 0);
    EXPECT_NE(after, plat::kInvalidHandle);
    if (after != plat::kInvalidHandle) plat::CloseHandle(after);
  }
}

// Handles that only append write at the end of the file, each write whole,
// wherever another handle's writes left it; appending needs write sharing.
TEST(Sharing, AppendingHandlesWriteAtTheEnd) {
  const std::u16string path = ScratchPath(u"append");
  ASSERT_TRUE(WriteBytes(path, "ab"));
  // Both handles may only append and both share read and write, so neither blocks the other.
  plat::Handle first = Open(path, plat::kFileAppendData, kShareBoth);
  plat::Handle second = Open(path, plat::kFileAppendData, kShareBoth);
  ASSERT_NE(first, plat::kInvalidHandle);
  ASSERT_NE(second, plat::kInvalidHandle);
  // The written count is shared by all three writes and never checked; only the file's final bytes
  // are compared.
  uint32_t written = 0;
  // Traced from "ab": first appends 12 giving ab12, second appends 345 at the new end giving
  // ab12345, then first appends 6 after those giving ab123456, not at its own earlier position.
  EXPECT_TRUE(plat::WriteFile(first, "12", 2, &written));
  EXPECT_TRUE(plat::WriteFile(second, "345", 3, &written));
  EXPECT_TRUE(plat::WriteFile(first, "6", 1, &written));
  plat::CloseHandle(first);
  plat::CloseHandle(second);
  EXPECT_EQ(ReadBytes(path), "ab123456");

  // The reader shares only read, so the append handle, which needs write sharing, is refused and
  // the file keeps its eight bytes.
  plat::Handle reader = Open(path, kRead, kShareRead);
  ASSERT_NE(reader, plat::kInvalidHandle);
  plat::Handle refused = Open(path, plat::kFileAppendData, kShareBoth);
  ExpectOutcome(refused != plat::kInvalidHandle, false, kErrorSharingViolation);
  if (refused != plat::kInvalidHandle) plat::CloseHandle(refused);
  plat::CloseHandle(reader);
  EXPECT_EQ(ReadBytes(path), "ab123456");
}

TEST(Sharing, ProfileCallsOnAHeldFile) {
  int n = 0;
  for (const Holder& h : kHolders) {
    SCOPED_TRACE(h.name);
    const std::u16string path = ScratchPath((u"prof" + std::u16string(1, char16_t(u'a' + n++))).c_str());
    ASSERT_TRUE(WriteBytes(path, kProfile));
    plat::Handle held = Open(path, h.access, h.share);
    ASSERT_NE(held, plat::kInvalidHandle);
    // Profile reads need the holder to share read; writes need it to share both, which in kHolders
    // only the last holder does.
    const bool readable = (h.share & kShareRead) != 0;
    const bool writable = (h.share & kShareBoth) == kShareBoth;

    char16_t text[16] = {};
    // On refusal the default def is copied out; length counts only the copied characters, so the
    // string is built from it: 1 for v, 3 for def.
    const uint32_t length = plat::GetPrivateProfileStringW(u"s", u"k", u"def", text, 16, path.c_str());
    const uint32_t stringError = plat::GetLastError();
    EXPECT_EQ(std::u16string(text, length), readable ? u"v" : u"def");
    if (!readable) {
      EXPECT_EQ(stringError, kErrorSharingViolation);
    }

    // When readable, the value v parses to no number and yields 0; a refused read yields the given
    // default 7.
    EXPECT_EQ(plat::GetPrivateProfileIntW(u"s", u"k", 7, path.c_str()), readable ? 0u : 7u);
    if (!readable) {
      EXPECT_EQ(plat::GetLastError(), kErrorSharingViolation);
    }

    char16_t section[16] = {};
    // 4 counts k=v plus its terminator in the section list; a refused read reports 0 characters.
    EXPECT_EQ(plat::GetPrivateProfileSectionW(u"s", section, 16, path.c_str()), readable ? 4u : 0u);
    if (!readable) {
      EXPECT_EQ(plat::GetLastError(), kErrorSharingViolation);
    }

    // A write is refused even when it would change nothing.
    ExpectOutcome(plat::WritePrivateProfileStringW(u"s", u"k", u"v", path.c_str()), writable,
                  kErrorSharingViolation);
    // A new key k2 is written, so when writing is allowed the file grows and is not compared
    // afterwards.
    ExpectOutcome(plat::WritePrivateProfileStringW(u"s", u"k2", u"w", path.c_str()), writable,
                  kErrorSharingViolation);
    EXPECT_TRUE(plat::CloseHandle(held));
    // Only refused writes are checked against the original bytes; after an allowed write the file
    // also holds k2.
    if (!writable) {
      EXPECT_EQ(ReadBytes(path), kProfile);
    }
  }
}

TEST(Sharing, CopyMoveAndDeleteOfAHeldFile) {
  int n = 0;
  for (const Holder& h : kHolders) {
    SCOPED_TRACE(h.name);
    // The letter keeps the held, other and copy files of each holder apart: helda, othera, copya,
    // and so on.
    const std::u16string tag(1, char16_t(u'a' + n++));
    const std::u16string path = ScratchPath((u"held" + tag).c_str());
    const std::u16string other = ScratchPath((u"other" + tag).c_str());
    const std::u16string copy = ScratchPath((u"copy" + tag).c_str());
    ASSERT_TRUE(WriteBytes(path, "held"));
    ASSERT_TRUE(WriteBytes(other, "other"));
    plat::Handle held = Open(path, h.access, h.share);
    ASSERT_NE(held, plat::kInvalidHandle);

    // No holder here shares deleting: the file stays where it is.
    ExpectOutcome(plat::DeleteFileW(path.c_str()), false, kErrorSharingViolation);
    // Moving the held file away fails like deleting it does, with a sharing violation.
    ExpectOutcome(plat::MoveFileExW(path.c_str(), copy.c_str(), plat::kMoveFileReplaceExisting), false,
                  kErrorSharingViolation);
    // Moving another file onto the held path fails with access denied instead; the source other
    // stays, as checked after closing.
    ExpectOutcome(plat::MoveFileExW(other.c_str(), path.c_str(), plat::kMoveFileReplaceExisting), false,
                  plat::kErrorAccessDenied);
    // Copying from the held file only reads it, so it works exactly when the holder shares read.
    ExpectOutcome(plat::CopyFileW(path.c_str(), copy.c_str(), false), (h.share & kShareRead) != 0,
                  kErrorSharingViolation);
    // Copying over it needs the holder to share writing.
    const bool replaceable = (h.share & kShareBoth) == kShareBoth;
    // Copying over is only tried for holders that share read; of those, only the holder sharing
    // both lets the copy replace the contents, and the others fail with a sharing violation.
    if ((h.share & kShareRead) != 0) {
      ExpectOutcome(plat::CopyFileW(other.c_str(), path.c_str(), false), replaceable,
                    kErrorSharingViolation);
    }
    EXPECT_TRUE(plat::CloseHandle(held));
    // "other" here means the copy over the file went through; every refused call left "held".
    EXPECT_EQ(ReadBytes(path), replaceable ? "other" : "held");
    EXPECT_EQ(ReadBytes(other), "other");
    // With the holder closed, nothing blocks deleting any longer.
    EXPECT_TRUE(plat::DeleteFileW(path.c_str()));
  }
}

}  // namespace
