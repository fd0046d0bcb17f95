// The emulated spooler's forms: a few built-in forms that always exist and
// cannot be removed, and the user forms that AddFormW and DeleteFormW keep in
// forms.txt. Form names are compared without regard to letter case.
#include <iterator>

#include "platform/emu/emu.h"
#include "platform/emu/spooler_store.h"
#include "platform/os_calls.h"
#include "platform/platform.h"

namespace emu {
namespace {

// Entry of the built-in table; EnumFormsW reports each with the whole page as its imageable area,
// so only the page size is kept.
struct BuiltinForm {
  const char16_t* name;
  int32_t width;  // thousandths of a millimetre
  int32_t height;
};

// A subset of the forms every Windows machine has.
constexpr BuiltinForm kBuiltinForms[] = {
    {u"Letter", 215900, 279400}, {u"Legal", 215900, 355600}, {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},     {u"A4", 210000, 297000},    {u"A5", 148000, 210000},
};
// Pins the table at six entries, so adding or removing a built-in form also means changing this
// count.
static_assert(std::size(kBuiltinForms) == 6);

// Linear, case-insensitive search of the built-in table. A null name matches nothing and gives
// nullptr, the same as an unknown name.
const BuiltinForm* FindBuiltin(const char16_t* name) {
  for (const BuiltinForm& form : kBuiltinForms) {
    if (name != nullptr && plat::lstrcmpiW(form.name, name) == 0) return &form;
  }
  return nullptr;
}

// A name plus its terminating NUL thus fits in kMaxPath characters.
constexpr size_t kMaxFormName = plat::kMaxPath - 1;

// Name and geometry checks of a form to add; sets the Windows error.
bool IsValidForm(const plat::FormInfo1W& form) {
  // Only the user and printer flags are accepted; a caller cannot add a form flagged as built-in.
  if (form.Flags != plat::kFormUser && form.Flags != plat::kFormPrinter) {
    SetLastError(plat::kErrorInvalidParameter);
    return false;
  }
  // Empty and over-long names fail with the form-name error rather than the parameter error.
  if (form.pName == nullptr || form.pName[0] == u'\0' ||
      std::char_traits<char16_t>::length(form.pName) > kMaxFormName) {
    SetLastError(kErrorInvalidFormName);
    return false;
  }
  // The page must be positive and the imageable area a non-empty rectangle inside it. Example:
  // Size 100x200 with area {0,0,100,200} passes; area {10,0,10,200} fails because left is not
  // below right.
  const plat::RectL& area = form.ImageableArea;
  if (form.Size.cx <= 0 || form.Size.cy <= 0 || area.left < 0 || area.top < 0 ||
      area.left >= area.right || area.top >= area.bottom || area.right > form.Size.cx ||
      area.bottom > form.Size.cy) {
    SetLastError(kErrorInvalidFormSize);
    return false;
  }
  return true;
}

// The name is always packed, so the sizing pass (null buffer) counts its bytes. The record is
// written only when there is one to write.
void PackForm(Packer& p, plat::FormInfo1W* record, uint32_t flags, const std::u16string& name,
              plat::SizeL size, plat::RectL area) {
  char16_t* packedName = p.String(name);
  if (record != nullptr) *record = plat::FormInfo1W{flags, packedName, size, area};
}

}  // namespace
}  // namespace emu

namespace plat {

using namespace emu;

// The handle is checked first, so a bad handle reports its own error even when form is null. The
// stored name keeps the caller's letter case, and the flags are not stored: EnumFormsW reports
// every user form as kFormUser.
bool os::AddFormW(Handle printer, const FormInfo1W* form) {
  SpoolerState state = LoadSpooler();
  if (PrinterOfHandle(printer, state) == nullptr) return false;
  if (form == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (!IsValidForm(*form)) return false;
  // Duplicates are found case-insensitively against both built-in and user forms, so "a4" is
  // refused as already existing.
  if (FindBuiltin(form->pName) != nullptr || FindForm(state, form->pName) != nullptr) {
    SetLastError(kErrorFileExists);
    return false;
  }
  state.forms.push_back(SpoolForm{form->pName, form->Size, form->ImageableArea});
  return SaveSpooler(state);
}

bool os::DeleteFormW(Handle printer, const char16_t* formName) {
  SpoolerState state = LoadSpooler();
  if (PrinterOfHandle(printer, state) == nullptr) return false;
  // Built-in names fail with the parameter error, not the form-name error that an unknown name
  // gives.
  if (FindBuiltin(formName) != nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  SpoolForm* form = FindForm(state, formName);
  if (form == nullptr) {
    SetLastError(kErrorInvalidFormName);
    return false;
  }
  // The pointer difference turns FindForm's element pointer into an index; this holds because
  // state.forms is not changed between the lookup and the erase.
  state.forms.erase(state.forms.begin() + (form - state.forms.data()));
  return SaveSpooler(state);
}

// Level 1 records, built-in forms first, then the user forms in the order added.
bool os::EnumFormsW(Handle printer, uint8_t* buffer, uint32_t size, uint32_t* needed,
                    uint32_t* returned) {
  // Checked before anything else, and zeroed next, so every later failure reports zero records.
  if (returned == nullptr) {
    SetLastError(kErrorNullReference);
    return false;
  }
  *returned = 0;
  SpoolerState state = LoadSpooler();
  if (PrinterOfHandle(printer, state) == nullptr) return false;
  // One FormInfo1W per form makes up the fixed part, with the strings packed after it. Example:
  // six built-in and two user forms give eight records.
  const size_t count = std::size(kBuiltinForms) + state.forms.size();
  const auto fixed = static_cast<uint32_t>(count * sizeof(FormInfo1W));
  bool ok = PackResult(buffer, size, needed, fixed, [&](Packer& p) {
    // p.base is null on the sizing pass, so PackForm gets null records and only advances the
    // packer.
    auto* records = reinterpret_cast<FormInfo1W*>(p.base);
    size_t i = 0;
    for (const BuiltinForm& form : kBuiltinForms) {
      PackForm(p, records == nullptr ? nullptr : &records[i++], kFormBuiltin, form.name,
               SizeL{form.width, form.height}, RectL{0, 0, form.width, form.height});
    }
    for (const SpoolForm& form : state.forms) {
      PackForm(p, records == nullptr ? nullptr : &records[i++], kFormUser, form.name, form.size,
               form.imageableArea);
    }
  });
  // The count is stored only when packing succeeded.
  if (ok) *returned = static_cast<uint32_t>(count);
  return ok;
}

}  // namespace plat
