// The print spooler calls the tool makes, against printers installed by the
// machine administration calls: open and close, the driver record and the
// printer listing with their size protocol, device modes at levels 2, 8 and
// 9 with the access rights they need, user forms and the default printer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "contract_env.h"
#include "machine.h"
#include "platform/platform.h"

namespace {

// Error code expected when adding a form whose name already exists, compared ignoring case.
constexpr uint32_t kErrorFileExists = 80;
// Asks for both local queues and connections.
constexpr uint32_t kEnumFlags = plat::kPrinterEnumLocal | plat::kPrinterEnumConnections;
constexpr char16_t kDriverName[] = u"ovrixtest spool driver";
// The two printers differ only in whether they are installed with a per-user device mode, which
// decides what level 9 returns.
constexpr char16_t kWithUserMode[] = u"ovrixtest spool A";
constexpr char16_t kWithoutUserMode[] = u"ovrixtest spool B";
constexpr char16_t kDataFileName[] = u"qxfax_spooltest.gpd";
// The installed copy of the data file must read back as exactly these bytes.
const std::string kDataBytes = "*GPDSpecVersion: \"1.0\"\r\n*Include: \"StdNames.gpd\"\r\n";

// Null gives an empty string and non-ASCII units become ?, so any name can be put into a message.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// A null on either side never matches.
bool EqualNoCase(const char16_t* a, const char16_t* b) {
  return a != nullptr && b != nullptr && plat::lstrcmpiW(a, b) == 0;
}

// Both strings must be non-null, since their lengths are taken directly; a tail longer than text
// gives false.
bool EndsWithNoCase(const char16_t* text, const char16_t* tail) {
  const size_t n = std::char_traits<char16_t>::length(text);
  const size_t m = std::char_traits<char16_t>::length(tail);
  return n >= m && plat::lstrcmpiW(text + n - m, tail) == 0;
}

// Whether a pointer returned in a spooler buffer lies inside its used part.
bool Inside(const void* pointer, const std::vector<uint8_t>& buffer, uint32_t used) {
  auto p = reinterpret_cast<const uint8_t*>(pointer);
  return p >= buffer.data() && p < buffer.data() + used;
}

class Spooler : public ::testing::Test {
 protected:
  void SetUp() override {
    dataFile_ = contract::ScratchPath(kDataFileName);
    ASSERT_TRUE(contract::WriteBytes(dataFile_, kDataBytes));
    // Printers left from an earlier run are removed first, so installing does not meet an existing
    // name.
    plat::MachineRemovePrinter(kWithUserMode);  // leftovers of an interrupted run
    plat::MachineRemovePrinter(kWithoutUserMode);
    Install(kWithUserMode, true);
    Install(kWithoutUserMode, false);
  }

  // The handle is closed before its printer is removed.
  void TearDown() override {
    if (printer_ != nullptr) plat::ClosePrinter(printer_);
    plat::MachineRemovePrinter(kWithUserMode);
    plat::MachineRemovePrinter(kWithoutUserMode);
  }

  void Install(const char16_t* name, bool userDevMode) {
    const plat::PrinterSetup setup{name, kDriverName, dataFile_.c_str(), false, userDevMode};
    ASSERT_TRUE(plat::MachineAddPrinter(setup)) << Narrow(name) << " error " << plat::GetLastError();
  }

  // The handle is kept in printer_, so TearDown can close it; the access defaults to all rights.
  plat::Handle Open(const char16_t* name, uint32_t access = plat::kPrinterAllAccess) {
    const plat::PrinterDefaultsW defaults{nullptr, nullptr, access};
    EXPECT_TRUE(plat::OpenPrinterW(name, &printer_, &defaults)) << Narrow(name);
    return printer_;
  }

