// Loading and saving the emulated spooler's files, and the result packer
// shared by the spooler calls. The files are line-based "key=value" text in
// UTF-8; values escape '%' and control characters as %XX so that any name
// survives a round trip, and device modes are written as hex.
#include "platform/emu/spooler_store.h"

#include <sys/stat.h>

#include <cstring>

namespace emu {
namespace {

// Output hex is lowercase; HexValue reads either case.
constexpr char kHexDigits[] = "0123456789abcdef";

// Gives -1 for anything that is not a hex digit, and callers reject on that.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text value of a line: UTF-8 with '%', control characters and DEL escaped.
std::string EscapeText(const std::u16string& text) {
  std::string utf8 = ToUtf8(text.c_str());
  std::string out;
  out.reserve(utf8.size());
  for (unsigned char c : utf8) {
    // Works on UTF-8 bytes, so multi-byte characters (all bytes 0x80 and up) pass through
    // unchanged. Example: a tab becomes %09 and '%' becomes %25. Escaping newlines keeps each
    // value on one line, which ForEachLine needs.
    if (c < 0x20 || c == 0x7F || c == '%') {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Inverse of EscapeText; a '%' that is not followed by two hex digits is kept as a literal
// character.
std::u16string UnescapeText(const std::string& value) {
  std::string utf8;
  utf8.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
        HexValue(value[i + 2]) >= 0) {
      char c = static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
      if (c != '\0') utf8 += c;  // a NUL would cut the name short: drop it
      i += 2;
    } else {
      utf8 += value[i];
    }
  }
  return FromUtf8(utf8);
}

// Two digits per byte, high nibble first: byte 0xA3 becomes "a3".
std::string ToHex(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
  }
  return out;
}

// Hex back to bytes; anything malformed gives no bytes at all.
std::string FromHex(const std::string& hex) {
  // An odd length or any bad digit rejects the whole value. Callers treat the resulting empty
  // string as no device mode.
  if (hex.size() % 2 != 0) return {};
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = HexValue(hex[i]);
    int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) return {};
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

// A decimal 32-bit integer; false for anything else (no partial reads).
bool ParseInt32(const std::string& text, size_t* pos, int32_t* value) {
  // Skips leading spaces and reads an optional minus sign and then digits. *pos and *value change
  // only on success.
  size_t i = *pos;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  size_t digitsStart = i;
  int64_t result = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    result = result * 10 + (text[i] - '0');
    // Stopping once the magnitude passes 2^31 keeps the int64 accumulator from overflowing on long
    // digit runs, while still letting "-2147483648" through.
    if (result > 2147483648LL) return false;
    ++i;
  }
  if (i == digitsStart) return false;
  if (negative) result = -result;
  // Range check after the sign: "2147483648" fails, "-2147483648" passes.
  if (result > INT32_MAX || result < INT32_MIN) return false;
  *value = static_cast<int32_t>(result);
  *pos = i;
  return true;
}

// Needs exactly count space-separated integers, with trailing spaces allowed. Example: "10 20"
// passes for count 2, and "10 20 30" fails.
bool ParseInts(const std::string& text, int32_t* values, size_t count) {
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!ParseInt32(text, &pos, &values[i])) return false;
  }
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos == text.size();
}

// Calls line(key, value) for each "key=value" line and section(name) for each
// "[name]" line; other lines are ignored.
template <typename OnSection, typename OnLine>
void ForEachLine(const std::string& bytes, OnSection section, OnLine line) {
  // Splits on '\n' and strips one trailing '\r', so CRLF files read the same as LF files.
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string text = bytes.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    start = end + 1;
    // Headers are tested before the '=' search, so "[a=b]" counts as a section.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      section(text.substr(1, text.size() - 2));
      continue;
    }
    size_t equals = text.find('=');
    // Lines with no '=' are skipped, and so are '#' comments even when they contain one. An empty
    // line has no '=', so text[0] is never read on it.
    if (equals == std::string::npos || text[0] == '#') continue;
    line(text.substr(0, equals), text.substr(equals + 1));
  }
}

// The path is rebuilt on each call from the current Root().
std::string FilePath(const char* name) { return SpoolerFolder() + "/" + name; }

// A missing or unreadable file reads as empty, so a machine without spooler files loads an empty
// state.
std::string ReadFileOrEmpty(const char* name) {
  std::string bytes;
  if (!ReadWholeFile(FilePath(name), &bytes)) bytes.clear();
  return bytes;
}

// Nameless records and case-insensitive duplicates are dropped, so the first record with a name
// wins.
bool AddPrinterRecord(SpoolerState& state, SpoolPrinter& printer) {
  if (printer.name.empty() || FindPrinter(state, printer.name.c_str()) != nullptr) return false;
  // A bad stored device mode is cleared rather than dropping the printer.
  if (!IsValidDevMode(printer.devMode8)) printer.devMode8.clear();
  if (!IsValidDevMode(printer.devMode9)) printer.devMode9.clear();
  state.printers.push_back(printer);
  return true;
}

