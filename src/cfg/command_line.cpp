// Parsing of the tool's command line: joining the arguments, removing flags
// and splitting off the one assignment "section.key=value".
#include "cfg/command_line.h"

#include "platform/platform.h"

namespace {

constexpr size_t kMinimumCommandLength = 3;  // shorter texts ask for nothing
constexpr const char16_t* kHelpFlags[] = {u"-help", u"-examples", u"-example"};

}  // namespace

// Arguments after the program name, each behind one blank.
void JoinArguments(int argumentCount, char16_t* const* arguments, char16_t* out) {
  out[0] = 0;
  if (arguments == nullptr) return;
  for (int i = 1; i < argumentCount; ++i) {
    AppendBounded(out, kTextCapacity, u" ");
    if (arguments[i] != nullptr) AppendBounded(out, kTextCapacity, arguments[i]);
  }
}

// Flags may stand anywhere, even inside a word; all their occurrences go.
bool TakeFlag(char16_t* text, const char16_t* flag) {
  if (FindNoCase(text, flag) == nullptr) return false;
  ReplaceNoCase(text, flag, u"", kTextCapacity);
  return true;
}

// The separator is the last '=' after the first character; the key is the
// word that holds the last full stop before it.
bool SplitAssignment(char16_t* text, char16_t* key, char16_t* value) {
  key[0] = 0;
  value[0] = 0;
  const size_t length = TextLength(text, kTextCapacity);
  if (length <= kMinimumCommandLength) return false;

  size_t equals = length - 1;
  while (equals >= 1 && text[equals] != u'=') --equals;
  if (equals == 0) return false;
  CopyBounded(value, kTextCapacity, text + equals + 1);
  TrimBlanks(value);
  text[equals] = 0;

  size_t stop = equals - 1;
  while (stop >= 1 && text[stop] != u'.') --stop;
  if (stop == 0) return false;

  size_t start = stop;
  while (start > 0 && text[start] != u' ') --start;
  CopyBounded(key, kTextCapacity, text + start);
  TrimBlanks(key);
  text[start] = 0;
  TrimBlanks(text);
  return true;
}

// Quotes become blanks, help requests and texts too short end the run, the
// flags come out in a fixed order, then the assignment.
bool ParseCommandText(char16_t* text, CommandRequest* request) {
  *request = CommandRequest{};
  text[kTextCapacity - 1] = 0;
  ReplaceChar(text, u'"', u' ');
  plat::PathRemoveBlanksW(text);
  if (TextLength(text) < kMinimumCommandLength) return false;
  for (const char16_t* flag : kHelpFlags) {
    if (FindNoCase(text, flag) != nullptr) return false;
  }

  request->show = TakeFlag(text, u"-show");
  TakeFlag(text, u"-silent");  // accepted, and without effect
  request->setDefault = TakeFlag(text, u"-setdefault");
  plat::PathRemoveBlanksW(text);

  request->assignment = SplitAssignment(text, request->key, request->value);
  if (!request->setDefault && !request->show && !request->assignment) return false;
  CopyBounded(request->printerName, kTextCapacity, text);
  return true;
}