  // The device mode stored at a level, as a copy; empty when none is kept.
  std::vector<uint8_t> ReadLevel(uint32_t level) {
    uint32_t needed = 0;
    EXPECT_FALSE(plat::GetPrinterW(printer_, level, nullptr, 0, &needed));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
    std::vector<uint8_t> buffer(needed);
    EXPECT_TRUE(plat::GetPrinterW(printer_, level, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<plat::PrinterInfo8W*>(buffer.data());
    if (info->pDevMode == nullptr) return {};
    EXPECT_TRUE(Inside(info->pDevMode, buffer, needed));
    const auto* dm = reinterpret_cast<const uint8_t*>(info->pDevMode);
    return std::vector<uint8_t>(dm, dm + info->pDevMode->dmSize + info->pDevMode->dmDriverExtra);
  }

  bool WriteLevel(uint32_t level, std::vector<uint8_t>& devMode) {
    // Wraps the bytes as the device-mode pointer of a level-8 record; the vector must stay alive
    // through the call.
    plat::PrinterInfo8W info{reinterpret_cast<plat::DevModeW*>(devMode.data())};
    return plat::SetPrinterW(printer_, level, reinterpret_cast<const uint8_t*>(&info));
  }

  // A view onto the bytes themselves, so field writes change the vector that is later stored.
  static plat::DevModeW* AsDevMode(std::vector<uint8_t>& bytes) {
    return reinterpret_cast<plat::DevModeW*>(bytes.data());
  }

  std::u16string dataFile_;
  plat::Handle printer_ = nullptr;
};

TEST_F(Spooler, OpensInstalledPrintersByNameInAnyCaseAndRefusesOthers) {
  plat::Handle handle = nullptr;
  // The name differs from the installed one in case, yet must open.
  ASSERT_TRUE(plat::OpenPrinterW(u"OVRIXTEST SPOOL a", &handle));
  EXPECT_NE(handle, nullptr);
  EXPECT_TRUE(plat::ClosePrinter(handle));

  handle = nullptr;
  EXPECT_FALSE(plat::OpenPrinterW(u"ovrixtest no such printer", &handle));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPrinterName);
}

// Too small, exact fit and generous buffers for the driver record.
TEST_F(Spooler, DriverRecordFollowsTheSizeProtocol) {
  Open(kWithUserMode);
  uint32_t needed = 0;
  // needed must exceed the bare record, because the strings are packed after it.
  ASSERT_FALSE(plat::GetPrinterDriverW(printer_, 3, nullptr, 0, &needed));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  ASSERT_GT(needed, sizeof(plat::DriverInfo3W));

  struct Case {
    const char* name;
    uint32_t size;
    bool fits;
  };
  // "record only" fits the fixed structure but not its strings, so it must still fail.
  const Case cases[] = {
      {"zero", 0, false},
      {"one short", needed - 1, false},
      {"record only", sizeof(plat::DriverInfo3W), false},
      {"exact fit", needed, true},
      {"generous", needed + 1024, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One guard byte beyond the offered size must keep 0xCC, proving nothing was written past it.
    std::vector<uint8_t> buffer(c.size + 1, 0xCC);
    uint32_t reported = 0;
    const bool ok = plat::GetPrinterDriverW(printer_, 3, buffer.data(), c.size, &reported);
    ASSERT_EQ(ok, c.fits);
    // needed is reported the same on every call, whether it fails or succeeds.
    EXPECT_EQ(reported, needed);
    if (!ok) {
      EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
      continue;
    }
    EXPECT_EQ(buffer[c.size], 0xCC) << "wrote past the size offered";
    const auto* info = reinterpret_cast<const plat::DriverInfo3W*>(buffer.data());
    // Pointers are checked against needed, so even with the generous buffer the strings must lie
    // in the part the spooler said it uses.
    ASSERT_TRUE(Inside(info->pDataFile, buffer, needed));
    EXPECT_TRUE(EndsWithNoCase(info->pDataFile, u"\\qxfax_spooltest.gpd")) << Narrow(info->pDataFile);
    ASSERT_TRUE(Inside(info->pName, buffer, needed));
    EXPECT_TRUE(EqualNoCase(info->pName, kDriverName)) << Narrow(info->pName);
    // The installed copy is a real file holding the driver data.
    EXPECT_EQ(contract::ReadBytes(info->pDataFile), kDataBytes) << Narrow(info->pDataFile);
  }
}

TEST_F(Spooler, ListingHoldsInstalledPrintersAndFollowsTheSizeProtocol) {
  uint32_t needed = 0;
  // Starts at 99, so the failing call is seen to reset it to 0.
  uint32_t returned = 99;
  ASSERT_FALSE(plat::EnumPrintersW(kEnumFlags, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  EXPECT_EQ(returned, 0u);
  // Room for at least the two test printers' records.
  ASSERT_GE(needed, 2 * sizeof(plat::PrinterInfo2W));

  std::vector<uint8_t> shortBuffer(needed - 1);
  EXPECT_FALSE(plat::EnumPrintersW(kEnumFlags, 2, shortBuffer.data(), needed - 1, &needed, &returned));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);

  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(plat::EnumPrintersW(kEnumFlags, 2, buffer.data(), needed, &needed, &returned));
  ASSERT_GE(returned, 2u);
  // The returned records themselves must fit inside the reported size, before their strings.
  ASSERT_LE(returned * sizeof(plat::PrinterInfo2W), needed);
  const auto* records = reinterpret_cast<const plat::PrinterInfo2W*>(buffer.data());
  int found = 0;
  for (uint32_t i = 0; i < returned; ++i) {
    ASSERT_TRUE(Inside(records[i].pPrinterName, buffer, needed)) << "record " << i;
    if (!EqualNoCase(records[i].pPrinterName, kWithUserMode) &&
        !EqualNoCase(records[i].pPrinterName, kWithoutUserMode))
      continue;
    ++found;
    EXPECT_TRUE(EqualNoCase(records[i].pDriverName, kDriverName));
    EXPECT_NE(records[i].Attributes & plat::kPrinterAttributeLocal, 0u);
  }
  EXPECT_EQ(found, 2);
}

TEST_F(Spooler, PrinterRecordAtLevelTwoNamesPrinterDriverAndDeviceMode) {
  Open(kWithoutUserMode);
  uint32_t needed = 0;
  ASSERT_FALSE(plat::GetPrinterW(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(plat::GetPrinterW(printer_, 2, buffer.data(), needed, &needed));
  const auto* info = reinterpret_cast<const plat::PrinterInfo2W*>(buffer.data());
  EXPECT_TRUE(EqualNoCase(info->pPrinterName, kWithoutUserMode));
  EXPECT_TRUE(EqualNoCase(info->pDriverName, kDriverName));
  // Level 2 carries a device mode even for the printer installed without a per-user one.
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_TRUE(Inside(info->pDevMode, buffer, needed));
}

// A change at one level is read back there and leaves the other level alone.
TEST_F(Spooler, DeviceModesRoundTripAtLevelsEightAndNine) {
  Open(kWithUserMode);
  std::vector<uint8_t> level8 = ReadLevel(8);
  std::vector<uint8_t> level9 = ReadLevel(9);
  // Each copy must reach dmFormName, which guarantees that dmOrientation, dmColor and dmFields,
  // written below, lie inside it.
  ASSERT_GE(level8.size(), offsetof(plat::DevModeW, dmFormName));
  ASSERT_GE(level9.size(), offsetof(plat::DevModeW, dmFormName));

  AsDevMode(level8)->dmOrientation = 2;
  // The dmFields bit marks the changed field as set; it is checked again after reading back.
  AsDevMode(level8)->dmFields |= plat::kDmOrientation;
  ASSERT_TRUE(WriteLevel(8, level8));
  std::vector<uint8_t> back8 = ReadLevel(8);
  ASSERT_FALSE(back8.empty());
  EXPECT_EQ(AsDevMode(back8)->dmOrientation, 2);
  EXPECT_NE(AsDevMode(back8)->dmFields & plat::kDmOrientation, 0u);

  AsDevMode(level9)->dmColor = 2;
  AsDevMode(level9)->dmFields |= plat::kDmColor;
  ASSERT_TRUE(WriteLevel(9, level9));
  std::vector<uint8_t> back9 = ReadLevel(9);
  ASSERT_FALSE(back9.empty());
  EXPECT_EQ(AsDevMode(back9)->dmColor, 2);
  {
    OVRIX_KNOWN_WINE_DIFFERENCE("Wine keeps one device mode per printer for levels 8 and 9");
    // Level 9 was written after the level-8 change, so orientation 2 must not appear there.
    EXPECT_NE(AsDevMode(back9)->dmOrientation, 2) << "level-8 change showed at level 9";
    std::vector<uint8_t> again8 = ReadLevel(8);
    EXPECT_NE(AsDevMode(again8)->dmColor, 2) << "level-9 change showed at level 8";
  }
}

// The printer-wide defaults need administer rights; the user's own only use.
TEST_F(Spooler, StoringLevelEightNeedsAdministerRightsAndLevelNineOnlyUse) {
  // Opened for use only, without administer rights.
  Open(kWithUserMode, plat::kPrinterAccessUse);
  std::vector<uint8_t> level8 = ReadLevel(8);
  std::vector<uint8_t> level9 = ReadLevel(9);
  ASSERT_FALSE(level8.empty());
  ASSERT_FALSE(level9.empty());
  // Each store uses a different paper value (1, 5, 8), so the reads tell them apart.
  AsDevMode(level9)->dmPaperSize = 1;
  EXPECT_TRUE(WriteLevel(9, level9)) << "error " << plat::GetLastError();
  {
    OVRIX_KNOWN_WINE_DIFFERENCE("Wine's spooler checks no access rights");
    AsDevMode(level8)->dmPaperSize = 5;
    EXPECT_FALSE(WriteLevel(8, level8)) << "stored through a handle open for use";
    EXPECT_EQ(plat::GetLastError(), plat::kErrorAccessDenied);
  }
  // printer_ is cleared so TearDown does not close this handle again after the next Open replaces
  // it.
  plat::ClosePrinter(printer_);
  printer_ = nullptr;

  // Opened without defaults the handle is for use too; with all rights
  // (the tests run as an administrator) level 8 is stored.
  plat::Handle plain = nullptr;
  // The plain handle is only shown to open and is closed unused.
  ASSERT_TRUE(plat::OpenPrinterW(kWithUserMode, &plain));
  plat::ClosePrinter(plain);
  Open(kWithUserMode, plat::kPrinterAllAccess);
  std::vector<uint8_t> again = ReadLevel(8);
  AsDevMode(again)->dmPaperSize = 8;
  ASSERT_TRUE(WriteLevel(8, again)) << "error " << plat::GetLastError();
  std::vector<uint8_t> stored = ReadLevel(8);
  EXPECT_EQ(AsDevMode(stored)->dmPaperSize, 8);
}

TEST_F(Spooler, OpeningWithDefaultsRefusesUnknownPrinters) {
  const plat::PrinterDefaultsW all{nullptr, nullptr, plat::kPrinterAllAccess};
  plat::Handle handle = nullptr;
  EXPECT_FALSE(plat::OpenPrinterW(u"ovrixtest no such printer", &handle, &all));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInvalidPrinterName);
}

// Local queues are listed for the local flag alone; other levels are refused.
TEST_F(Spooler, ListingOfLocalPrintersAloneAndUnknownLevels) {
  uint32_t needed = 0;
  uint32_t returned = 0;
  // Only needed from this call is used; its result is not checked.
  plat::EnumPrintersW(plat::kPrinterEnumLocal, 2, nullptr, 0, &needed, &returned);
  // 1200 bytes beyond needed are spare, and the full buffer size is offered.
  std::vector<uint8_t> buffer(needed + 1200);
  ASSERT_TRUE(plat::EnumPrintersW(plat::kPrinterEnumLocal, 2, buffer.data(),
                                  static_cast<uint32_t>(buffer.size()), &needed, &returned));
  const auto* records = reinterpret_cast<const plat::PrinterInfo2W*>(buffer.data());
  int found = 0;
  for (uint32_t i = 0; i < returned; ++i) {
    EXPECT_EQ(records[i].Attributes & plat::kPrinterAttributeNetwork, 0u) << "a connection listed";
    // Each match adds 1, so found must reach exactly 2.
    found += EqualNoCase(records[i].pPrinterName, kWithUserMode) ||
             EqualNoCase(records[i].pPrinterName, kWithoutUserMode);
  }
  EXPECT_EQ(found, 2);

  // Level 7 is not accepted and must leave returned at 0.
  EXPECT_FALSE(plat::EnumPrintersW(kEnumFlags, 7, buffer.data(),
                                   static_cast<uint32_t>(buffer.size()), &needed, &returned));
  EXPECT_EQ(returned, 0u);
}

TEST_F(Spooler, PrinterWithoutUserDeviceModeGivesNoneAtLevelNine) {
  Open(kWithoutUserMode);
  // Level 8 holds the printer-wide mode, present for both printers.
  EXPECT_FALSE(ReadLevel(8).empty());
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine answers level 9 with the printer's level-8 device mode");
  EXPECT_TRUE(ReadLevel(9).empty());
}

TEST_F(Spooler, UserFormsAreAddedOnceListedAndDeleted) {
  Open(kWithUserMode);
  const char16_t* name = u"ovrixtest form 841x1189";
  plat::DeleteFormW(printer_, name);  // leftover of an interrupted run
  const plat::FormInfo1W form{plat::kFormUser, const_cast<char16_t*>(name), {841000, 1189000},
                              {0, 0, 841000, 1189000}};
  ASSERT_TRUE(plat::AddFormW(printer_, &form)) << "error " << plat::GetLastError();
  OVRIX_KNOWN_WINE_DIFFERENCE("Wine's form calls are stubs: nothing is kept or listed");

  // The same name in other case, with a bigger size: names compare ignoring case, so adding it
  // fails with file exists.
  const plat::FormInfo1W bigger{plat::kFormUser, const_cast<char16_t*>(u"OVRIXTEST FORM 841X1189"),
                                {900000, 1200000}, {0, 0, 900000, 1200000}};
  EXPECT_FALSE(plat::AddFormW(printer_, &bigger)) << "a form of that name exists";
  EXPECT_EQ(plat::GetLastError(), kErrorFileExists);

  // Lists the forms with the two-call protocol and copies the size of the form matching name;
  // false when no form matches.
  auto listedSize = [&](plat::SizeL* size) {
    uint32_t needed = 0;
    uint32_t returned = 0;
    EXPECT_FALSE(plat::EnumFormsW(printer_, nullptr, 0, &needed, &returned));
    EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
    std::vector<uint8_t> buffer(needed);
    EXPECT_TRUE(plat::EnumFormsW(printer_, buffer.data(), needed, &needed, &returned));
    const auto* forms = reinterpret_cast<const plat::FormInfo1W*>(buffer.data());
    for (uint32_t i = 0; i < returned; ++i) {
      if (EqualNoCase(forms[i].pName, name)) {
        *size = forms[i].Size;
        return true;
      }
    }
    return false;
  };
  plat::SizeL size{};
  ASSERT_TRUE(listedSize(&size));
  // 841 × 1189 mm, in thousandths of a millimetre.
  EXPECT_EQ(size.cx, 841000);  // the first size stays
  EXPECT_EQ(size.cy, 1189000);

  EXPECT_TRUE(plat::DeleteFormW(printer_, name));
  EXPECT_FALSE(listedSize(&size));
  EXPECT_FALSE(plat::DeleteFormW(printer_, name)) << "deleted twice";
}

TEST_F(Spooler, DefaultPrinterIsSetByNameAndReadWithTheSizeProtocol) {
  char16_t previous[plat::kMaxPath] = {};
  // previousSize is in and out: the buffer's capacity in, the length used out.
  uint32_t previousSize = plat::kMaxPath;
  const bool hadDefault = plat::GetDefaultPrinterW(previous, &previousSize);

  ASSERT_TRUE(plat::SetDefaultPrinterW(kWithoutUserMode));
  const uint32_t length = static_cast<uint32_t>(std::char_traits<char16_t>::length(kWithoutUserMode));
  uint32_t size = 0;
  EXPECT_FALSE(plat::GetDefaultPrinterW(nullptr, &size));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  // The size includes the terminator: "ovrixtest spool B" has 17 characters, so 18.
  EXPECT_EQ(size, length + 1);

  char16_t name[plat::kMaxPath] = {};
  size = length;  // one short
  EXPECT_FALSE(plat::GetDefaultPrinterW(name, &size));
  EXPECT_EQ(plat::GetLastError(), plat::kErrorInsufficientBuffer);
  size = length + 1;  // exact fit
  ASSERT_TRUE(plat::GetDefaultPrinterW(name, &size));
  EXPECT_TRUE(EqualNoCase(name, kWithoutUserMode)) << Narrow(name);

  EXPECT_FALSE(plat::SetDefaultPrinterW(u"ovrixtest no such printer"));
  size = plat::kMaxPath;
  ASSERT_TRUE(plat::GetDefaultPrinterW(name, &size));
  EXPECT_TRUE(EqualNoCase(name, kWithoutUserMode)) << "a failed change kept the default";

  // The previous default is put back only if there was one; otherwise the test printer stays
  // default until TearDown removes it.
  if (hadDefault) plat::SetDefaultPrinterW(previous);
}

}  // namespace
