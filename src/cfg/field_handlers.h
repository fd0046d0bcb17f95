// Handlers of the setting keys that store one converted value in one field of
// the run's settings record. Each conversion kind is one handler maker,
// parameterised by the field, so a table row names the kind and the field:
// SetInteger<&SettingsRecord::save_filexistact>. No value is rejected and no
// range is checked here; the record's normalisation does that before the save.
#pragma once

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "cfg/run_state.h"
#include "store/settings_record.h"
#include "util/numbers.h"
#include "util/string_list.h"
#include "util/text.h"

// The value as a 32-bit integer: ParseInteger's result (wrapping, 0 without
// digits), stored whole; an unsigned field takes the same 32 bits.
template <auto Field>
void SetInteger(int32_t, const char16_t* value) {
  using Stored = std::remove_reference_t<decltype(g_settings.*Field)>;
  g_settings.*Field = static_cast<Stored>(ParseInteger(value));
}

// The parsed integer's low 8 bits, 0 to 255 (300 gives 44, -1 gives 255),
// in an 8-bit field or in a 32-bit field that only holds 8-bit values.
template <auto Field>
void SetLowByte(int32_t, const char16_t* value) {
  using Stored = std::remove_reference_t<decltype(g_settings.*Field)>;
  g_settings.*Field = static_cast<Stored>(static_cast<uint8_t>(ParseInteger(value)));
}

// The text, cut to what the field holds.
template <auto Field>
void SetText(int32_t, const char16_t* value) {
  CopyBounded(g_settings.*Field, std::size(g_settings.*Field), value);
}

// The value made the current entry of the field's recent-values list (an
// empty value changes nothing; one equal to the current entry apart from
// letter case leaves the current text in place).
template <auto Field>
void SetRecentValue(int32_t, const char16_t* value) {
  TextBuffer work;
  CopyBounded(work, kTextCapacity, value);
  InsertRecentValue(g_settings.*Field, std::size(g_settings.*Field), work);
}

// A decimal number with a full stop as separator in every locale, as a
// 32-bit float; text without a number gives 0.
float DecimalSettingValue(const char16_t* value);

template <auto Field>
void SetDecimal(int32_t, const char16_t* value) {
  g_settings.*Field = DecimalSettingValue(value);
}

// image.fileformat and its bmp., tiff. and jpeg. names: the value is a file
// code, stored as its record code.
void HandleFileFormat(int32_t instance, const char16_t* value);
// copy.ini: the value is ignored; the run does not save the settings record.
void HandleCopyIni(int32_t instance, const char16_t* value);
