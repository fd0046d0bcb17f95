// libFuzzer target: the printer description generator on arbitrary template
// bytes (no line ends, very long lines, unbalanced braces, NUL bytes) and
// arbitrary include, default and resolution texts. Checked on every input:
//  - the result is 0, or -1 exactly for an empty template;
//  - the new file is made of whole lines, each ended by CR LF, and no
//    temporary file is left beside it;
//  - the request's paper texts are handed back as they were given;
//  - for a template without markers (markers come first: a feature line
//    holding one is a marker line, and one run may leave a marker for the
//    next) and a request without a resolution or paper change, generating
//    again from the new file with the same request changes nothing.
//
// Input: one control byte (bit n: request field n present, in the order
// papersizeinclude, defpapersize, dpiinclude, defdpi, orientation,
// deforientation, colormode, defcolormode), then the eight texts (UTF-8)
// separated by the byte 0x1F, then the byte 0x1E and the template bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/emu/emu.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "printer/gpd_generator.h"

namespace {

constexpr char16_t kGpdPath[] = u"C:\\drivers\\fuzz.gpd";
constexpr size_t kFields = 8;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "gpd_generator_fuzz: %s\n", what);
  std::abort();
}

// The machine, made once for the whole run; the description file's host path.
const std::string& SetUpMachine() {
  static const std::string host = [] {
    char pattern[] = "/dev/shm/ovrix-gpd-fuzz-XXXXXX";
    char fallback[] = "/tmp/ovrix-gpd-fuzz-XXXXXX";
    const char* root = mkdtemp(pattern) != nullptr ? pattern : mkdtemp(fallback);
    if (root == nullptr) Fail("mkdtemp");
    static const std::string made = root;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    setenv("OVRIXEMU_ROOT", root, 1);
    emu::ResetRoot();
    if (!plat::MachineInit()) Fail("MachineInit");
    std::filesystem::create_directories(std::string(root) + "/drive_c/drivers");
    std::string path;
    if (!emu::ToHostPath(kGpdPath, &path)) Fail("path");
    return path;
  }();
  return host;
}

void PutBytes(const std::string& host, std::string_view bytes) {
  std::ofstream(host, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                 static_cast<std::streamsize>(bytes.size()));
}

std::string GetBytes(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The request's texts in buffers of 260 characters, as the setting keys
// give them.
struct FuzzRequest {
  char16_t texts[kFields][260] = {};
  bool present[kFields] = {};

  GeneratorRequest Make() {
    char16_t* field[kFields] = {};
    for (size_t i = 0; i < kFields; ++i) field[i] = present[i] ? texts[i] : nullptr;
    GeneratorRequest request;
    request.dstgpdfile = kGpdPath;
    request.papersizeinclude = field[0];
    request.defpapersize = field[1];
    request.dpiinclude = field[2];
    request.defdpi = field[3];
    request.orientation = field[4];
    request.deforientation = field[5];
    request.colormode = field[6];
    request.defcolormode = field[7];
    return request;
  }
};

int32_t Generate(FuzzRequest* fuzz) {
  GeneratorRequest request = fuzz->Make();
  char16_t* include = request.papersizeinclude;
  char16_t* defaultText = request.defpapersize;
  const int32_t result = GenerateGpdFile(&request);
  if (request.papersizeinclude != include || request.defpapersize != defaultText) {
    Fail("paper texts not handed back");
  }
  return result;
}

// Any of the three markers in any letter case.
bool HoldsMarker(std::string_view bytes) {
  std::string lower(bytes);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* marker : {"[%gpdfile]", "[%modelname]", "[%masterunits]"}) {
    if (lower.find(marker) != std::string::npos) return true;
  }
  return false;
}

bool WholeCrLfLines(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return bytes.empty() || bytes.back() == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string& host = SetUpMachine();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzRequest fuzz;
  const size_t templateMark = input.find('\x1E', 1);
  std::string_view texts = input.substr(1, templateMark == std::string_view::npos ? 0 : templateMark - 1);
  const std::string_view templateBytes =
      templateMark == std::string_view::npos ? input.substr(1) : input.substr(templateMark + 1);
  for (size_t i = 0; i < kFields; ++i) {
    fuzz.present[i] = (data[0] >> i) & 1;
    const size_t end = texts.find('\x1F');
    const std::u16string text = emu::FromUtf8(std::string(texts.substr(0, end)));
    text.copy(fuzz.texts[i], 259);
    texts = end == std::string_view::npos ? std::string_view() : texts.substr(end + 1);
  }

  PutBytes(host, templateBytes);
  const int32_t result = Generate(&fuzz);
  if (result != (templateBytes.empty() ? -1 : 0)) Fail("result");
  if (std::filesystem::exists(host + ".new")) Fail("temporary file left");
  const std::string first = GetBytes(host);
  if (templateBytes.empty()) {
    if (!first.empty()) Fail("empty template written");
    return 0;
  }
  if (!WholeCrLfLines(first)) Fail("not whole CR LF lines");
  if (!fuzz.present[0] && !fuzz.present[2] && !HoldsMarker(templateBytes)) {
    if (Generate(&fuzz) != 0) Fail("second result");
    if (GetBytes(host) != first) Fail("second generation differs");
  }
  return 0;
}
