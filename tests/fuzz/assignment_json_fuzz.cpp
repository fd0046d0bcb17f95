// libFuzzer target: the JSON form of a file of assignments, and the DSC
// resource's instance, on arbitrary bytes. Checked on every input: a good
// object has assignments, each with a non-empty key and a value, and no
// faults; a bad one names a fault; listed faults name lines that exist; a
// good instance's printer, when named, is terminated text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ctl/assignment_check.h"
#include "ctl/assignment_json.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "assignment_json_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AssignmentFile file;
  bool good = ReadAssignmentJson(data, size, &file);
  if (good) good = CheckAssignmentKeys(&file);
  for (uint32_t i = 0; i < file.faultCount; ++i) {
    const uint32_t line = file.faults[i].lineNumber;
    if (line == 0 || line > size + 1) Fail("fault names a line that does not exist");
  }
  if (good) {
    if (file.assignmentCount == 0 || HasFaults(file)) Fail("good object without assignments");
    for (uint32_t i = 0; i < file.assignmentCount; ++i) {
      const Assignment& line = file.assignments[i];
      if (line.key == nullptr || line.key[0] == 0 || line.value == nullptr) Fail("bad assignment");
    }
  } else if (!HasFaults(file)) {
    Fail("bad object without a fault");
  }
  FreeAssignmentFile(&file);

  const char16_t* printer = nullptr;
  AssignmentFile instance;
  if (ReadInstanceJson(data, size, &instance, &printer)) {
    if (HasFaults(instance)) Fail("good instance with faults");
    size_t length = 0;
    while (printer != nullptr && printer[length] != 0) ++length;  // runs off on a bad pointer
    for (uint32_t i = 0; i < instance.assignmentCount; ++i) {
      const Assignment& line = instance.assignments[i];
      if (line.key == nullptr || line.key[0] == 0 || line.value == nullptr) Fail("bad property");
    }
  } else if (!HasFaults(instance)) {
    Fail("bad instance without a fault");
  }
  FreeAssignmentFile(&instance);
  return 0;
}
