// The printer description generator. The whole template is read and the
// whole new file built in memory before the file is touched; the file is
// then replaced in one step, so it is always either the old or the new one.
// The user forms the new paper selection wants follow only once it is.
#include "printer/gpd_generator.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "printer/gpd_color_orientation.h"
#include "printer/gpd_lines.h"
#include "printer/gpd_resolution.h"
#include "printer/paper_sizes.h"
#include "util/files.h"
#include "util/log.h"
#include "util/run_report.h"
#include "util/text.h"

namespace {

// A description file beyond this is not one the driver could use; the
// template and the new contents must both fit in memory.
constexpr size_t kMaxTemplateBytes = size_t{1} << 30;

// Markers are replaced only while the line stays below this many bytes.
constexpr size_t kMarkerLineBound = 260;

constexpr char kGpdFileMarker[] = "[%gpdfile]";
constexpr char kModelNameMarker[] = "[%modelname]";
constexpr char kMasterUnitsMarker[] = "[%masterunits]";

// The file-name part of the description file's path, in the ANSI code page,
// with and without its extension.
struct FileNames {
  char withExtension[kTextCapacity] = {};
  char withoutExtension[kTextCapacity] = {};
};

// Buffers the generator lends the request while it runs.
struct PaperTexts {
  char16_t* include = nullptr;
  char16_t* defaultText = nullptr;
};

struct Generation {
  GeneratorRequest* request = nullptr;
  const char* bytes = nullptr;
  size_t size = 0;
  MasterUnits units;
  ResolutionList resolutions;
  FileNames names;
  GpdOutput output;
  PaperFormChanges forms;
};

void NameFromPath(const char16_t* path, FileNames* names) {
  const char16_t* name = path;
  for (const char16_t* at = path; *at != 0; ++at) {
    if (*at == u'\\' || *at == u'/' || *at == u':') name = at + 1;
  }
  TextBuffer wide;
  CopyBounded(wide, kTextCapacity, name);
  if (plat::WideCharToMultiByte(plat::kCpAcp, wide, -1, names->withExtension, kTextCapacity) == 0) {
    names->withExtension[0] = 0;
  }
  names->withExtension[kTextCapacity - 1] = 0;
  std::memcpy(names->withoutExtension, names->withExtension, kTextCapacity);
  char* dot = std::strrchr(names->withoutExtension, '.');
  if (dot != nullptr) *dot = 0;
}

// ---- master units from the template ----------------------------------------

// The next run of digits from *at; false when none is left. Saturates
// rather than wrapping.
bool NextNumber(const char** at, const char* end, int32_t* number) {
  while (*at < end && !IsDecimalDigit(**at)) ++*at;
  if (*at == end) return false;
  int64_t value = 0;
  for (; *at < end && IsDecimalDigit(**at); ++*at) {
    value = value * 10 + (**at - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  *number = static_cast<int32_t>(value);
  return true;
}

// The two numbers after the last colon of the first "*MasterUnits:" line;
// 1200 stands for a number that is missing or zero.
MasterUnits MasterUnitsFromTemplate(const char* bytes, size_t size) {
  MasterUnits units;
  LineReader reader = MakeLineReader(bytes, size);
  LineView line;
  while (NextLine(&reader, &line)) {
    if (!LineStartsWith(line, "*MasterUnits:")) continue;
    const char* end = line.text + line.length;
    const char* at = end;
    while (at > line.text && at[-1] != ':') --at;
    int32_t number = 0;
    if (NextNumber(&at, end, &number) && number > 0) units.x = number;
    if (NextNumber(&at, end, &number) && number > 0) units.y = number;
    break;
  }
  return units;
}

// ---- lines of the copy pass -------------------------------------------------

// Writes the line with every occurrence of the exact pattern replaced, each
// replacement made only while the line stays below kMarkerLineBound bytes;
// the first that would not fit ends the replacing.
void WriteReplaced(GpdOutput* output, LineView line, const char* pattern, const char* replacement) {
  const size_t patternLength = std::strlen(pattern);
  const size_t replacementLength = std::strlen(replacement);
  size_t length = line.length;
  const char* end = line.text + line.length;
  const char* plain = line.text;
  const char* at = line.text;
  while (static_cast<size_t>(end - at) >= patternLength) {
    if (std::memcmp(at, pattern, patternLength) != 0) {
      ++at;
      continue;
    }
    const size_t newLength = length - patternLength + replacementLength;
    if (newLength >= kMarkerLineBound) break;
    GpdOutputAppend(output, plain, static_cast<size_t>(at - plain));
    GpdOutputAppend(output, replacement, replacementLength);
    length = newLength;
    at += patternLength;
    plain = at;
  }
  GpdOutputLine(output, plain, static_cast<size_t>(end - plain));
}

void WriteMasterUnitsLine(Generation* generation, LineView line) {
  const MasterUnits units = generation->units;
  if (LineContains(line, kMasterUnitsMarker)) {
    char pair[48];
    FormatNumbered(pair, sizeof pair, "PAIR(%d, %d)", {units.x, units.y});
    WriteReplaced(&generation->output, line, kMasterUnitsMarker, pair);
  } else if (generation->request->dpiinclude != nullptr) {
    GpdOutputNumbered(&generation->output, "*MasterUnits: PAIR(%d, %d)", {units.x, units.y});
  } else {
    GpdOutputLine(&generation->output, line.text, line.length);
  }
}

// Writes the regenerated feature named by the "*Feature:" line, or nothing
// when the request does not ask for it. True when written.
bool WriteRequestedFeature(Generation* generation, LineView line) {
  GeneratorRequest* request = generation->request;
  GpdOutput* output = &generation->output;
  if (request->dpiinclude != nullptr && LineContains(line, "Resolution")) {
    WriteResolutionFeature(generation->resolutions, output);
  } else if (request->papersizeinclude != nullptr && LineContains(line, "PaperSize")) {
    WritePaperSizeFeature(request, generation->units, output, &generation->forms);
  } else if (request->colormode != nullptr && LineContains(line, "ColorMode")) {
    WriteColorModeFeature(request->colormode, request->defcolormode, output);
  } else if (request->orientation != nullptr && LineContains(line, "Orientation")) {
    WriteOrientationFeature(request->orientation, request->deforientation, output);
  } else {
    return false;
  }
  return true;
}

// Writes one line by the first rule that takes it; a regenerated feature
// takes the rest of its block from the reader too.
void CopyLine(Generation* generation, LineReader* reader, LineView line) {
  GpdOutput* output = &generation->output;
  if (LineContains(line, kGpdFileMarker)) {
    WriteReplaced(output, line, kGpdFileMarker, generation->names.withExtension);
  } else if (LineContains(line, kModelNameMarker)) {
    WriteReplaced(output, line, kModelNameMarker, generation->names.withoutExtension);
  } else if (LineStartsWith(line, "*MasterUnits:")) {
    WriteMasterUnitsLine(generation, line);
  } else if (LineStartsWith(line, "*Feature:") && WriteRequestedFeature(generation, line)) {
    SkipFeatureBlock(reader, line);
  } else {
    GpdOutputLine(output, line.text, line.length);
  }
}

// Where the next "[" of the template stands at or after a position (the
// template's size: none); searched again only once a line has passed it.
struct BracketFinder {
  const char* bytes;
  size_t size;
  size_t next = 0;
  bool searched = false;

  bool InLine(LineView line) {
    const size_t start = static_cast<size_t>(line.text - bytes);
    if (!searched || next < start) {
      const void* found = start < size ? std::memchr(bytes + start, '[', size - start) : nullptr;
      next = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - bytes) : size;
      searched = true;
    }
    return next < start + line.length;
  }
};

// A line that only the last rule takes: without "[" it holds no marker, and
// only a "*" followed by M or F after the leading blanks can begin
// "*MasterUnits:" or "*Feature:".
bool CertainlyUnchanged(LineView line, BracketFinder* brackets) {
  if (brackets->InLine(line)) return false;
  size_t first = 0;
  while (first < line.length && line.text[first] == ' ') ++first;
  if (first + 1 >= line.length || line.text[first] != '*') return true;
  const char next = static_cast<char>(line.text[first + 1] | 0x20);
  return next != 'm' && next != 'f';
}

// Unchanged lines that already end in CR LF are copied as they stand, in
// runs, rather than line by line.
void CopyPass(Generation* generation) {
  GpdOutput* output = &generation->output;
  LineReader reader = MakeLineReader(generation->bytes, generation->size);
  BracketFinder brackets{generation->bytes, generation->size};
  const char* run = nullptr;
  size_t runLength = 0;
  LineView line;
  while (NextLine(&reader, &line) && !output->failed) {
    if (CertainlyUnchanged(line, &brackets) && EndedByCrLf(reader, line)) {
      if (run == nullptr) run = line.text;
      runLength = static_cast<size_t>(line.text - run) + line.length + 2;
      continue;
    }
    GpdOutputAppend(output, run, runLength);
    run = nullptr;
    runLength = 0;
    CopyLine(generation, &reader, line);
  }
  GpdOutputAppend(output, run, runLength);
}

// ---- preparing the request --------------------------------------------------

char16_t* NewText(size_t characters) {
  return static_cast<char16_t*>(std::calloc(characters, sizeof(char16_t)));
}

// A resolution change rewrites PaperSize too: with the request's paper texts,
// or else with the selection read back from the template.
bool LendPaperTexts(Generation* generation, PaperTexts* lent) {
  GeneratorRequest* request = generation->request;
  if (request->defpapersize == nullptr) {
    lent->defaultText = NewText(kTextCapacity);
    if (lent->defaultText == nullptr) return false;
    request->defpapersize = lent->defaultText;
  }
  if (request->papersizeinclude == nullptr) {
    const size_t capacity = PaperIncludeCapacity();
    lent->include = NewText(capacity);
    if (lent->include == nullptr) return false;
    request->papersizeinclude = lent->include;
    ReadBackPaperSelection(generation->bytes, generation->size, request, capacity);
  }
  return true;
}

void ReturnPaperTexts(GeneratorRequest* request, PaperTexts* lent) {
  if (lent->include != nullptr) request->papersizeinclude = nullptr;
  if (lent->defaultText != nullptr) request->defpapersize = nullptr;
  std::free(lent->include);
  std::free(lent->defaultText);
  *lent = PaperTexts{};
}

bool Prepare(Generation* generation, PaperTexts* lent) {
  GeneratorRequest* request = generation->request;
  NameFromPath(request->dstgpdfile, &generation->names);
  if (request->dpiinclude != nullptr) {
    BuildResolutionList(request->dpiinclude, request->defdpi, &generation->resolutions);
    generation->units = MasterUnitsOf(generation->resolutions);
    if (!LendPaperTexts(generation, lent)) return false;
  } else if (request->papersizeinclude != nullptr) {
    generation->units = MasterUnitsFromTemplate(generation->bytes, generation->size);
  }
  // The new contents are about as long as the template.
  return GpdOutputReserve(&generation->output, generation->size + generation->size / 8 + 65536);
}

}  // namespace

int32_t GenerateGpdFile(GeneratorRequest* request) {
  if (request == nullptr || request->dstgpdfile == nullptr) return -1;
  char* bytes = nullptr;
  size_t size = 0;
  if (!ReadFileWhole(request->dstgpdfile, kMaxTemplateBytes, &bytes, &size)) return -1;
  Generation generation;
  generation.request = request;
  generation.bytes = bytes;
  generation.size = size;
  PaperTexts lent;
  if (Prepare(&generation, &lent)) {
    CopyPass(&generation);
  } else {
    generation.output.failed = true;
  }
  ReturnPaperTexts(request, &lent);
  std::free(bytes);
  int32_t result = -1;
  if (!generation.output.failed) {
    result = 0;
    const FilePiece contents{generation.output.bytes, generation.output.length};
    // The forms follow the file only once it is in place.
    if (ReplaceFileWhole(request->dstgpdfile, &contents, 1, true)) {
      ApplyPaperForms(request->printername, generation.forms, request->report);
    } else {
      const uint32_t error = plat::GetLastError();
      LogPrint(request->logConfigFile, u"GenerateGPDFile(%s) failed, error %u", request->dstgpdfile,
               error);
      ReportFailure(request->report, u"ReplaceFile", request->dstgpdfile, error);
      result = kGpdNotReplaced;
    }
  }
  GpdOutputRelease(&generation.output);
  return result;
}
