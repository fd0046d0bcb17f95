// The write overlay on the real platform: while it is on, every change
// (profile entries, new, moved and deleted files, folders, device modes,
// forms) is seen by later calls; once it ends, the machine is as before.
// A change the real call would refuse is refused the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract_env.h"
#include "machine.h"
#include "platform/platform.h"

namespace {

// Tests that changes made while the write overlay is on are visible to later calls and are undone
// once it ends. The changes covered are file, folder and profile changes, and a printer's per-user
// device mode and forms. Each test makes its changes inside an OverlayScope block, checks them
// there, and checks the original state after the block closes. The spooler fixture installs a
// scratch printer for each test. Its helpers open a fresh handle for every read, so each check
// goes through the platform rather than a cached handle.
constexpr char16_t kDriverName[] = u"ovrixtest overlay driver";
constexpr char16_t kPrinterName[] = u"ovrixtest overlay printer";
constexpr char16_t kFormName[] = u"ovrixtest overlay form";

// Returns key k of section s, or "none" when it is absent, so a missing entry cannot pass for "1"
// or "2"; the value is cut to fit 64 units.
std::u16string Entry(const std::u16string& file) {
  char16_t value[64] = {};
  plat::GetPrivateProfileStringW(u"s", u"k", u"none", value, 64, file.c_str());
  return value;
}

// Opens with share mode 0 and create-always. CloseHandle is evaluated first in the return, so the
// handle is closed even when the write failed; the result is true only if the close succeeds, the
// write succeeds and every byte is written.
bool CreateWithBytes(const std::u16string& path, const std::string& bytes) {
  const plat::Handle file =
      plat::CreateFileW(path.c_str(), plat::kGenericWrite, 0, plat::kCreateAlways, 0);
  if (file == plat::kInvalidHandle) return false;
  uint32_t written = 0;
  const bool ok = plat::WriteFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
  return plat::CloseHandle(file) && ok && written == bytes.size();
}

// The destructor ends the overlay even when an ASSERT inside the block returns early, so a failed
// test does not leave the overlay on for later tests. Copying is deleted so that EndWriteOverlay
// runs once per scope.
struct OverlayScope {
  OverlayScope() { began = plat::BeginWriteOverlay(); }
  ~OverlayScope() { plat::EndWriteOverlay(); }
  OverlayScope(const OverlayScope&) = delete;
  OverlayScope& operator=(const OverlayScope&) = delete;
  bool began = false;
};

TEST(WriteOverlay, FileChangesAreSeenWhileOnAndGoneAfter) {
  const std::u16string profile = contract::ScratchPath(u"a.ini");
  const std::u16string kept = contract::ScratchPath(u"b.txt");
  const std::u16string made = contract::ScratchPath(u"c.txt");
  const std::u16string moved = contract::ScratchPath(u"d.txt");
  const std::u16string folder = contract::ScratchPath(u"sub");
  const std::u16string inFolder = folder + u"\\e.txt";
  ASSERT_TRUE(contract::WriteBytes(profile, "[s]\r\nk=1\r\n"));
  ASSERT_TRUE(contract::WriteBytes(kept, "kept"));
  {
    OverlayScope overlay;
    ASSERT_TRUE(overlay.began) << "error " << plat::GetLastError();
    EXPECT_TRUE(plat::WriteOverlayActive());
    ASSERT_TRUE(plat::WritePrivateProfileStringW(u"s", u"k", u"2", profile.c_str()));
    EXPECT_EQ(Entry(profile), u"2");
    ASSERT_TRUE(CreateWithBytes(made, "made"));
    EXPECT_EQ(contract::ReadBytes(made), "made");
    ASSERT_TRUE(plat::MoveFileExW(made.c_str(), moved.c_str(), plat::kMoveFileReplaceExisting));
    EXPECT_FALSE(contract::FileExists(made));
    EXPECT_EQ(contract::ReadBytes(moved), "made");
    ASSERT_TRUE(plat::DeleteFileW(kept.c_str()));
    EXPECT_FALSE(contract::FileExists(kept));
    EXPECT_FALSE(CreateWithBytes(inFolder, "x"));  // no folder yet
    EXPECT_EQ(plat::GetLastError(), plat::kErrorPathNotFound);
    ASSERT_TRUE(plat::CreateDirectoryW(folder.c_str()));
    // A second create of the same folder must fail with already-exists, which shows the folder
    // made in the overlay is seen.
    EXPECT_FALSE(plat::CreateDirectoryW(folder.c_str()));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorAlreadyExists);
    EXPECT_EQ(plat::GetFileAttributesW(folder.c_str()) & plat::kFileAttributeDirectory,
              plat::kFileAttributeDirectory);
    ASSERT_TRUE(CreateWithBytes(inFolder, "inside"));
    EXPECT_EQ(contract::ReadBytes(inFolder), "inside");
  }
  // After the scope everything is undone: the profile matches byte for byte, the deleted file is
  // back, the made and moved files are gone and the folder no longer exists.
  EXPECT_FALSE(plat::WriteOverlayActive());
  EXPECT_EQ(contract::ReadBytes(profile), "[s]\r\nk=1\r\n");
  EXPECT_EQ(Entry(profile), u"1");
  EXPECT_EQ(contract::ReadBytes(kept), "kept");
  EXPECT_FALSE(contract::FileExists(made));
  EXPECT_FALSE(contract::FileExists(moved));
  EXPECT_EQ(plat::GetFileAttributesW(folder.c_str()), plat::kInvalidFileAttributes);
}

