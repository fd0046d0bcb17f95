// Text file encodings: told apart by a file's first bytes, and a text's
// bytes in each of them.
#pragma once

#include <cstddef>
#include <cstdint>

// The byte-order mark of UTF-16LE, which every UTF-16 file the tool makes
// starts with.
constexpr unsigned char kUtf16LeMark[2] = {0xFF, 0xFE};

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
// The units of text as UTF-16LE bytes (2 * units of them), byte by byte,
// whatever the machine's byte order; out may be text itself.
void PutUtf16LeBytes(const char16_t* text, size_t units, unsigned char* out);
// Copies length units of text into out (at most capacity units with the
// terminator), cut before a surrogate pair it would split. False when the
// text was cut.
bool CopyTextUnits(char16_t* out, size_t capacity, const char16_t* text, size_t length);
// The text of a text file's first count bytes, decoded by their mark, into
// out as CopyTextUnits copies it. Bytes cut from a longer file may end in
// part of a character: reading at least 4 * capacity + 8 bytes keeps that
// part beyond what fits. False when memory for a conversion cannot be had.
bool DecodeTextFile(const unsigned char* bytes, uint32_t count, char16_t* out, size_t capacity);
