// The form calls the paper sizes rely on: a user form is listed as a user
// form with the size it was added with, a built-in form is listed as
// built-in and cannot be deleted, and a missing form cannot be deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract_env.h"
#include "machine.h"
#include "platform/platform.h"

namespace {

// The driver and printer are installed just for this fixture and removed again in TearDown.
constexpr char16_t kDriverName[] = u"ovrixtest forms driver";
constexpr char16_t kPrinterName[] = u"ovrixtest forms printer";
constexpr char16_t kFormName[] = u"ovrixtest Square(64x64)";

// All fields stay zero with found false when the form is not listed or the listing fails.
struct Listed {
  bool found = false;
  uint32_t flags = 0;
  plat::SizeL size{};
  plat::RectL area{};
};

class SpoolerForms : public ::testing::Test {
 protected:
  // The order matters: the data file must exist before the printer is installed, the printer
  // before it is opened, and the handle before a leftover form can be deleted.
  void SetUp() override {
    const std::u16string dataFile = contract::ScratchPath(u"qxfax_formstest.gpd");
    ASSERT_TRUE(contract::WriteBytes(dataFile, "*GPDSpecVersion: \"1.0\"\r\n"));
    plat::MachineRemovePrinter(kPrinterName);
    const plat::PrinterSetup setup{kPrinterName, kDriverName, dataFile.c_str(), false, true};
    ASSERT_TRUE(plat::MachineAddPrinter(setup)) << "error " << plat::GetLastError();
    ASSERT_TRUE(plat::OpenPrinterW(kPrinterName, &printer_));
    plat::DeleteFormW(printer_, kFormName);  // leftover of an interrupted run
  }

  // When opening failed there is no handle to delete the form through, but the printer is removed
  // either way.
  void TearDown() override {
    if (printer_ != nullptr) {
      plat::DeleteFormW(printer_, kFormName);
      plat::ClosePrinter(printer_);
    }
    plat::MachineRemovePrinter(kPrinterName);
  }

  // The form of that name as the spooler lists it (lstrcmpiW).
  Listed Find(const char16_t* name) {
    Listed listed;
    uint32_t needed = 0;
    uint32_t returned = 0;
    // The first call offers no buffer; success or a need of 0 both mean there is nothing to list,
    // and otherwise needed is the byte count for the second call.
    if (plat::EnumFormsW(printer_, nullptr, 0, &needed, &returned) || needed == 0) return listed;
    std::vector<uint8_t> buffer(needed);
    if (!plat::EnumFormsW(printer_, buffer.data(), needed, &needed, &returned)) return listed;
    // The buffer starts with the array of returned records, whose name pointers lead elsewhere
    // into the same buffer.
    const auto* forms = reinterpret_cast<const plat::FormInfo1W*>(buffer.data());
    for (uint32_t i = 0; i < returned; ++i) {
      // Names compare ignoring case, and records without a name are skipped.
      if (forms[i].pName != nullptr && plat::lstrcmpiW(forms[i].pName, name) == 0) {
        return Listed{true, forms[i].Flags, forms[i].Size, forms[i].ImageableArea};
      }
    }
    return listed;
  }

  plat::Handle printer_ = nullptr;
};

TEST_F(SpoolerForms, UserFormIsListedAsUserFormWithItsSize) {
  // Sizes are in thousandths of a millimetre, so 64000 is 64 mm and matches the Square(64x64) in
  // the name.
  const plat::FormInfo1W form{plat::kFormUser, const_cast<char16_t*>(kFormName), {64000, 64000},
                              {0, 0, 64000, 64000}};
  ASSERT_TRUE(plat::AddFormW(printer_, &form)) << "error " << plat::GetLastError();
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine's form calls are stubs: nothing is kept or listed");
  const Listed listed = Find(kFormName);
  ASSERT_TRUE(listed.found);
  EXPECT_EQ(listed.flags, plat::kFormUser);
  EXPECT_EQ(listed.size.cx, 64000);
  EXPECT_EQ(listed.area.right, 64000);
  EXPECT_EQ(listed.area.bottom, 64000);
  EXPECT_TRUE(plat::DeleteFormW(printer_, kFormName));
  // Once deleted, the form no longer shows in the listing.
  EXPECT_FALSE(Find(kFormName).found);
}

TEST_F(SpoolerForms, BuiltInFormIsNoUserFormAndStays) {
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine's form calls are stubs: nothing is kept or listed");
  // Deleting a form that does not exist and deleting a built-in one must both fail.
  EXPECT_FALSE(plat::DeleteFormW(printer_, u"ovrixtest no such form"));
  EXPECT_FALSE(plat::DeleteFormW(printer_, u"A4"));
  const Listed a4 = Find(u"A4");
  ASSERT_TRUE(a4.found);
  EXPECT_EQ(a4.flags, plat::kFormBuiltin);
  // A4 is 210 × 297 mm, in thousandths of a millimetre.
  EXPECT_EQ(a4.size.cx, 210000);
  EXPECT_EQ(a4.size.cy, 297000);
}

}  // namespace
