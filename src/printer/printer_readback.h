// Reading the printer's settings back as a run would read them, in the form
// their keys take again: one setting of a default device mode, and one
// feature of the printer description file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "printer/gpd_keys.h"

enum class PrinterRead : uint8_t {
  kValue,       // the value is in the buffer (it may be empty)
  kUnreadable,  // the device mode or the description file is there but could not be read
  kNoMemory,
};

enum class DeviceSetting : uint8_t { kOrientation, kPaperSize, kPrintQuality, kColor };

// The setting of the device mode at the level (8 or 9) through the same
// spooler calls as its key, as the key's report names it stored: the
// member's number, for the print quality the x and y resolutions ("600 600").
// Empty when the level keeps no device mode or the member's dmFields bit is
// clear. At most capacity units with the terminator.
PrinterRead ReadDeviceSetting(const char16_t* printerName, uint32_t level, DeviceSetting setting,
                              char16_t* value, size_t capacity);

// The feature of a description file's bytes in the form its key takes: the
// offered options separated by ";", a colon and the default.
//   PaperSize:   catalogue names with the form sizes whose user forms the
//                spooler holds for printerName (as the resolution key reads
//                the selection back), or "all" / "default" for those
//                selections; "A4;LETTER:A4", "all:LETTER".
//   Resolution:  each pair as XxY in the file's order; "204x98;204x196:204x196".
//   ColorMode, Orientation: the option names ("Mono;24bpp:Mono",
//                "PORTRAIT;LANDSCAPE_CC90:PORTRAIT").
// A file without the feature gives the empty value: the key's default
// selection, and a run of the key finds no block to rewrite. False when
// memory runs out. A paper selection longer than capacity is cut.
bool FormatGpdFeature(const char* bytes, size_t size, GpdFeature feature,
                      const char16_t* printerName, char16_t* value, size_t capacity);

// The feature of the printer's description file (its driver's data file).
// A missing or empty file gives the empty value: a run of the key leaves such
// a file alone, and the empty value is the selection it would otherwise
// take. kUnreadable when the driver names no file (the printer or the
// spooler cannot be reached) or the file cannot be read.
PrinterRead ReadGpdFeature(const char16_t* printerName, GpdFeature feature, char16_t* value,
                           size_t capacity);