// A read-only file or one held against writes is refused as the real call
// refuses it; the file itself is never touched.
TEST(WriteOverlay, RefusesWhatTheRealCallWouldRefuse) {
  const std::u16string readOnly = contract::ScratchPath(u"ro.ini");
  const std::u16string held = contract::ScratchPath(u"held.ini");
  ASSERT_TRUE(contract::WriteBytes(readOnly, "[s]\r\nk=1\r\n"));
  ASSERT_TRUE(contract::WriteBytes(held, "[s]\r\nk=1\r\n"));
  ASSERT_TRUE(plat::SetFileAttributesW(readOnly.c_str(), plat::kFileAttributeReadOnly));
  // Shares reads only, so any later open for writing gets a sharing violation. The handle stays
  // open through the whole overlay scope.
  const plat::Handle holder = plat::CreateFileW(held.c_str(), plat::kGenericRead,
                                                plat::kFileShareRead, plat::kOpenExisting, 0);
  ASSERT_NE(holder, plat::kInvalidHandle);
  {
    OverlayScope overlay;
    ASSERT_TRUE(overlay.began);
    {
      OVRIX_KNOWN_WINE_DIFFERENCE("Wine run as root opens read-only files for writing");
      EXPECT_FALSE(plat::WritePrivateProfileStringW(u"s", u"k", u"2", readOnly.c_str()));
      EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
    }
    EXPECT_FALSE(plat::WritePrivateProfileStringW(u"s", u"k", u"2", held.c_str()));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorSharingViolation);
    // Clearing the read-only mark is allowed, and then the write is.
    EXPECT_TRUE(plat::SetFileAttributesW(readOnly.c_str(), plat::kFileAttributeNormal));
    EXPECT_TRUE(plat::WritePrivateProfileStringW(u"s", u"k", u"2", readOnly.c_str()));
    EXPECT_EQ(Entry(readOnly), u"2");
  }
  plat::CloseHandle(holder);
  // The read-only mark cleared inside the overlay is back, and so is the old entry. The mark is
  // cleared again afterwards to leave the scratch file writable.
  EXPECT_NE(plat::GetFileAttributesW(readOnly.c_str()) & plat::kFileAttributeReadOnly, 0u);
  EXPECT_EQ(Entry(readOnly), u"1");
  plat::SetFileAttributesW(readOnly.c_str(), plat::kFileAttributeNormal);
}

class WriteOverlaySpooler : public ::testing::Test {
 protected:
  // Removes any printer left under the same name first, so that the add does not fail on a
  // duplicate. The data file holds only a spec-version line.
  void SetUp() override {
    const std::u16string dataFile = contract::ScratchPath(u"qxfax_overlaytest.gpd");
    ASSERT_TRUE(contract::WriteBytes(dataFile, "*GPDSpecVersion: \"1.0\"\r\n"));
    plat::MachineRemovePrinter(kPrinterName);
    const plat::PrinterSetup setup{kPrinterName, kDriverName, dataFile.c_str(), false, true};
    ASSERT_TRUE(plat::MachineAddPrinter(setup)) << "error " << plat::GetLastError();
  }

  void TearDown() override { plat::MachineRemovePrinter(kPrinterName); }

  // Asks for use access only, not administer. On failure the expectation is recorded and a null
  // handle is returned.
  static plat::Handle Open() {
    plat::Handle printer = nullptr;
    const plat::PrinterDefaultsW defaults{nullptr, nullptr, plat::kPrinterAccessUse};
    EXPECT_TRUE(plat::OpenPrinterW(kPrinterName, &printer, &defaults));
    return printer;
  }

