// The command line of one run: the arguments joined into one text, cleaned of
// quotes and flags, and split into printer name and assignment.
#pragma once

#include "util/text.h"

// What a command line asks for, once its text has been taken apart.
struct CommandRequest {
  TextBuffer printerName;  // what is left of the text; may be empty
  TextBuffer key;          // the setting key of the assignment
  TextBuffer value;        // the value, blanks at both ends removed
  bool show;               // "-show" was present
  bool setDefault;         // "-setdefault" was present
  bool assignment;         // key and value were found
};

// Every argument after the program name, each behind one blank, cut to
// kTextCapacity; empty without arguments.
void JoinArguments(int argumentCount, char16_t* const* arguments, char16_t* out);
// Removes every occurrence of flag, found without regard to ASCII case
// anywhere in the text (also inside words); true when there was one.
bool TakeFlag(char16_t* text, const char16_t* flag);
// Splits "printer name key=value" at the last '=': the key is the word
// holding the last full stop before it, the printer name what precedes that
// word. The text is cut at the '=' even when no key is found. Key and value
// hold kTextCapacity.
bool SplitAssignment(char16_t* text, char16_t* key, char16_t* value);
// Turns the joined text into a request; false when the run has nothing to do
// and ends with exit code 1 (too short, a help or example request, or
// neither a flag to act on nor an assignment). Changes the text, which
// holds kTextCapacity characters.
bool ParseCommandText(char16_t* text, CommandRequest* request);
