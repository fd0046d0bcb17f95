// Reading the paper selection back from arbitrary template bytes (no line
// ends, long lines, unbalanced braces, NUL bytes, repeated options), into an
// include list whose room the first input byte chooses; then the PaperSize
// block written from what was read. The list must stay terminated within its
// room, name each catalogue entry at most once, and the block must balance.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "printer/paper_catalogue.h"
#include "printer/paper_sizes.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every piece of the list is a catalogue name followed by a comma, each name once.
void CheckList(const char16_t* list, size_t capacity) {
  size_t length = 0;
  while (length < capacity && list[length] != 0) ++length;
  Check(length < capacity);
  bool seen[kPaperCatalogueSize] = {};
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    if (list[i] != u',') continue;
    char name[64] = {};
    Check(i - start < sizeof name);
    for (size_t k = start; k < i; ++k) name[k - start] = static_cast<char>(list[k]);
    const int32_t index = FindPaperByAnsiName(name, i - start);
    Check(index >= 0 && !seen[index]);
    seen[index] = true;
    start = i + 1;
  }
  Check(start == length);
}

void CheckBalanced(const GpdOutput& output) {
  size_t opened = 0;
  size_t closed = 0;
  for (size_t i = 0; i < output.length; ++i) {
    opened += output.bytes[i] == '{';
    closed += output.bytes[i] == '}';
  }
  Check(opened > 0 && opened == closed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t capacity = data[0] < 128 ? 1 + data[0] : PaperIncludeCapacity();
  // Exact-size copies, so reading past the template or the texts is caught.
  std::vector<char> bytes(data + 1, data + size);
  std::vector<char16_t> include(capacity, u'\0');
  std::vector<char16_t> defaultText(260, u'\0');
  GeneratorRequest request;
  request.papersizeinclude = include.data();
  request.defpapersize = defaultText.data();
  ReadBackPaperSelection(bytes.data(), bytes.size(), &request, capacity);
  CheckList(include.data(), capacity);
  Check(defaultText[0] == 0 ||
        FindPaperByAnsiName(std::string(defaultText.begin(), defaultText.end()).c_str(),
                            std::char_traits<char16_t>::length(defaultText.data())) >= 0);
  GpdOutput output;
  PaperFormChanges forms;
  WritePaperSizeFeature(&request, MasterUnits{}, &output, &forms);
  Check(!output.failed);
  CheckBalanced(output);
  GpdOutputRelease(&output);
  return 0;
}
