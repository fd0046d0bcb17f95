// The printer keys read back through the key table: each key run, then read
// by its row's reader, gives the value the run stored, and giving that value
// to the key again leaves every file of the machine as it was. Also what a
// printer reads that was never configured, keeps no device mode of the
// user's own, or whose spooler or description file cannot be read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "cfg/setting_keys.h"
#include "gpd_test_support.h"
#include "printer/device_defaults.h"
#include "printer_runs_fixture.h"

namespace {

constexpr char16_t kDescriptionFile[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax.gpd";
constexpr char16_t kReportFile[] = u"C:\\report.json";

struct ReadBack {
  KeyRead result;
  std::u16string value;
};

// The key read through its row of the table, as a caller of the table reads it.
ReadBack ReadKey(const char16_t* key, const char16_t* printer = u"Qx Fax") {
  int32_t instance = -1;
  const int32_t row = FindSettingRow(key, &instance);
  EXPECT_GE(row, 0) << emu::ToUtf8(key);
  if (row < 0) return {KeyRead::kNoMemory, u"(no row)"};
  size_t rowCount = 0;
  const SettingKey& setting = SettingKeyTable(&rowCount)[row];
  EXPECT_NE(setting.reader, nullptr) << emu::ToUtf8(key);
  if (setting.reader == nullptr) return {KeyRead::kNoMemory, u"(no reader)"};
  KeyReading reading;
  reading.printerName = printer;
  char16_t value[kTextCapacity];
  std::fill(std::begin(value), std::end(value), u'\x7f');
  const KeyRead result = setting.reader(reading, instance, value, kTextCapacity);
  ReleaseKeyReading(&reading);
  return {result, value};
}

constexpr const char16_t* kDeviceKeys[] = {
    u"printer.8.dmPaperSize",    u"printer.9.dmPaperSize",   u"printer.8.dmPrintQuality",
    u"printer.9.dmPrintQuality", u"printer.8.dmColor",       u"printer.9.dmColor",
    u"printer.8.dmOrientation",  u"printer.9.dmOrientation",
};
constexpr const char16_t* kGpdKeys[] = {u"gpd.papersize", u"gpd.dpi", u"gpd.color",
                                        u"gpd.orientation"};

class PrinterReaders : public ProductPrinterRuns {
 protected:
  void SetUp() override {
    ProductPrinterRuns::SetUp();
    setenv("OVRIXCFG_REPORT", emu::ToUtf8(kReportFile).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("OVRIXCFG_REPORT");
    unsetenv("OVRIXEMU_SPOOLER_DOWN");
    ProductPrinterRuns::TearDown();
  }

  static int RunKey(const std::u16string& key, const std::u16string& value) {
    return Run(key + u"=" + value);
  }

  std::string Report() const { return FileBytes(kReportFile); }

  // A member of the report's object ("stored", "outcome"); "(none)" when absent.
  std::string ReportMember(const char* name) const {
    const std::string report = Report();
    const std::string start = std::string("\"") + name + "\": \"";
    const size_t at = report.find(start);
    if (at == std::string::npos) return "(none)";
    const size_t from = at + start.size();
    return report.substr(from, report.find('"', from) - from);
  }

  // Every file of the machine and its bytes, but for the report and the
  // lock files of the named mutexes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    const std::string report = HostPath(kReportFile);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      const std::string path = entry.path().string();
      if (!entry.is_regular_file() || path == report ||
          path.rfind(root_ + "/system/mutexes", 0) == 0)
        continue;
      std::ifstream in(path, std::ios::binary);
      files[path.substr(root_.size())] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  // Names the files whose bytes differ, or that only one side has.
  static std::string Differences(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::string differing;
    for (const auto& [path, bytes] : before) {
      const auto found = after.find(path);
      if (found == after.end() || found->second != bytes) differing += " " + path;
    }
    for (const auto& [path, bytes] : after) {
      if (before.count(path) == 0) differing += " +" + path;
    }
    return differing;
  }

  // Gives the value read to the key again and expects the run to change
  // nothing. A device-mode key refuses the empty value (nothing stored).
  void ExpectReadValueChangesNothing(const char16_t* key, const std::u16string& value) {
    const auto before = Files();
    ASSERT_EQ(RunKey(key, value), 0);
    EXPECT_EQ(Differences(before, Files()), "") << "given back: " << emu::ToUtf8(value.c_str());
    const bool deviceKey = std::u16string(key).rfind(u"printer.", 0) == 0;
    EXPECT_EQ(ReportMember("outcome"), deviceKey && value.empty() ? "refused" : "unchanged")
        << Report();
  }
};

struct RunAndRead {
  const char16_t* key;
  const char16_t* value;  // as asked
  const char16_t* read;   // as read back afterwards
};

// In order: a refused value follows an accepted one of its key and reads as
// that value still.
const RunAndRead kRunAndRead[] = {
    {u"printer.8.dmPaperSize", u"118", u"118"},
    {u"printer.8.dmPaperSize", u"119", u"118"},
    {u"printer.9.dmPaperSize", u"4294967305", u"9"},  // wraps in 32 bits
    {u"printer.9.dmPaperSize", u"-1", u"9"},
    {u"printer.8.dmPrintQuality", u"600 dpi x 600 dpi", u"600 600"},
    {u"printer.8.dmPrintQuality", u"1200x1200", u"600 600"},
    {u"printer.9.dmPrintQuality", u"-200x-100", u"200 100"},
    {u"printer.9.dmPrintQuality", u"600", u"200 100"},
    {u"printer.8.dmColor", u"2abc", u"2"},
    {u"printer.8.dmColor", u"3", u"2"},
    {u"printer.9.dmColor", u"1", u"1"},
    {u"printer.9.dmColor", u"0", u"1"},
    {u"printer.8.dmOrientation", u"02", u"2"},
    {u"printer.8.dmOrientation", u"landscape", u"2"},
    {u"printer.9.dmOrientation", u"1", u"1"},
    {u"printer.9.dmOrientation", u"3", u"1"},

    {u"gpd.papersize", u"A4;LETTER:A4", u"A4;LETTER:A4"},
    {u"gpd.papersize", u" letter , a4 ", u"A4;LETTER:LETTER"},
    // A0 is a form size: a user form of the spooler, no option of the file.
    {u"gpd.papersize", u"A4;A0;LETTER:A4", u"A0;A4;LETTER;CUSTOMSIZE:A4"},
    {u"gpd.papersize", u"A3:A4", u"A3:A3"},
    {u"gpd.papersize", u"all", u"all:LETTER"},
    {u"gpd.papersize", u"F sheet;A5:a5", u"A5;F sheet;CUSTOMSIZE:A5"},
    {u"gpd.papersize", u"", u"default:LETTER"},
    {u"gpd.papersize", u"NOSUCH:XX", u"A4;LETTER:LETTER"},
    {u"gpd.dpi", u"group2:204x196", u"204x98;204x196:204x196"},
    {u"gpd.dpi", u"600x600", u"600x600:600x600"},
    {u"gpd.dpi", u"300; 600:600 dpi", u"300x300;600x600:600x600"},
    {u"gpd.dpi", u"600;300", u"600x600;300x300:300x300"},
    {u"gpd.dpi", u"999x999", u"300x300:300x300"},
    {u"gpd.dpi", u"group1:2400",
     u"75x75;100x100;120x120;150x150;200x100;200x200;240x240;300x300;360x360;400x400;600x600;"
     u"720x720;1200x1200;2400x2400:2400x2400"},
    {u"gpd.dpi", u"",
     u"75x75;100x100;120x120;150x150;200x100;200x200;240x240;300x300;360x360;400x400;600x600:"
     u"300x300"},
    {u"gpd.color", u"mono", u"Mono:Mono"},
    {u"gpd.color", u"all:24bpp", u"Mono;24bpp:24bpp"},
    {u"gpd.color", u"COLOR:bw", u"24bpp:24bpp"},
    {u"gpd.color", u"purple", u"Mono;24bpp:Mono"},
    {u"gpd.orientation", u"landscape:portrait", u"LANDSCAPE_CC90:LANDSCAPE_CC90"},
    {u"gpd.orientation", u"all:landscape", u"PORTRAIT;LANDSCAPE_CC90:LANDSCAPE_CC90"},
    {u"gpd.orientation", u"Portrait", u"PORTRAIT:PORTRAIT"},
    {u"gpd.orientation", u"sideways", u"PORTRAIT;LANDSCAPE_CC90:PORTRAIT"},
};

TEST_F(PrinterReaders, EachKeyReadsAsItsRunStoredItAndTheValueReadChangesNothing) {
  PutFile(kDescriptionFile, kFourFeatureDescription);
  for (const RunAndRead& row : kRunAndRead) {
    SCOPED_TRACE(emu::ToUtf8(row.key) + "=" + emu::ToUtf8(row.value));
    ASSERT_EQ(RunKey(row.key, row.value), 0);
    const std::string stored = ReportMember("stored");
    const ReadBack read = ReadKey(row.key);
    ASSERT_EQ(read.result, KeyRead::kValue);
    EXPECT_EQ(emu::ToUtf8(read.value.c_str()), emu::ToUtf8(row.read));
    // A refused value stores nothing; any other is named as it reads back.
    if (ReportMember("outcome") != "refused") {
      EXPECT_EQ(stored, emu::ToUtf8(read.value.c_str())) << Report();
    }
    ExpectReadValueChangesNothing(row.key, read.value);
  }
}

// The description file as the driver installed it, without any feature the
// keys rewrite, and one with features the generator never wrote: what is
// read is taken by a run of the key, and from then on reads the same.
TEST_F(PrinterReaders, APrinterNeverConfiguredReadsValuesItsKeysTake) {
  for (const std::string& installed : {FileBytes(kDescriptionFile), GpdGolden("realistic.gpd")}) {
    PutFile(kDescriptionFile, installed);
    for (const char16_t* key : kGpdKeys) {
      SCOPED_TRACE(emu::ToUtf8(key));
      const ReadBack first = ReadKey(key);
      ASSERT_EQ(first.result, KeyRead::kValue);
      ASSERT_EQ(RunKey(key, first.value), 0);
      EXPECT_NE(ReportMember("outcome"), "refused") << Report();
      EXPECT_NE(ReportMember("outcome"), "failed") << Report();
      const ReadBack again = ReadKey(key);
      ASSERT_EQ(again.result, KeyRead::kValue);
      ExpectReadValueChangesNothing(key, again.value);
    }
  }
  const struct {
    const char16_t* key;
    const char16_t* read;
  } installedModes[] = {
      {u"printer.8.dmPaperSize", u"9"},
      {u"printer.9.dmPrintQuality", u"200 200"},
      {u"printer.9.dmColor", u"1"},
      {u"printer.8.dmOrientation", u"1"},
  };
  for (const auto& row : installedModes) {
    SCOPED_TRACE(emu::ToUtf8(row.key));
    const ReadBack read = ReadKey(row.key);
    ASSERT_EQ(read.result, KeyRead::kValue);
    EXPECT_EQ(emu::ToUtf8(read.value.c_str()), emu::ToUtf8(row.read));
    ExpectReadValueChangesNothing(row.key, read.value);
  }
}

// The installed file offers none of the features: each reads as the empty
// value, the key's default selection.
TEST_F(PrinterReaders, AFileWithoutTheFeatureOrMissingReadsEmpty) {
  for (const char16_t* key : kGpdKeys) {
    SCOPED_TRACE(emu::ToUtf8(key));
    const ReadBack installed = ReadKey(key);
    EXPECT_EQ(installed.result, KeyRead::kValue);
    EXPECT_EQ(installed.value, u"");
  }
  ASSERT_TRUE(plat::DeleteFileW(kDescriptionFile));
  for (const char16_t* key : kGpdKeys) {
    SCOPED_TRACE(emu::ToUtf8(key));
    const ReadBack missing = ReadKey(key);
    EXPECT_EQ(missing.result, KeyRead::kValue);
    EXPECT_EQ(missing.value, u"");
  }
}

// Without a device mode of the user's own, or with the member's bit clear,
// nothing is stored there: the empty value, which the key refuses.
TEST_F(PrinterReaders, NoDeviceModeOrAnUnmarkedMemberReadsEmpty) {
  const std::string source = root_ + "/host-drivers/qxfax.gpd";
  const std::u16string dataFile = emu::FromUtf8(source);
  const plat::PrinterSetup setup{u"Qx Shared Only", u"Driver qxfax.gpd", dataFile.c_str(), false,
                                 false};
  ASSERT_TRUE(plat::MachineAddPrinter(setup));
  for (const char16_t* key : kDeviceKeys) {
    SCOPED_TRACE(emu::ToUtf8(key));
    const ReadBack read = ReadKey(key, u"Qx Shared Only");
    EXPECT_EQ(read.result, KeyRead::kValue);
    const bool userLevel = std::u16string(key).find(u".9.") != std::u16string::npos;
    EXPECT_EQ(read.value.empty(), userLevel) << emu::ToUtf8(read.value.c_str());
  }

  uint8_t* buffer = ReadDeviceDefaults(u"Qx Fax", 8);
  ASSERT_NE(buffer, nullptr);
  DeviceModeOf(buffer)->dmFields = plat::kDmPaperSize;
  ASSERT_TRUE(WriteDeviceDefaults(u"Qx Fax", 8, buffer));
  ASSERT_EQ(Run(u"printer.8.dmPaperSize=9"), 0);  // the settings files are made
  for (const char16_t* key :
       {u"printer.8.dmColor", u"printer.8.dmPrintQuality", u"printer.8.dmOrientation"}) {
    SCOPED_TRACE(emu::ToUtf8(key));
    const ReadBack read = ReadKey(key);
    EXPECT_EQ(read.result, KeyRead::kValue);
    EXPECT_EQ(read.value, u"");
    ExpectReadValueChangesNothing(key, read.value);
  }
  EXPECT_EQ(ReadKey(u"printer.8.dmPaperSize").value, u"9");
}

// A spooler that does not answer leaves every key unread, as does a
// description file another program holds without sharing it.
TEST_F(PrinterReaders, WhatCannotBeReadIsNamedUnreadable) {
  PutFile(kDescriptionFile, kFourFeatureDescription);
  plat::Handle held = plat::CreateFileW(kDescriptionFile, plat::kGenericRead, plat::kFileShareNone,
                                        plat::kOpenExisting, plat::kFileAttributeNormal);
  ASSERT_NE(held, plat::kInvalidHandle);
  for (const char16_t* key : kGpdKeys) {
    SCOPED_TRACE(emu::ToUtf8(key));
    const ReadBack read = ReadKey(key);
    EXPECT_EQ(read.result, KeyRead::kUnreadable);
    EXPECT_EQ(read.value, u"");
  }
  plat::CloseHandle(held);

  EXPECT_EQ(ReadKey(u"printer.8.dmColor", u"No Such Printer").result, KeyRead::kUnreadable);
  EXPECT_EQ(ReadKey(u"gpd.color", u"No Such Printer").result, KeyRead::kUnreadable);

  setenv("OVRIXEMU_SPOOLER_DOWN", "1722", 1);
  for (const char16_t* key : kDeviceKeys) {
    SCOPED_TRACE(emu::ToUtf8(key));
    EXPECT_EQ(ReadKey(key).result, KeyRead::kUnreadable);
  }
  for (const char16_t* key : kGpdKeys) {
    SCOPED_TRACE(emu::ToUtf8(key));
    EXPECT_EQ(ReadKey(key).result, KeyRead::kUnreadable);
  }
}

}  // namespace
