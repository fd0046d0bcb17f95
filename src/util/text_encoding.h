// Text file encodings: told apart by a file's first bytes, and a text's
// bytes in each of them.
#pragma once

#include <cstdint>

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
