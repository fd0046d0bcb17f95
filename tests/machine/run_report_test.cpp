// The report file of whole runs on the emulated machine: the largest report
// written whole, files the run seeded or created counted as changes, forms
// added back named as changes, and the value as asked and as stored.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cfg/report_file.h"
#include "gpd_test_support.h"
#include "platform/platform.h"
#include "printer_runs_fixture.h"

namespace {

constexpr const char16_t* kReportPath = u"C:\\report.json";

class RunReportFile : public ProductPrinterRuns {
 protected:
  void SetUp() override {
    ProductPrinterRuns::SetUp();
    setenv("OVRIXCFG_REPORT", "C:\\report.json", 1);
  }
  void TearDown() override {
    unsetenv("OVRIXCFG_REPORT");
    ProductPrinterRuns::TearDown();
  }

  std::string Read(const std::u16string& path) {
    std::ifstream in(HostPath(path), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::string Report() { return Read(kReportPath); }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++found;
    return found;
  }
};

// Every text at its longest, all of it characters that take six bytes
// escaped: the file holds the whole object.
TEST_F(RunReportFile, TheLargestReportIsWrittenWhole) {
  auto* report = new RunReport;
  const auto fill = [](char16_t* text, char16_t unit) {
    for (size_t i = 0; i + 1 < kTextCapacity; ++i) text[i] = unit;
    text[kTextCapacity - 1] = 0;
  };
  fill(report->printerUsed, u'\x01');
  fill(report->key, u'"');
  fill(report->asked, u'\x1f');
  fill(report->stored, u'\x02');
  fill(report->refusal, u'\x03');
  for (size_t i = 0; i < kReportedItems; ++i) {
    fill(report->changed[i], u'\x04');
    fill(report->failures[i], u'\x05');
  }
  report->changedCount = kReportedItems;
  report->failureCount = kReportedItems;
  ASSERT_TRUE(WriteReportFile(kReportPath, *report));
  const std::string written = Read(kReportPath);
  EXPECT_EQ(Count(written, "\\u0004"), kReportedItems * (kTextCapacity - 1));
  EXPECT_EQ(Count(written, "\\u0005"), kReportedItems * (kTextCapacity - 1));
  EXPECT_EQ(Count(written, "\\\""), kTextCapacity - 1);
  EXPECT_EQ(written.substr(written.size() - 4), "\"]}\n");
  delete report;
}

// A first run creates the settings files, and a key that matches no row
// still seeds them from the install folder's default folder: both are the
// run's changes.
TEST_F(RunReportFile, FilesTheRunCreatedOrSeededAreChanges) {
  ASSERT_EQ(Run(u"image.qfactor=90"), 0);
  std::string report = Report();
  EXPECT_NE(report.find("\"outcome\": \"changed\""), std::string::npos) << report;
  for (const char* file : {"save.ini", "image.ini", "general.ini", "app.ini", "text.ini",
                           "docuname.ini", "advimage.ini", "orientation.ini", "paper.ini"}) {
    EXPECT_NE(report.find(std::string("Qx Fax\\\\") + file + "\""), std::string::npos)
        << file << " in " << report;
  }

  TextBuffer install;
  GetInstallFolder(install);
  const std::u16string defaults = std::u16string(install) + u"\\default\\";
  PutFile(defaults + u"text.ini", Utf16File("[text]\r\nencoding=1\r\n"));
  ASSERT_TRUE(plat::DeleteFileW(PrinterFile(u"text.ini").c_str()));
  ASSERT_EQ(Run(u"image.qfactors=90"), 0);
  report = Report();
  EXPECT_NE(report.find("\"outcome\": \"no such setting\""), std::string::npos) << report;
  EXPECT_NE(report.find("Qx Fax\\\\text.ini\"]"), std::string::npos) << report;
}

// A form deleted by hand and added back by the run is its change; the
// stored value is the selection a later run reads back: the file's options
// with the form sizes whose user forms the spooler holds (A0 is a user form,
// no option), so giving it again keeps the form.
TEST_F(RunReportFile, AFormAddedBackIsAChange) {
  PutFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax.gpd",
          kFourFeatureDescription);
  ASSERT_EQ(Run(u"gpd.papersize=A4;A0;LETTER:A4"), 0);
  EXPECT_NE(Report().find("\"form:A0\""), std::string::npos) << Report();
  plat::Handle printer = nullptr;
  ASSERT_TRUE(plat::OpenPrinterW(u"Qx Fax", &printer));
  ASSERT_TRUE(plat::DeleteFormW(printer, u"A0"));
  plat::ClosePrinter(printer);
  ASSERT_EQ(Run(u"gpd.papersize=A4;A0;LETTER:A4"), 0);
  const std::string report = Report();
  EXPECT_NE(report.find("\"outcome\": \"changed\""), std::string::npos) << report;
  EXPECT_NE(report.find("\"changed\": [\"form:A0\"]"), std::string::npos) << report;
  EXPECT_NE(report.find("\"stored\": \"A0;A4;LETTER;CUSTOMSIZE:A4\""), std::string::npos) << report;
}

// The value as asked and as a later run reads it, for keys of every kind.
TEST_F(RunReportFile, EveryValueIsNamedAsStored) {
  const struct {
    const char16_t* assignment;
    const char* asked;
    const char* stored;
  } rows[] = {
      {u"image.fileformat=7", "7", "1"},
      {u"image.fileformat=TIFF", "TIFF", "0"},
      {u"image.qfactor=12abc", "12abc", "12"},
      {u"scaling.horizontal=1,5", "1,5", "1.0000"},
      {u"email.port=abc", "abc", "25"},
      {u"email.ssl=yes", "yes", "0"},
      {u"email.maxsize=99", "99", "10"},
      {u"email.password=secret", "(6 characters)", "(6 characters)"},
      {u"watermark.watermark_1.opacity=300", "300", "100"},
      {u"watermark.enable=1x", "1x", "1"},
      {u"printerredirection.copies=80", "80", "50"},
      {u"printerredirection.printer_1.name=No Such", "No Such", ""},
      {u"event.enable=3abc", "3abc", "3"},
      {u"general.hideui=15", "15", "15"},
      {u"printer.9.dmOrientation=2", "2", "2"},
      {u"printer.9.dmPrintQuality=300x300", "300x300", "300 300"},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(Run(row.assignment), 0);
    const std::string report = Report();
    EXPECT_NE(report.find(std::string("\"asked\": \"") + row.asked + "\", \"stored\": \"" +
                          row.stored + "\""),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("secret"), std::string::npos) << "a password is never shown";
  }
}

// A value the save's normalisation replaces is named as the file holds it.
TEST_F(RunReportFile, TheStoredValueIsTheFilesValue) {
  ASSERT_EQ(Run(u"image.imagecolor=0"), 0);
  char16_t value[32] = {};
  plat::GetPrivateProfileStringW(u"image", u"imagecolor", u"", value, 32,
                                 PrinterFile(u"image.ini").c_str());
  const std::string report = Report();
  EXPECT_NE(report.find("\"asked\": \"0\", \"stored\": \"" + emu::ToUtf8(value) + "\""),
            std::string::npos)
      << report;
}

TEST_F(RunReportFile, RefusedValues) {
  const struct {
    std::u16string assignment;
    const char* reason;
  } rows[] = {
      {u"email.password=" + std::u16string(94, u'p'),
       "a password of more than 93 characters cannot be stored"},
      {u"printer.9.dmOrientation=3", "the device mode cannot hold it"},
      {u"printer.8.dmPaperSize=119", "the device mode cannot hold it"},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(Run(row.assignment), 0) << "a refusal leaves the exit code alone";
    const std::string report = Report();
    EXPECT_NE(report.find(std::string("\"outcome\": \"refused\", \"reason\": \"") + row.reason),
              std::string::npos)
        << report;
  }
}

}  // namespace

