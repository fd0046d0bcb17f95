// lstrcmpiW through the platform seam: names equal regardless of letter
// case in the scripts the tool's names use, and a stable sign otherwise.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(CompareNoCase, EqualNamesRegardlessOfCase) {
  const char16_t* const pairs[][2] = {
      {u"save.folder", u"SAVE.Folder"},
      {u"QX Fax Printer", u"qx fax printer"},
      {u"\x00C9t\x00E9", u"\x00E9T\x00C9"},             // Latin-1
      {u"\x0141\x00F3" u"d\x017A", u"\x0142\x00D3" u"D\x0179"},  // Latin Extended-A
      {u"\x0391\x03B2\x0393", u"\x03B1\x0392\x03B3"},    // Greek
      {u"\x041F\x0440\x0438\x043D\x0442\x0435\x0440", u"\x043F\x0420\x0418\x041D\x0422\x0415\x0420"},
      {u"", u""},
  };
  for (const auto& pair : pairs) {
    EXPECT_EQ(plat::lstrcmpiW(pair[0], pair[1]), 0);
    EXPECT_EQ(plat::lstrcmpiW(pair[1], pair[0]), 0);
  }
}

TEST(CompareNoCase, DifferentNamesOrderConsistently) {
  const char16_t* const ordered[][2] = {
      {u"a", u"B"}, {u"abc", u"abd"}, {u"ab", u"ABC"}, {u"", u"a"}, {u"printer 1", u"Printer 2"},
  };
  for (const auto& pair : ordered) {
    EXPECT_LT(plat::lstrcmpiW(pair[0], pair[1]), 0);
    EXPECT_GT(plat::lstrcmpiW(pair[1], pair[0]), 0);
  }
  EXPECT_NE(plat::lstrcmpiW(u"\x00E9", u"e"), 0);  // accents count
}

}  // namespace
