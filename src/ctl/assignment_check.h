// The keys of a file of assignments, looked up in the key table before
// anything is applied.
#pragma once

#include "ctl/assignment_file.h"

// Adds a fault for each line whose key matches no setting, and for each
// line that names a setting an earlier line named already (by the same or
// the other name, the same instance of a numbered key). True when every key
// is good.
bool CheckAssignmentKeys(AssignmentFile* file);
