// The emulated WritePrivateProfileStringW. Like Windows it edits a file in
// place: a write changes, inserts or removes only the lines it is about and
// keeps every other byte, the file's encoding and its line ends. New lines
// end in CR LF. The new file replaces the old one whole, never half-written.
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/emu/emu.h"
#include "platform/emu/profile.h"
#include "platform/os_calls.h"
#include "platform/platform.h"

namespace emu::profile {
namespace {

// One edit: the text units [from, to) are replaced by `insert`.
struct Edit {
  uint32_t from;
  uint32_t to;
  std::u16string insert;
};

bool Apply(const std::string& hostPath, const File& file, const Edit& edit) {
  std::string bytes = file.bytes.substr(0, ByteOffset(file, edit.from));
  bytes += Encode(file, edit.insert);
  bytes.append(file.bytes, ByteOffset(file, edit.to));
  if (!WriteWholeFile(hostPath, bytes)) return false;
  Store(hostPath, std::move(bytes));
  return true;
}

uint32_t FirstEntryLine(const Section& section) {
  return section.named ? section.firstLine + 1 : section.firstLine;
}

// Where a new line goes at text offset `at`: after a line end, else behind one.
Edit InsertLineAt(const File& file, uint32_t at, const std::u16string& line) {
  bool afterLineEnd = at == 0 || file.text[at - 1] == u'\r' || file.text[at - 1] == u'\n';
  std::u16string insert = afterLineEnd ? u"" : u"\r\n";
  insert += line;
  insert += u"\r\n";
  return Edit{at, at, std::move(insert)};
}

std::u16string EntryText(const char16_t* key, const char16_t* value) {
  std::u16string text(TrimLeading(key));
  text.push_back(u'=');
  text.append(TrimLeading(value));
  return text;
}

// Whether a write of newValue leaves the entry as it stands: the value read
// back is the same, or the edit would put back the very text it replaces (a
// value ending in blanks, which reads back without them).
bool HoldsValue(const File& file, const Line& line, std::u16string_view newValue) {
  if (!line.hasValue) return false;
  return ValueOf(file, line) == newValue ||
         Span(file, line.valueBegin, line.contentEnd) == newValue;
}

// The edit that sets key=value in the section (which exists); false when the
// key already holds exactly that value.
bool SetInSection(const File& file, uint32_t s, const char16_t* key, const char16_t* value,
                  Edit* edit) {
  std::u16string_view newValue = TrimLeading(value);
  int32_t found = FindKey(file, s, Trim(key));
  if (found >= 0) {
    const Line& line = file.lines[static_cast<uint32_t>(found)];
    if (HoldsValue(file, line, newValue)) return false;
    if (line.hasValue) {
      *edit = Edit{line.valueBegin, line.contentEnd, std::u16string(newValue)};
    } else {
      *edit = Edit{line.nameEnd, line.contentEnd, u"=" + std::u16string(newValue)};
    }
    return true;
  }
  const Section& section = file.sections[s];
  uint32_t last = section.named ? section.firstLine : section.lineEnd;
  for (uint32_t i = FirstEntryLine(section); i < section.lineEnd; ++i) {
    if (file.lines[i].kind != LineKind::Blank) last = i;
  }
  *edit = InsertLineAt(file, file.lines[last].end, EntryText(key, value));
  return true;
}

// The edit for a write; false when the file stays as it is.
bool PlanWrite(const File& file, const char16_t* section, const char16_t* key,
               const char16_t* value, Edit* edit) {
  int32_t s = FindSection(file, Trim(section));
  if (key == nullptr) {  // remove the section with all its lines
    if (s < 0) return false;
    const Section& found = file.sections[static_cast<uint32_t>(s)];
    if (found.firstLine == found.lineEnd) return false;
    *edit = Edit{file.lines[found.firstLine].begin, file.lines[found.lineEnd - 1].end, u""};
    return true;
  }
  if (value == nullptr) {  // remove the key's line
    if (s < 0) return false;
    int32_t line = FindKey(file, static_cast<uint32_t>(s), Trim(key));
    if (line < 0) return false;
    const Line& found = file.lines[static_cast<uint32_t>(line)];
    *edit = Edit{found.begin, found.end, u""};
    return true;
  }
  if (s >= 0) return SetInSection(file, static_cast<uint32_t>(s), key, value, edit);
  std::u16string header = u"[" + std::u16string(TrimLeading(section)) + u"]\r\n";
  *edit =
      InsertLineAt(file, static_cast<uint32_t>(file.text.size()), header + EntryText(key, value));
  return true;
}

}  // namespace
}  // namespace emu::profile

namespace plat {

bool os::WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                    const char16_t* value, const char16_t* file) {
  namespace profile = emu::profile;
  if (section == nullptr) {
    emu::SetLastError(kErrorFileNotFound);
    return false;
  }
  std::string hostPath;
  if (!profile::ProfileHostPath(file, &hostPath)) return false;
  // Refused by a handle in the way even when nothing would change.
  if (!emu::SharingAllows(hostPath, profile::kWriteAccess, profile::kReadWriteSharing))
    return false;
  bool failed = false;
  const profile::File* parsed = profile::Load(hostPath, &failed);
  std::unique_ptr<profile::File> empty;
  if (parsed == nullptr) {
    if (failed) return false;                   // the old contents could not be read
    if (access(hostPath.c_str(), F_OK) == 0) {  // there, but not a readable file
      emu::SetLastError(kErrorAccessDenied);
      return false;
    }
    empty = profile::Parse(std::string());
    parsed = empty.get();
    // Removing from a missing file leaves an empty file behind, as on Windows.
    if (key == nullptr || value == nullptr) {
      return profile::Apply(hostPath, *parsed, profile::Edit{0, 0, u""});
    }
  }
  profile::Edit edit;
  if (!profile::PlanWrite(*parsed, section, key, value, &edit)) return true;
  return profile::Apply(hostPath, *parsed, edit);
}

}  // namespace plat
