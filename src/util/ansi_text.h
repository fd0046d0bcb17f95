// 8-bit (ANSI) text operations of the printer description generator.
#pragma once

#include <cstddef>

inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// First occurrence, ASCII letters compared in upper case; an empty pattern is
// found at the start. nullptr when absent.
const char* FindNoCaseA(const char* text, const char* pattern);
// Compares at most n characters, ASCII letters in lower case; returns the
// difference of the unconverted bytes at the first difference.
int CompareNoCaseA(const char* a, const char* b, size_t n);
// Case-sensitive ReplaceNoCase on 8-bit text; bound 0 means length + 1.
void ReplaceAllA(char* text, const char* pattern, const char* replacement, size_t bound);
