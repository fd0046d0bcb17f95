// The JSON form of a file of assignments, as `ovrixctl export --json` prints
// it: {"printer": ..., "settings": {"section.key": "value", ...}}. Members
// other than "settings" are skipped; a value is a string (line breaks kept)
// or a number (taken as written). Faults name the line they are on.
#pragma once

#include <cstddef>

#include "ctl/assignment_file.h"

// Parses the bytes (UTF-8, with or without its mark, or UTF-16LE with it)
// into the same record as ReadAssignmentFile, the settings' members in
// order. True when the object is well-formed (the keys are not looked up
// here). Free the result in any case.
bool ReadAssignmentJson(const unsigned char* bytes, size_t size, AssignmentFile* file);
// One instance of the DSC resource: {"printer": NAME, "section.key": value,
// ...}, the settings as members of the object itself; members whose name
// starts with '_' are skipped. *printer points into the file's text (nullptr
// when absent). An object without settings is well-formed.
bool ReadInstanceJson(const unsigned char* bytes, size_t size, AssignmentFile* file,
                      const char16_t** printer);
