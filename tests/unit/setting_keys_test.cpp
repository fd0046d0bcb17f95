// Matching setting keys to table rows: plain keys, second names and numbered
// keys, letter case, and keys that match nothing.
#include "cfg/setting_keys.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// What the last handler call received.
struct Call {
  int row = -1;
  int32_t instance = -2;
  std::u16string value;
  int count = 0;
};
Call g_call;

template <int Row>
void Record(int32_t instance, const char16_t* value) {
  g_call.row = Row;
  g_call.instance = instance;
  g_call.value = value;
  ++g_call.count;
}

const SettingKey kRows[] = {
    {u"save.folder", u"", Record<0>},
    {u"general.stsdlgtransparency", u"general.opacity", Record<1>},
    {u"watermark.watermark_%d.type", u"", Record<2>},
    {u"save.folder", u"", Record<3>},  // shadowed: the first match wins
};

struct DispatchCase {
  const char* name;
  const char16_t* key;
  bool found;
  int row;
  int32_t instance;
};

const DispatchCase kDispatchCases[] = {
    {"plain key", u"save.folder", true, 0, -1},
    {"capitals", u"SAVE.FOLDER", true, 0, -1},
    {"second name", u"General.Opacity", true, 1, -1},
    {"first name of a row with a second", u"general.stsdlgtransparency", true, 1, -1},
    {"numbered 1", u"watermark.watermark_1.type", true, 2, 0},
    {"numbered 10", u"WATERMARK.watermark_10.TYPE", true, 2, 9},
    {"numbered 11", u"watermark.watermark_11.type", false, -1, -2},
    {"numbered 0", u"watermark.watermark_0.type", false, -1, -2},
    {"leading zero", u"watermark.watermark_01.type", false, -1, -2},
    {"literal %d", u"watermark.watermark_%d.type", false, -1, -2},
    {"prefix only", u"save.fold", false, -1, -2},
    {"inner blank", u"save. folder", false, -1, -2},
    {"empty key", u"", false, -1, -2},
    {"key with an equals sign", u"save.folder=a", false, -1, -2},
};

TEST(DispatchSetting, Table) {
  for (const DispatchCase& c : kDispatchCases) {
    SCOPED_TRACE(c.name);
    g_call = Call{};
    EXPECT_EQ(DispatchSettingIn(kRows, std::size(kRows), c.key, u"v a l"), c.found);
    EXPECT_EQ(g_call.count, c.found ? 1 : 0);
    EXPECT_EQ(g_call.row, c.row);
    EXPECT_EQ(g_call.instance, c.instance);
    if (c.found) {
      EXPECT_EQ(g_call.value, u"v a l");
    }
  }
}

TEST(MatchNumberedKey, OnlyRowsWithANumber) {
  EXPECT_EQ(MatchNumberedKey(u"save.folder", u"save.folder"), -1);
  EXPECT_EQ(MatchNumberedKey(u"printer_%d.name", u"printer_3.name"), 2);
  EXPECT_EQ(MatchNumberedKey(u"printer_%d.name", u"printer_3.nam"), -1);
  EXPECT_EQ(MatchNumberedKey(u"%d", u"10"), 9);
}

TEST(DispatchSetting, EmptyTableFindsNothing) {
  EXPECT_FALSE(DispatchSetting(u"save.folder", u"C:\\x"));
  EXPECT_FALSE(DispatchSetting(u"image.fileformat", u"3"));
}

}  // namespace
