// Resolution groups, include-list parsing, the default choice and the
// Resolution feature block.
#include "printer/gpd_resolution.h"

#include "util/numbers.h"
#include "util/text.h"

namespace {

// Each keyword is searched case-insensitively anywhere in the include text. A match selects the
// group's whole pair table, and the second keyword slot may be null.
struct ResolutionGroup {
  const char16_t* keywords[2];  // contained in an include list: the whole group
  const Resolution* pairs;
  size_t count;
};

// The first eleven pairs of group A. This list is used when the include text asks for defaults or
// yields no pairs at all.
constexpr Resolution kStandardList[] = {
    {75, 75},   {100, 100}, {120, 120}, {150, 150}, {200, 100}, {200, 200},
    {240, 240}, {300, 300}, {360, 360}, {400, 400}, {600, 600},
};
constexpr size_t kStandardCount = sizeof kStandardList / sizeof kStandardList[0];

constexpr Resolution kGroupA[] = {
    {75, 75},   {100, 100}, {120, 120}, {150, 150}, {200, 100}, {200, 200},   {240, 240},
    {300, 300}, {360, 360}, {400, 400}, {600, 600}, {720, 720}, {1200, 1200}, {2400, 2400},
};
constexpr Resolution kGroupB[] = {{204, 98}, {204, 196}};
constexpr Resolution kGroupC[] = {{96, 96}, {144, 144}, {288, 144}, {288, 288}};
constexpr Resolution kGroupD[] = {{240, 144}, {240, 288}};

// In lookup order; a pair's group number is its position here.
constexpr ResolutionGroup kGroups[] = {
    {{u"group1", u"group0"}, kGroupA, sizeof kGroupA / sizeof kGroupA[0]},
    {{u"group2", nullptr}, kGroupB, sizeof kGroupB / sizeof kGroupB[0]},
    {{u"group3", nullptr}, kGroupC, sizeof kGroupC / sizeof kGroupC[0]},
    {{u"group4", nullptr}, kGroupD, sizeof kGroupD / sizeof kGroupD[0]},
};
constexpr size_t kGroupCount = sizeof kGroups / sizeof kGroups[0];

constexpr const char16_t* kDefaultWords[] = {u"default", u"defaults", u"def", u"defs"};

constexpr Resolution kFallback = {300, 300};

bool SamePair(Resolution a, Resolution b) { return a.x == b.x && a.y == b.y; }

bool Holds(const Resolution* pairs, size_t count, Resolution pair) {
  for (size_t i = 0; i < count; ++i) {
    if (SamePair(pairs[i], pair)) return true;
  }
  return false;
}

// Every character other than a digit, a comma or a semicolon becomes a blank.
void KeepDigitsAndSeparators(char16_t* text) {
  for (; *text != 0; ++text) {
    if (!IsDecimalDigit(*text) && *text != u',' && *text != u';') *text = u' ';
  }
}

// One resolution as written in a list piece or the default text: one number
// for equal x and y, or two separated by blanks. A pair of no group reads as
// 300 x 300 of the first group.
Resolution ReadResolution(char16_t* piece, size_t* group) {
  // For example, "204 98" gives 204x98 in group 1, and "200 100" gives 200x100 in group 0. "500"
  // gives 500x500, which is in no group, so the result is 300x300 with group 0. An empty piece
  // also gives 300x300 in group 0.
  TrimBlanks(piece);
  Resolution pair = kFallback;
  *group = 0;
  if (piece[0] == 0) return pair;
  pair.x = ParseInteger(piece);
  pair.y = pair.x;
  const char16_t* blank = piece;
  while (*blank != 0 && *blank != u' ') ++blank;
  // The y value is parsed from the text starting at the first blank.
  if (*blank == u' ') pair.y = ParseInteger(blank);
  for (size_t g = 0; g < kGroupCount; ++g) {
    if (Holds(kGroups[g].pairs, kGroups[g].count, pair)) {
      *group = g;
      return pair;
    }
  }
  return kFallback;
}

void UseAll(const Resolution* pairs, size_t count, ResolutionList* list) {
  // Lists longer than kMaxResolutions are cut. Group A holds exactly fourteen pairs, so it fills
  // the list.
  for (size_t i = 0; i < count && i < kMaxResolutions; ++i) list->entries[i] = pairs[i];
  list->count = count < kMaxResolutions ? count : kMaxResolutions;
}

bool WholeGroupByKeyword(const char16_t* text, ResolutionList* list) {
  for (const ResolutionGroup& group : kGroups) {
    for (const char16_t* keyword : group.keywords) {
      // Groups are tried in table order and keywords in slot order, and the first hit wins. For
      // example, "GROUP3" yields the four pairs of group C.
      if (keyword != nullptr && FindNoCase(text, keyword) != nullptr) {
        UseAll(group.pairs, group.count, list);
        return true;
      }
    }
  }
  return false;
}

bool AsksForDefaults(const char16_t* text) {
  // An empty include text counts as a request for the standard list.
  if (text[0] == 0) return true;
  for (const char16_t* word : kDefaultWords) {
    if (FindNoCase(text, word) != nullptr) return true;
  }
  return false;
}

// The first piece fixes the group; later pieces of that group are appended
// once each.
void ParseResolutionPieces(char16_t* text, ResolutionList* list) {
  // Letters become blanks, so "300x300" is read as "300 300", a 300x300 pair.
  KeepDigitsAndSeparators(text);
  size_t listGroup = 0;
  char16_t* piece = text;
  for (;;) {
    char16_t* end = piece;
    while (*end != 0 && *end != u',' && *end != u';') ++end;
    const bool last = *end == 0;
    *end = 0;
    if (piece != end) {
      size_t group = 0;
      const Resolution pair = ReadResolution(piece, &group);
      // The first non-empty piece fixes the group even when it fell back to 300x300. For example,
      // in "204x98;300" the 300x300 pair is dropped because it is in group 0 while the list is
      // group 1. Repeated pairs are kept only once.
      if (list->count == 0) {
        listGroup = group;
        list->entries[list->count++] = pair;
      } else if (group == listGroup && !Holds(list->entries, list->count, pair) &&
                 list->count < kMaxResolutions) {
        list->entries[list->count++] = pair;
      }
    }
    if (last) return;
    piece = end + 1;
  }
}

// The default text is parsed as a list piece is, and its group is ignored. A pair absent from the
// list, including the fallback, selects position 0. A null or empty text looks for 300x300.
size_t DefaultPosition(const char16_t* defaultText, const ResolutionList& list) {
  TextBuffer text;
  CopyBounded(text, kTextCapacity, defaultText != nullptr ? defaultText : u"");
  KeepDigitsAndSeparators(text);
  size_t group = 0;
  const Resolution wanted = ReadResolution(text, &group);
  for (size_t i = 0; i < list.count; ++i) {
    if (SamePair(list.entries[i], wanted)) return i;
  }
  return 0;
}

int32_t GreatestCommonDivisor(int32_t a, int32_t b) {
  while (b != 0) {
    const int32_t rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// Zero for two zeros rather than a division by zero.
int32_t LeastCommonMultiple(int32_t a, int32_t b) {
  const int32_t divisor = GreatestCommonDivisor(a, b);
  // Dividing before multiplying keeps the intermediate value smaller. A single zero argument
  // yields zero; for example, GreatestCommonDivisor(0, 5) is 5, and 0 / 5 * 5 is 0.
  return divisor == 0 ? 0 : a / divisor * b;
}

// Only the lines containing "%d" change. The two placeholders in each line take x and then y.
constexpr const char* kOptionBody[] = {
    "    {",
    "        *Name: \"%d x %d \" =DOTS_PER_INCH",
    "        *DPI: PAIR(%d, %d)",
    "        *TextDPI: PAIR(%d, %d)",
    "        *SpotDiameter: 1",
    "        *Command: CmdSendBlockData { *Cmd : \"\" }",
    "    }",
};

void WriteOptionBody(Resolution pair, GpdOutput* output) {
  for (const char* line : kOptionBody) GpdOutputNumbered(output, line, {pair.x, pair.y});
}

}  // namespace

void BuildResolutionList(const char16_t* include, const char16_t* defaultText,
                         ResolutionList* list) {
  *list = ResolutionList{};
  TextBuffer text;
  CopyBounded(text, kTextCapacity, include != nullptr ? include : u"");
  TrimBlanks(text);
  if (!WholeGroupByKeyword(text, list)) {
    if (AsksForDefaults(text)) {
      UseAll(kStandardList, kStandardCount, list);
    } else {
      ParseResolutionPieces(text, list);
    }
  }
  // This applies when every piece was empty, for example an include text of ",;".
  if (list->count == 0) UseAll(kStandardList, kStandardCount, list);
  list->defaultIndex = DefaultPosition(defaultText, *list);
}

MasterUnits MasterUnitsOf(const ResolutionList& list) {
  // Starts from 1 so that the first pair sets the units. For example, 200x100 and 300x300 give x =
  // LCM(200, 300) = 600 and y = LCM(100, 300) = 300.
  MasterUnits units{1, 1};
  for (size_t i = 0; i < list.count; ++i) {
    units.x = LeastCommonMultiple(units.x, list.entries[i].x);
    units.y = LeastCommonMultiple(units.y, list.entries[i].y);
  }
  return units;
}

void WriteResolutionFeature(const ResolutionList& list, GpdOutput* output) {
  GpdOutputText(output, "*Feature: Resolution");
  GpdOutputText(output, "{");
  GpdOutputText(output, "    *rcNameID: =RESOLUTION_DISPLAY");
  // A single option is named by its pair, such as "300x300". Several options are named Option1,
  // Option2 and so on, with the default written as its 1-based position.
  if (list.count == 1) {
    const Resolution only = list.entries[0];
    GpdOutputNumbered(output, "    *DefaultOption: %dx%d", {only.x, only.y});
    GpdOutputNumbered(output, "    *Option: %dx%d", {only.x, only.y});
    WriteOptionBody(only, output);
  } else {
    GpdOutputNumbered(output, "    *DefaultOption: Option%d",
                      {static_cast<int32_t>(list.defaultIndex + 1)});
    for (size_t i = 0; i < list.count; ++i) {
      GpdOutputNumbered(output, "    *Option: Option%d", {static_cast<int32_t>(i + 1)});
      WriteOptionBody(list.entries[i], output);
    }
  }
  GpdOutputText(output, "}");
}
