// The spooler's printers, printer data, forms and jobs, including values shared between two
// processes through the store.
#include "os/spooler/spooler.h"

#include "os/spooler/spool_forms.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Fixture that gives a test a spooler with one configured printer and an open handle to it. SetUp
// adds the printer with its store in dir_ and opens it; the test bodies then work through
// printer_, and TearDown resets the spooler so that the next test starts without this printer.
// gtest builds a new fixture object for each test, so the store folder is new each time as well.
// Tests that need a second process fork, and the two sides then meet in the store under dir_.
class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SpoolPrinterConfig config;
    config.printerName = u"Corvane 9100";
    config.driverName = u"Corvane 9100 PCL";
    config.portName = u"LPT1:";
    config.dataFile = u"/drivers/trv9100.ddf";
    config.storeFolder = dir_.Path();
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    // Opened in lower case although it was added as "Corvane 9100", so this also checks that
    // printer names are matched without regard to case.
    ASSERT_EQ(Spooler::OpenPrinter(u"corvane 9100", &printer_), ERROR_SUCCESS);
  }
  // Runs before the fixture's members are destroyed, so the spooler is reset while dir_ still
  // exists.
  void TearDown() override { Spooler::Reset(); }

  // Stores a REG_DWORD with its bytes laid out low byte first, whatever the host's byte order:
  // 0x12345678 becomes 78 56 34 12.
  DWORD SetDword(const std::u16string& name, DWORD value) {
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return Spooler::SetPrinterData(printer_, name, REG_DWORD, bytes, 4);
  }

  TempDir dir_;
  HANDLE printer_ = nullptr;
};

