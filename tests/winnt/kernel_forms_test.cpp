// The forms database of the host's spooler as the driver reads it through the kernel form
// access: the standard forms at their public paper numbers with their sizes, then the printer's
// own forms; look-ups by name; a printer that cannot be read gives nothing.
#include "engine/platform/form_access_nt.h"

#include "os/spooler/spool_forms.h"
#include "os/spooler/spooler.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_print.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <cstring>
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

// A database's answer made by hand: four records, then the names' characters, u"Tag" and its
// NUL at 0, an empty name at 8, u"Ca" at 10 with no NUL after it but a lone zero byte, which
// is half a character, to end the answer.
constexpr size_t kNameOffsets[4] = {0, 8, 10, 0};
std::vector<BYTE> gAnswer;

BOOL AnswerForms(HANDLE, DWORD, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  *needed = static_cast<DWORD>(gAnswer.size());
  if (!buffer || size < gAnswer.size()) {
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, gAnswer.data(), gAnswer.size());
  // The names point into the caller's buffer, as the spooler packs them; the last one before it.
  FORM_INFO_1 records[4];
  std::memcpy(records, buffer, sizeof records);
  for (int i = 0; i < 3; ++i) records[i].pName = reinterpret_cast<LPWSTR>(buffer + sizeof records + kNameOffsets[i]);
  records[3].pName = reinterpret_cast<LPWSTR>(buffer) - 2;
  std::memcpy(buffer, records, sizeof records);
  *returned = 4;
  return TRUE;
}

BOOL NoForm(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD) { return FALSE; }

// A name is read up to its NUL inside the answer; one that runs out of the answer, or starts
// outside it, leaves its record in place without a name or printable area.
TEST(KernelFormNames, ANameEndsWithItsNulInsideTheAnswer) {
  FORM_INFO_1 records[4] = {};
  for (int i = 0; i < 4; ++i) {
    records[i].Flags = FORM_USER;
    records[i].Size = SIZEL{100000 + i, 200000 + i};
    records[i].ImageableArea = RECTL{1, 2, 3, 4};
  }
  gAnswer.assign(sizeof records, 0);
  std::memcpy(gAnswer.data(), records, sizeof records);
  const char16_t names[] = {u'T', u'a', u'g', 0, 0, u'C', u'a'};
  const BYTE* bytes = reinterpret_cast<const BYTE*>(names);
  gAnswer.insert(gAnswer.end(), bytes, bytes + sizeof names);
  gAnswer.push_back(0);

  GSpoolerFormAccess access(nullptr, GSpoolerFormCalls{&AnswerForms, &NoForm});
  std::vector<GFormRecord> forms;
  ASSERT_EQ(access.EnumForms(forms), 1);
  ASSERT_EQ(forms.size(), 4u);
  struct Expected {
    const char16_t* name;
    int32_t right;  // 3 where the record was read whole, 0 where only its size was kept
  };
  const Expected expected[4] = {{u"Tag", 3}, {u"", 3}, {u"", 0}, {u"", 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(forms[i].name, RWWString(expected[i].name)) << i;
    EXPECT_EQ(forms[i].right, expected[i].right) << i;
    EXPECT_EQ(forms[i].width, 100000 + i) << i;
    EXPECT_EQ(forms[i].height, 200000 + i) << i;
  }
}

}  // namespace
