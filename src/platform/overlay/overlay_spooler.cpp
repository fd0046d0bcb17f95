// The write overlay for the print spooler: while it is on, device modes set
// on a printer and forms added or deleted are kept in memory, and later
// reads of them see the kept ones. The printer a handle stands for is noted
// when it is opened, with the access asked, which decides whether the
// printer-wide device mode may be set.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os_calls.h"
#include "platform/overlay/overlay_state.h"
#include "platform/platform.h"

namespace plat::overlay {
namespace {

// Looks the handle up among the printers OpenPrinterW noted while the overlay was on. A handle
// opened while it was off, or already closed, gives nullptr. GetPrinterW then falls through to the
// real call, and SetPrinterW fails with ERROR_INVALID_HANDLE.
const OpenedPrinter* FindPrinter(Handle handle) {
  for (const OpenedPrinter& printer : TheState().printers) {
    if (printer.handle == handle) return &printer;
  }
  return nullptr;
}

// Holds at most one entry per printer and level, because SetPrinterW replaces an entry it finds.
// Printer names compare without letter case through SamePath, so "Office" and "OFFICE" share an
// entry, while levels 8 and 9 stay apart.
KeptDevMode* FindDevMode(const std::u16string& printer, uint32_t level) {
  for (KeptDevMode& kept : TheState().devModes) {
    if (kept.level == level && SamePath(kept.printer, printer.c_str())) return &kept;
  }
  return nullptr;
}

// The fixed part a device mode must have, up to its form name.
constexpr size_t kShortestDevMode = offsetof(DevModeW, dmFormName);

// A null device mode gives empty bytes and success, which SetPrinterW reads as "none at this
// level". Otherwise dmSize must lie between the offset of dmFormName and the full structure size.
// The copy takes dmSize + dmDriverExtra bytes so the driver's private data after the public fields
// is kept; a dmSize of N with dmDriverExtra 16 keeps N + 16 bytes.
bool CopyDevMode(const DevModeW* devMode, std::string* bytes) {
  bytes->clear();
  if (devMode == nullptr) return true;
  const size_t size = devMode->dmSize;
  if (size < kShortestDevMode || size > sizeof(DevModeW)) return false;
  bytes->assign(reinterpret_cast<const char*>(devMode), size + devMode->dmDriverExtra);
  return true;
}

// Lays a kept device mode out as GetPrinterW does at levels 8 and 9.
bool PackDevMode(const KeptDevMode& kept, uint8_t* buffer, uint32_t size, uint32_t* needed) {
  // The device mode goes straight after the one record; with empty bytes only the record is needed
  // and pDevMode stays null. *needed is set before the size check, so a sizing call with no buffer
  // learns the size and gets ERROR_INSUFFICIENT_BUFFER.
  const size_t need = sizeof(PrinterInfo8W) + kept.bytes.size();
  if (needed != nullptr) *needed = static_cast<uint32_t>(need);
  if (buffer == nullptr || size < need) return Fail(kErrorInsufficientBuffer);
  auto* info = reinterpret_cast<PrinterInfo8W*>(buffer);
  info->pDevMode = nullptr;
  if (!kept.bytes.empty()) {
    std::copy(kept.bytes.begin(), kept.bytes.end(), buffer + sizeof(PrinterInfo8W));
    info->pDevMode = reinterpret_cast<DevModeW*>(buffer + sizeof(PrinterInfo8W));
  }
  return true;
}

// A null name matches nothing. Names compare through lstrcmpiW, so AddFormW refuses "Letter" while
// "LETTER" is kept.
const KeptForm* FindForm(const char16_t* name) {
  for (const KeptForm& form : TheState().forms) {
    if (name != nullptr && lstrcmpiW(form.name.c_str(), name) == 0) return &form;
  }
  return nullptr;
}

// The machine's forms, copied once before the first change.
bool KeepForms(Handle printer) {
  // Runs a sizing call first, then a filling call with a buffer of that size. The names are copied
  // into the kept list before the buffer is freed, and a form with a null name is kept with an
  // empty one. Once formsKept is set, the kept list stands for the machine's forms in every later
  // form call while the overlay is on.
  State& state = TheState();
  if (state.formsKept) return true;
  uint32_t needed = 0;
  uint32_t count = 0;
  os::EnumFormsW(printer, nullptr, 0, &needed, &count);
  std::string buffer(needed, '\0');
  if (!os::EnumFormsW(printer, reinterpret_cast<uint8_t*>(buffer.data()), needed, &needed,
                      &count)) {
    return false;
  }
  const auto* forms = reinterpret_cast<const FormInfo1W*>(buffer.data());
  for (uint32_t i = 0; i < count; ++i) {
    state.forms.push_back(KeptForm{forms[i].pName != nullptr ? forms[i].pName : u"", forms[i].Flags,
                                   forms[i].Size, forms[i].ImageableArea});
  }
  state.formsKept = true;
  return true;
}

// Lays the kept forms out as EnumFormsW does: the records, then their names.
bool PackForms(uint8_t* buffer, uint32_t size, uint32_t* needed, uint32_t* returned) {
  // Room is reserved for every record and then every name with its terminator. Example: forms "A4"
  // and "Letter" need 2 * sizeof(FormInfo1W) + (3 + 7) * 2 bytes. Each record's pName points into
  // the name area.
  const std::vector<KeptForm>& forms = TheState().forms;
  size_t need = forms.size() * sizeof(FormInfo1W);
  for (const KeptForm& form : forms) need += (form.name.size() + 1) * sizeof(char16_t);
  if (needed != nullptr) *needed = static_cast<uint32_t>(need);
  if (buffer == nullptr || size < need) return Fail(kErrorInsufficientBuffer);
  auto* records = reinterpret_cast<FormInfo1W*>(buffer);
  auto* names = reinterpret_cast<char16_t*>(buffer + forms.size() * sizeof(FormInfo1W));
  for (size_t i = 0; i < forms.size(); ++i) {
    std::memcpy(names, forms[i].name.c_str(), (forms[i].name.size() + 1) * sizeof(char16_t));
    records[i] = FormInfo1W{forms[i].flags, names, forms[i].size, forms[i].imageableArea};
    names += forms[i].name.size() + 1;
  }
  *returned = static_cast<uint32_t>(forms.size());
  return true;
}

}  // namespace
}  // namespace plat::overlay

