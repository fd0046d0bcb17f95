// Readers of the printer keys: the default device modes' settings
// (printer.8.* and printer.9.*) and the description file's features
// (gpd.*), each read as the key's last run stored it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cfg/key_reading.h"

// The member's number as the key's report names it stored ("9"; for the
// print quality "600 600"); empty when the level keeps no device mode (a
// user who never stored defaults of their own) or the member is not marked
// in dmFields.
KeyRead ReadPrinterWidePaperSize(KeyReading& reading, int32_t instance, char16_t* value,
                                 size_t capacity);
KeyRead ReadUserPaperSize(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadPrinterWidePrintQuality(KeyReading& reading, int32_t instance, char16_t* value,
                                    size_t capacity);
KeyRead ReadUserPrintQuality(KeyReading& reading, int32_t instance, char16_t* value,
                             size_t capacity);
KeyRead ReadPrinterWideColor(KeyReading& reading, int32_t instance, char16_t* value,
                             size_t capacity);
KeyRead ReadUserColor(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadPrinterWideOrientation(KeyReading& reading, int32_t instance, char16_t* value,
                                   size_t capacity);
KeyRead ReadUserOrientation(KeyReading& reading, int32_t instance, char16_t* value,
                            size_t capacity);

// The feature's offered options, a colon and the default, as the key takes
// them ("A4;LETTER:A4", "204x98;204x196:204x196", "Mono;24bpp:Mono",
// "PORTRAIT:PORTRAIT"); empty for a missing file or one without the feature.
KeyRead ReadGpdPaperSize(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadGpdDpi(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadGpdColor(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadGpdOrientation(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
