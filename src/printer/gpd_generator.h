// Rewrites a printer description file from a generator request.
#pragma once

#include <cstdint>

#include "printer/gpd_request.h"

// The user forms of a regenerated PaperSize feature change on
// request->printername only once the new file has replaced the old one.
// Returns -1 when the description file is missing, empty or unreadable or
// memory runs out, -2 when it could not be replaced (the request's report
// names the call and its error), 0 otherwise.
constexpr int32_t kGpdNotReplaced = -2;
int32_t GenerateGpdFile(GeneratorRequest* request);
