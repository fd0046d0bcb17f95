// The setting keys that rewrite one feature of the run printer's description
// file: gpd.papersize, gpd.dpi, gpd.color and gpd.orientation.
#pragma once

#include <cstdint>

#include "printer/gpd_request.h"
#include "store/key_context.h"
#include "util/text.h"

enum class GpdFeature { PaperSize, Resolution, ColorMode, Orientation };

// A key's value split at its last colon: the include list before it, the
// default text after it (empty without a colon). Both cut at 259 characters.
struct GpdKeyValue {
  TextBuffer include;
  TextBuffer defaultText;
};

void SplitGpdValue(const char16_t* value, GpdKeyValue* split);

// The request that regenerates the feature from the split value: the
// feature's include and default fields (both present, even when empty), the
// description file and the printer; every other field absent. The request
// points into `split`, which must outlive it.
GeneratorRequest MakeGpdRequest(GpdFeature feature, GpdKeyValue* split,
                                const char16_t* descriptionFile, const char16_t* printerName);

// Regenerates the feature of the printer's description file (the driver's
// data file). Returns the generator's result, or -1 without calling it when
// the printer's data file cannot be had.
int32_t ApplyGpdKey(KeyContext& context, GpdFeature feature, const char16_t* value);

// Row handlers over the run's printer; instance is not used.
KeyOutcome HandleGpdPaperSize(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleGpdDpi(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleGpdColor(KeyContext& context, int32_t instance, const char16_t* value);
KeyOutcome HandleGpdOrientation(KeyContext& context, int32_t instance, const char16_t* value);
