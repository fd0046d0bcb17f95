// The key reference table, included from the file the build makes of the
// document.
#include "ctl/key_reference.h"

#include "util/text.h"

namespace {

constexpr KeyReference kKeyReference[] = {
#include "ctl_key_reference.inc"
};

}  // namespace

const KeyReference* FindKeyReference(const char16_t* rowKey) {
  for (const KeyReference& row : kKeyReference) {
    if (TextEquals(row.key, rowKey)) return &row;
  }
  return nullptr;
}
