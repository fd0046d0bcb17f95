// ovrixctl dsc OPERATION: ovrixctl as a command resource of the desired
// state configuration engine. Each operation reads one instance, a JSON
// object of "printer" and settings under their first names, from standard
// input and prints JSON Lines: the state, and for test, set and whatif the
// names of the properties that differ. An operation that ran exits 0 (test
// also when the printer is not in the desired state); 1 a failed write or
// read, 2 bad input, 3 no product printer.
#include <cstdlib>
#include <new>

#include "cfg/run_lock.h"
#include "cfg/setting_keys.h"
#include "ctl/assignment_check.h"
#include "ctl/assignment_json.h"
#include "ctl/ctl_session.h"
#include "ctl/key_reference.h"
#include "ctl/set_flow.h"
#include "platform/platform.h"

namespace {

enum class DscOperation : uint8_t { kGet, kTest, kSet, kWhatIf, kExport };

struct DscOperationName {
  const char16_t* name;
  DscOperation operation;
};

constexpr DscOperationName kDscOperations[] = {
    {u"get", DscOperation::kGet},       {u"test", DscOperation::kTest},
    {u"set", DscOperation::kSet},       {u"whatif", DscOperation::kWhatIf},
    {u"export", DscOperation::kExport},
};

// The JSON type a key's values take, from the key reference's kind.
enum class ValueType : uint8_t { kInteger, kDecimal, kText };

ValueType TypeOf(const SettingKey& row) {
  const KeyReference* reference = FindKeyReference(row.key);
  if (reference == nullptr) return ValueType::kText;
  if (TextEquals(reference->kind, u"integer") || TextEquals(reference->kind, u"8-bit")) {
    return ValueType::kInteger;
  }
  return TextEquals(reference->kind, u"decimal") ? ValueType::kDecimal : ValueType::kText;
}

const char16_t* SkipDigits(const char16_t* text) {
  while (*text >= u'0' && *text <= u'9') ++text;
  return text;
}

// An optional minus and digits: an integer as a YAML author may quote it.
bool IsIntegerText(const char16_t* text) {
  if (*text == u'-') ++text;
  const char16_t* end = SkipDigits(text);
  return end != text && *end == 0;
}

// A number exactly as JSON writes one, so that it can be printed bare.
bool IsJsonNumber(const char16_t* text) {
  if (*text == u'-') ++text;
  if (*text == u'0') {
    ++text;
  } else {
    const char16_t* end = SkipDigits(text);
    if (end == text) return false;
    text = end;
  }
  if (*text == u'.') {
    const char16_t* end = SkipDigits(text + 1);
    if (end == text + 1) return false;
    text = end;
  }
  if (*text == u'e' || *text == u'E') {
    ++text;
    if (*text == u'+' || *text == u'-') ++text;
    const char16_t* end = SkipDigits(text);
    if (end == text) return false;
    text = end;
  }
  return *text == 0;
}

bool FitsType(const Assignment& line, ValueType type) {
  switch (type) {
    case ValueType::kInteger: return IsIntegerText(line.value);
    case ValueType::kDecimal: return IsJsonNumber(line.value);
    case ValueType::kText: return !line.number;
  }
  return false;
}

// What the instance schema refuses beyond the file's own checks: a second
// name, an action, a value of another type.
bool CheckProperties(AssignmentFile* file) {
  bool good = true;
  for (uint32_t i = 0; i < file->assignmentCount; ++i) {
    const Assignment& line = file->assignments[i];
    const LineKey key = KeyOf(line);
    TextBuffer name;
    SettingKeyName(*key.row, key.instance, name);
    AssignmentFault fault = AssignmentFault::kNone;
    if (key.row->reader == ReadNoValue) {
      fault = AssignmentFault::kAction;
    } else if (!TextEquals(name, line.key)) {
      fault = AssignmentFault::kUnknownKey;
    } else if (!FitsType(line, TypeOf(*key.row))) {
      fault = AssignmentFault::kWrongType;
    }
    if (fault != AssignmentFault::kNone) {
      AddLineFault(file, line.lineNumber, fault, line.key);
      good = false;
    }
  }
  return good;
}

bool OnlyBlanks(const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\r' && bytes[i] != '\n') return false;
  }
  return true;
}

