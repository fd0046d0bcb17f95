// The emulated machine's registry: string values kept in one readable text
// file, <root>/system/registry.txt. The file holds "[ROOT\key]" lines, each
// followed by "name=value" lines ("@" is the key's default value); '%' starts
// a two-digit hex escape for '%', CR, LF and, in key and value names, '=',
// '[' and ']'. Keys and value names match without regard to letter case.
// The file is read for every call and replaced whole on every change.
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "platform/platform.h"

namespace emu {
namespace {

struct RegValue {
  std::u16string name;
  std::u16string text;
};
struct RegKey {
  std::u16string path;  // "HKEY_LOCAL_MACHINE\Software\..."
  std::vector<RegValue> values;
};

std::string RegistryFile() { return Root() + "/system/registry.txt"; }

std::u16string KeyPath(plat::RegRoot root, const char16_t* subKey) {
  std::u16string path =
      root == plat::RegRoot::LocalMachine ? u"HKEY_LOCAL_MACHINE" : u"HKEY_CURRENT_USER";
  if (subKey != nullptr && *subKey != 0) {
    path += u'\\';
    path += subKey;
  }
  return path;
}

std::u16string_view ValueName(const char16_t* name) {
  return name == nullptr || *name == 0 ? std::u16string_view(u"@") : std::u16string_view(name);
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::string Escape(const std::u16string& text, bool isName) {
  std::string out;
  for (char c : ToUtf8(text.c_str())) {
    const bool special =
        c == '%' || c == '\r' || c == '\n' || (isName && (c == '=' || c == '[' || c == ']'));
    if (special) {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[(static_cast<unsigned char>(c) >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::u16string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      const int byte = HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]);
      if (byte != 0) out += static_cast<char>(byte);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return FromUtf8(out);
}

// The store as last read or written, kept while the run cache is on and the
// tree unchanged.
struct KeptStore {
  uint64_t generation = 0;
  std::vector<RegKey> keys;
};

KeptStore& Kept() {
  static KeptStore kept;
  return kept;
}

void Keep(const std::vector<RegKey>& keys) {
  if (!RunCacheEnabled()) return;
  Kept().generation = RunCacheGeneration();
  Kept().keys = keys;
}

std::vector<RegKey> Read();

// The store for reading, from the run cache when it holds it, without a
// copy; valid until the next call into the registry.
const std::vector<RegKey>& View() {
  if (RunCacheEnabled() && Kept().generation == RunCacheGeneration()) return Kept().keys;
  static std::vector<RegKey> fresh;
  fresh = Read();
  Keep(fresh);
  return fresh;
}

// A copy of the store, for a change.
std::vector<RegKey> Load() { return View(); }

// Reads the store; a missing file is an empty registry. Lines that fit no
// form are skipped.
std::vector<RegKey> Read() {
  std::vector<RegKey> keys;
  std::string bytes;
  if (!ReadWholeFile(RegistryFile(), &bytes)) return keys;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      keys.push_back({Unescape(line.substr(1, line.size() - 2)), {}});
    } else if (const size_t equals = line.find('=');
               equals != std::string::npos && equals > 0 && !keys.empty()) {
      keys.back().values.push_back(
          {Unescape(line.substr(0, equals)), Unescape(line.substr(equals + 1))});
    }
  }
  return keys;
}

bool Save(const std::vector<RegKey>& keys) {
  const std::string folder = Root() + "/system";
  if (g_host.mkdir(folder.c_str(), 0777) == 0) {
    NoteTreeChanged();
  } else if (errno != EEXIST) {
    SetErrorFromErrno(errno, folder);
    return false;
  }
  std::string text =
      "; Registry of the emulated machine: [key], then name=value (@ = default value).\n";
  for (const RegKey& key : keys) {
    text += "[" + Escape(key.path, true) + "]\n";
    for (const RegValue& value : key.values) {
      text += Escape(value.name, true) + "=" + Escape(value.text, false) + "\n";
    }
  }
  if (!WriteWholeFile(RegistryFile(), text)) return false;
  Keep(keys);
  return true;
}

RegKey* FindKey(std::vector<RegKey>& keys, const std::u16string& path) {
  for (RegKey& key : keys) {
    if (SameName(key.path, path)) return &key;
  }
  return nullptr;
}

// The key root\subKey, found without building its path.
const RegKey* FindKey(const std::vector<RegKey>& keys, plat::RegRoot root, const char16_t* subKey) {
  const std::u16string_view rootName =
      root == plat::RegRoot::LocalMachine ? u"HKEY_LOCAL_MACHINE" : u"HKEY_CURRENT_USER";
  const std::u16string_view sub = subKey != nullptr ? subKey : u"";
  const size_t length = sub.empty() ? rootName.size() : rootName.size() + 1 + sub.size();
  for (const RegKey& key : keys) {
    const std::u16string_view path = key.path;
    if (path.size() != length || !SameName(path.substr(0, rootName.size()), rootName)) continue;
    if (sub.empty() ||
        (path[rootName.size()] == u'\\' && SameName(path.substr(rootName.size() + 1), sub))) {
      return &key;
    }
  }
  return nullptr;
}

}  // namespace

bool RegSetValue(plat::RegRoot root, const char16_t* subKey, const char16_t* valueName,
                 const char16_t* text) {
  std::vector<RegKey> keys = Load();
  const std::u16string path = KeyPath(root, subKey);
  const std::u16string name(ValueName(valueName));
  RegKey* key = FindKey(keys, path);
  if (key == nullptr) {
    if (text == nullptr) return true;
    keys.push_back({path, {}});
    key = &keys.back();
  }
  for (size_t i = 0; i < key->values.size(); ++i) {
    if (SameName(key->values[i].name, name)) {
      if (text == nullptr) key->values.erase(key->values.begin() + static_cast<ptrdiff_t>(i));
      else key->values[i].text = text;
      return Save(keys);
    }
  }
  if (text == nullptr) return true;
  key->values.push_back({name, text});
  return Save(keys);
}

bool RegDeleteKey(plat::RegRoot root, const char16_t* subKey) {
  std::vector<RegKey> keys = Load();
  const std::u16string path = KeyPath(root, subKey);
  const size_t before = keys.size();
  std::erase_if(keys, [&](const RegKey& key) {
    return SameName(key.path, path) ||
           (key.path.size() > path.size() && key.path[path.size()] == u'\\' &&
            SameName(key.path.substr(0, path.size()), path));
  });
  return keys.size() == before || Save(keys);
}

}  // namespace emu

int32_t plat::RegGetValueW(RegRoot root, const char16_t* subKey, const char16_t* valueName,
                           char16_t* out, uint32_t* bytes) {
  if (out != nullptr && bytes == nullptr) return static_cast<int32_t>(kErrorInvalidParameter);
  const std::vector<emu::RegKey>& keys = emu::View();
  const emu::RegKey* key = emu::FindKey(keys, root, subKey);
  if (key == nullptr) return static_cast<int32_t>(kErrorFileNotFound);
  const std::u16string_view name = emu::ValueName(valueName);
  for (const emu::RegValue& value : key->values) {
    if (!emu::SameName(value.name, name)) continue;
    const uint64_t needed = (value.text.size() + 1) * sizeof(char16_t);
    if (needed > UINT32_MAX - sizeof(char16_t)) return static_cast<int32_t>(kErrorNotEnoughMemory);
    if (bytes == nullptr) return static_cast<int32_t>(kErrorSuccess);
    // A size query or a short buffer is answered with one character more
    // than the value takes, as Windows does (room for a terminator it may
    // have to add); a successful read gives the size used.
    const uint32_t offered = *bytes;
    if (out == nullptr || offered < needed) {
      *bytes = static_cast<uint32_t>(needed + sizeof(char16_t));
      return static_cast<int32_t>(out == nullptr ? kErrorSuccess : kErrorMoreData);
    }
    *bytes = static_cast<uint32_t>(needed);
    value.text.copy(out, value.text.size());
    out[value.text.size()] = 0;
    return static_cast<int32_t>(kErrorSuccess);
  }
  return static_cast<int32_t>(kErrorFileNotFound);
}
