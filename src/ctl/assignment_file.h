// A file of assignments for ovrixctl: one `section.key=value` a line, as
// after ovrixcfg's printer name, checked whole before anything is applied.
// The file is UTF-8 (with or without a byte-order mark) or UTF-16LE with its
// mark; lines end in LF or CR LF, one style for the whole file. Blank lines
// and lines whose first character is '#' or ';' are comments.
#pragma once

#include <cstddef>
#include <cstdint>

// Why a line, or the whole file, cannot be applied.
enum class AssignmentFault : uint8_t {
  kNone,
  kNoEquals,         // no '=' in the line
  kNoKey,            // nothing before the '='
  kInvalidEncoding,  // bytes that are not UTF-8 (or UTF-16LE) text
  kNulCharacter,     // a NUL character
  kLineTooLong,      // more than kMaxAssignmentLine characters
  kLineEnd,          // a bare CR, or a line end of the other style
  kUnknownKey,       // the key matches no setting
  kDuplicateKey,     // the setting was given on an earlier line (maybe by its other name)
  kValueTooLong,     // a value the key's handler cannot take whole (kMaxAssignedValue)
  kFileTooLarge,     // more than kMaxAssignmentFileBytes
  kNoAssignment,     // empty, or only comments and blank lines
  kOutOfMemory,
  kNotJson,      // --json input: not a JSON object with a "settings" object
  kNotText,      // --json input: a setting's value is not a string or number
  kNotInstance,  // DSC input: not a JSON object of the printer and its settings
  kWrongType,    // DSC input: a value of another type than the key takes
  kAction,       // DSC input: a key that is an action, not a value (copy.ini)
};

constexpr size_t kMaxAssignmentLine = 32767;           // characters, without the line end
constexpr size_t kMaxAssignmentFileBytes = 16u << 20;  // 16 MiB
constexpr size_t kMaxAssignedValue = 259;              // characters, as on a command line
constexpr uint32_t kMaxReportedLineFaults = 100;       // more are counted, not listed

struct Assignment {
  uint32_t lineNumber;    // 1-based
  const char16_t* key;    // terminated, blanks at both ends removed
  const char16_t* value;  // terminated, blanks at both ends removed, otherwise as written
  bool number = false;    // JSON input: the value was a number, not a string
  int32_t row = -1;       // the key's row of the key table once checked, else -1
  int32_t instance = -1;  // and its instance (FindSettingRow)
};

struct LineFault {
  uint32_t lineNumber;
  AssignmentFault fault;
  const char16_t* key;  // the key the fault is about, when known (points into the file's text)
};

// The file taken apart; the texts point into one buffer it owns.
struct AssignmentFile {
  char16_t* text = nullptr;
  Assignment* assignments = nullptr;
  uint32_t assignmentCount = 0;
  LineFault faults[kMaxReportedLineFaults] = {};
  uint32_t faultCount = 0;      // listed in faults
  uint32_t faultsUnlisted = 0;  // found beyond the list's room
  AssignmentFault fileFault = AssignmentFault::kNone;
};

// Decodes and splits the file's bytes. True when every line is well-formed
// (the keys are not looked up here); otherwise the faults say which lines
// fail, or fileFault why the whole file does. Free the result in any case.
bool ReadAssignmentFile(const unsigned char* bytes, size_t size, AssignmentFile* file);
void FreeAssignmentFile(AssignmentFile* file);
// The bytes after their byte-order mark (UTF-16LE with FF FE, else UTF-8)
// as a new terminated buffer from std::malloc; a byte that is no part of
// valid text becomes an unpaired low surrogate. nullptr without memory.
char16_t* DecodeAssignmentText(const unsigned char* bytes, size_t size, size_t* units);
// Records a fault of one line (listed while there is room, else counted).
void AddLineFault(AssignmentFile* file, uint32_t lineNumber, AssignmentFault fault,
                  const char16_t* key = nullptr);
bool HasFaults(const AssignmentFile& file);
// A short English text for a fault, as error messages print it.
const char* AssignmentFaultText(AssignmentFault fault);
