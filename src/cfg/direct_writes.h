// Setting keys whose value goes straight into a file of the run's printer,
// at once, instead of (or besides) into the settings record: general.hideui
// and general.stsdialogpos into general.ini, general.sentineltemplate into
// sentineltemplate.txt. Failures are silent; the run goes on.
#pragma once

#include <cstdint>

// general.hideui: the text exactly as given (empty too) as key hideui of
// general.ini; the settings record is left alone.
void HandleHideUi(int32_t instance, const char16_t* value);
// general.stsdialogpos: the first 19 characters into the record, the whole
// text as key stsdialogpos of general.ini.
void HandleStsDialogPos(int32_t instance, const char16_t* value);
// general.sentineltemplate: sentineltemplate.txt replaced by the text, in
// the encoding the old file had (ANSI when it was missing or unmarked).
void HandleSentinelTemplate(int32_t instance, const char16_t* value);

// Encodings a text file may carry, told apart by its first bytes.
enum class TextEncoding : uint8_t { kAnsi, kUtf8, kUtf16Le, kUtf16Be };
// The encoding marked by a file's first `count` bytes: EF BB BF, FF FE or
// FE FF; anything else (fewer bytes too) is ANSI.
TextEncoding EncodingFromMark(const unsigned char* bytes, uint32_t count);
// The encoding of an existing, readable, non-empty file; ANSI otherwise.
TextEncoding EncodingOfFile(const char16_t* path);
// The file's bytes for a text: the encoding's mark, then the text without
// terminator or line break. False when the text does not convert or the
// bytes do not fit in capacity.
bool EncodeTextFile(TextEncoding encoding, const char16_t* text, unsigned char* out,
                    uint32_t capacity, uint32_t* length);
