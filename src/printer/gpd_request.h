// What the printer description generator is asked to do, and the output it
// builds in memory before the description file is replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct RunReport;

// Optional wide texts: nullptr is absent, an empty text is present. The
// caller owns every text; the generator may point papersizeinclude and
// defpapersize at buffers of its own while it runs and restores them.
struct GeneratorRequest {
  const char16_t* dstgpdfile = nullptr;  // the description file
  char16_t* papersizeinclude = nullptr;  // present: regenerate PaperSize
  char16_t* defpapersize = nullptr;
  const char16_t* dpiinclude = nullptr;  // present: Resolution, units, PaperSize
  const char16_t* defdpi = nullptr;
  const char16_t* orientation = nullptr;  // present: regenerate Orientation
  const char16_t* deforientation = nullptr;
  const char16_t* colormode = nullptr;  // present: regenerate ColorMode
  const char16_t* defcolormode = nullptr;
  const char16_t* printername = nullptr;    // the queue whose forms follow PaperSize
  const char16_t* logConfigFile = nullptr;  // where a failed replacement is logged
  RunReport* report = nullptr;              // hears of a failed replacement and of the forms
};

// Units per inch in which the description file measures paper.
struct MasterUnits {
  int32_t x = 1200;
  int32_t y = 1200;
};

// The new contents of the description file, grown on the heap. Once an
// allocation fails the output stays failed and the file is left untouched.
struct GpdOutput {
  char* bytes = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  bool failed = false;
};

// Makes room for at least `capacity` bytes up front.
bool GpdOutputReserve(GpdOutput* output, size_t capacity);
void GpdOutputAppend(GpdOutput* output, const char* bytes, size_t count);
// Appends the bytes exactly as they are, then CR LF.
void GpdOutputLine(GpdOutput* output, const char* bytes, size_t count);
// Appends a terminated 8-bit text, then CR LF.
void GpdOutputText(GpdOutput* output, const char* text);
// Copies the pattern with each "%d" replaced by the next of `numbers` (a
// "%d" without a number left stays as it stands); bounded and terminated.
void FormatNumbered(char* out, size_t capacity, const char* pattern,
                    std::initializer_list<int32_t> numbers);
// Appends the pattern formatted as FormatNumbered does (at most 259 bytes),
// then CR LF.
void GpdOutputNumbered(GpdOutput* output, const char* pattern,
                       std::initializer_list<int32_t> numbers);
void GpdOutputRelease(GpdOutput* output);