// Keys collect into current, and finish commits the previous record at each header and at the end
// of the file.
void LoadPrinters(SpoolerState& state) {
  SpoolPrinter current;
  bool open = false;
  auto finish = [&] {
    if (open) AddPrinterRecord(state, current);
    current = SpoolPrinter{};
    open = false;
  };
  ForEachLine(
      ReadFileOrEmpty("printers.txt"),
      [&](const std::string& section) {
        finish();
        // Only [printer] sections collect keys; keys before the first header or in other sections
        // are ignored.
        open = section == "printer";
      },
      [&](const std::string& key, const std::string& value) {
        if (!open) return;
        if (key == "name") current.name = UnescapeText(value);
        else if (key == "driver") current.driverName = UnescapeText(value);
        else if (key == "datafile") current.dataFile = UnescapeText(value);
        else if (key == "kind") current.connection = value == "connection";
        else if (key == "devmode8") current.devMode8 = FromHex(value);
        else if (key == "devmode9") current.devMode9 = FromHex(value);
      });
  finish();
}

// A form is kept only when it has a name, a size line that parsed, and no earlier duplicate. An
// area that fails to parse keeps its default value.
void LoadForms(SpoolerState& state) {
  SpoolForm current;
  bool open = false;
  bool sized = false;
  auto finish = [&] {
    if (open && sized && !current.name.empty() && FindForm(state, current.name.c_str()) == nullptr)
      state.forms.push_back(current);
    current = SpoolForm{};
    open = sized = false;
  };
  ForEachLine(
      ReadFileOrEmpty("forms.txt"),
      [&](const std::string& section) {
        finish();
        open = section == "form";
      },
      [&](const std::string& key, const std::string& value) {
        if (!open) return;
        if (key == "name") {
          current.name = UnescapeText(value);
        } else if (key == "size") {
          int32_t v[2];
          // A later bad size line resets sized, which drops the whole form.
          sized = ParseInts(value, v, 2);
          if (sized) current.size = {v[0], v[1]};
        } else if (key == "area") {
          int32_t v[4];
          if (ParseInts(value, v, 4)) current.imageableArea = {v[0], v[1], v[2], v[3]};
        }
      });
  finish();
}

// Section headers are ignored, and the last default= line wins.
void LoadUser(SpoolerState& state) {
  ForEachLine(
      ReadFileOrEmpty("user.txt"), [](const std::string&) {},
      [&](const std::string& key, const std::string& value) {
        if (key == "default") state.defaultPrinter = UnescapeText(value);
      });
  // A default that names no installed printer means no default.
  if (FindPrinter(state, state.defaultPrinter.c_str()) == nullptr) state.defaultPrinter.clear();
}

// Writes the format LoadPrinters reads. Empty device modes are left out and load back as empty.
std::string PrintersText(const SpoolerState& state) {
  std::string out = "# Print queues of the emulated machine\n";
  for (const SpoolPrinter& p : state.printers) {
    out += "\n[printer]\nname=" + EscapeText(p.name) + "\ndriver=" + EscapeText(p.driverName) +
           "\ndatafile=" + EscapeText(p.dataFile) +
           "\nkind=" + (p.connection ? "connection" : "local") + "\n";
    if (!p.devMode8.empty()) out += "devmode8=" + ToHex(p.devMode8) + "\n";
    if (!p.devMode9.empty()) out += "devmode9=" + ToHex(p.devMode9) + "\n";
  }
  return out;
}

// Size and area are written as space-separated decimals, matching the counts of 2 and 4 that
// LoadForms parses.
std::string FormsText(const SpoolerState& state) {
  std::string out = "# User forms of the emulated machine, sizes in thousandths of a millimetre\n";
  for (const SpoolForm& f : state.forms) {
    const plat::RectL& a = f.imageableArea;
    out += "\n[form]\nname=" + EscapeText(f.name) + "\nsize=" + std::to_string(f.size.cx) + " " +
           std::to_string(f.size.cy) + "\narea=" + std::to_string(a.left) + " " +
           std::to_string(a.top) + " " + std::to_string(a.right) + " " + std::to_string(a.bottom) +
           "\n";
  }
  return out;
}

// Every change touches one file (removing a printer also its default, which
// a load ignores once the printer is gone), so writing only the files whose
// text changed keeps the state consistent when a write fails.
bool WriteIfChanged(const char* name, const std::string& text) {
  // An unchanged file is not rewritten; a failed read falls through to the write.
  std::string current;
  if (ReadWholeFile(FilePath(name), &current) && current == text) return true;
  return WriteWholeFile(FilePath(name), text);
}

}  // namespace

// Makes each prefix that ends at a '/' or at the end of the path. Example: "/a/b" tries "/a", then
// "/a/b". Starting at 1 skips an empty prefix before a leading '/'.
bool MakeHostFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string prefix = path.substr(0, pos);
    struct stat info;
    if (stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    const int made = g_host.mkdir(prefix.c_str(), 0755);
    NoteTreeChanged();
    // NoteTreeChanged runs after each mkdir attempt, including one that failed, before its result
    // is checked.
    if (made != 0) return false;
  }
  return true;
}

std::string SpoolerFolder() { return Root() + "/system/spooler"; }

