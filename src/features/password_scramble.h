// The form in which email.ini stores the e-mail password: eight asterisks,
// then the Base64 of the password's UTF-16LE bytes, each byte exclusive-or
// the low eight bits of its position. A stored text that does not start
// with eight asterisks is taken as the password itself, so a password
// written into the file by hand works and is scrambled by the next save.
#pragma once

#include "util/text.h"

// Longest password whose stored form fits a 259-character value.
constexpr size_t kLongestScrambledPassword = 93;

// The stored form of plain (empty for an empty password) into stored, which
// holds kTextCapacity. False, with stored empty, when it would not fit: a
// cut stored text would give back another password.
bool ScramblePassword(const char16_t* plain, char16_t* stored);
// The password a stored text stands for, into plain (kTextCapacity). Any
// stored text gives a defined result: outside the Base64 alphabet
// characters are skipped, decoding stops at '=', and the decoded text ends
// at its first zero character or after 259 characters.
void UnscramblePassword(const char16_t* stored, char16_t* plain);
