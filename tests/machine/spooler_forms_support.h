// The spooler's forms as a test sees them: listed by name through a printer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "machine_fixture.h"

struct FormSeen {
  plat::SizeL size;
  plat::RectL area;
  uint32_t flags;
};

// Every form the spooler lists, by name, read through the printer.
inline std::map<std::string, FormSeen> ListForms(const char16_t* printerName) {
  std::map<std::string, FormSeen> forms;
  plat::Handle printer = nullptr;
  EXPECT_TRUE(plat::OpenPrinterW(printerName, &printer));
  uint32_t needed = 0;
  uint32_t returned = 0;
  plat::EnumFormsW(printer, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> buffer(needed);
  EXPECT_TRUE(plat::EnumFormsW(printer, buffer.data(), needed, &needed, &returned));
  const auto* records = reinterpret_cast<const plat::FormInfo1W*>(buffer.data());
  for (uint32_t i = 0; i < returned; ++i) {
    forms[emu::ToUtf8(records[i].pName)] = {records[i].Size, records[i].ImageableArea,
                                            records[i].Flags};
  }
  plat::ClosePrinter(printer);
  return forms;
}

inline size_t CountUserForms(const char16_t* printerName) {
  size_t count = 0;
  for (const auto& [name, form] : ListForms(printerName)) count += form.flags == plat::kFormUser;
  return count;
}
