// User forms of the form sizes, kept in step with the PaperSize feature
// through the spooler's form calls.
#include "printer/paper_forms.h"

#include <cstdlib>

#include "platform/platform.h"
#include "printer/spooler_fetch.h"
#include "util/run_report.h"
#include "util/text.h"

namespace {

// The form record of a form size: a user form whose imageable area is the
// whole sheet.
plat::FormInfo1W UserForm(const PaperEntry& entry) {
  const PaperPair size = FormSize(entry);
  return plat::FormInfo1W{
      plat::kFormUser, const_cast<char16_t*>(entry.name), {size.x, size.y}, {0, 0, size.x, size.y}};
}

bool OpenNamedPrinter(const char16_t* printerName, plat::Handle* printer) {
  if (printerName == nullptr || printerName[0] == 0) return false;
  return plat::OpenPrinterW(printerName, printer);
}

int32_t FindFormSize(const char16_t* formName) {
  const PaperEntry* catalogue = PaperCatalogue();
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    if (catalogue[i].formSize && formName != nullptr &&
        plat::lstrcmpiW(catalogue[i].name, formName) == 0)
      return static_cast<int32_t>(i);
  }
  return -1;
}

struct FormCall {
  plat::Handle printer;
  uint32_t* returned;
};

bool EnumerateForms(const void* context, uint8_t* buffer, uint32_t size, uint32_t* needed) {
  const auto* call = static_cast<const FormCall*>(context);
  *call->returned = 0;
  return plat::EnumFormsW(call->printer, buffer, size, needed, call->returned);
}

// The spooler's forms at level 1, fetched with the size protocol; nullptr
// when they cannot be had (or there are none). The caller frees the buffer.
uint8_t* FetchForms(plat::Handle printer, uint32_t* returned) {
  const FormCall call{printer, returned};
  uint8_t* buffer = nullptr;
  uint32_t offered = 0;
  if (FetchFromSpooler(EnumerateForms, &call, kFormListRoom, &buffer, &offered) !=
          SpoolerFetch::kFetched ||
      *returned > offered / sizeof(plat::FormInfo1W)) {
    std::free(buffer);
    *returned = 0;
    return nullptr;
  }
  return buffer;
}

}  // namespace

void RecordPaperForms(const bool included[kPaperCatalogueSize], PaperFormChanges* changes) {
  changes->wanted = true;
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) changes->included[i] = included[i];
}

namespace {

// Form calls that had nothing to do: the form is there already (80), no user
// form of that name is there (1902), or the name is a built-in form (87).
constexpr uint32_t kErrorFormThere = 80;
constexpr uint32_t kErrorNoSuchForm = 1902;
constexpr uint32_t kErrorBuiltInForm = 87;

// The form call's result: a change, nothing to do, or a failure.
void ReportFormCall(RunReport* report, bool succeeded, bool adding, const char16_t* formName) {
  TextBuffer what;
  FormatBounded(what, kTextCapacity, u"form:%s", formName);
  if (succeeded) {
    ReportChange(report, what);
    return;
  }
  const uint32_t error = plat::GetLastError();
  const bool nothingToDo =
      adding ? error == kErrorFormThere : error == kErrorNoSuchForm || error == kErrorBuiltInForm;
  if (!nothingToDo) ReportFailure(report, adding ? u"AddForm" : u"DeleteForm", what, error);
}

}  // namespace

// The printer is opened once for all form sizes; the forms belong to the
// machine, the printer only gives access to them.
void ApplyPaperForms(const char16_t* printerName, const PaperFormChanges& changes,
                     RunReport* report) {
  plat::Handle printer = nullptr;
  if (!changes.wanted) return;
  if (!OpenNamedPrinter(printerName, &printer)) {
    ReportFailure(report, u"OpenPrinter for the forms of", printerName, plat::GetLastError());
    return;
  }
  const PaperEntry* catalogue = PaperCatalogue();
  for (size_t i = 0; i < kPaperCatalogueSize; ++i) {
    if (!catalogue[i].formSize) continue;
    if (changes.included[i]) {
      const plat::FormInfo1W form = UserForm(catalogue[i]);
      ReportFormCall(report, plat::AddFormW(printer, &form), true, catalogue[i].name);
    } else {
      ReportFormCall(report, plat::DeleteFormW(printer, catalogue[i].name), false,
                     catalogue[i].name);
    }
  }
  plat::ClosePrinter(printer);
}

// Only user forms count: a built-in form of the same name is not one the
// tool added.
void MarkExistingPaperForms(const char16_t* printerName, bool marks[kPaperCatalogueSize]) {
  plat::Handle printer = nullptr;
  if (!OpenNamedPrinter(printerName, &printer)) return;
  uint32_t returned = 0;
  uint8_t* buffer = FetchForms(printer, &returned);
  plat::ClosePrinter(printer);
  if (buffer == nullptr) return;
  const auto* forms = reinterpret_cast<const plat::FormInfo1W*>(buffer);
  for (uint32_t i = 0; i < returned; ++i) {
    if (forms[i].Flags != plat::kFormUser) continue;
    const int32_t index = FindFormSize(forms[i].pName);
    if (index >= 0) marks[index] = true;
  }
  std::free(buffer);
}