// The instance from standard input into file and its printer; false (the
// faults printed) when it cannot be used. An input of only blanks is no
// instance (*empty).
bool ReadInstance(CtlSession& session, AssignmentFile* file, const char16_t** printer,
                  bool* empty) {
  char* bytes = nullptr;
  size_t size = 0;
  *printer = nullptr;
  const bool read = ReadStandardInput(&bytes, &size);
  *empty = read && OnlyBlanks(bytes, size);
  bool good = read && !*empty &&
              ReadInstanceJson(reinterpret_cast<const unsigned char*>(bytes), size, file, printer);
  std::free(bytes);
  if (!read) {
    PrintError(session, u"standard input cannot be read");
    return false;
  }
  if (*empty) return false;
  if (good) good = CheckAssignmentKeys(file) && CheckProperties(file);
  if (!good) PrintFaults(session, u"the instance", *file, false);
  return good;
}

// Prints one property of a state object, as a bare number where its type
// and text allow.
void PrintProperty(CtlSession& session, const char16_t* name, ValueType type,
                   const char16_t* value) {
  PrintAscii(session, ",");
  PrintJsonString(session, name);
  PrintAscii(session, ":");
  const bool bare = (type == ValueType::kInteger && IsIntegerText(value) && IsJsonNumber(value)) ||
                    (type == ValueType::kDecimal && IsJsonNumber(value));
  if (bare) {
    PrintText(session, value);
  } else {
    PrintJsonString(session, value, kCtlValueCapacity);
  }
}

// A key's value as a state property: the password is never printed and an
// instance that does not exist has no state. False for a value that could
// not be read (named on standard error).
bool PrintState(CtlSession& session, const LineKey& key, KeyRead read, const char16_t* value) {
  TextBuffer name;
  SettingKeyName(*key.row, key.instance, name);
  switch (read) {
    case KeyRead::kValue: PrintProperty(session, name, TypeOf(*key.row), value); return true;
    case KeyRead::kSecret:
    case KeyRead::kAbsent:
    case KeyRead::kAction: return true;
    case KeyRead::kUnreadable:
    case KeyRead::kNoMemory: break;
  }
  PrintError(session, u"%s could not be read", name);
  return false;
}

void OpenState(CtlSession& session) {
  PrintAscii(session, "{\"printer\":");
  PrintJsonString(session, session.printer);
}

// Every key of the table, numbered ones for each instance, in table order.
int ListAllKeys(CtlSession& session, KeyReading& reading, char16_t* value) {
  size_t rowCount = 0;
  const SettingKey* rows = SettingKeyTable(&rowCount);
  int exitCode = kCtlExitDone;
  for (size_t i = 0; i < rowCount; ++i) {
    const bool numbered = IsNumberedKey(rows[i].key);
    for (int32_t instance = numbered ? 0 : -1; instance < (numbered ? kHighestKeyNumber : 0);
         ++instance) {
      const LineKey key{&rows[i], instance};
      const KeyRead read = ReadThrough(reading, key, value);
      if (!PrintState(session, key, read, value)) exitCode = kCtlExitDrift;
    }
  }
  return exitCode;
}

// One state line of every key of the session's printer.
int PrintWholeState(CtlSession& session, char16_t* value) {
  KeyReading reading;
  reading.printerName = session.printer;
  OpenState(session);
  const int exitCode = ListAllKeys(session, reading, value);
  PrintAscii(session, "}\n");
  ReleaseKeyReading(&reading);
  return exitCode;
}

// The values of the instance's keys, kept; nullptr without memory.
StartValue* ReadValues(CtlSession& session, const AssignmentFile& file, char16_t* buffer) {
  auto* values = new (std::nothrow) StartValue[file.assignmentCount];
  if (values == nullptr) return nullptr;
  KeyReading reading;
  reading.printerName = session.printer;
  for (uint32_t i = 0; i < file.assignmentCount; ++i) {
    values[i].read = ReadThrough(reading, KeyOf(file.assignments[i]), buffer);
    values[i].value = CopyOfText(buffer);
  }
  ReleaseKeyReading(&reading);
  return values;
}

