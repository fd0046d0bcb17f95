// The printer keys' readers over the printer layer's read-backs.
#include "cfg/printer_readers.h"

#include "printer/device_defaults.h"
#include "printer/printer_readback.h"

namespace {

// Maps the printer layer's result onto the key's. kNoMemory breaks out of the switch to the final
// return, and so does any value the switch does not list, so an unexpected result also reads as
// kNoMemory.
KeyRead AsKeyRead(PrinterRead read) {
  switch (read) {
    case PrinterRead::kValue: return KeyRead::kValue;
    case PrinterRead::kUnreadable: return KeyRead::kUnreadable;
    case PrinterRead::kNoMemory: break;
  }
  return KeyRead::kNoMemory;
}

// Uses only the reading's printer name: none of the records the reading loads on first use are
// touched, so a device read never triggers or depends on the settings load. The level picks which
// defaults are read.
KeyRead ReadDevice(KeyReading& reading, uint32_t level, DeviceSetting setting, char16_t* value,
                   size_t capacity) {
  return AsKeyRead(ReadDeviceSetting(reading.printerName, level, setting, value, capacity));
}

// A driver feature of the named printer, its result mapped the same way as a device setting's.
KeyRead ReadFeature(KeyReading& reading, GpdFeature feature, char16_t* value, size_t capacity) {
  return AsKeyRead(ReadGpdFeature(reading.printerName, feature, value, capacity));
}

}  // namespace

// The device readers come in pairs that differ only in level: the printer-wide defaults, or the
// user's own. Each pair asks for the same setting, so both forms of a key give text in one format.
KeyRead ReadPrinterWidePaperSize(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadDevice(reading, kPrinterWideDefaults, DeviceSetting::kPaperSize, value, capacity);
}
KeyRead ReadUserPaperSize(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadDevice(reading, kUserDefaults, DeviceSetting::kPaperSize, value, capacity);
}
KeyRead ReadPrinterWidePrintQuality(KeyReading& reading, int32_t, char16_t* value,
                                    size_t capacity) {
  return ReadDevice(reading, kPrinterWideDefaults, DeviceSetting::kPrintQuality, value, capacity);
}
KeyRead ReadUserPrintQuality(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadDevice(reading, kUserDefaults, DeviceSetting::kPrintQuality, value, capacity);
}
KeyRead ReadPrinterWideColor(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadDevice(reading, kPrinterWideDefaults, DeviceSetting::kColor, value, capacity);
}
KeyRead ReadUserColor(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadDevice(reading, kUserDefaults, DeviceSetting::kColor, value, capacity);
}
KeyRead ReadPrinterWideOrientation(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadDevice(reading, kPrinterWideDefaults, DeviceSetting::kOrientation, value, capacity);
}
KeyRead ReadUserOrientation(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadDevice(reading, kUserDefaults, DeviceSetting::kOrientation, value, capacity);
}

// These read the driver's feature rather than a device default. The instance number is ignored, as
// the keys are not numbered.
KeyRead ReadGpdPaperSize(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadFeature(reading, GpdFeature::PaperSize, value, capacity);
}
KeyRead ReadGpdDpi(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadFeature(reading, GpdFeature::Resolution, value, capacity);
}
KeyRead ReadGpdColor(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadFeature(reading, GpdFeature::ColorMode, value, capacity);
}
KeyRead ReadGpdOrientation(KeyReading& reading, int32_t, char16_t* value, size_t capacity) {
  return ReadFeature(reading, GpdFeature::Orientation, value, capacity);
}