TEST_F(SpoolerTest, UnknownPrinterAndStaleHandlesAreRefused) {
  HANDLE other = nullptr;
  EXPECT_EQ(Spooler::OpenPrinter(u"Nobody", &other), ERROR_INVALID_PRINTER_NAME);
  // A failed open must leave the caller's handle as it was.
  EXPECT_EQ(other, nullptr);
  ASSERT_EQ(Spooler::ClosePrinter(printer_), ERROR_SUCCESS);
  // The first close ended the handle's life, so closing or reading through the same value again
  // has to answer an error.
  EXPECT_EQ(Spooler::ClosePrinter(printer_), ERROR_INVALID_HANDLE);
  DWORD type = 0, needed = 0;
  EXPECT_EQ(Spooler::GetPrinterData(printer_, u"x", &type, nullptr, 0, &needed), ERROR_INVALID_HANDLE);
  // A value that did not come from OpenPrinter gets the same error as a closed handle.
  EXPECT_EQ(Spooler::WritePrinter(reinterpret_cast<HANDLE>(0x1), "a", 1, nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerTest, SizeQueryAnswersTypeAndNeededSize) {
  const uint8_t blob[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(Spooler::SetPrinterData(printer_, u"Blob", REG_BINARY, blob, 5), ERROR_SUCCESS);
  DWORD type = 0, needed = 0;
  // With no buffer at all the call still fills in the type and the size, so a caller can ask
  // first, allocate 5 bytes and ask again.
  EXPECT_EQ(Spooler::GetPrinterData(printer_, u"Blob", &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(needed, 5u);
  uint8_t small[4];
  // A buffer one byte short is refused just like a missing one; the value is not reported as read
  // when cut to 4 bytes.
  EXPECT_EQ(Spooler::GetPrinterData(printer_, u"Blob", &type, small, 4, &needed), ERROR_MORE_DATA);
  uint8_t out[8] = {};
  // A buffer larger than the value is fine, and the name matches in another case. out[4] is the
  // last of the five bytes, so the value arrived whole.
  EXPECT_EQ(Spooler::GetPrinterData(printer_, u"BLOB", &type, out, 8, &needed), ERROR_SUCCESS);
  EXPECT_EQ(out[4], 5);
  EXPECT_EQ(Spooler::GetPrinterData(printer_, u"Missing", &type, out, 8, &needed), ERROR_FILE_NOT_FOUND);
}

TEST_F(SpoolerTest, ReplacingAValueKeepsOneEntry) {
  ASSERT_EQ(SetDword(u"PassThrough", 1), ERROR_SUCCESS);
  // Differs from the first name in case alone, so it must replace the value 1 and not add a second
  // entry.
  ASSERT_EQ(SetDword(u"passthrough", 0), ERROR_SUCCESS);
  DWORD type = 0, needed = 0;
  // Filled with 9 so that the 0 checked below must have been written by the read.
  uint8_t out[4] = {9, 9, 9, 9};
  ASSERT_EQ(Spooler::GetPrinterData(printer_, u"PassThrough", &type, out, 4, &needed), ERROR_SUCCESS);
  EXPECT_EQ(out[0], 0);
  ASSERT_EQ(Spooler::DeletePrinterData(printer_, u"PASSTHROUGH"), ERROR_SUCCESS);
  // One delete has to be enough: had the second write added an entry of its own, this delete would
  // still find one.
  EXPECT_EQ(Spooler::DeletePrinterData(printer_, u"PassThrough"), ERROR_FILE_NOT_FOUND);
}

// Values written by one process are read by another, in both directions, with every type.
TEST_F(SpoolerTest, PrinterDataRoundTripsAcrossProcesses) {
  const std::u16string text = u"C:\\Temp\\Spool";
  uint8_t binary[300];
  // The pattern runs 3, 10, 17 and so on and wraps at 256 (255 at index 36, 6 at index 37). As 7
  // is odd, 300 bytes include every byte value, zero among them, so a store that stops at a zero
  // or alters some byte is noticed.
  for (int i = 0; i < 300; ++i) binary[i] = static_cast<uint8_t>(i * 7 + 3);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child is a second process that configured the same printer and store.
    HANDLE own = nullptr;
    // After the fork the child's memory is its own copy, so what it sets reaches the parent
    // through the store file and not through shared variables.
    bool ok = Spooler::OpenPrinter(u"Corvane 9100", &own) == ERROR_SUCCESS;
    uint8_t dword[4] = {0x78, 0x56, 0x34, 0x12};
    ok = ok && Spooler::SetPrinterData(own, u"EMFEnable", REG_DWORD, dword, 4) == ERROR_SUCCESS;
    // The size is in bytes, two for each UTF-16 unit: 13 characters make 26 bytes, without a
    // terminator.
    ok = ok &&
         Spooler::SetPrinterData(own, u"TempDirectoryLocation", REG_SZ, reinterpret_cast<const uint8_t*>(text.data()),
                                 static_cast<DWORD>(text.size() * 2)) == ERROR_SUCCESS;
    ok = ok && Spooler::SetPrinterData(own, u"OstrelBinPool:0", REG_BINARY, binary, 300) == ERROR_SUCCESS;
    // Leaves without returning into gtest, which would otherwise go on running tests in the child
    // too. The exit code is how the child tells the parent whether its calls succeeded.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // Waiting here orders the two processes: the child's three writes are finished before the parent
  // reads.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  DWORD type = 0, needed = 0;
  uint8_t dword[4] = {};
  ASSERT_EQ(Spooler::GetPrinterData(printer_, u"EMFEnable", &type, dword, 4, &needed), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(dword[0] | dword[1] << 8 | dword[2] << 16 | dword[3] << 24, 0x12345678);
  // 64 units are the 128 bytes offered to the read below, more than the text needs.
  std::u16string read(64, u'\0');
  ASSERT_EQ(Spooler::GetPrinterData(printer_, u"TempDirectoryLocation", &type, reinterpret_cast<uint8_t*>(&read[0]),
                                    128, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // The rest of the string is zeros, so this matches only when the answered size is exactly 26
  // bytes; a counted terminator would leave an extra character in the comparison.
  EXPECT_EQ(read.substr(0, needed / 2), text);
  uint8_t blob[300] = {};
  ASSERT_EQ(Spooler::GetPrinterData(printer_, u"OstrelBinPool:0", &type, blob, 300, &needed), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(std::vector<uint8_t>(blob, blob + 300), std::vector<uint8_t>(binary, binary + 300));

  // And back: a value this process writes is what a new process reads.
  ASSERT_EQ(SetDword(u"PassThrough", 1), ERROR_SUCCESS);
  child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE own = nullptr;
    uint8_t out[4] = {};
    DWORD t = 0, n = 0;
    bool ok = Spooler::OpenPrinter(u"Corvane 9100", &own) == ERROR_SUCCESS &&
              Spooler::GetPrinterData(own, u"PassThrough", &t, out, 4, &n) == ERROR_SUCCESS && t == REG_DWORD &&
              n == 4 && out[0] == 1;
    _exit(ok ? 0 : 1);
  }
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SpoolerTest, FormsListBuiltInsFirstThenThePrintersOwn) {
  std::vector<FormRecord> forms;
  ASSERT_EQ(Spooler::EnumForms(printer_, forms), ERROR_SUCCESS);
  ASSERT_EQ(forms.size(), BuiltInForms().size());
  // The built-in forms stand in the order of their paper numbers, so paper n is at index n - 1.
  EXPECT_EQ(forms[0].name, u"Letter");  // paper 1
  EXPECT_EQ(forms[8].name, u"A4");      // paper 9
  // Form sizes are in thousandths of a millimetre: A4 is 210 mm wide, hence 210000.
  EXPECT_EQ(forms[8].size.cx, 210000);
  EXPECT_EQ(forms[8].flags, FORM_BUILTIN);
  EXPECT_EQ(forms[19].name, u"Envelope #10");  // paper 20

  FormRecord card;
  card.flags = FORM_PRINTER;
  card.name = u"Index Card";
  // 3 by 5 inches at 25400 units to the inch.
  card.size = {76200, 127000};
  card.imageableArea = {0, 0, 76200, 127000};
  ASSERT_EQ(Spooler::AddForm(printer_, card), ERROR_SUCCESS);
  // The name is taken now, so adding the same form again is refused and the list below grows by
  // one, not two.
  EXPECT_EQ(Spooler::AddForm(printer_, card), ERROR_ALREADY_EXISTS);
  ASSERT_EQ(Spooler::EnumForms(printer_, forms), ERROR_SUCCESS);
  ASSERT_EQ(forms.size(), BuiltInForms().size() + 1);
  EXPECT_EQ(forms.back().name, u"Index Card");
  EXPECT_EQ(forms.back().flags, FORM_PRINTER);

  card.size = {80000, 130000};
  // SetForm finds the form by name in any case and replaces its record with the card's new size.
  ASSERT_EQ(Spooler::SetForm(printer_, u"index card", card), ERROR_SUCCESS);
  FormRecord read;
  ASSERT_EQ(Spooler::GetForm(printer_, u"Index Card", read), ERROR_SUCCESS);
  EXPECT_EQ(read.size.cx, 80000);
  ASSERT_EQ(Spooler::DeleteForm(printer_, u"Index Card"), ERROR_SUCCESS);
  EXPECT_EQ(Spooler::GetForm(printer_, u"Index Card", read), ERROR_INVALID_FORM_NAME);
}

TEST_F(SpoolerTest, BuiltInFormsCannotBeChanged) {
  FormRecord a4;
  ASSERT_EQ(Spooler::GetForm(printer_, u"A4", a4), ERROR_SUCCESS);
  // Adding collides with the existing name, whereas changing or deleting a built-in form is
  // refused as access denied; callers can tell the two apart.
  EXPECT_EQ(Spooler::AddForm(printer_, a4), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Spooler::SetForm(printer_, u"A4", a4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Spooler::DeleteForm(printer_, u"a4"), ERROR_ACCESS_DENIED);
  FormRecord bad;
  // A form that has a name but was given no size is refused as an invalid parameter.
  bad.name = u"Zero";
  EXPECT_EQ(Spooler::AddForm(printer_, bad), ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerTest, DefaultDevModePersists) {
  std::vector<uint8_t> mode(1172, 0x5A);
  ASSERT_EQ(Spooler::SetDefaultDevMode(printer_, mode), ERROR_SUCCESS);
  // Drops the spooler's state but leaves dir_ and the store in it, and SetUp then puts a new
  // handle in printer_. The mode read below must therefore have been kept in the store.
  Spooler::Reset();
  SetUp();  // the same printer configured afresh, as a new process would
  std::vector<uint8_t> read;
  ASSERT_EQ(Spooler::GetDefaultDevMode(printer_, read), ERROR_SUCCESS);
  EXPECT_EQ(read, mode);
}

TEST_F(SpoolerTest, JobBytesReachTheSpoolFile) {
  // Starts at 7 to show that a refused write sets the count to 0 and does not leave the old
  // number.
  DWORD written = 7;
  EXPECT_EQ(Spooler::WritePrinter(printer_, "x", 1, &written), ERROR_INVALID_PRINTER_STATE);
  EXPECT_EQ(written, 0u);
  DWORD job = 0;
  ASSERT_EQ(Spooler::StartDoc(printer_, u"Doc", dir_.File("out.prn"), &job), ERROR_SUCCESS);
  EXPECT_NE(job, 0u);
  // A printer handle holds one job at a time. The refusal leaves the first job open, as the writes
  // below show.
  EXPECT_EQ(Spooler::StartDoc(printer_, u"Doc", dir_.File("other.prn"), &job), ERROR_INVALID_PRINTER_STATE);
  // The escape character counts as one byte, followed by the eight of %-12345X.
  ASSERT_EQ(Spooler::WritePrinter(printer_, "\x1B%-12345X", 9, &written), ERROR_SUCCESS);
  EXPECT_EQ(written, 9u);
  ASSERT_EQ(Spooler::WritePrinter(printer_, "@PJL\r\n", 6, &written), ERROR_SUCCESS);
  ASSERT_EQ(Spooler::EndDoc(printer_), ERROR_SUCCESS);
  // Read after EndDoc. The two writes follow each other with nothing between them, 9 + 6 = 15
  // bytes.
  EXPECT_EQ(FileBytes(dir_.File("out.prn")), std::string("\x1B%-12345X@PJL\r\n"));
}

// The spool files go to the spool folder when one is named, so a store folder may be read-only;
// a write that fails is kept with errno's text for the host to name.
TEST_F(SpoolerTest, SpoolFilesGoToTheSpoolFolderAndAFailedWriteIsNamed) {
  SpoolPrinterConfig config;
  ASSERT_EQ(Spooler::GetConfig(printer_, config), ERROR_SUCCESS);
  const std::string spool = dir_.File("spool");
  ASSERT_EQ(mkdir(spool.c_str(), 0755), 0);
  config.spoolFolder = spool;
  // Adding a printer under a name already in use is accepted and applies the changed
  // configuration; the handle opened next works with the spool folder.
  ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
  HANDLE printer = nullptr;
  ASSERT_EQ(Spooler::OpenPrinter(config.printerName, &printer), ERROR_SUCCESS);
  DWORD job = 0;
  ASSERT_EQ(Spooler::StartDoc(printer, u"Doc", "", &job), ERROR_SUCCESS);
  std::string path;
  ASSERT_EQ(Spooler::GetSpoolFile(printer, path), ERROR_SUCCESS);
  // The job number makes the file name: job 3 would be spooled to job3.spl in that folder.
  EXPECT_EQ(path, spool + "/job" + std::to_string(job) + ".spl");
  ASSERT_EQ(Spooler::EndDoc(printer), ERROR_SUCCESS);
  EXPECT_EQ(Spooler::GetJobFailure(printer), "");

  // /dev/full takes the open but no byte.
  ASSERT_EQ(Spooler::StartDoc(printer, u"Doc", "/dev/full", &job), ERROR_SUCCESS);
  DWORD written = 0;
  EXPECT_EQ(Spooler::WritePrinter(printer, "x", 1, &written), ERROR_DISK_FULL);
  EXPECT_EQ(Spooler::GetJobFailure(printer), "cannot write the spool file /dev/full: no space left on device");
  (void)Spooler::EndDoc(printer);
  EXPECT_EQ(Spooler::ClosePrinter(printer), ERROR_SUCCESS);
}

TEST_F(SpoolerTest, AStoreThatIsADirectoryOrANameNoFileCanHoldIsRefused) {
  std::string message;
  EXPECT_EQ(Spooler::CheckStoreFiles(printer_, message), ERROR_SUCCESS);
  EXPECT_EQ(message, "");
  // The space of the printer's name is written as %20 in the file name. A directory in the lock's
  // place cannot be opened as a lock file, and the check names it in its message.
  ASSERT_EQ(mkdir(dir_.File("Corvane%209100.trvstore.lock").c_str(), 0755), 0);
  EXPECT_EQ(Spooler::CheckStoreFiles(printer_, message), ERROR_ACCESS_DENIED);
  EXPECT_EQ(message,
            "the lock of the printer's store " + dir_.File("Corvane%209100.trvstore.lock") + " is a directory");

  SpoolPrinterConfig config;
  ASSERT_EQ(Spooler::GetConfig(printer_, config), ERROR_SUCCESS);
  // 250 bytes of store name (with ".trvstore") and the lock's ".lock" fit in a file name; one
  // byte more does not.
  config.printerName = std::u16string(241, u'p');
  EXPECT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
  config.printerName = std::u16string(242, u'p');
  EXPECT_EQ(Spooler::AddPrinter(config), ERROR_INVALID_PRINTER_NAME);
}

TEST_F(SpoolerTest, AbortedJobRefusesWrites) {
  DWORD job = 0, written = 0;
  ASSERT_EQ(Spooler::StartDoc(printer_, u"Doc", "", &job), ERROR_SUCCESS);
  std::string path;
  ASSERT_EQ(Spooler::GetSpoolFile(printer_, path), ERROR_SUCCESS);
  // SetUp names no spool folder, so the spool file goes to the store folder.
  EXPECT_EQ(path, dir_.File("job" + std::to_string(job) + ".spl"));
  EXPECT_FALSE(Spooler::IsAborted(printer_));
  ASSERT_EQ(Spooler::AbortDoc(printer_), ERROR_SUCCESS);
  EXPECT_TRUE(Spooler::IsAborted(printer_));
  // An aborted job stays open but takes no more bytes, and the error differs from the one for
  // writing without a job. EndDoc is still needed, and succeeds.
  EXPECT_EQ(Spooler::WritePrinter(printer_, "x", 1, &written), ERROR_PRINT_CANCELLED);
  ASSERT_EQ(Spooler::EndDoc(printer_), ERROR_SUCCESS);
  EXPECT_EQ(FileBytes(path), "");
}

}  // namespace

namespace {

// A process that read a value before keeps no stale copy once another process replaces it.
TEST_F(SpoolerTest, ReadsSeeAnotherProcesssLaterWrite) {
  ASSERT_EQ(SetDword(u"Counter", 1), ERROR_SUCCESS);
  DWORD type = 0, needed = 0;
  uint8_t out[4] = {};
  // Reads once before the other process writes, so that a copy kept in this process would hold 1
  // and show up as a wrong answer later.
  ASSERT_EQ(Spooler::GetPrinterData(printer_, u"Counter", &type, out, 4, &needed), ERROR_SUCCESS);
  ASSERT_EQ(out[0], 1);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // Uses the handle inherited through the fork, so the same printer is written without opening it
  // again.
  if (child == 0) _exit(SetDword(u"Counter", 2) == ERROR_SUCCESS ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(Spooler::GetPrinterData(printer_, u"Counter", &type, out, 4, &needed), ERROR_SUCCESS);
  EXPECT_EQ(out[0], 2);
}

}  // namespace

namespace {

// Kept outside the tests because Remember is handed over as a plain function and can carry no
// state of its own.
std::vector<std::string> reports;
void Remember(const std::string& message) { reports.push_back(message); }

// One bit flipped anywhere in the store: in its signature, in a value's name, in the form
// table, in the checksum itself.
TEST_F(SpoolerTest, OneFlippedBitLeavesTheBuiltInFormsAndTellsHowToReset) {
  ASSERT_EQ(SetDword(u"Kept", 7), ERROR_SUCCESS);
  FormRecord card;
  card.name = u"Index Card";
  card.size = {76200, 127000};
  ASSERT_EQ(Spooler::AddForm(printer_, card), ERROR_SUCCESS);
  std::string path;
  ASSERT_EQ(Spooler::GetStorePath(printer_, path), ERROR_SUCCESS);
  const std::string intact = FileBytes(path);
  // Makes sure the offsets tried below exist and differ: with more than 40 bytes the middle is at
  // 20 or later, beyond 17.
  ASSERT_GT(intact.size(), 40u);
  Spooler::ProblemReporter previous = Spooler::SetProblemReporter(&Remember);

  // Each round starts again from the intact bytes, so a single bit is wrong at a time. Flipping
  // with 0x10 turns 0x41 into 0x51, for example.
  for (size_t at : {size_t(0), size_t(17), intact.size() / 2, intact.size() - 1}) {
    std::string damaged = intact;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
    // The temporary stream is closed at the end of this statement, so the damaged bytes are in the
    // file before the spooler looks at it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    reports.clear();
    Spooler::SetProblemReporter(&Remember);  // each damage is reported afresh

    std::vector<FormRecord> forms;
    // Listing forms still succeeds with a damaged store, so that a host can go on printing on
    // standard paper; the printer's own card is left out.
    ASSERT_EQ(Spooler::EnumForms(printer_, forms), ERROR_SUCCESS) << at;
    EXPECT_EQ(forms.size(), BuiltInForms().size()) << at;
    FormRecord a4;
    EXPECT_EQ(Spooler::GetForm(printer_, u"A4", a4), ERROR_SUCCESS) << at;
    EXPECT_EQ(a4.size.cx, 210000);
    // Not ERROR_INVALID_FORM_NAME: with the store unreadable, the spooler cannot say that the form
    // does not exist.
    EXPECT_EQ(Spooler::GetForm(printer_, u"Index Card", a4), ERROR_FILE_CORRUPT) << at;

    uint8_t value[4] = {};
    DWORD needed = 0;
    EXPECT_EQ(Spooler::GetPrinterData(printer_, u"Kept", nullptr, value, 4, &needed), ERROR_FILE_CORRUPT) << at;
    // Writes of every kind tried here are refused, since saving new contents would replace what
    // might still be recovered from the damaged file.
    EXPECT_EQ(SetDword(u"New", 1), ERROR_FILE_CORRUPT) << at;
    EXPECT_EQ(Spooler::AddForm(printer_, card), ERROR_FILE_CORRUPT) << at;
    EXPECT_EQ(Spooler::SetDefaultDevMode(printer_, std::vector<uint8_t>(4, 1)), ERROR_FILE_CORRUPT) << at;
    EXPECT_EQ(FileBytes(path), damaged) << "the damaged store was overwritten at " << at;

    // Reported once, naming the file and the way back.
    ASSERT_EQ(reports.size(), 1u) << at;
    EXPECT_NE(reports[0].find(path), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("delete that file to reset"), std::string::npos) << reports[0];
    std::string message;
    EXPECT_EQ(Spooler::GetStoreProblem(printer_, message), ERROR_FILE_CORRUPT);
    EXPECT_EQ(message, reports[0]);
  }

  // Deleting the file, as the message says, recovers the printer.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  std::string message;
  // A store file that does not exist counts as an empty store, not a damaged one, so writing works
  // again at once. The old values and the card went with the file.
  EXPECT_EQ(Spooler::GetStoreProblem(printer_, message), ERROR_SUCCESS);
  EXPECT_TRUE(message.empty());
  EXPECT_EQ(SetDword(u"New", 1), ERROR_SUCCESS);
  Spooler::SetProblemReporter(previous);
}

}  // namespace
