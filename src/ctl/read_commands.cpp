// The commands that only read: keys, get and export. They take the run lock
// so that they see one run's state whole, and write nothing.
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "cfg/key_reading.h"
#include "cfg/run_lock.h"
#include "cfg/setting_keys.h"
#include "ctl/ctl_session.h"
#include "ctl/key_reference.h"
#include "platform/platform.h"
#include "store/locations.h"
#include "util/files.h"

namespace {

// The row's key with N in place of its number mark: watermark.watermark_N.type.
void NumberedKeyPattern(const char16_t* rowKey, char16_t* name) {
  size_t out = 0;
  for (size_t i = 0; rowKey[i] != 0 && out + 1 < kTextCapacity; ++i) {
    if (rowKey[i] == u'%' && rowKey[i + 1] == u'd') {
      name[out++] = u'N';
      ++i;
    } else {
      name[out++] = rowKey[i];
    }
  }
  name[out] = 0;
}

bool HoldsLineBreak(const char16_t* text) {
  for (const char16_t* c = text; *c != 0; ++c) {
    if (*c == u'\r' || *c == u'\n') return true;
  }
  return false;
}

// Keys' values printed as lines of a file or as JSON members; comment lines
// say why a key is left out, and a value that could not be read is noted.
struct Listing {
  CtlSession& session;
  char16_t* value;  // kCtlValueCapacity
  bool first = true;
  bool unreadable = false;
};

void PrintMember(Listing& list, const char16_t* name, const char16_t* value) {
  CtlSession& session = list.session;
  PrintAscii(session, list.first ? "" : ", ");
  PrintJsonString(session, name);
  PrintAscii(session, ": ");
  PrintJsonString(session, value, kCtlValueCapacity);
  list.first = false;
}

void PrintComment(Listing& list, const char16_t* name, const char* why) {
  if (list.session.options.json) return;
  PrintAscii(list.session, "# ");
  PrintText(list.session, name);
  PrintAscii(list.session, why);
}

// asked: the name as the command line gave it, for get; nullptr for the
// table's first name.
void ListValue(Listing& list, KeyReading& reading, const SettingKey& row, int32_t instance,
               const char16_t* asked) {
  TextBuffer name;
  if (asked != nullptr) {
    CopyBounded(name, kTextCapacity, asked);
  } else {
    SettingKeyName(row, instance, name);
  }
  const KeyRead read = row.reader != nullptr
                           ? row.reader(reading, instance, list.value, kCtlValueCapacity)
                           : KeyRead::kAction;
  CtlSession& session = list.session;
  switch (read) {
    case KeyRead::kValue: break;
    case KeyRead::kAbsent:
      if (asked != nullptr) PrintComment(list, name, ": no such instance\n");
      return;
    case KeyRead::kAction: return;
    case KeyRead::kSecret:
      PrintComment(list, name,
                   list.value[0] != 0 ? ": set (passwords are never printed)\n" : ": not set\n");
      return;
    case KeyRead::kUnreadable:
    case KeyRead::kNoMemory:
      PrintError(session, u"%s could not be read", name);
      list.unreadable = true;
      return;
  }
  if (session.options.json) {
    PrintMember(list, name, list.value);
  } else if (HoldsLineBreak(list.value)) {
    PrintComment(list, name, ": holds line breaks, left out (--json carries it)\n");
  } else {
    PrintText(session, name);
    PrintAscii(session, "=");
    PrintText(session, list.value, kCtlValueCapacity);
    PrintAscii(session, "\n");
  }
}

void ListEveryKey(Listing& list, KeyReading& reading) {
  size_t rowCount = 0;
  const SettingKey* rows = SettingKeyTable(&rowCount);
  for (size_t i = 0; i < rowCount; ++i) {
    if (!IsNumberedKey(rows[i].key)) {
      ListValue(list, reading, rows[i], -1, nullptr);
      continue;
    }
    for (int32_t instance = 0; instance < kHighestKeyNumber; ++instance) {
      ListValue(list, reading, rows[i], instance, nullptr);
    }
  }
}

bool StartsWith(const char16_t* text, const char16_t* start) {
  while (*start != 0 && *text == *start) {
    ++text;
    ++start;
  }
  return *start == 0;
}

bool EndsWith(const char16_t* text, const char16_t* end) {
  const size_t length = TextLength(text, kTextCapacity);
  const size_t endLength = TextLength(end, kTextCapacity);
  return length >= endLength && TextEquals(text + length - endLength, end);
}

// The file a key's value lives in, as the key reference names it first
// ("image.ini: image, qfactor", "sentineltemplate.txt (the whole file)");
// false when it names none.
bool StoredFileName(const KeyReference& reference, char16_t* name) {
  const char16_t* stored = reference.stored;
  size_t length = 0;
  while (stored[length] != 0 && stored[length] != u':' && stored[length] != u' ' &&
         length + 1 < kTextCapacity) {
    name[length] = stored[length];
    ++length;
  }
  name[length] = 0;
  return EndsWith(name, u".ini") || EndsWith(name, u".txt");
}

// Where get took a key's value from: the printer's own file; for a file of
// the settings record that the printer does not have yet, the install
// folder's default copy a run would seed it from; else the built-in
// default. Device modes and the description file are read where they live.
const char16_t* ValueSource(const char16_t* printerName, const SettingKey& row) {
  const KeyReference* reference = FindKeyReference(row.key);
  if (reference == nullptr) return u"built-in default";
  if (StartsWith(reference->stored, u"description file")) return u"description file";
  TextBuffer fileName;
  if (!StoredFileName(*reference, fileName)) return u"device mode";
  TextBuffer folder;
  TextBuffer path;
  GetPrinterFolder(printerName, fileName, folder);
  JoinPrinterFile(folder, fileName, path);
  if (path[0] != 0 && FileExists(path)) return u"printer file";
  TextBuffer copy;
  if (row.recordOnly && GetDefaultCopyPath(path, copy) && FileExists(copy)) {
    return u"install default";
  }
  return u"built-in default";
}

// get --json: each key's source beside its value.
void PrintSources(CtlSession& session) {
  size_t rowCount = 0;
  const SettingKey* rows = SettingKeyTable(&rowCount);
  PrintAscii(session, ", \"sources\": {");
  for (uint32_t i = 0; i < session.options.operandCount; ++i) {
    int32_t instance = -1;
    const int32_t row = FindSettingRow(session.options.operands[i], &instance);
    PrintAscii(session, i == 0 ? "" : ", ");
    PrintJsonString(session, session.options.operands[i]);
    PrintAscii(session, ": ");
    PrintJsonString(session, ValueSource(session.printer, rows[row]));
  }
  PrintAscii(session, "}");
}

void OpenSettings(Listing& list, bool header) {
  CtlSession& session = list.session;
  if (!session.options.json) {
    if (!header) return;
    PrintAscii(session, "# printer: ");
    PrintText(session, session.printer);
    PrintAscii(session, "\n");
    return;
  }
  PrintAscii(session, "{\"printer\": ");
  PrintJsonString(session, session.printer);
  PrintAscii(session, ", \"settings\": {");
  list.first = true;
}

void CloseSettings(Listing& list, bool sources) {
  if (!list.session.options.json) return;
  PrintAscii(list.session, "}");
  if (sources) PrintSources(list.session);
  PrintAscii(list.session, "}\n");
}

// Every key the command line names must be one, and a value, before any is read.
bool KeysAreValues(CtlSession& session) {
  bool good = true;
  size_t rowCount = 0;
  const SettingKey* rows = SettingKeyTable(&rowCount);
  for (uint32_t i = 0; i < session.options.operandCount; ++i) {
    int32_t instance = -1;
    const int32_t row = FindSettingRow(session.options.operands[i], &instance);
    if (row < 0) {
      PrintError(session, u"%s: the key matches no setting", session.options.operands[i]);
      good = false;
    } else if (rows[row].reader == ReadNoValue) {
      PrintError(session, u"%s: the key is an action, it holds no value",
                 session.options.operands[i]);
      good = false;
    }
  }
  return good;
}

void ListNamedKeys(Listing& list, KeyReading& reading);

int ReadWith(CtlSession& session, void (*list)(Listing&, KeyReading&), bool header) {
  auto* value = static_cast<char16_t*>(std::malloc(kCtlValueCapacity * sizeof(char16_t)));
  if (value == nullptr) {
    PrintError(session, u"not enough memory");
    return kCtlExitDrift;
  }
  RunLock lock;
  AcquireRunLock(&lock, kRunLockWaitMilliseconds, nullptr);
  Listing listing{session, value};
  KeyReading reading{.printerName = session.printer};
  OpenSettings(listing, header);
  list(listing, reading);
  CloseSettings(listing, list == ListNamedKeys);
  ReleaseKeyReading(&reading);
  ReleaseRunLock(&lock);
  std::free(value);
  return listing.unreadable ? kCtlExitDrift : kCtlExitDone;
}

void ListNamedKeys(Listing& list, KeyReading& reading) {
  size_t rowCount = 0;
  const SettingKey* rows = SettingKeyTable(&rowCount);
  const CtlOptions& options = list.session.options;
  for (uint32_t i = 0; i < options.operandCount; ++i) {
    int32_t instance = -1;
    const int32_t row = FindSettingRow(options.operands[i], &instance);
    ListValue(list, reading, rows[row], instance, options.operands[i]);
  }
}

// The key with its second name, and the reference's kind, place and meaning:
// tab-separated text a line, or JSON.
void PrintKeyRow(CtlSession& session, const SettingKey& row, bool first) {
  TextBuffer name;
  NumberedKeyPattern(row.key, name);
  const KeyReference* reference = FindKeyReference(row.key);
  const char16_t* kind = reference != nullptr ? reference->kind : u"";
  const char16_t* stored = reference != nullptr ? reference->stored : u"";
  const char16_t* meaning = reference != nullptr ? reference->meaning : u"";
  if (!session.options.json) {
    for (const char16_t* field : {static_cast<const char16_t*>(name), row.alias, kind, stored}) {
      PrintText(session, field);
      PrintAscii(session, "\t");
    }
    PrintText(session, meaning, kCtlValueCapacity);
    PrintAscii(session, "\n");
    return;
  }
  PrintAscii(session, first ? "{\"key\": " : ", {\"key\": ");
  PrintJsonString(session, name);
  PrintAscii(session, ", \"alias\": ");
  PrintJsonString(session, row.alias);
  PrintAscii(session, ", \"kind\": ");
  PrintJsonString(session, kind);
  PrintAscii(session, ", \"stored\": ");
  PrintJsonString(session, stored);
  PrintAscii(session, ", \"meaning\": ");
  PrintJsonString(session, meaning, kCtlValueCapacity);
  PrintAscii(session, IsNumberedKey(row.key) ? ", \"instances\": 10" : ", \"instances\": 0");
  PrintAscii(session, row.reader == ReadNoValue ? ", \"value\": false}" : ", \"value\": true}");
}

}  // namespace

