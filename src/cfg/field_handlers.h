// Handlers of the setting keys that store one converted value in one field of
// the run's settings record. Each conversion kind is one handler maker,
// parameterised by the field, so a table row names the kind and the field:
// SetInteger<&SettingsRecord::save_filexistact>. No value is rejected and no
// range is checked here; the record's normalisation does that before the save.
#pragma once

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "cfg/key_reading.h"
#include "store/key_context.h"
#include "store/settings_record.h"
#include "util/numbers.h"
#include "util/string_list.h"
#include "util/text.h"

// A numeric field differs when it no longer holds the parsed number.
template <auto Field>
bool NumberStoredOtherwise(const SettingsRecord& settings, const char16_t* asked,
                           char16_t* stored) {
  const auto value = settings.*Field;
  if constexpr (std::is_signed_v<decltype(value)>) {
    FormatBounded(stored, kTextCapacity, u"%d", static_cast<int32_t>(value));
  } else {
    FormatBounded(stored, kTextCapacity, u"%u", static_cast<uint32_t>(value));
  }
  return static_cast<int32_t>(value) != ParseInteger(asked);
}

template <auto Field>
bool TextStoredOtherwise(const SettingsRecord& settings, const char16_t* asked, char16_t* stored) {
  CopyBounded(stored, kTextCapacity, settings.*Field);
  return !TextEquals(stored, asked);
}

// The value as a 32-bit integer: ParseInteger's result (wrapping, 0 without
// digits), stored whole; an unsigned field takes the same 32 bits.
template <auto Field>
KeyOutcome SetInteger(KeyContext& context, int32_t, const char16_t* value) {
  using Stored = std::remove_reference_t<decltype(context.settings.*Field)>;
  context.settings.*Field = static_cast<Stored>(ParseInteger(value));
  return {true, NumberStoredOtherwise<Field>};
}

// The parsed integer's low 8 bits, 0 to 255 (300 gives 44, -1 gives 255),
// in an 8-bit field or in a 32-bit field that only holds 8-bit values.
template <auto Field>
KeyOutcome SetLowByte(KeyContext& context, int32_t, const char16_t* value) {
  using Stored = std::remove_reference_t<decltype(context.settings.*Field)>;
  context.settings.*Field = static_cast<Stored>(static_cast<uint8_t>(ParseInteger(value)));
  return {true, NumberStoredOtherwise<Field>};
}

// The text, cut to what the field holds.
template <auto Field>
KeyOutcome SetText(KeyContext& context, int32_t, const char16_t* value) {
  CopyBounded(context.settings.*Field, std::size(context.settings.*Field), value);
  return {true, TextStoredOtherwise<Field>};
}

// The value made the current entry of the field's recent-values list (an
// empty value changes nothing; one equal to the current entry apart from
// letter case leaves the current text in place).
template <auto Field>
KeyOutcome SetRecentValue(KeyContext& context, int32_t, const char16_t* value) {
  TextBuffer work;
  CopyBounded(work, kTextCapacity, value);
  InsertRecentValue(context.settings.*Field, std::size(context.settings.*Field), work);
  return {true, TextStoredOtherwise<Field>};
}

// A decimal number with a full stop as separator in every locale, as a
// 32-bit float; text without a number gives 0.
float DecimalSettingValue(const char16_t* value);

// The number with the four decimals the file keeps.
template <auto Field>
bool DecimalStoredOtherwise(const SettingsRecord& settings, const char16_t* asked,
                            char16_t* stored) {
  FormatBounded(stored, kTextCapacity, u"%.4f", static_cast<double>(settings.*Field));
  return !TextEquals(stored, asked);
}

template <auto Field>
KeyOutcome SetDecimal(KeyContext& context, int32_t, const char16_t* value) {
  context.settings.*Field = DecimalSettingValue(value);
  return {true, DecimalStoredOtherwise<Field>};
}

// image.fileformat and its bmp., tiff. and jpeg. names: the value is a file
// code, stored as its record code.
KeyOutcome HandleFileFormat(KeyContext& context, int32_t instance, const char16_t* value);
// save.folder: the value made the current entry of the recent folders in
// the form the load gives it: with a trailing backslash, or the documents
// folder for a lone backslash (an empty value changes nothing).
KeyOutcome HandleSaveFolder(KeyContext& context, int32_t instance, const char16_t* value);
// Their values read back: the file code, and the current save folder.
KeyRead ReadFileFormat(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
KeyRead ReadSaveFolder(KeyReading& reading, int32_t instance, char16_t* value, size_t capacity);
// copy.ini: the value is ignored; the run does not save the settings record.
KeyOutcome HandleCopyIni(KeyContext& context, int32_t instance, const char16_t* value);
