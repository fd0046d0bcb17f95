// Running the printer description generator on an emulated machine: a
// request of optional texts, the description file's path, and the golden
// files of golden/gpd/.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "machine_fixture.h"
#include "printer/gpd_generator.h"

// The request's optional texts; std::nullopt is an absent field.
struct GpdTestRequest {
  std::optional<std::u16string> papersizeinclude = {};
  std::optional<std::u16string> defpapersize = {};
  std::optional<std::u16string> dpiinclude = {};
  std::optional<std::u16string> defdpi = {};
  std::optional<std::u16string> orientation = {};
  std::optional<std::u16string> deforientation = {};
  std::optional<std::u16string> colormode = {};
  std::optional<std::u16string> defcolormode = {};
  const char16_t* printername = nullptr;  // the queue whose forms follow PaperSize
};

// A description with the four features the keys rewrite, in LF lines.
inline const std::string kFourFeatureDescription =
    "*% Fax test description\n"
    "*GPDFileName: \"[%gpdfile]\"\n"
    "*MasterUnits: PAIR(1200, 1200)\n"
    "*Feature: Orientation\n{\n    *DefaultOption: PORTRAIT\n    *Option: PORTRAIT\n    {\n    }\n}\n"
    "*Feature: Resolution\n{\n    *DefaultOption: Option1\n    *Option: Option1\n    {\n"
    "        *DPI: PAIR(204, 196)\n    }\n}\n"
    "*Feature: ColorMode\n{\n    *DefaultOption: Mono\n    *Option: Mono\n    {\n    }\n}\n"
    "*Feature: PaperSize\n{\n    *DefaultOption: A4\n    *Option: A4\n    {\n    }\n"
    "    *Option: LETTER\n    {\n    }\n}\n"
    "*% end\n";

inline std::string GpdGolden(const char* name) {
  const std::filesystem::path path =
      std::filesystem::path(OVRIX_SOURCE_DIR) / "tests/machine/golden/gpd" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class GpdMachine : public EmulatedMachine {
 protected:
  static constexpr char16_t kGpdPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qxfax.gpd";

  // Runs the generator on the description file kGpdPath. The request's
  // buffers have room for 260 characters, as the setting keys give them.
  int32_t Run(const GpdTestRequest& wanted, const char16_t* path = kGpdPath) {
    char16_t buffers[8][260] = {};
    const std::optional<std::u16string>* fields[8] = {
        &wanted.papersizeinclude, &wanted.defpapersize, &wanted.dpiinclude,
        &wanted.defdpi,           &wanted.orientation,  &wanted.deforientation,
        &wanted.colormode,        &wanted.defcolormode};
    char16_t* texts[8] = {};
    for (int i = 0; i < 8; ++i) {
      if (!fields[i]->has_value()) continue;
      (*fields[i])->copy(buffers[i], 259);
      texts[i] = buffers[i];
    }
    GeneratorRequest request;
    request.dstgpdfile = path;
    request.logConfigFile = u"C:\\Program Files\\qxpfaxprinter50\\configure.ini";
    request.papersizeinclude = texts[0];
    request.defpapersize = texts[1];
    request.dpiinclude = texts[2];
    request.defdpi = texts[3];
    request.orientation = texts[4];
    request.deforientation = texts[5];
    request.colormode = texts[6];
    request.defcolormode = texts[7];
    request.printername = wanted.printername;
    const int32_t result = GenerateGpdFile(&request);
    EXPECT_EQ(request.papersizeinclude, texts[0]) << "the generator's own buffers are taken back";
    EXPECT_EQ(request.defpapersize, texts[1]);
    return result;
  }

  // The description file after generating from the template.
  std::string Generated(const std::string& templateBytes, const GpdTestRequest& wanted) {
    PutFile(kGpdPath, templateBytes);
    EXPECT_EQ(Run(wanted), 0);
    return FileBytes(kGpdPath);
  }
};