int RunKeysCommand(CtlSession& session) {
  size_t rowCount = 0;
  const SettingKey* rows = SettingKeyTable(&rowCount);
  if (session.options.json) PrintAscii(session, "{\"keys\": [");
  for (size_t i = 0; i < rowCount; ++i) PrintKeyRow(session, rows[i], i == 0);
  if (session.options.json) PrintAscii(session, "]}\n");
  return kCtlExitDone;
}

int RunGetCommand(CtlSession& session) {
  if (!session.options.all && !KeysAreValues(session)) return kCtlExitBadInput;
  return ReadWith(session, session.options.all ? ListEveryKey : ListNamedKeys, false);
}

int RunExportCommand(CtlSession& session) {
  if (!session.options.allPrinters) return ReadWith(session, ListEveryKey, true);
  auto* names = new (std::nothrow) TextBuffer[kMaxListedPrinters];
  if (names == nullptr) return kCtlExitDrift;
  const uint32_t count = ListProductPrinters(session, names, kMaxListedPrinters);
  int exitCode = kCtlExitDone;
  for (uint32_t i = 0; i < count; ++i) {
    CopyBounded(session.printer, kTextCapacity, names[i]);
    const int printerExit = ReadWith(session, ListEveryKey, true);
    if (printerExit != kCtlExitDone) exitCode = printerExit;
  }
  delete[] names;
  return exitCode;
}