namespace {

// Another program holds the message file sharing nothing while an e-mail key
// is set: the key reaches email.ini, the message file keeps its bytes, and
// the report names the file it could not read instead of passing it as empty.
TEST_F(RunReportFile, AHeldMessageFileIsNamedAsUnread) {
  ASSERT_EQ(Run(u"email.body=User body"), 0);
  const std::u16string body = PrinterFile(u"emailbody.txt");
  const std::string before = Read(body);
  plat::Handle held = plat::CreateFileW(body.c_str(), plat::kGenericRead, plat::kFileShareNone,
                                        plat::kOpenExisting, plat::kFileAttributeNormal);
  ASSERT_NE(held, plat::kInvalidHandle);
  EXPECT_EQ(Run(u"email.port=587"), 0);
  plat::CloseHandle(held);

  EXPECT_EQ(Read(body), before);
  const std::string report = Report();
  EXPECT_NE(report.find("\"outcome\": \"failed\""), std::string::npos) << report;
  EXPECT_NE(report.find("\"reading C:\\\\"), std::string::npos) << report;
  EXPECT_NE(report.find("emailbody.txt failed, error "), std::string::npos) << report;
  EXPECT_NE(report.find("email.ini"), std::string::npos) << report;
}

}  // namespace

namespace {

// The host path another writer appends to the moment a mutex is let go
// (its state byte written back to '0'); cleared once it has.
std::string g_lateWriterPath;

ssize_t ReleaseThenWriteLate(int fd, const void* buffer, size_t count, off_t offset) {
  const ssize_t written = ::pwrite(fd, buffer, count, offset);
  const bool release = count == 1 && offset == 0 && *static_cast<const char*>(buffer) == '0';
  if (release && !g_lateWriterPath.empty()) {
    std::ofstream(g_lateWriterPath, std::ios::binary | std::ios::app) << "[other]\r\nwriter=late\r\n";
    g_lateWriterPath.clear();
  }
  return written;
}

// Another run that writes a file as soon as this one lets go of the run lock
// made that change, not this run: the files are compared under the lock.
TEST_F(RunReportFile, AWriteAfterTheLockIsLetGoIsNotThisRunsChange) {
  ASSERT_EQ(Run(u"image.qfactor=90"), 0);
  const std::u16string image = PrinterFile(u"image.ini");
  const std::string before = Read(image);
  g_lateWriterPath = HostPath(image);
  emu::g_host.pwrite = ReleaseThenWriteLate;
  EXPECT_EQ(Run(u"image.qfactor=90"), 0);
  emu::RestoreHostCalls();
  ASSERT_TRUE(g_lateWriterPath.empty()) << "the run lock was never let go";
  ASSERT_NE(Read(image), before) << "the late write did not land";
  const std::string report = Report();
  EXPECT_NE(report.find("\"outcome\": \"unchanged\""), std::string::npos) << report;
  EXPECT_NE(report.find("\"changed\": []"), std::string::npos) << report;
}

}  // namespace
