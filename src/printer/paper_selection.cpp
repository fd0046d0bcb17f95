// Selecting the offered paper sizes from an include list, and the default.
#include "printer/paper_selection.h"

#include <iterator>

#include "platform/platform.h"
#include "util/text.h"

namespace {

// Left out of the default selection.
constexpr const char16_t* kDefaultExclusions[] = {u"B5(ISO)", u"EXECUTIVE", u"FANFOLD_INVITE"};
// Any of these words, compared ignoring case with the whole trimmed list, stands for the default
// selection.
constexpr const char16_t* kDefaultSelectionWords[] = {u"default", u"defaults", u"def", u"defs"};

bool EqualsAnyNoCase(const char16_t* text, const char16_t* const* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (plat::lstrcmpiW(text, words[i]) == 0) return true;
  }
  return false;
}

// The null and empty checks come first, so lstrcmpiW is only handed a non-empty list.
bool IsDefaultSelection(const char16_t* includeList) {
  return includeList == nullptr || includeList[0] == 0 ||
         EqualsAnyNoCase(includeList, kDefaultSelectionWords, std::size(kDefaultSelectionWords));
}

// Marks every entry, form sizes and the custom size alike.
void IncludeAll(PaperSelection* selection) {
  for (bool& mark : selection->included) mark = true;
}

// The entry whose name equals the text (lstrcmpiW); -1 when none does.
int32_t FindPaperByName(const char16_t* name) {
  const PaperEntry* catalogue = PaperCatalogue();
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    if (plat::lstrcmpiW(catalogue[i].name, name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

bool IsSeparator(char16_t c) { return c == u';' || c == u','; }

// Includes the entry one piece names; the piece is trimmed of blanks, and a
// piece too long for any name names none.
void IncludeNamed(const char16_t* piece, size_t length, PaperSelection* selection) {
  // Trims leading then trailing blanks in place; a piece of only blanks ends with length 0 and
  // names nothing.
  while (length > 0 && piece[0] == u' ') {
    ++piece;
    --length;
  }
  while (length > 0 && piece[length - 1] == u' ') --length;
  // Rejecting lengths of kTextCapacity or more leaves at least one zero unit at the end of the
  // zero-filled name, so the copy below stays terminated.
  if (length == 0 || length >= kTextCapacity) return;
  TextBuffer name = {};
  for (size_t i = 0; i < length; ++i) name[i] = piece[i];
  const int32_t index = FindPaperByName(name);
  if (index >= 0) selection->included[index] = true;
}

void IncludeListed(const char16_t* list, PaperSelection* selection) {
  const char16_t* piece = list;
  // Each separator or the terminator closes a piece: "A4; letter," gives "A4", " letter" (trimmed,
  // then matched ignoring case) and an empty piece that IncludeNamed drops.
  for (const char16_t* p = list;; ++p) {
    if (*p != 0 && !IsSeparator(*p)) continue;
    IncludeNamed(piece, static_cast<size_t>(p - piece), selection);
    if (*p == 0) break;
    piece = p + 1;
  }
}

// The custom size counts as offered as an option.
bool OffersOption(const PaperSelection& selection) {
  // Form sizes do not count, so a selection of form sizes alone offers no option.
  const PaperEntry* catalogue = PaperCatalogue();
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    if (selection.included[i] && !catalogue[i].formSize) return true;
  }
  return false;
}

// Unlike FindPaperByName this compares with TextEquals and marks every entry with that name, not
// just the first.
void IncludeExactly(const char16_t* name, PaperSelection* selection) {
  const PaperEntry* catalogue = PaperCatalogue();
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    if (TextEquals(catalogue[i].name, name)) selection->included[i] = true;
  }
}

// First included entry, of any kind, whose name equals the text ignoring
// case; -1 when none does.
int32_t FindIncluded(const char16_t* name, const PaperSelection& selection, bool optionsOnly) {
  const PaperEntry* catalogue = PaperCatalogue();
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    // With optionsOnly, form sizes are skipped, so a default text naming a form size is not
    // chosen.
    if (!selection.included[i] || (optionsOnly && catalogue[i].formSize)) continue;
    if (plat::lstrcmpiW(catalogue[i].name, name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

PaperSelection SelectPapers(const char16_t* includeList) {
  PaperSelection selection;
  if (IsDefaultSelection(includeList)) {
    IncludeAll(&selection);
    // Exclusion names missing from the catalogue are skipped.
    for (const char16_t* name : kDefaultExclusions) {
      const int32_t index = FindPaperByName(name);
      if (index >= 0) selection.included[index] = false;
    }
  } else if (plat::lstrcmpiW(includeList, u"all") == 0) {
    IncludeAll(&selection);
  } else {
    IncludeListed(includeList, &selection);
  }
  // Runs after every branch: "A0" alone, or a list naming nothing known, also gets A4 and LETTER.
  if (!OffersOption(selection)) {
    IncludeExactly(u"A4", &selection);
    IncludeExactly(u"LETTER", &selection);
  }
  return selection;
}

size_t ChooseDefaultPaper(const char16_t* defaultText, const PaperSelection& selection) {
  const PaperEntry* catalogue = PaperCatalogue();
  size_t first = 0;
  // The first included non-form entry, kept as the last fallback; it equals kPaperCatalogueSize
  // when there is none.
  while (first < kPaperCatalogueSize && (!selection.included[first] || catalogue[first].formSize))
    ++first;
  if (defaultText != nullptr && defaultText[0] != 0) {
    const int32_t named = FindIncluded(defaultText, selection, true);
    if (named >= 0) return static_cast<size_t>(named);
  }
  // These lookups accept form sizes too; "Letter" matches "LETTER" since the comparison ignores
  // case.
  for (const char16_t* fallback : {u"Letter", u"A4"}) {
    const int32_t index = FindIncluded(fallback, selection, false);
    if (index >= 0) return static_cast<size_t>(index);
  }
  // With nothing suitable included, entry 0 is returned whether it is included or not.
  return first < kPaperCatalogueSize ? first : 0;
}