void FreeValues(StartValue* values, uint32_t count) {
  if (values == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) delete[] values[i].value;
  delete[] values;
}

// The state line of the instance's keys (with _inDesiredState for test) and
// the line of the names whose value differs between the two readings.
int PrintStateAndDiff(CtlSession& session, const AssignmentFile& file, const StartValue* state,
                      const StartValue* before, const StartValue* after, const char* desired) {
  int exitCode = kCtlExitDone;
  OpenState(session);
  for (uint32_t i = 0; i < file.assignmentCount; ++i) {
    const char16_t* value = state[i].value != nullptr ? state[i].value : u"";
    if (!PrintState(session, KeyOf(file.assignments[i]), state[i].read, value)) {
      exitCode = kCtlExitDrift;
    }
  }
  if (desired != nullptr) PrintAscii(session, desired);
  PrintAscii(session, "}\n[");
  bool first = true;
  for (uint32_t i = 0; i < file.assignmentCount; ++i) {
    if (after[i].value != nullptr && SameValue(before[i], after[i].read, after[i].value)) continue;
    PrintAscii(session, first ? "" : ",");
    PrintJsonString(session, file.assignments[i].key);
    first = false;
  }
  PrintAscii(session, "]\n");
  return exitCode;
}

bool AnyDiffers(const AssignmentFile& file, const StartValue* before, const StartValue* after) {
  for (uint32_t i = 0; i < file.assignmentCount; ++i) {
    if (after[i].value == nullptr || !SameValue(before[i], after[i].read, after[i].value)) {
      return true;
    }
  }
  return false;
}

// test, set and whatif: the values before, the file applied (over the
// overlay but for set), the values after, and the two lines printed.
int ApplyInstance(CtlSession& session, SetFrame& frame, DscOperation operation) {
  const uint32_t count = frame.file.assignmentCount;
  StartValue* before = ReadValues(session, frame.file, frame.before);
  SetSummary summary;
  int exitCode = kCtlExitDrift;
  if (before != nullptr) {
    exitCode = ApplyQuietly(session, frame, operation != DscOperation::kSet, &summary);
  }
  const bool applied = before != nullptr && (operation == DscOperation::kSet || summary.overlayOn);
  StartValue* after = applied ? ReadValues(session, frame.file, frame.after) : nullptr;
  plat::EndWriteOverlay();
  if (after == nullptr) {
    if (before == nullptr || applied) PrintError(session, u"not enough memory");
  } else if (operation == DscOperation::kTest) {
    const bool inState = summary.changedCount == 0 && summary.failureCount == 0 &&
                         !AnyDiffers(frame.file, before, after);
    const int printed =
        PrintStateAndDiff(session, frame.file, before, before, after,
                          inState ? ",\"_inDesiredState\":true" : ",\"_inDesiredState\":false");
    exitCode = printed;  // a printer out of state is a test that ran
  } else {
    const int printed = PrintStateAndDiff(session, frame.file, after, before, after, nullptr);
    if (exitCode == kCtlExitDone) exitCode = printed;
  }
  FreeValues(after, count);
  FreeValues(before, count);
  return exitCode;
}

int RunGet(CtlSession& session, const AssignmentFile& file) {
  auto* value = static_cast<char16_t*>(std::malloc(kCtlValueCapacity * sizeof(char16_t)));
  if (value == nullptr) {
    PrintError(session, u"not enough memory");
    return kCtlExitDrift;
  }
  RunLock lock;
  AcquireRunLock(&lock, kRunLockWaitMilliseconds, nullptr);
  int exitCode = kCtlExitDone;
  if (file.assignmentCount == 0) {
    exitCode = PrintWholeState(session, value);
  } else {
    StartValue* values = ReadValues(session, file, value);
    if (values == nullptr) {
      PrintError(session, u"not enough memory");
      exitCode = kCtlExitDrift;
    } else {
      OpenState(session);
      for (uint32_t i = 0; i < file.assignmentCount; ++i) {
        const char16_t* text = values[i].value != nullptr ? values[i].value : u"";
        if (!PrintState(session, KeyOf(file.assignments[i]), values[i].read, text)) {
          exitCode = kCtlExitDrift;
        }
      }
      PrintAscii(session, "}\n");
      FreeValues(values, file.assignmentCount);
    }
  }
  ReleaseRunLock(&lock);
  std::free(value);
  return exitCode;
}

