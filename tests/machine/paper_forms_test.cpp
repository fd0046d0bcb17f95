// The user forms of the form sizes on an emulated machine: added with their
// size for an included form size, deleted otherwise, through the named
// printer; and the paper read-back keeps the form sizes whose user forms the
// spooler holds.
#include <map>
#include <string>
#include <vector>

#include "spooler_forms_support.h"
#include "printer/paper_sizes.h"

namespace {

constexpr char16_t kPrinter[] = u"Qx Fax";

class PaperForms : public EmulatedMachine {
 protected:
  void SetUp() override {
    EmulatedMachine::SetUp();
    AddPrinter(kPrinter, "qxfax.gpd");
  }

  static std::map<std::string, FormSeen> Forms() { return ListForms(kPrinter); }
  static size_t UserForms() { return CountUserForms(kPrinter); }

  static void AddForm(const char16_t* name, int32_t width, int32_t height) {
    plat::Handle printer = nullptr;
    ASSERT_TRUE(plat::OpenPrinterW(kPrinter, &printer));
    const plat::FormInfo1W form{plat::kFormUser, const_cast<char16_t*>(name), {width, height},
                                {0, 0, width, height}};
    EXPECT_TRUE(plat::AddFormW(printer, &form));
    plat::ClosePrinter(printer);
  }

  // Writes the PaperSize block for the include list and makes the user forms
  // it wants on the printer; the block's bytes are returned.
  static std::string Write(const std::u16string& include, const char16_t* printer = kPrinter) {
    std::u16string includeText = include;
    std::u16string defaultText;
    GeneratorRequest request;
    request.papersizeinclude = includeText.data();
    request.defpapersize = defaultText.data();
    request.printername = printer;
    GpdOutput output;
    PaperFormChanges forms;
    WritePaperSizeFeature(&request, MasterUnits{}, &output, &forms);
    ApplyPaperForms(printer, forms);
    std::string bytes(output.bytes, output.length);
    GpdOutputRelease(&output);
    return bytes;
  }

  static std::u16string ReadBack(const std::string& data) {
    std::u16string include(PaperIncludeCapacity(), u'\0');
    std::u16string defaultText(260, u'\0');
    GeneratorRequest request;
    request.papersizeinclude = include.data();
    request.defpapersize = defaultText.data();
    request.printername = kPrinter;
    ReadBackPaperSelection(data.data(), data.size(), &request, include.size());
    return include.c_str();
  }
};

TEST_F(PaperForms, AnIncludedFormSizeIsAddedWithItsSize) {
  Write(u"A0");
  const std::map<std::string, FormSeen> forms = Forms();
  ASSERT_EQ(forms.count("A0"), 1u);
  const FormSeen& a0 = forms.at("A0");
  EXPECT_EQ(a0.flags, plat::kFormUser);
  EXPECT_EQ(a0.size.cx, 841000);
  EXPECT_EQ(a0.size.cy, 1189000);
  EXPECT_EQ(a0.area.left, 0);
  EXPECT_EQ(a0.area.top, 0);
  EXPECT_EQ(a0.area.right, 841000);
  EXPECT_EQ(a0.area.bottom, 1189000);
  EXPECT_EQ(UserForms(), 1u);
}

TEST_F(PaperForms, SelectionsAddOrDeleteAllEighteen) {
  struct Step {
    const char16_t* include;
    size_t userForms;
  } steps[] = {
      {u"default", 18}, {u"A4;LETTER", 0}, {u"all", 18}, {u"CUSTOMSIZE", 0},
      {u"", 18},        {u"A1,F sheet,Square(512x512)", 3},
  };
  const size_t builtins = Forms().size();
  for (const Step& step : steps) {
    Write(step.include);
    EXPECT_EQ(UserForms(), step.userForms) << emu::ToUtf8(step.include);
    EXPECT_EQ(Forms().size(), builtins + step.userForms) << "built-in forms stay";
  }
  const std::map<std::string, FormSeen> forms = Forms();
  for (const char* name : {"A1", "F sheet", "Square(512x512)"}) EXPECT_EQ(forms.count(name), 1u) << name;
}

TEST_F(PaperForms, AFormOfThatNameKeepsItsSize) {
  AddForm(u"a0", 1000, 2000);
  Write(u"A0");
  const std::map<std::string, FormSeen> forms = Forms();
  ASSERT_EQ(forms.count("a0"), 1u);
  EXPECT_EQ(forms.at("a0").size.cx, 1000);
}

// The block is written all the same when the forms cannot be reached.
TEST_F(PaperForms, NoPrinterNoForms) {
  const std::string named = Write(u"default");
  ASSERT_EQ(UserForms(), 18u);
  EXPECT_EQ(Write(u"A4", u"No Such Printer"), Write(u"A4", u""));
  EXPECT_EQ(UserForms(), 18u);
  EXPECT_EQ(Write(u"default", nullptr), named);
}

// After a resolution change the selection is read back from the options;
// the forms the last selection added stay selected.
TEST_F(PaperForms, ReadBackKeepsFormSizesWhoseFormsExist) {
  const std::string block = Write(u"A4;LETTER;A0;Square(64x64)");
  AddForm(u"Custom Label", 50000, 30000);  // not a form size of the catalogue
  EXPECT_EQ(ReadBack(block), u"A4,LETTER,CUSTOMSIZE,A0,Square(64x64),");

  // An empty read-back list stands for the default selection and stays so.
  EXPECT_EQ(ReadBack("*Feature: PaperSize\n{\n *Option: Bogus\n}\n"), u"");

  // Regenerating from the read-back list keeps the two forms.
  Write(ReadBack(block));
  EXPECT_EQ(UserForms(), 3u);
  EXPECT_EQ(Forms().count("A0"), 1u);
  EXPECT_EQ(Forms().count("Square(64x64)"), 1u);
}

}  // namespace
