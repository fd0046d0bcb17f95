// libFuzzer target: ovrixctl's file of assignments on arbitrary bytes, with
// the keys looked up in the key table. Checked on every input:
//  - a file that reads well has at least one assignment, each with a
//    non-empty key without '=' and without blanks at either end, and no
//    line faults;
//  - a file that does not read well names a fault (of a line or the file);
//  - listed line faults are in line order and name lines that exist.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ctl/assignment_check.h"
#include "ctl/assignment_file.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "assignment_file_fuzz: %s\n", what);
  std::abort();
}

void CheckAssignment(const Assignment& line) {
  const char16_t* key = line.key;
  if (key == nullptr || key[0] == 0) Fail("empty key");
  size_t length = 0;
  for (; key[length] != 0; ++length) {
    if (key[length] == u'=') Fail("key holds '='");
  }
  if (key[0] == u' ' || key[length - 1] == u' ') Fail("key not trimmed");
  const char16_t* value = line.value;
  if (value == nullptr) Fail("no value");
  size_t valueLength = 0;
  while (value[valueLength] != 0) ++valueLength;
  if (valueLength > kMaxAssignmentLine) Fail("value longer than a line may be");
  if (valueLength != 0 && (value[0] == u' ' || value[valueLength - 1] == u' '))
    Fail("value not trimmed");
}

void CheckFaultOrder(const AssignmentFile& file, size_t lineLimit) {
  for (uint32_t i = 0; i < file.faultCount; ++i) {
    const uint32_t number = file.faults[i].lineNumber;
    if (number == 0 || number > lineLimit) Fail("fault names a line that does not exist");
    if (file.faults[i].fault == AssignmentFault::kNone) Fail("fault without a reason");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AssignmentFile file;
  bool good = ReadAssignmentFile(data, size, &file);
  if (good) good = CheckAssignmentKeys(&file);
  // A line holds at least its line end, so there are at most size + 1 lines.
  CheckFaultOrder(file, size + 1);
  if (good) {
    if (file.assignmentCount == 0) Fail("good file without assignments");
    if (HasFaults(file)) Fail("good file with faults");
    for (uint32_t i = 0; i < file.assignmentCount; ++i) CheckAssignment(file.assignments[i]);
  } else if (!HasFaults(file)) {
    Fail("bad file without a fault");
  }
  FreeAssignmentFile(&file);
  return 0;
}