namespace {

// The state as last loaded, kept while the run cache is on, the tree
// unchanged and the spooler not saved since.
struct KeptSpooler {
  // valid is set only by a load made while the run cache is on; generation is the
  // RunCacheGeneration seen at that load.
  bool valid = false;
  uint64_t generation = 0;
  SpoolerState state;
};

KeptSpooler& Kept() {
  static KeptSpooler kept;
  return kept;
}

}  // namespace

SpoolerState LoadSpooler() {
  KeptSpooler& kept = Kept();
  // Returns a copy, so callers may change their state without touching the kept one.
  if (RunCacheEnabled() && kept.valid && kept.generation == RunCacheGeneration()) return kept.state;
  SpoolerState state;
  LoadPrinters(state);
  LoadForms(state);
  LoadUser(state);
  // With the cache off, valid becomes false and the next load reads the files again.
  kept.valid = RunCacheEnabled();
  kept.generation = RunCacheGeneration();
  if (kept.valid) kept.state = state;
  return state;
}

bool SaveSpooler(const SpoolerState& state) {
  // Invalidated first, so even a failed save makes the next load reread the files.
  Kept().valid = false;
  if (!MakeHostFolders(SpoolerFolder())) {
    SetLastError(plat::kErrorAccessDenied);
    return false;
  }
  std::string user =
      "# The user's printer settings\ndefault=" + EscapeText(state.defaultPrinter) + "\n";
  // Written in the order printers, forms, user; && stops at the first failed write and leaves the
  // later files untouched.
  return WriteIfChanged("printers.txt", PrintersText(state)) &&
         WriteIfChanged("forms.txt", FormsText(state)) && WriteIfChanged("user.txt", user);
}

// A null name never matches.
bool SameName(const std::u16string& a, const char16_t* b) {
  return b != nullptr && plat::lstrcmpiW(a.c_str(), b) == 0;
}

SpoolPrinter* FindPrinter(SpoolerState& state, const char16_t* name) {
  // A null or empty name matches no printer, so LoadUser also clears an empty default.
  if (name == nullptr || name[0] == u'\0') return nullptr;
  for (SpoolPrinter& p : state.printers) {
    if (SameName(p.name, name)) return &p;
  }
  return nullptr;
}

SpoolForm* FindForm(SpoolerState& state, const char16_t* name) {
  if (name == nullptr || name[0] == u'\0') return nullptr;
  for (SpoolForm& f : state.forms) {
    if (SameName(f.name, name)) return &f;
  }
  return nullptr;
}

// The byte count must equal dmSize plus dmDriverExtra exactly. Example: dmSize 220 with 100 extra
// bytes needs 320 bytes.
bool IsValidDevMode(const std::string& bytes) {
  if (bytes.size() < kMinDevModeSize) return false;
  plat::DevModeW head;
  std::memcpy(&head, bytes.data(), kMinDevModeSize);
  return head.dmSize >= kMinDevModeSize && head.dmSize <= kMaxDevModeSize &&
         bytes.size() == size_t{head.dmSize} + head.dmDriverExtra;
}

// Copies dmSize plus dmDriverExtra bytes from the caller's memory. A null pointer or an
// out-of-range dmSize gives an empty string, which SetPrinterW reads as no device mode.
std::string CopyDevMode(const plat::DevModeW* devMode) {
  if (devMode == nullptr) return {};
  uint16_t size = devMode->dmSize;
  if (size < kMinDevModeSize || size > kMaxDevModeSize) return {};
  return std::string(reinterpret_cast<const char*>(devMode), size_t{size} + devMode->dmDriverExtra);
}

// tail advances even when base is null, so the sizing pass and the filling pass compute the same
// offsets.
char16_t* Packer::String(const std::u16string& text) {
  // Rounds tail up to an even offset for char16_t: 5 becomes 6.
  tail = (tail + 1) & ~uint64_t{1};
  uint64_t offset = tail;
  tail += (text.size() + 1) * sizeof(char16_t);
  if (base == nullptr) return nullptr;
  auto* out = reinterpret_cast<char16_t*>(base + offset);
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  out[text.size()] = u'\0';
  return out;
}

plat::DevModeW* Packer::DevMode(const std::string& bytes) {
  // An empty device mode gives null and takes no space.
  if (bytes.empty()) return nullptr;
  // Device modes start on an 8-byte boundary: tail 13 becomes 16.
  tail = (tail + 7) & ~uint64_t{7};
  uint64_t offset = tail;
  tail += bytes.size();
  if (base == nullptr) return nullptr;
  std::memcpy(base + offset, bytes.data(), bytes.size());
  return reinterpret_cast<plat::DevModeW*>(base + offset);
}

// needed is required. A null buffer is allowed only with size 0, as a query for the size.
bool CheckResultArguments(const uint8_t* buffer, uint32_t size, const uint32_t* needed) {
  if (needed == nullptr) {
    SetLastError(kErrorNullReference);
    return false;
  }
  if (buffer == nullptr && size != 0) {
    SetLastError(kErrorInvalidUserBuffer);
    return false;
  }
  return true;
}

}  // namespace emu
