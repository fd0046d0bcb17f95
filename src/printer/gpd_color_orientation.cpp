// ColorMode and Orientation blocks. Each feature offers two options; the
// include list picks some by keywords, a list that picks none offers both,
// and the default text can only move the default to the second option.
#include "printer/gpd_color_orientation.h"

#include "platform/platform.h"
#include "util/text.h"

namespace {

// A null-ended list of words or lines.
using Words = const char16_t* const*;
using Lines = const char* const*;

// A null text counts as no hit, so an absent default text names neither option; each word is
// looked for anywhere in the text by FindNoCase, so "bw" is found inside "bw,24bpp".
bool ContainsAny(const char16_t* text, Words words) {
  if (text == nullptr) return false;
  for (; *words != nullptr; ++words) {
    if (FindNoCase(text, *words) != nullptr) return true;
  }
  return false;
}

// Unlike ContainsAny, the whole text must equal one word, compared by lstrcmpiW without regard to
// case; text must not be null, and the buffer WriteTwoOptionFeature passes never is.
bool EqualsAny(const char16_t* text, Words words) {
  for (; *words != nullptr; ++words) {
    if (plat::lstrcmpiW(text, *words) == 0) return true;
  }
  return false;
}

void WriteLines(Lines lines, GpdOutput* output) {
  for (; *lines != nullptr; ++lines) GpdOutputText(output, *lines);
}

// One option of a feature: words decide whether the include list or the default text names it,
// defaultLine is written when it is the default, and block holds its lines; each list ends with
// nullptr.
struct FeatureOption {
  Words words;  // an include list or default text naming the option
  const char* defaultLine;
  Lines block;
};

// head opens the feature with its "{", which WriteTwoOptionFeature closes after the offered option
// blocks.
struct TwoOptionFeature {
  Lines head;
  bool everyOptionAsWholeText;  // else the words count anywhere in the list
  FeatureOption first;
  FeatureOption second;
};

// Include words that offer both options. For ColorMode any of them inside the list is enough, so
// "mono, defs" offers both; for Orientation the trimmed list must be one of them, such as "All".
constexpr const char16_t* kEveryOption[] = {u"all", u"default", u"defaults",
                                            u"def", u"defs",    nullptr};

// ---- ColorMode -------------------------------------------------------------

constexpr const char16_t* kMonoWords[] = {u"mono", u"bw", u"black", nullptr};
constexpr const char16_t* kColorWords[] = {u"color", u"24bpp", nullptr};

constexpr const char* kColorModeHead[] = {
    "*Feature: ColorMode",
    "{",
    "    *rcNameID: =COLOR_PRINTING_MODE_DISPLAY",
    nullptr,
};

constexpr const char* kMonoOption[] = {
    "    *Option: Mono",
    "    {",
    "        *rcNameID: =MONO_DISPLAY",
    "        *DevNumOfPlanes: 1",
    "        *DevBPP: 1",
    "        *Color? : FALSE",
    "    }",
    nullptr,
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
    nullptr,
};

constexpr TwoOptionFeature kColorMode = {
    kColorModeHead,
    false,
    {kMonoWords, "    *DefaultOption: Mono", kMonoOption},
    {kColorWords, "    *DefaultOption: 24bpp", kColorOption},
};

// ---- Orientation -----------------------------------------------------------

constexpr const char16_t* kPortraitWords[] = {u"portrait", nullptr};
constexpr const char16_t* kLandscapeWords[] = {u"landscape", nullptr};

constexpr const char* kOrientationHead[] = {
    "*Feature: Orientation",
    "{",
    "    *rcNameID: =ORIENTATION_DISPLAY",
    nullptr,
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
    nullptr,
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
    nullptr,
};

constexpr TwoOptionFeature kOrientation = {
    kOrientationHead,
    true,
    {kPortraitWords, "    *DefaultOption: PORTRAIT", kPortraitOption},
    {kLandscapeWords, "    *DefaultOption: LANDSCAPE_CC90", kLandscapeOption},
};

// Example for Orientation with include "landscape" and a null default text: first becomes false
// and second true, secondIsDefault starts false and is forced true, so the output is the head,
// "*DefaultOption: LANDSCAPE_CC90", the landscape block and "}".
void WriteTwoOptionFeature(const TwoOptionFeature& feature, const char16_t* include,
                           const char16_t* defaultText, GpdOutput* output) {
  TextBuffer text;
  // A null include becomes empty text, which offers both options; the copy is cut to kTextCapacity
  // before blanks are trimmed.
  CopyBounded(text, kTextCapacity, include != nullptr ? include : u"");
  TrimBlanks(text);
  bool first = true;
  bool second = true;
  const bool everyOption = feature.everyOptionAsWholeText ? EqualsAny(text, kEveryOption)
                                                          : ContainsAny(text, kEveryOption);
  if (text[0] != 0 && !everyOption) {
    first = ContainsAny(text, feature.first.words);
    second = ContainsAny(text, feature.second.words);
    // An include that names neither option, such as "xyz", offers both, so at least one of first
    // and second always holds.
    if (!first && !second) first = second = true;
  }
  // The second option becomes default only when the default text names it and not the first:
  // "color" picks 24bpp, while "mono or color" and an empty or null default keep Mono.
  bool secondIsDefault = !ContainsAny(defaultText, feature.first.words) &&
                         ContainsAny(defaultText, feature.second.words);
  // The default must be an offered option, so these overrides beat the default text; both flags
  // are never false together, so the two never clash.
  if (!first) secondIsDefault = true;
  if (!second) secondIsDefault = false;
  WriteLines(feature.head, output);
  GpdOutputText(output, secondIsDefault ? feature.second.defaultLine : feature.first.defaultLine);
  if (first) WriteLines(feature.first.block, output);
  if (second) WriteLines(feature.second.block, output);
  GpdOutputText(output, "}");
}

}  // namespace

void WriteColorModeFeature(const char16_t* include, const char16_t* defaultText,
                           GpdOutput* output) {
  WriteTwoOptionFeature(kColorMode, include, defaultText, output);
}

void WriteOrientationFeature(const char16_t* include, const char16_t* defaultText,
                             GpdOutput* output) {
  WriteTwoOptionFeature(kOrientation, include, defaultText, output);
}
