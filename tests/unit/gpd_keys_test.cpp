// The description keys' value split and the request they build.
#include "printer/gpd_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The value splits at its last colon: "a:b:c" gives "a:b" and "c". Text with no colon is all
// include and has an empty default. A null value leaves both parts empty.
TEST(GpdKeyValue, SplitAtTheLastColon) {
  struct Case {
    const char16_t* value;
    std::u16string include;
    std::u16string defaultText;
  } cases[] = {
      {u"A4;LETTER:A4", u"A4;LETTER", u"A4"},
      {u"a:b:c", u"a:b", u"c"},
      {u"all", u"all", u""},
      {u"", u"", u""},
      {u":", u"", u""},
      {u"group2:", u"group2", u""},
      {u":600x600", u"", u"600x600"},
      {nullptr, u"", u""},
  };
  for (const Case& c : cases) {
    GpdKeyValue split;
    // A split that failed to clear the default would leave this 'x' showing.
    split.defaultText[0] = u'x';  // no stale default
    SplitGpdValue(c.value, &split);
    EXPECT_EQ(std::u16string(split.include), c.include);
    EXPECT_EQ(std::u16string(split.defaultText), c.defaultText);
  }
}

// The value is cut at 259 characters before it is split, so a colon beyond
// that is not seen.
TEST(GpdKeyValue, LongValueIsCutBeforeTheSplit) {
  // After the cut to 259 units only a's remain, so the colon and "A4" are never seen and the
  // default stays empty.
  const std::u16string value = std::u16string(300, u'a') + u":A4";
  GpdKeyValue split;
  SplitGpdValue(value.c_str(), &split);
  EXPECT_EQ(std::u16string(split.include), std::u16string(259, u'a'));
  EXPECT_EQ(split.defaultText[0], 0);
}

// For each feature, only its own include and default fields point at the split's buffers, and all
// others are null. The file and printer pointers are passed through unchanged, which is why they
// are compared as pointers.
TEST(GpdKeyValue, RequestCarriesOnlyTheKeysFields) {
  GpdKeyValue split;
  SplitGpdValue(u"x:y", &split);
  const char16_t* file = u"C:\\d.gpd";
  const char16_t* printer = u"P";
  struct Case {
    GpdFeature feature;
    int include;  // which pair is filled: 0 paper, 1 dpi, 2 colour, 3 orientation
  } cases[] = {{GpdFeature::PaperSize, 0},
               {GpdFeature::Resolution, 1},
               {GpdFeature::ColorMode, 2},
               {GpdFeature::Orientation, 3}};
  for (const Case& c : cases) {
    const GeneratorRequest r = MakeGpdRequest(c.feature, &split, file, printer);
    EXPECT_EQ(r.dstgpdfile, file);
    EXPECT_EQ(r.printername, printer);
    // The order of both arrays matches the numbering in Case::include.
    const char16_t* includes[] = {r.papersizeinclude, r.dpiinclude, r.colormode, r.orientation};
    const char16_t* defaults[] = {r.defpapersize, r.defdpi, r.defcolormode, r.deforientation};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(includes[i], i == c.include ? split.include : nullptr) << c.include << i;
      EXPECT_EQ(defaults[i], i == c.include ? split.defaultText : nullptr) << c.include << i;
    }
  }
}

}  // namespace
