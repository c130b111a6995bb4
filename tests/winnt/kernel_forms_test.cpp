// The forms database of the host's spooler as the driver reads it through the kernel form
// access: the standard forms at their public paper numbers with their sizes, then the printer's
// own forms; look-ups by name; a printer that cannot be read gives nothing.
#include "engine/platform/form_access_nt.h"

#include "os/spooler/spool_forms.h"
#include "os/spooler/spooler.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

class KernelFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SpoolPrinterConfig config;
    config.printerName = u"Forms printer";
    config.driverName = u"Corvane 9100 PCL";
    config.portName = u"LPT1:";
    config.storeFolder = dir_.Path();
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    ASSERT_EQ(Spooler::OpenPrinter(u"Forms printer", &printer_), ERROR_SUCCESS);
  }
  void TearDown() override { Spooler::Reset(); }

  TempDir dir_;
  HANDLE printer_ = nullptr;
};

// Paper numbers and sizes in thousandths of a millimetre, from the paper standards (inch
// sizes times 25400).
struct StandardForm {
  int number;
  const char16_t* name;
  int32_t width;
  int32_t height;
};

constexpr StandardForm kStandardForms[] = {
    {1, u"Letter", 215900, 279400},
    {5, u"Legal", 215900, 355600},
    {7, u"Executive", 184150, 266700},
    {8, u"A3", 297000, 420000},
    {9, u"A4", 210000, 297000},
    {11, u"A5", 148000, 210000},
    {13, u"B5 (JIS)", 182000, 257000},
    {20, u"Envelope #10", 104775, 241300},
    {27, u"Envelope DL", 110000, 220000},
    {28, u"Envelope C5", 162000, 229000},
    {34, u"Envelope B5", 176000, 250000},
    {37, u"Envelope Monarch", 98425, 190500},
    {41, u"German Legal Fanfold", 215900, 330200},
    {42, u"B4 (ISO)", 250000, 353000},
    {50, u"Letter Extra", 241300, 304800},
    {66, u"A2", 420000, 594000},
    {70, u"A6", 105000, 148000},
    {75, u"Letter Rotated", 279400, 215900},
    {88, u"B6 (JIS)", 128000, 182000},
    {118, u"PRC Envelope #10 Rotated", 458000, 324000},
};

TEST_F(KernelFormsTest, StandardFormsSitAtTheirPaperNumbers) {
  GSpoolerFormAccess access(printer_);
  std::vector<GFormRecord> forms;
  ASSERT_EQ(access.EnumForms(forms), 1);
  ASSERT_EQ(forms.size(), 118u);
  for (const StandardForm& expected : kStandardForms) {
    const GFormRecord& form = forms[expected.number - 1];
    EXPECT_EQ(form.name, RWWString(expected.name)) << expected.number;
    EXPECT_EQ(form.width, expected.width) << expected.number;
    EXPECT_EQ(form.height, expected.height) << expected.number;
    EXPECT_TRUE(form.IsBuiltIn()) << expected.number;
    EXPECT_EQ(form.right, expected.width) << expected.number;
    EXPECT_EQ(form.bottom, expected.height) << expected.number;
  }
  // Names are the key of the database: no two forms share one.
  std::set<std::u16string> names;
  for (const GFormRecord& form : forms) names.insert(std::u16string(form.name.data(), form.name.length()));
  EXPECT_EQ(names.size(), forms.size());
}

TEST_F(KernelFormsTest, PrinterFormsFollowTheStandardOnesInTheOrderAdded) {
  ASSERT_EQ(Spooler::AddForm(printer_, FormRecord{FORM_USER, u"Card", {100000, 150000}, {0, 0, 100000, 150000}}),
            ERROR_SUCCESS);
  ASSERT_EQ(Spooler::AddForm(printer_, FormRecord{FORM_PRINTER, u"Tag", {50000, 80000}, {1000, 2000, 49000, 78000}}),
            ERROR_SUCCESS);
  GSpoolerFormAccess access(printer_);
  std::vector<GFormRecord> forms;
  ASSERT_EQ(access.EnumForms(forms), 1);
  ASSERT_EQ(forms.size(), 120u);
  EXPECT_EQ(forms[118].name, RWWString(u"Card"));
  EXPECT_FALSE(forms[118].IsBuiltIn());
  EXPECT_EQ(forms[119].name, RWWString(u"Tag"));
  EXPECT_EQ(forms[119].flags, kFormPrinter);
  EXPECT_EQ(forms[119].left, 1000);
  EXPECT_EQ(forms[119].bottom, 78000);
  EXPECT_EQ(forms[119].ShorterSide(), 50000);
  EXPECT_EQ(forms[119].LongerSide(), 80000);

  GFormRecord found;
  ASSERT_EQ(access.GetForm(RWWString(u"Card"), found), 1);
  EXPECT_EQ(found.height, 150000);
  ASSERT_EQ(access.GetForm(RWWString(u"Legal"), found), 1);
  EXPECT_EQ(found.height, 355600);
  EXPECT_EQ(access.GetForm(RWWString(u"No such form"), found), 0);
}

TEST_F(KernelFormsTest, AnUnreadableDatabaseGivesNoForms) {
  GSpoolerFormAccess closed(reinterpret_cast<HANDLE>(0x5157));
  std::vector<GFormRecord> forms(3);
  EXPECT_EQ(closed.EnumForms(forms), 0);
  EXPECT_TRUE(forms.empty());
  GFormRecord found;
  EXPECT_EQ(closed.GetForm(RWWString(u"Letter"), found), 0);
}

}  // namespace