namespace plat {

using overlay::TheState;

// A printer is noted only when the real open succeeded, the overlay is on and a name was given.
// Without defaults the noted access is use access, which SetPrinterW refuses at level 8.
bool OpenPrinterW(const char16_t* printerName, Handle* printer, const PrinterDefaultsW* defaults) {
  if (!os::OpenPrinterW(printerName, printer, defaults)) return false;
  if (TheState().on && printerName != nullptr) {
    const uint32_t access = defaults != nullptr ? defaults->DesiredAccess : kPrinterAccessUse;
    TheState().printers.push_back(overlay::OpenedPrinter{*printer, printerName, access});
  }
  return true;
}

// The note is dropped even while the overlay is off, so a later handle with the same value is not
// taken for the closed printer.
bool ClosePrinter(Handle printer) {
  auto& printers = TheState().printers;
  for (auto it = printers.begin(); it != printers.end(); ++it) {
    if (it->handle == printer) {
      printers.erase(it);
      break;
    }
  }
  return os::ClosePrinter(printer);
}

// Only levels 8 and 9 of a printer that has a kept entry are answered from memory; every other
// request goes to the real spooler.
bool GetPrinterW(Handle printer, uint32_t level, uint8_t* buffer, uint32_t size, uint32_t* needed) {
  if (TheState().on && (level == 8 || level == 9)) {
    const overlay::OpenedPrinter* opened = overlay::FindPrinter(printer);
    const overlay::KeptDevMode* kept =
        opened != nullptr ? overlay::FindDevMode(opened->name, level) : nullptr;
    if (kept != nullptr) return overlay::PackDevMode(*kept, buffer, size, needed);
  }
  return os::GetPrinterW(printer, level, buffer, size, needed);
}

// Level 8 needs administer rights; a null device mode at level 9 forgets the
// user's own.
bool SetPrinterW(Handle printer, uint32_t level, const uint8_t* info) {
  // Once the overlay is on, levels other than 8 and 9 fail rather than reach the machine.
  if (!TheState().on) return os::SetPrinterW(printer, level, info);
  const overlay::OpenedPrinter* opened = overlay::FindPrinter(printer);
  if (opened == nullptr) return overlay::Fail(kErrorInvalidHandle);
  if (level != 8 && level != 9) return overlay::Fail(kErrorInvalidLevel);
  if (info == nullptr) return overlay::Fail(kErrorInvalidParameter);
  if (level == 8 && (opened->access & kPrinterAccessAdminister) == 0) {
    return overlay::Fail(kErrorAccessDenied);
  }
  std::string bytes;
  // Both levels read their device-mode pointer through PrinterInfo8W. At level 9 an empty copy is
  // stored as an entry, so GetPrinterW then reports no device mode instead of the machine's own.
  const DevModeW* devMode = reinterpret_cast<const PrinterInfo8W*>(info)->pDevMode;
  if (!overlay::CopyDevMode(devMode, &bytes) || (bytes.empty() && level == 8)) {
    return overlay::Fail(kErrorInvalidParameter);
  }
  if (overlay::KeptDevMode* kept = overlay::FindDevMode(opened->name, level)) {
    kept->bytes = std::move(bytes);
  } else {
    TheState().devModes.push_back(overlay::KeptDevMode{opened->name, level, std::move(bytes)});
  }
  return true;
}

// The machine's forms are copied first so the new form joins them. The flags are always kFormUser,
// whatever the caller passed.
bool AddFormW(Handle printer, const FormInfo1W* form) {
  if (!TheState().on) return os::AddFormW(printer, form);
  if (form == nullptr || form->pName == nullptr) return overlay::Fail(kErrorInvalidParameter);
  if (!overlay::KeepForms(printer)) return false;
  if (overlay::FindForm(form->pName) != nullptr) return overlay::Fail(kErrorFileExists);
  TheState().forms.push_back(
      overlay::KeptForm{form->pName, kFormUser, form->Size, form->ImageableArea});
  return true;
}

// A null name finds nothing and fails with ERROR_INVALID_FORM_NAME. The erase index is taken from
// the form's place in the vector, which nothing changes between the lookup and the erase.
bool DeleteFormW(Handle printer, const char16_t* formName) {
  if (!TheState().on) return os::DeleteFormW(printer, formName);
  if (!overlay::KeepForms(printer)) return false;
  const overlay::KeptForm* form = overlay::FindForm(formName);
  if (form == nullptr) return overlay::Fail(kErrorInvalidFormName);
  if (form->flags == kFormBuiltin) return overlay::Fail(kErrorInvalidParameter);
  auto& forms = TheState().forms;
  forms.erase(forms.begin() + (form - forms.data()));
  return true;
}

bool EnumFormsW(Handle printer, uint8_t* buffer, uint32_t size, uint32_t* needed,
                uint32_t* returned) {
  // Until AddFormW or DeleteFormW has copied the forms, the kept list is empty, so enumeration
  // goes to the real call; a null `returned` is forwarded as well.
  if (!TheState().on || !TheState().formsKept || returned == nullptr) {
    return os::EnumFormsW(printer, buffer, size, needed, returned);
  }
  *returned = 0;
  return overlay::PackForms(buffer, size, needed, returned);
}

}  // namespace plat
