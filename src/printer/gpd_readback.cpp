// Reading a feature of the printer description file back in the form its
// key takes: what a later run of the key (or of the resolution key, which
// reads the paper selection back) finds, so that giving the value to the
// key again rewrites the file to the same bytes.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "printer/gpd_lines.h"
#include "printer/gpd_resolution.h"
#include "printer/paper_catalogue.h"
#include "printer/paper_selection.h"
#include "printer/paper_sizes.h"
#include "printer/printer_check.h"
#include "printer/printer_readback.h"
#include "util/files.h"
#include "util/text.h"

namespace {

// As the generator: a description file beyond this is not one a driver uses.
constexpr size_t kLargestDescription = size_t{1} << 30;
// Options of a Resolution block read back; the key offers at most 14.
constexpr size_t kMaxReadOptions = 32;

const char* FeatureName(GpdFeature feature) {
  switch (feature) {
    case GpdFeature::PaperSize: return "PaperSize";
    case GpdFeature::Resolution: return "Resolution";
    case GpdFeature::ColorMode: return "ColorMode";
    case GpdFeature::Orientation: return "Orientation";
  }
  return "";
}

// The block the generator would rewrite for the feature: the first whose
// "*Feature:" line names it, up to where its braces balance. The reader is
// left after the "*Feature:" line; false when no block names the feature.
bool FindFeatureBlock(const char* bytes, size_t size, GpdFeature feature, LineReader* reader,
                      size_t* blockEnd) {
  *reader = MakeLineReader(bytes, size);
  LineView line;
  while (NextLine(reader, &line)) {
    if (!LineStartsWith(line, "*Feature:") || !LineContains(line, FeatureName(feature))) continue;
    LineReader end = *reader;
    SkipFeatureBlock(&end, line);
    *blockEnd = end.position;
    return true;
  }
  return false;
}

// The next line of the block; false past its end.
bool NextBlockLine(LineReader* reader, size_t blockEnd, LineView* line) {
  return reader->position < blockEnd && NextLine(reader, line);
}

// The option's symbol after the keyword's colon: from the first character
// that is no blank or tab up to the next blank, tab or brace, so a block
// opened on the same line stays out of it.
LineView OptionName(LineView line) {
  size_t at = 0;
  while (at < line.length && line.text[at] != ':') ++at;
  if (at < line.length) ++at;
  while (at < line.length && (line.text[at] == ' ' || line.text[at] == '\t')) ++at;
  size_t end = at;
  while (end < line.length && line.text[end] != ' ' && line.text[end] != '\t' &&
         line.text[end] != '{')
    ++end;
  return LineView{line.text + at, end - at};
}

// Two empty names are the same, whatever their pointers.
bool SameName(LineView a, LineView b) {
  if (a.length != b.length) return false;
  return a.length == 0 || std::memcmp(a.text, b.text, a.length) == 0;
}

// 8-bit text appended to a wide value in the ANSI code page, as the
// generator writes names; cut at the value's capacity.
void AppendAnsi(char16_t* value, size_t capacity, LineView text) {
  if (text.length == 0) return;
  char narrow[kTextCapacity];
  const size_t length = text.length < kTextCapacity - 1 ? text.length : kTextCapacity - 1;
  std::memcpy(narrow, text.text, length);
  narrow[length] = 0;
  TextBuffer wide;
  if (plat::MultiByteToWideChar(plat::kCpAcp, narrow, -1, wide, kTextCapacity) <= 0) wide[0] = 0;
  wide[kTextCapacity - 1] = 0;
  AppendBounded(value, capacity, wide);
}

// ---- ColorMode and Orientation ----------------------------------------------

// The option names as they stand: the key picks options by words the
// generator's names contain ("Mono", "24bpp", "PORTRAIT", "LANDSCAPE_CC90").
void FormatNamedOptions(LineReader* reader, size_t blockEnd, char16_t* value, size_t capacity) {
  LineView defaultName{};
  bool first = true;
  LineView line;
  while (NextBlockLine(reader, blockEnd, &line)) {
    if (LineStartsWith(line, "*Option:")) {
      if (!first) AppendBounded(value, capacity, u";");
      AppendAnsi(value, capacity, OptionName(line));
      first = false;
    } else if (LineStartsWith(line, "*DefaultOption:")) {
      defaultName = OptionName(line);
    }
  }
  AppendBounded(value, capacity, u":");
  AppendAnsi(value, capacity, defaultName);
}

// ---- Resolution ---------------------------------------------------------------

// The next run of digits from *at; false when none is left. Saturates.
bool NextNumber(const char** at, const char* end, int32_t* number) {
  while (*at < end && !IsDecimalDigit(**at)) ++*at;
  if (*at == end) return false;
  int64_t read = 0;
  for (; *at < end && IsDecimalDigit(**at); ++*at) {
    read = read * 10 + (**at - '0');
    if (read > INT32_MAX) read = INT32_MAX;
  }
  *number = static_cast<int32_t>(read);
  return true;
}

struct ReadOption {
  LineView name;
  Resolution pair;
  bool hasPair = false;
};

// "*DPI: PAIR(x, y)": the two numbers after the colon.
bool ReadDpiPair(LineView line, Resolution* pair) {
  const char* end = line.text + line.length;
  const char* at = line.text;
  while (at < end && *at != ':') ++at;
  return NextNumber(&at, end, &pair->x) && NextNumber(&at, end, &pair->y);
}

void AppendPair(char16_t* value, size_t capacity, Resolution pair) {
  TextBuffer text;
  FormatBounded(text, kTextCapacity, u"%dx%d", pair.x, pair.y);
  AppendBounded(value, capacity, text);
}

// Each option's resolution (its *DPI pair) in the file's order, which the
// key keeps; the default is the named option's, else the first option's.
// Options without a pair cannot be named to the key and are left out.
void FormatResolutions(LineReader* reader, size_t blockEnd, char16_t* value, size_t capacity) {
  ReadOption options[kMaxReadOptions];
  size_t count = 0;
  bool tooMany = false;
  LineView defaultName{};
  LineView line;
  while (NextBlockLine(reader, blockEnd, &line)) {
    if (LineStartsWith(line, "*DefaultOption:")) {
      defaultName = OptionName(line);
    } else if (LineStartsWith(line, "*Option:")) {
      tooMany = count == kMaxReadOptions;
      if (!tooMany) options[count++].name = OptionName(line);
    } else if (LineStartsWith(line, "*DPI:") && count != 0 && !tooMany &&
               !options[count - 1].hasPair) {
      options[count - 1].hasPair = ReadDpiPair(line, &options[count - 1].pair);
    }
  }
  const ReadOption* chosen = nullptr;
  bool named = false;
  bool first = true;
  for (size_t i = 0; i < count; ++i) {
    if (!options[i].hasPair) continue;
    if (chosen == nullptr) chosen = &options[i];
    if (!named && SameName(options[i].name, defaultName)) {
      chosen = &options[i];
      named = true;
    }
    if (!first) AppendBounded(value, capacity, u";");
    AppendPair(value, capacity, options[i].pair);
    first = false;
  }
  if (chosen == nullptr) return;  // nothing offered that the key could name
  AppendBounded(value, capacity, u":");
  AppendPair(value, capacity, chosen->pair);
}

// ---- PaperSize ----------------------------------------------------------------

bool SameSelection(const PaperSelection& a, const PaperSelection& b) {
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    if (a.included[i] != b.included[i]) return false;
  }
  return true;
}

