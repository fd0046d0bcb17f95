// The emulation's cache of parsed profile files and its behaviour on large
// and malformed files: one parse serves many reads, a write or an outside
// change is seen at once, and time and memory stay linear in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/emu/profile.h"
#include "platform/platform.h"

namespace {

class ProfileCache : public EmulatedMachine {
 protected:
  // Dates the file an hour back, so that it counts as settled.
  void Age(const std::u16string& file) {
    // Dates the host copy through std::filesystem, an hour before now by the host file clock.
    std::filesystem::last_write_time(HostPath(file), std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::hours(1));
  }

  std::u16string ReadValue(const std::u16string& file, const char16_t* section,
                           const char16_t* key, uint32_t size = 64) {
    // The buffer holds one unit more than the size passed and is filled with '~'; only the
    // returned length becomes the result, so nothing past it is read.
    std::vector<char16_t> buffer(size + 1, u'~');
    uint32_t length =
        plat::GetPrivateProfileStringW(section, key, u"<default>", buffer.data(), size, file.c_str());
    return std::u16string(buffer.data(), length);
  }
};

// Copies each ASCII digit of the decimal form into a UTF-16 unit, so 40 becomes u"40".
std::u16string Number(size_t value) {
  std::u16string text;
  for (char digit : std::to_string(value)) text.push_back(static_cast<char16_t>(digit));
  return text;
}

TEST_F(ProfileCache, OneParseServesEveryRead) {
  const std::u16string file = u"C:\\cache\\many.ini";
  std::string text;
  // Section s holds the single line "k=s", for example "[7]\r\nk=7\r\n" with the header spelled
  // "[s7]".
  for (int s = 0; s < 40; ++s) text += "[s" + std::to_string(s) + "]\r\nk=" + std::to_string(s) + "\r\n";
  PutFile(file, text);
  // The file is read twice: first while its time is fresh, then after Age has dated it back. One
  // parse must serve every read in both cases.
  for (bool settled : {false, true}) {
    SCOPED_TRACE(settled ? "settled file" : "fresh file");
    if (settled) Age(file);
    // Drops any kept parse of the file, so that the count below starts from a cold cache.
    emu::profile::Forget(HostPath(file));
    uint64_t before = emu::profile::ParseCount();
    char16_t names[1024];
    ASSERT_GT(plat::GetPrivateProfileSectionNamesW(names, 1024, file.c_str()), 0u);
    for (int s = 0; s < 40; ++s) {
      std::u16string section = u"s" + Number(static_cast<size_t>(s));
      char16_t entries[64];
      // A section comes back as "k=N" plus the null after the entry. For s=12 that is the 4 units
      // of "k=12" plus 1, which is 2 digits + 3.
      EXPECT_EQ(plat::GetPrivateProfileSectionW(section.c_str(), entries, 64, file.c_str()),
                std::to_string(s).size() + 3);
      EXPECT_EQ(plat::GetPrivateProfileIntW(section.c_str(), u"k", -1, file.c_str()),
                static_cast<uint32_t>(s));
    }
    // The names call and the 80 reads inside the loop add one parse between them.
    EXPECT_EQ(emu::profile::ParseCount() - before, 1u);
  }
}

TEST_F(ProfileCache, WritesAndOutsideChangesAreSeen) {
  const std::u16string file = u"C:\\cache\\change.ini";
  PutFile(file, "[S]\r\nk=1\r\n");
  EXPECT_EQ(ReadValue(file, u"S", u"k"), u"1");
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"S", u"k", u"2", file.c_str()));
  EXPECT_EQ(ReadValue(file, u"S", u"k"), u"2");
  // Same size, same moment: only the bytes tell.
  PutFile(file, "[S]\r\nk=3\r\n");
  EXPECT_EQ(ReadValue(file, u"S", u"k"), u"3");
  // A settled file changed from outside: its time and size tell.
  Age(file);
  // Two reads of the aged file must both return the value written before ageing.
  EXPECT_EQ(ReadValue(file, u"S", u"k"), u"3");
  EXPECT_EQ(ReadValue(file, u"S", u"k"), u"3");
  PutFile(file, "[S]\r\nk=44\r\n");
  EXPECT_EQ(ReadValue(file, u"S", u"k"), u"44");
  std::filesystem::remove(HostPath(file));
  // With the file gone, every read falls back to the default text.
  EXPECT_EQ(ReadValue(file, u"S", u"k"), u"<default>");
}