// Every product printer, or the one the instance names, a line each.
int RunExport(CtlSession& session, const char16_t* printer) {
  auto* names = new (std::nothrow) TextBuffer[kMaxListedPrinters];
  auto* value = static_cast<char16_t*>(std::malloc(kCtlValueCapacity * sizeof(char16_t)));
  int exitCode = kCtlExitDone;
  if (names == nullptr || value == nullptr) {
    PrintError(session, u"not enough memory");
    exitCode = kCtlExitDrift;
  }
  uint32_t count = 0;
  if (exitCode == kCtlExitDone && printer != nullptr) {
    session.options.printer = printer;
    exitCode = ChooseCtlPrinter(session);
    if (exitCode == kCtlExitDone) CopyBounded(names[count++], kTextCapacity, session.printer);
  } else if (exitCode == kCtlExitDone) {
    count = ListProductPrinters(session, names, kMaxListedPrinters);
  }
  for (uint32_t i = 0; i < count; ++i) {
    CopyBounded(session.printer, kTextCapacity, names[i]);
    RunLock lock;
    AcquireRunLock(&lock, kRunLockWaitMilliseconds, nullptr);
    if (PrintWholeState(session, value) != kCtlExitDone) exitCode = kCtlExitDrift;
    ReleaseRunLock(&lock);
  }
  std::free(value);
  delete[] names;
  return exitCode;
}

bool OperationNamed(const char16_t* name, DscOperation* operation) {
  for (const DscOperationName& row : kDscOperations) {
    if (TextEquals(row.name, name)) {
      *operation = row.operation;
      return true;
    }
  }
  return false;
}

// get, test, set and whatif on the printer the instance names.
int RunOnPrinter(CtlSession& session, SetFrame& frame, DscOperation operation,
                 const char16_t* printer) {
  if (printer == nullptr || printer[0] == 0) {
    PrintError(session, u"the instance names no printer (\"printer\": NAME)");
    return kCtlExitBadInput;
  }
  session.options.printer = printer;
  if (operation == DscOperation::kGet) {
    const int chosen = ChooseCtlPrinter(session);
    return chosen == kCtlExitDone ? RunGet(session, frame.file) : chosen;
  }
  const int opened = OpenSetFrame(session, &frame);
  return opened == kCtlExitDone ? ApplyInstance(session, frame, operation) : opened;
}

}  // namespace

int RunDscCommand(CtlSession& session) {
  DscOperation operation = DscOperation::kGet;
  if (!OperationNamed(session.options.operands[0], &operation)) {
    PrintError(session, u"%s: not an operation (get, test, set, whatif, export)",
               session.options.operands[0]);
    return kCtlExitBadInput;
  }
  // Only set changes the printer, and logs each key as ovrixctl set does.
  if (operation != DscOperation::kSet) session.logConfigFile[0] = 0;
  SetFrame frame;
  const char16_t* printer = nullptr;
  bool empty = false;
  int exitCode = kCtlExitDone;
  if (!ReadInstance(session, &frame.file, &printer, &empty)) {
    exitCode = (empty && operation == DscOperation::kExport) ? kCtlExitDone : kCtlExitBadInput;
    if (empty && exitCode != kCtlExitDone) PrintError(session, u"no instance on standard input");
  }
  if (exitCode == kCtlExitDone) {
    exitCode = operation == DscOperation::kExport
                   ? RunExport(session, printer)
                   : RunOnPrinter(session, frame, operation, printer);
  }
  CloseSetFrame(&frame);
  return exitCode;
}
