// String lists and the recent-values list: counting, searching, and the
// moves of InsertRecentValue including the cut at the capacity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/string_list.h"
#include "util/text.h"

namespace {

// Builds a list in a zero-filled buffer, as the settings record holds it.
std::vector<char16_t> MakeList(std::initializer_list<std::u16string> entries,
                               size_t capacity = kTextCapacity) {
  std::vector<char16_t> list(capacity + 8, u'#');  // guard after the capacity
  std::fill(list.begin(), list.begin() + capacity, 0);
  size_t at = 0;
  for (const std::u16string& e : entries) {
    std::copy(e.begin(), e.end(), list.begin() + at);
    at += e.size() + 1;
  }
  return list;
}

std::vector<std::u16string> Entries(const std::vector<char16_t>& list, size_t capacity) {
  std::vector<std::u16string> out;
  size_t at = 0;
  while (at < capacity && list[at] != 0) {
    std::u16string e(&list[at], TextLength(&list[at], capacity - at));
    at += e.size() + 1;
    out.push_back(e);
  }
  return out;
}

TEST(StringList, CountLengthFind) {
  const std::vector<char16_t> list = MakeList({u"alpha", u"Beta", u"c"});
  EXPECT_EQ(CountStringList(list.data()), 3u);
  EXPECT_EQ(StringListLength(list.data()), 6u + 5u + 2u);
  EXPECT_EQ(FindInStringList(list.data(), u"BETA"), 6);
  EXPECT_EQ(FindInStringList(list.data(), u"alpha"), 0);
  EXPECT_EQ(FindInStringList(list.data(), u"bet"), -1);
  const std::vector<char16_t> empty = MakeList({});
  EXPECT_EQ(CountStringList(empty.data()), 0u);
  EXPECT_EQ(StringListLength(empty.data()), 0u);
  EXPECT_EQ(FindInStringList(empty.data(), u"x"), -1);
  EXPECT_EQ(CountStringList(nullptr), 0u);
  EXPECT_EQ(StringListLength(nullptr), 0u);
  EXPECT_EQ(FindInStringList(nullptr, u"x"), -1);
}

struct InsertCase {
  const char* name;
  std::initializer_list<std::u16string> before;
  std::u16string value;
  std::vector<std::u16string> after;
};

TEST(InsertRecentValue, Moves) {
  const InsertCase cases[] = {
      {"into empty list", {}, u"D:\\Faxes", {u"D:\\Faxes"}},
      {"new value goes first", {u"a", u"b"}, u"new", {u"new", u"a", u"b"}},
      {"front in other case unchanged", {u"D:\\Fax", u"b"}, u"d:\\FAX", {u"D:\\Fax", u"b"}},
      {"third moved to front", {u"one", u"two", u"three"}, u"THREE", {u"THREE", u"one", u"two"}},
      {"second moved to front", {u"one", u"two", u"three"}, u"two", {u"two", u"one", u"three"}},
      {"blanks trimmed", {u"a"}, u"  b c  ", {u"b c", u"a"}},
      {"trimmed equals front", {u"a", u"b"}, u" A ", {u"a", u"b"}},
      {"blanks only kept as they are", {u"a"}, u"   ", {u"   ", u"a"}},
      {"empty value", {u"a"}, u"", {u"a"}},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char16_t> list = MakeList(c.before);
    TextBuffer value;
    CopyBounded(value, kTextCapacity, c.value.c_str());
    InsertRecentValue(list.data(), kTextCapacity, value);
    EXPECT_EQ(Entries(list, kTextCapacity), c.after);
    EXPECT_EQ(list[kTextCapacity], u'#');
  }
}

TEST(InsertRecentValue, FullListDropsTheCutEntryWhole) {
  // 30-character capacity: "aaaaaaaaa" (10) + "bbbbbbbbb" (10) + "ccccccc" (8)
  // + end = 29. Inserting "dddd" (5) leaves room for 24 characters of the
  // old list, which cuts "ccccccc" after four characters.
  constexpr size_t kCapacity = 30;
  std::vector<char16_t> list = MakeList({u"aaaaaaaaa", u"bbbbbbbbb", u"ccccccc"}, kCapacity);
  char16_t value[] = u"dddd";
  InsertRecentValue(list.data(), kCapacity, value);
  EXPECT_EQ(Entries(list, kCapacity),
            (std::vector<std::u16string>{u"dddd", u"aaaaaaaaa", u"bbbbbbbbb"}));
  for (size_t i = 25; i < kCapacity; ++i) EXPECT_EQ(list[i], 0) << "index " << i;
  EXPECT_EQ(list[kCapacity], u'#');
}

TEST(InsertRecentValue, RepeatedInsertsIntoFullListStayInside) {
  // A list that ends exactly at the capacity has no room for its empty
  // end text; later inserts must still stay inside the buffer.
  constexpr size_t kCapacity = 12;
  std::vector<char16_t> list = MakeList({}, kCapacity);
  const char16_t* values[] = {u"abcde", u"fghij", u"klmnopqrstu", u"vw", u"fghij", u"x"};
  for (const char16_t* v : values) {
    TextBuffer value;
    CopyBounded(value, kTextCapacity, v);
    InsertRecentValue(list.data(), kCapacity, value);
    ASSERT_EQ(Entries(list, kCapacity).front(), std::u16string(v));
    ASSERT_EQ(list[kCapacity], u'#');
  }
  EXPECT_EQ(Entries(list, kCapacity), (std::vector<std::u16string>{u"x", u"fghij", u"vw"}));
}

}  // namespace
