// A fresh emulated Windows machine for each test: a temporary root with the
// shell folders made by MachineInit, removed again afterwards, and helpers to
// install printers, place files and compare the machine's files before and
// after a step.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/emu/emu.h"
#include "machine.h"
#include "platform/platform.h"
#include "util/files.h"

// UTF-16LE with byte-order mark, as the tool creates settings files.
inline std::string Utf16File(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : emu::FromUtf8(utf8)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

class EmulatedMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ovrixemu-machine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("OVRIXEMU_ROOT", root_.c_str(), 1);
    emu::ResetRoot();
    ASSERT_TRUE(plat::MachineInit());
  }

  void TearDown() override {
    emu::RestoreHostCalls();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    emu::ResetRoot();
  }

  // Installs a printer whose driver data file has the given name; a name
  // holding "qxfax" makes it one of the product's.
  void AddPrinter(const std::u16string& name, const std::string& dataFileName,
                  bool connection = false) {
    const std::string source = root_ + "/host-drivers/" + dataFileName;
    std::filesystem::create_directories(root_ + "/host-drivers");
    std::ofstream(source) << "*GPDSpecVersion: \"1.0\"\n";
    const std::u16string driver = u"Driver " + emu::FromUtf8(dataFileName);
    const std::u16string dataFile = emu::FromUtf8(source);
    const plat::PrinterSetup setup{name.c_str(), driver.c_str(), dataFile.c_str(), connection,
                                   true};
    ASSERT_TRUE(plat::MachineAddPrinter(setup)) << emu::ToUtf8(name.c_str());
  }

  // A shell folder's Windows path.
  static std::u16string ShellFolder(int csidl) {
    char16_t path[plat::kMaxPath] = {};
    EXPECT_EQ(plat::SHGetFolderPathW(csidl, path), 0);
    return path;
  }

  std::string HostPath(const std::u16string& windowsPath) const {
    std::string host;
    EXPECT_TRUE(emu::ToHostPath(windowsPath.c_str(), &host)) << emu::ToUtf8(windowsPath.c_str());
    return host;
  }

  // Creates the file (and its folders) with the given bytes.
  void PutFile(const std::u16string& windowsPath, const std::string& bytes) {
    ASSERT_TRUE(CreateFolderPath(windowsPath.c_str(), true));
    std::ofstream(HostPath(windowsPath), std::ios::binary) << bytes;
  }

  std::string FileBytes(const std::u16string& windowsPath) const {
    std::ifstream in(HostPath(windowsPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void MakeFolder(const std::u16string& windowsPath) {
    ASSERT_TRUE(CreateFolderPath(windowsPath.c_str(), false));
  }

  // Every file and folder under the root, relative to it, but for the lock
  // files that stand for the machine's named mutexes.
  std::set<std::string> Snapshot() const {
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      const std::string path = entry.path().string().substr(root_.size());
      if (path.rfind("/system/mutexes", 0) != 0) entries.insert(path);
    }
    return entries;
  }

  // Entries in after that were not in before.
  static std::set<std::string> Added(const std::set<std::string>& before,
                                     const std::set<std::string>& after) {
    std::set<std::string> added;
    for (const std::string& entry : after) {
      if (before.count(entry) == 0) added.insert(entry);
    }
    return added;
  }

  std::string root_;
};