TEST_F(ProfileCache, HugeLineIsCutNotCopied) {
  const std::u16string file = u"C:\\cache\\long.ini";
  const std::string longText(1000000, 'v');
  PutFile(file, "[S]\r\nlong=" + longText + "\r\n[" + longText + "]\r\nx=1\r\n");
  // A size of 1024 leaves room for 1023 units and the terminator out of the million.
  std::u16string value = ReadValue(file, u"S", u"long", 1024);
  EXPECT_EQ(value, std::u16string(1023, u'v'));
  char16_t entries[16];
  // A cut section list reports the buffer size less two: 16 gives 14. The cut list of names on the
  // next line works the same way, 8 giving 6.
  EXPECT_EQ(plat::GetPrivateProfileSectionW(u"S", entries, 16, file.c_str()), 14u);
  char16_t names[8];
  EXPECT_EQ(plat::GetPrivateProfileSectionNamesW(names, 8, file.c_str()), 6u);
  std::u16string longName(1000000, u'v');
  // A section name a million units long is still matched whole and finds x=1.
  EXPECT_EQ(plat::GetPrivateProfileIntW(longName.c_str(), u"x", 0, file.c_str()), 1u);
  ASSERT_TRUE(plat::WritePrivateProfileStringW(u"S", u"after", u"1", file.c_str()));
  EXPECT_EQ(ReadValue(file, u"S", u"after"), u"1");
  // The file had 10 + L + 3 + L + 8 = 2L + 21 bytes. The write adds only "after=1\r\n", 9 bytes,
  // so neither long line was cut on disk.
  EXPECT_EQ(FileBytes(file).size(), 2 * longText.size() + 30);
}

// One parse serves every section of a large file.
TEST_F(ProfileCache, ManySectionsAreParsedOnce) {
  const std::u16string file = u"C:\\cache\\sections.ini";
  constexpr size_t kSections = 100000;
  std::string text;
  for (size_t s = 0; s < kSections; ++s) text += "[s" + std::to_string(s) + "]\r\nk=v\r\n";
  PutFile(file, text);
  Age(file);
  uint64_t before = emu::profile::ParseCount();
  for (size_t s = 0; s < kSections; ++s) {
    std::u16string section = u"s" + Number(s);
    char16_t entries[16];
    // Each section reads back as "k=v" plus its null: 4 units.
    ASSERT_EQ(plat::GetPrivateProfileSectionW(section.c_str(), entries, 16, file.c_str()), 4u)
        << "section " << s;
  }
  EXPECT_EQ(emu::profile::ParseCount() - before, 1u);
}

TEST_F(ProfileCache, MalformedFilesAreReadWithoutHarm) {
  // A fixed seed gives the same junk bytes on every run.
  std::mt19937 random(20240611);
  std::string junk(1 << 20, '\0');
  for (char& byte : junk) byte = static_cast<char>(random());
  const std::string files[] = {
      junk,
      "\xFF\xFE" + junk.substr(0, 4097),  // UTF-16 with an odd byte count
      "\xFF\xFE",
      "\xFF",
      std::string(70000, '['),
      std::string(70000, '\n'),
      std::string(70000, '\0'),
      "[S]\r\n" + std::string(70000, '='),
  };
  const std::u16string file = u"C:\\cache\\junk.ini";
  for (size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    PutFile(file, files[i]);
    std::vector<char16_t> buffer(1 << 16);
    auto size = static_cast<uint32_t>(buffer.size());
    uint32_t names = plat::GetPrivateProfileSectionNamesW(buffer.data(), size, file.c_str());
    // Even for junk, the count stays inside the buffer.
    ASSERT_LT(names, size);
    std::vector<std::u16string> sections;
    // Walks the null-separated names, stepping past each name and its null. It stops at 50
    // sections so that junk with many headers stays quick.
    for (uint32_t at = 0; at < names && sections.size() < 50; at += sections.back().size() + 1) {
      sections.emplace_back(buffer.data() + at);
    }
    for (const std::u16string& section : sections) {
      EXPECT_LT(plat::GetPrivateProfileSectionW(section.c_str(), buffer.data(), size, file.c_str()),
                size);
      // A null key asks for the key list. Its result is not checked; the call only has to run on
      // malformed text.
      plat::GetPrivateProfileStringW(section.c_str(), nullptr, u"", buffer.data(), size, file.c_str());
    }
    ASSERT_TRUE(plat::WritePrivateProfileStringW(u"Added", u"k", u"v", file.c_str()));
    EXPECT_EQ(ReadValue(file, u"Added", u"k"), u"v");
    // A null key removes the section that was just added.
    ASSERT_TRUE(plat::WritePrivateProfileStringW(u"Added", nullptr, nullptr, file.c_str()));
    // Adding and removing a section leaves the old bytes, at most a line end
    // added behind a last line that had none (and before a stray last byte
    // of UTF-16 text).
    const std::string& old = files[i];
    // A UTF-16 file with an odd size keeps its stray last byte after any inserted text, so only
    // the bytes before it must match. For 4099 bytes, 4098 are compared.
    size_t kept = old.size() - (old.rfind("\xFF\xFE", 0) == 0 && old.size() % 2 == 1 ? 1 : 0);
    std::string after = FileBytes(file);
    // At most four bytes may be added, which is room for one line end in UTF-16.
    EXPECT_LE(after.size(), old.size() + 4);
    EXPECT_EQ(after.compare(0, kept, old, 0, kept), 0);
  }
}

}  // namespace
