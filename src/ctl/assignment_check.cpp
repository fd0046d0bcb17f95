// Key lookup and duplicate detection over a file of assignments.
#include "ctl/assignment_check.h"

#include <cstdlib>

#include "cfg/setting_keys.h"
#include "util/text.h"

namespace {

// One slot per row and instance: -1 (a row without number) and 0..9.
constexpr size_t kSlotsPerRow = 11;

}  // namespace

bool CheckAssignmentKeys(AssignmentFile* file) {
  size_t rowCount = 0;
  SettingKeyTable(&rowCount);
  auto* seen = static_cast<bool*>(std::calloc(rowCount * kSlotsPerRow, sizeof(bool)));
  if (seen == nullptr) {
    file->fileFault = AssignmentFault::kOutOfMemory;
    return false;
  }
  bool good = true;
  for (uint32_t i = 0; i < file->assignmentCount; ++i) {
    Assignment& line = file->assignments[i];
    int32_t instance = -1;
    const int32_t row = FindSettingRow(line.key, &instance);
    line.row = row;
    line.instance = instance;
    AssignmentFault fault = AssignmentFault::kNone;
    if (row < 0) {
      fault = AssignmentFault::kUnknownKey;
    } else if (TextLength(line.value, kMaxAssignedValue + 1) > kMaxAssignedValue) {
      // Cut, it would store something else than the file asks for.
      fault = AssignmentFault::kValueTooLong;
    } else {
      bool& slot =
          seen[static_cast<size_t>(row) * kSlotsPerRow + static_cast<size_t>(instance + 1)];
      if (slot) fault = AssignmentFault::kDuplicateKey;
      slot = true;
    }
    if (fault != AssignmentFault::kNone) {
      AddLineFault(file, line.lineNumber, fault, line.key);
      good = false;
    }
  }
  std::free(seen);
  return good;
}
