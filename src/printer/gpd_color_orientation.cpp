// ColorMode and Orientation blocks. Each feature offers two options; the
// include list picks some by keywords, and a list that picks none offers both.
#include "printer/gpd_color_orientation.h"

#include "platform/platform.h"
#include "util/text.h"

namespace {

template <size_t N>
bool ContainsAny(const char16_t* text, const char16_t* const (&words)[N]) {
  if (text == nullptr) return false;
  for (const char16_t* word : words) {
    if (FindNoCase(text, word) != nullptr) return true;
  }
  return false;
}

template <size_t N>
bool EqualsAny(const char16_t* text, const char16_t* const (&words)[N]) {
  for (const char16_t* word : words) {
    if (plat::lstrcmpiW(text, word) == 0) return true;
  }
  return false;
}

constexpr const char16_t* kEveryOption[] = {u"all", u"default", u"defaults", u"def", u"defs"};

// The feature's two options: which are offered and which is the default.
struct TwoOptions {
  bool first = true;
  bool second = true;
  bool secondIsDefault = false;
};

// The second option is the default only when the default text names it and
// not the first; an option offered alone is the default.
void ChooseDefault(const char16_t* defaultText, bool namesFirst, bool namesSecond,
                   TwoOptions* options) {
  options->secondIsDefault = defaultText != nullptr && !namesFirst && namesSecond;
  if (!options->first) options->secondIsDefault = true;
  if (!options->second) options->secondIsDefault = false;
}

void WriteLines(const char* const* lines, size_t count, GpdOutput* output) {
  for (size_t i = 0; i < count; ++i) GpdOutputText(output, lines[i]);
}

template <size_t N>
void WriteLines(const char* const (&lines)[N], GpdOutput* output) {
  WriteLines(lines, N, output);
}

// ---- ColorMode -------------------------------------------------------------

constexpr const char16_t* kMonoWords[] = {u"mono", u"bw", u"black"};
constexpr const char16_t* kColorWords[] = {u"color", u"24bpp"};

constexpr const char* kColorModeHead[] = {
    "*Feature: ColorMode",
    "{",
    "    *rcNameID: =COLOR_PRINTING_MODE_DISPLAY",
};

constexpr const char* kMonoOption[] = {
    "    *Option: Mono",
    "    {",
    "        *rcNameID: =MONO_DISPLAY",
    "        *DevNumOfPlanes: 1",
    "        *DevBPP: 1",
    "        *Color? : FALSE",
    "    }",
};

constexpr const char* kColorOption[] = {
    "    *Option: 24bpp",
    "    {",
    "        *rcNameID: =24BPP_DISPLAY",
    "        *DevNumOfPlanes: 1",
    "        *DevBPP: 24",
    "        *DrvBPP: 24",
    "        *Command: CmdEnableDRC { *Cmd : \"\" }",
    "        *PaletteSize: 256",
    "        *PaletteProgrammable? : TRUE",
    "        *Command: CmdDefinePaletteEntry { *Cmd : \"\"}",
    "        *Command: CmdSelectPaletteEntry { *Cmd : \"\" }",
    "        *Command: CmdSetSrcBmpWidth { *Cmd : \"\" }",
    "        *Command: CmdSelect",
    "        {",
    "            *Order: PAGE_SETUP.16",
    "            *Cmd: \"\"",
    "        }",
    "    }",
};

// ---- Orientation -----------------------------------------------------------

constexpr const char16_t* kPortraitWords[] = {u"portrait"};
constexpr const char16_t* kLandscapeWords[] = {u"landscape"};

constexpr const char* kOrientationHead[] = {
    "*Feature: Orientation",
    "{",
    "    *rcNameID: =ORIENTATION_DISPLAY",
};

constexpr const char* kPortraitOption[] = {
    "    *Option: PORTRAIT",
    "    {",
    "        *rcNameID: =PORTRAIT_DISPLAY",
    "        *Command: CmdSelect",
    "        {",
    "            *Order: DOC_SETUP.6",
    "            *Cmd: \"\"",
    "        }",
    "    }",
};

constexpr const char* kLandscapeOption[] = {
    "    *Option: LANDSCAPE_CC90",
    "    {",
    "        *rcNameID: =LANDSCAPE_DISPLAY",
    "        *Command: CmdSelect",
    "        {",
    "            *Order: DOC_SETUP.6",
    "            *Cmd: \"\"",
    "        }",
    "    }",
};

void TrimmedCopy(const char16_t* include, TextBuffer text) {
  CopyBounded(text, kTextCapacity, include != nullptr ? include : u"");
  TrimBlanks(text);
}

}  // namespace

// "all" and the default words count anywhere in the list.
void WriteColorModeFeature(const char16_t* include, const char16_t* defaultText,
                           GpdOutput* output) {
  TextBuffer text;
  TrimmedCopy(include, text);
  TwoOptions options;
  if (text[0] != 0 && !ContainsAny(text, kEveryOption)) {
    options.first = ContainsAny(text, kMonoWords);
    options.second = ContainsAny(text, kColorWords);
    if (!options.first && !options.second) options = TwoOptions{};
  }
  ChooseDefault(defaultText, ContainsAny(defaultText, kMonoWords),
                ContainsAny(defaultText, kColorWords), &options);
  WriteLines(kColorModeHead, output);
  GpdOutputText(output, options.secondIsDefault ? "    *DefaultOption: 24bpp"
                                                : "    *DefaultOption: Mono");
  if (options.first) WriteLines(kMonoOption, output);
  if (options.second) WriteLines(kColorOption, output);
  GpdOutputText(output, "}");
}

// "all" and the default words count only as the whole list.
void WriteOrientationFeature(const char16_t* include, const char16_t* defaultText,
                             GpdOutput* output) {
  TextBuffer text;
  TrimmedCopy(include, text);
  TwoOptions options;
  if (text[0] != 0 && !EqualsAny(text, kEveryOption)) {
    options.first = ContainsAny(text, kPortraitWords);
    options.second = ContainsAny(text, kLandscapeWords);
    if (!options.first && !options.second) options = TwoOptions{};
  }
  ChooseDefault(defaultText, ContainsAny(defaultText, kPortraitWords),
                ContainsAny(defaultText, kLandscapeWords), &options);
  WriteLines(kOrientationHead, output);
  GpdOutputText(output, options.secondIsDefault ? "    *DefaultOption: LANDSCAPE_CC90"
                                                : "    *DefaultOption: PORTRAIT");
  if (options.first) WriteLines(kPortraitOption, output);
  if (options.second) WriteLines(kLandscapeOption, output);
  GpdOutputText(output, "}");
}