  // Wine leaves whatever lay in memory behind the terminators of the
  // device and form names; only the names count.
  static void ClearNameTails(std::vector<uint8_t>* bytes) {
    // Zeros every unit after the first terminator in both name arrays, so two copies compare equal
    // when only their names match; for example, "ab\0xy" becomes "ab\0\0\0". The bytes must hold
    // at least a whole DevModeW.
    auto* mode = reinterpret_cast<plat::DevModeW*>(bytes->data());
    bool ended = false;
    for (char16_t& unit : mode->dmDeviceName) {
      if (ended) unit = 0;
      ended = ended || unit == 0;
    }
    ended = false;
    for (char16_t& unit : mode->dmFormName) {
      if (ended) unit = 0;
      ended = ended || unit == 0;
    }
  }

  // The user's device mode, as a copy; empty when none is kept.
  static std::vector<uint8_t> UserDevMode() {
    // Level 9 is the per-user device mode. The first call, with no buffer, only reports the size
    // needed. dmSize plus dmDriverExtra bytes are copied, so the driver's private part is compared
    // too. The result is empty when the size is 0, the second call fails or no mode is kept.
    const plat::Handle printer = Open();
    uint32_t needed = 0;
    plat::GetPrinterW(printer, 9, nullptr, 0, &needed);
    std::vector<uint8_t> buffer(needed);
    std::vector<uint8_t> copy;
    if (needed != 0 && plat::GetPrinterW(printer, 9, buffer.data(), needed, &needed)) {
      const plat::DevModeW* mode = reinterpret_cast<plat::PrinterInfo8W*>(buffer.data())->pDevMode;
      if (mode != nullptr) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(mode);
        copy.assign(bytes, bytes + mode->dmSize + mode->dmDriverExtra);
        ClearNameTails(&copy);
      }
    }
    plat::ClosePrinter(printer);
    return copy;
  }

  // Uses the same two-call sizing as UserDevMode. Names are compared without regard to case, and
  // entries without a name are skipped.
  static bool FormListed(const char16_t* name) {
    const plat::Handle printer = Open();
    uint32_t needed = 0;
    uint32_t returned = 0;
    plat::EnumFormsW(printer, nullptr, 0, &needed, &returned);
    std::vector<uint8_t> buffer(needed);
    bool found = false;
    if (needed != 0 && plat::EnumFormsW(printer, buffer.data(), needed, &needed, &returned)) {
      const auto* forms = reinterpret_cast<const plat::FormInfo1W*>(buffer.data());
      for (uint32_t i = 0; i < returned; ++i) {
        found = found || (forms[i].pName != nullptr && plat::lstrcmpiW(forms[i].pName, name) == 0);
      }
    }
    plat::ClosePrinter(printer);
    return found;
  }
};

TEST_F(WriteOverlaySpooler, DeviceModesAndFormsAreKeptInMemory) {
  const std::vector<uint8_t> before = UserDevMode();
  ASSERT_FALSE(before.empty());
  {
    OverlayScope overlay;
    ASSERT_TRUE(overlay.began);
    std::vector<uint8_t> changed = before;
    auto* mode = reinterpret_cast<plat::DevModeW*>(changed.data());
    // An orientation of 1 becomes 2 and any other value becomes 1, so the copy always differs from
    // before. The field bit marks the orientation as set.
    mode->dmOrientation = static_cast<int16_t>(mode->dmOrientation == 1 ? 2 : 1);
    mode->dmFields |= plat::kDmOrientation;
    const plat::Handle printer = Open();
    // info points into changed, which must stay alive while SetPrinterW reads it.
    plat::PrinterInfo8W info{mode};
    EXPECT_TRUE(plat::SetPrinterW(printer, 9, reinterpret_cast<const uint8_t*>(&info)));
    // The printer-wide one needs administer rights, which this handle lacks.
    EXPECT_FALSE(plat::SetPrinterW(printer, 8, reinterpret_cast<const uint8_t*>(&info)));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
    const plat::FormInfo1W form{plat::kFormUser, const_cast<char16_t*>(kFormName),
                                {64000, 64000}, {0, 0, 64000, 64000}};
    EXPECT_TRUE(plat::AddFormW(printer, &form)) << "error " << plat::GetLastError();
    // A second add under the same name must be refused.
    EXPECT_FALSE(plat::AddFormW(printer, &form));
    plat::ClosePrinter(printer);
    // Fresh handles see the new mode and form while the overlay is on; after the scope the
    // original mode returns and the form is gone.
    EXPECT_EQ(UserDevMode(), changed);
    EXPECT_TRUE(FormListed(kFormName));
  }
  EXPECT_EQ(UserDevMode(), before);
  EXPECT_FALSE(FormListed(kFormName));
}

}  // namespace
