// libFuzzer target: the e-mail loader on arbitrary file bytes. The input is
// email.ini, the line "#####", then emailbody.txt (no separator: no message
// file). Checked on every input:
//  - the record loads; its texts are terminated; with email.ini present the
//    rules after loading hold;
//  - the message text, handed on to a printer without files, is written as
//    FF FE and UTF-16LE and loads back as the same text, unit for unit;
//  - the record saved there loads back with the values it wrote.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "features/email_settings.h"
#include "features/password_scramble.h"
#include "fuzz_machine.h"
#include "platform/emu/emu.h"
#include "platform/platform.h"
#include "util/text.h"

namespace {

constexpr char16_t kFuzzed[] = u"Fuzzed Fax";
constexpr char16_t kClean[] = u"Clean Fax";
constexpr std::string_view kSeparator = "\n#####\n";

[[noreturn]] void Fail(const char* what) { fuzz_machine::Fail("email_loader_fuzz", what, nullptr); }

struct Machine {
  std::string fuzzedFolder;
  std::string cleanFolder;
};

// Made once for the run (fuzz_machine.h).
const Machine& SetUpMachine() {
  static const Machine machine = [] {
    fuzz_machine::MakeMachine("email_loader_fuzz");
    return Machine{fuzz_machine::PrinterHostFolder("email_loader_fuzz", kFuzzed),
                   fuzz_machine::PrinterHostFolder("email_loader_fuzz", kClean)};
  }();
  return machine;
}

using fuzz_machine::EmptyFolder;

void PutFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  emu::NoteTreeChanged();
}

bool Terminated(const TextBuffer& text) { return TextLength(text, kTextCapacity) < kTextCapacity; }

void RequireSound(const EmailRecord& r, bool iniThere) {
  for (const TextBuffer* text : {&r.from, &r.to, &r.cc, &r.bcc, &r.displayname, &r.servername,
                                 &r.username, &r.password, &r.profile, &r.subject, &r.attach}) {
    if (!Terminated(*text)) Fail("text not terminated");
  }
  if (r.body == nullptr && r.bodyLength != 0) Fail("length without a body");
  if (!iniThere) return;
  if (r.method < 0 || r.method > 2) Fail("method");
  if (r.priority < 0 || r.priority > 3) Fail("priority");
  if (r.auth < 0 || r.auth > 4) Fail("auth");
  if (r.maxsize < 0 || r.maxsize > 10) Fail("maxsize");
  if (r.encoding < 0 || r.encoding > 22) Fail("encoding");
  if (r.maxfiles < 0 || r.maxfiles > 500) Fail("maxfiles");
  if (r.method == 0 && r.mxautosettings != 0 && (r.port != 25 || r.ssl != 0 || r.auth != 0)) {
    Fail("automatic settings");
  }
}

// The written integers come back; port, ssl and auth as the automatic
// settings of the clean printer (mxautosettings 1) make them.
void RequireReloaded(const EmailRecord& saved, const EmailRecord& back) {
  const bool automatic = saved.method == 0;
  if (back.enable != saved.enable || back.method != saved.method ||
      back.port != (automatic ? 25 : saved.port) || back.ssl != (automatic ? 0 : saved.ssl) ||
      back.auth != (automatic ? 0 : saved.auth) || back.priority != saved.priority ||
      back.encoding != saved.encoding || back.zip != saved.zip || back.maxsize != saved.maxsize ||
      back.deletefiles != saved.deletefiles || back.sharedsession != saved.sharedsession) {
    Fail("saved integers do not load back");
  }
  // Stored scrambled, any password that fits comes back exactly.
  if (TextLength(saved.password, kTextCapacity) <= kLongestScrambledPassword &&
      !TextEquals(saved.password, back.password)) {
    Fail("saved password does not load back");
  }
  if ((saved.body == nullptr) != (back.body == nullptr)) Fail("message text lost or made up");
  if (saved.body == nullptr) return;
  if (back.bodyLength != saved.bodyLength ||
      std::u16string_view(back.body, back.bodyLength) !=
          std::u16string_view(saved.body, saved.bodyLength)) {
    Fail("message text changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Machine& machine = SetUpMachine();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(kSeparator);
  EmptyFolder(machine.fuzzedFolder);
  EmptyFolder(machine.cleanFolder);
  PutFile(machine.fuzzedFolder + "/email.ini", input.substr(0, split));
  if (split != std::string_view::npos) {
    PutFile(machine.fuzzedFolder + "/emailbody.txt", input.substr(split + kSeparator.size()));
  }
  EmailRecord* record = LoadEmailSettings(kFuzzed);
  if (record == nullptr) Fail("no record");
  RequireSound(*record, true);
  SaveEmailSettings(kClean, *record, record->body, record->bodyLength);
  EmailRecord* back = LoadEmailSettings(kClean);
  if (back == nullptr) Fail("no record after the save");
  RequireSound(*back, true);
  RequireReloaded(*record, *back);
  ReleaseEmailSettings(back);
  ReleaseEmailSettings(record);
  return 0;
}