// The selection a resolution change would rewrite the block with: the
// options of the file and the form sizes the spooler holds. Written as
// "all" or "default" where it is one of those, else as the names in
// catalogue order; then the default the generator would choose from it.
bool FormatPaperSelection(const char* bytes, size_t size, const char16_t* printerName,
                          char16_t* value, size_t capacity) {
  const size_t includeCapacity = PaperIncludeCapacity();
  auto* include = static_cast<char16_t*>(std::calloc(includeCapacity, sizeof(char16_t)));
  if (include == nullptr) return false;
  TextBuffer defaultText = {};
  GeneratorRequest request;
  request.papersizeinclude = include;
  request.defpapersize = defaultText;
  request.printername = printerName;
  ReadBackPaperSelection(bytes, size, &request, includeCapacity);
  const PaperSelection selection = SelectPapers(include);
  std::free(include);
  const PaperEntry* catalogue = PaperCatalogue();
  if (SameSelection(selection, SelectPapers(u"all"))) {
    AppendBounded(value, capacity, u"all");
  } else if (SameSelection(selection, SelectPapers(u"default"))) {
    AppendBounded(value, capacity, u"default");
  } else {
    bool first = true;
    for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
      if (!selection.included[i]) continue;
      if (!first) AppendBounded(value, capacity, u";");
      AppendBounded(value, capacity, catalogue[i].name);
      first = false;
    }
  }
  AppendBounded(value, capacity, u":");
  AppendBounded(value, capacity, catalogue[ChooseDefaultPaper(defaultText, selection)].name);
  return true;
}

// Missing or empty: a file the generator leaves alone.
bool DescriptionAbsent(const char16_t* path) {
  if (!FileExists(path)) return true;
  uint32_t low = 0;
  uint32_t high = 0;
  uint32_t error = 0;
  return OpenedFileSize(path, &low, &high, &error) && low == 0 && high == 0;
}

}  // namespace

bool FormatGpdFeature(const char* bytes, size_t size, GpdFeature feature,
                      const char16_t* printerName, char16_t* value, size_t capacity) {
  if (capacity == 0) return true;
  value[0] = 0;
  LineReader reader;
  size_t blockEnd = 0;
  if (bytes == nullptr || !FindFeatureBlock(bytes, size, feature, &reader, &blockEnd)) return true;
  switch (feature) {
    case GpdFeature::PaperSize:
      return FormatPaperSelection(bytes, size, printerName, value, capacity);
    case GpdFeature::Resolution: FormatResolutions(&reader, blockEnd, value, capacity); break;
    case GpdFeature::ColorMode:
    case GpdFeature::Orientation: FormatNamedOptions(&reader, blockEnd, value, capacity); break;
  }
  return true;
}

PrinterRead ReadGpdFeature(const char16_t* printerName, GpdFeature feature, char16_t* value,
                           size_t capacity) {
  if (capacity != 0) value[0] = 0;
  TextBuffer descriptionFile = {};
  IsProductPrinter(printerName, descriptionFile);
  if (descriptionFile[0] == 0) return PrinterRead::kUnreadable;
  char* bytes = nullptr;
  size_t size = 0;
  if (!ReadFileWhole(descriptionFile, kLargestDescription, &bytes, &size)) {
    return DescriptionAbsent(descriptionFile) ? PrinterRead::kValue : PrinterRead::kUnreadable;
  }
  const bool formatted = FormatGpdFeature(bytes, size, feature, printerName, value, capacity);
  std::free(bytes);
  return formatted ? PrinterRead::kValue : PrinterRead::kNoMemory;
}
