// The user-mode spooler client over the store the kernel services use: one printer seen
// through both, rights, printer information at levels 2 and 7, the driver record and forms.
#include "os/win32/winspool.h"

#include "engine/platform/printer_info.h"
#include "os/spooler/spooler.h"
#include "os/win32/basics.h"
#include "os/win32k/eng_print.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>

namespace {

// Tests drive the Win32-style printer calls against a printer that the fixture registers in the
// spooler before each test and discards afterwards. A test opens a handle, changes something
// through it, then reads the result back, often through a second route: a kernel handle, an engine
// call or a forked process. Reads mostly take two calls, a first one that must fail but report the
// size and a second with a buffer of that size. Printer data calls return their error code
// directly, while the others return a BOOL and leave the code in GetLastError. The server path
// test at the end needs no printer and stands apart from the fixture.
const char16_t kPrinter[] = u"Corvane 9100";

class WinspoolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Configure(true, true), ERROR_SUCCESS); }
  // The fixture's members are destroyed only after TearDown, so the spooler is reset while dir_
  // still exists.
  void TearDown() override { Spooler::Reset(); }

  // Tests call this again under the same printer name to change the rights, so AddPrinter has to
  // accept a printer that is already registered.
  DWORD Configure(bool mayWrite, bool mayAdminister) {
    SpoolPrinterConfig config;
    config.printerName = kPrinter;
    config.driverName = u"Corvane 9100 PCL";
    config.portName = u"LPT1:";
    config.dataFile = u"/drivers/corvane9100.ddf";
    // The store sits in the fixture's own folder, and gtest builds a new fixture for each test, so
    // forms and data saved by one test do not reach the next.
    config.storeFolder = dir_.Path();
    config.userMayWrite = mayWrite;
    config.userMayAdminister = mayAdminister;
    return Spooler::AddPrinter(config);
  }

  // An access of 0 passes no defaults at all, which is the plain open for use; any other value is
  // handed over as the desired access. A failed open is recorded but does not stop the test, so
  // the caller may go on with a null handle.
  HANDLE Open(DWORD access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(kPrinter, &printer, access ? &defaults : nullptr));
    return printer;
  }

  TempDir dir_;
};

// The byte count leaves out the terminating NUL: "x" is stored as 2 bytes. The result is the error
// code itself, not a BOOL.
DWORD SetText(HANDLE printer, const char16_t* name, const std::u16string& text) {
  return SetPrinterDataW(printer, name, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                         static_cast<DWORD>(text.size() * 2));
}

TEST_F(WinspoolTest, PrinterDataIsOneStoreSeenFromBothSides) {
  HANDLE user = Open(0);
  HANDLE kernel = nullptr;
  ASSERT_EQ(Spooler::OpenPrinter(kPrinter, &kernel), ERROR_SUCCESS);

  // Written by the UI without its NUL, read by the renderer byte for byte.
  ASSERT_EQ(SetText(user, u"RegWriteTestStr", u"RegWriteTestStr"), ERROR_SUCCESS);
  DWORD type = 0, needed = 0;
  BYTE bytes[64] = {};
  ASSERT_EQ(EngGetPrinterData(kernel, const_cast<LPWSTR>(u"RegWriteTestStr"), &type, bytes, sizeof bytes, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // 15 characters of 2 bytes each make 30. A store that added a terminator would report 32.
  ASSERT_EQ(needed, 30u);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(bytes), 15), u"RegWriteTestStr");

  // Written by the renderer, read by the UI, with the size query first.
  BYTE dword[4] = {0x2A, 0, 0, 0};
  ASSERT_EQ(EngSetPrinterData(kernel, const_cast<LPWSTR>(u"365:0"), REG_BINARY, dword, 4), ERROR_SUCCESS);
  // A size query on printer data answers ERROR_MORE_DATA, unlike the printer, driver and form
  // calls below, which fail with ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetPrinterDataW(user, u"365:0", &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, 4u);
  BYTE out[4] = {};
  ASSERT_EQ(GetPrinterDataW(user, u"365:0", &type, out, sizeof out, &needed), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(out[0], 0x2A);
  EXPECT_EQ(GetPrinterDataW(user, u"Missing", &type, out, sizeof out, &needed), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(ClosePrinter(user));
  // Closing the same handle twice must be noticed and refused, so a closed handle has to stop
  // being valid at once.
  EXPECT_FALSE(ClosePrinter(user));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  ASSERT_EQ(Spooler::ClosePrinter(kernel), ERROR_SUCCESS);
}

TEST_F(WinspoolTest, RightsDecideWhoChangesThePrinter) {
  // When adminOpens is FALSE the loop never reaches the second write, so adminSet is just a filler
  // in those rows.
  struct Case {
    bool mayWrite, mayAdminister;
    DWORD plainSet;   // SetPrinterDataW through a handle opened for use
    BOOL adminOpens;  // OpenPrinterW with PRINTER_ALL_ACCESS
    DWORD adminOpenError;
    DWORD adminSet;  // SetPrinterDataW through that handle
  };
  // The two rights are independent: mayWrite alone decides the plain write and mayAdminister alone
  // decides the full-access open. In the third row a user who may not write through a plain handle
  // still writes through an administrator's handle.
  const Case cases[] = {
      {true, true, ERROR_SUCCESS, TRUE, 0, ERROR_SUCCESS},
      {true, false, ERROR_SUCCESS, FALSE, ERROR_ACCESS_DENIED, 0},
      {false, true, ERROR_ACCESS_DENIED, TRUE, 0, ERROR_SUCCESS},
      {false, false, ERROR_ACCESS_DENIED, FALSE, ERROR_ACCESS_DENIED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "write " << c.mayWrite << ", administer " << c.mayAdminister);
    ASSERT_EQ(Configure(c.mayWrite, c.mayAdminister), ERROR_SUCCESS);
    HANDLE plain = Open(0);
    EXPECT_EQ(SetText(plain, u"RegWriteTestStr", u"x"), c.plainSet);
    EXPECT_TRUE(ClosePrinter(plain));

    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Starting from a non-null value proves that a failed open clears the handle instead of
    // leaving it untouched.
    HANDLE admin = reinterpret_cast<HANDLE>(0x1);
    // Clears any code left by earlier calls, so the one checked below must come from this open.
    SetLastError(0);
    EXPECT_EQ(OpenPrinterW(kPrinter, &admin, &all), c.adminOpens);
    if (!c.adminOpens) {
      EXPECT_EQ(GetLastError(), c.adminOpenError);
      EXPECT_EQ(admin, nullptr);
      continue;
    }
    EXPECT_EQ(SetText(admin, u"RegWriteTestStr", u"y"), c.adminSet);
    EXPECT_TRUE(ClosePrinter(admin));
  }
}

TEST_F(WinspoolTest, ReadOnlyUserCannotChangeFormsOrTheDefaultDevMode) {
  ASSERT_EQ(Configure(false, false), ERROR_SUCCESS);
  // Opening for use succeeds even with both rights withheld; the refusals come from the calls that
  // change something.
  HANDLE printer = Open(0);
  // Form sizes are in thousandths of a millimetre, so this card is 100 mm by 150 mm.
  FORM_INFO_1W form{0, const_cast<LPWSTR>(u"Card"), {100000, 150000}, {0, 0, 100000, 150000}};
  EXPECT_FALSE(AddFormW(printer, 1, reinterpret_cast<BYTE*>(&form)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  PRINTER_INFO_7W info{nullptr, DSPRINT_UPDATE};
  EXPECT_FALSE(SetPrinterW(printer, 7, reinterpret_cast<BYTE*>(&info), 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(ClosePrinter(printer));
}

TEST_F(WinspoolTest, UnknownPrinterIsRefused) {
  HANDLE printer = reinterpret_cast<HANDLE>(0x1);
  EXPECT_FALSE(OpenPrinterW(u"Nobody", &printer, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(printer, nullptr);
}

// A DEVMODE-like block: dmSize at 68 and dmDriverExtra at 70, always long enough to hold them.
std::vector<BYTE> MakeDevMode(WORD size, WORD extra, BYTE fill) {
  // The two WORDs are added as int, so the sum cannot wrap at 65536. A size of 40 with no extra
  // still gives a block of 72 bytes.
  std::vector<BYTE> bytes(std::max(size + extra, 72), fill);
  // Both fields are written low byte first, over the fill: 952 is 0x03B8, so bytes 70 and 71
  // become B8 and 03.
  bytes[68] = static_cast<BYTE>(size);
  bytes[69] = static_cast<BYTE>(size >> 8);
  bytes[70] = static_cast<BYTE>(extra);
  bytes[71] = static_cast<BYTE>(extra >> 8);
  return bytes;
}

TEST_F(WinspoolTest, LevelTwoPacksWhatTheKernelPacksAndSetsTheDefaultDevMode) {
  HANDLE printer = Open(0);
  DWORD needed = 0;
  BYTE tiny[8];
  EXPECT_FALSE(GetPrinterW(printer, 2, tiny, sizeof tiny, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The size must exceed the bare structure because the strings it points to are packed into the
  // same buffer.
  EXPECT_GT(needed, sizeof(PRINTER_INFO_2W));

  // 220 public and 952 private bytes give 1172 in all. The non-zero fill lets the comparisons
  // below show a private part that was cut off or cleared.
  std::vector<BYTE> devMode = MakeDevMode(220, 952, 0x5A);
  // Only pDevMode is filled in. The names read back below are still the configured ones, so null
  // members must leave the stored values alone.
  PRINTER_INFO_2W change{};
  change.pDevMode = reinterpret_cast<DEVMODEW*>(devMode.data());
  ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&change), 0));

  ASSERT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
  // The pointers in the returned record lead into this buffer, so it has to outlive every use of
  // info.
  std::vector<BYTE> user(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, user.data(), needed, &needed));
  const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(user.data());
  EXPECT_EQ(std::u16string(info->pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(info->pDriverName), u"Corvane 9100 PCL");
  EXPECT_EQ(std::u16string(info->pPortName), u"LPT1:");
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(std::memcmp(info->pDevMode, devMode.data(), devMode.size()), 0);

  // The kernel's record of the same printer holds the same names and DEVMODE, and the
  // engine's reader takes it from the user-mode handle as well.
  DWORD kernelNeeded = 0;
  EXPECT_FALSE(EngGetPrinter(printer, 2, nullptr, 0, &kernelNeeded));
  EXPECT_EQ(kernelNeeded, needed);
  std::vector<BYTE> memory;
  const PRINTER_INFO_2* read = ReadPrinterInfo2(printer, memory);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(std::u16string(read->pDriverName), u"Corvane 9100 PCL");
  // This has to hold before the memcmp, which would otherwise read through a pointer that may lead
  // outside the buffer.
  ASSERT_TRUE(LiesInside(memory, read->pDevMode, devMode.size()));
  EXPECT_EQ(std::memcmp(read->pDevMode, devMode.data(), devMode.size()), 0);

  // The block really is 72 bytes long, so its size fields can be read; what must be refused is the
  // declared size of 40, which ends before those fields.
  std::vector<BYTE> truncated = MakeDevMode(40, 0, 0);
  change.pDevMode = reinterpret_cast<DEVMODEW*>(truncated.data());
  EXPECT_FALSE(SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&change), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The record still carries the bad DEVMODE, yet the error must name the level, so the level
  // check has to win over the check of the contents.
  EXPECT_FALSE(SetPrinterW(printer, 3, reinterpret_cast<BYTE*>(&change), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_TRUE(ClosePrinter(printer));
}

TEST_F(WinspoolTest, LevelSevenActionPersistsIntoASecondProcess) {
  HANDLE printer = Open(PRINTER_ALL_ACCESS);
  BYTE small[8];
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer, 7, small, sizeof small, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // No GUID has been set yet, so there is no text to pack and the bare structure is the whole
  // answer.
  EXPECT_EQ(needed, sizeof(PRINTER_INFO_7W));
  PRINTER_INFO_7W info{nullptr, DSPRINT_PENDING};
  ASSERT_TRUE(SetPrinterW(printer, 7, reinterpret_cast<BYTE*>(&info), 0));
  EXPECT_TRUE(ClosePrinter(printer));

  // After the fork each process has its own copy of memory. The child's update can reach the
  // parent only through something outside it, such as the store folder, and that is what the last
  // reads prove.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE own = nullptr;
    std::vector<BYTE> buffer(64);
    DWORD size = 0;
    // Each step runs only if the earlier ones succeeded, so read is not examined unless
    // GetPrinterW filled the buffer.
    bool ok = OpenPrinterW(kPrinter, &own, nullptr) &&
              GetPrinterW(own, 7, buffer.data(), static_cast<DWORD>(buffer.size()), &size);
    const PRINTER_INFO_7W* read = reinterpret_cast<const PRINTER_INFO_7W*>(buffer.data());
    ok = ok && read->dwAction == DSPRINT_PENDING && read->pszObjectGUID == nullptr;
    PRINTER_INFO_7W update{const_cast<LPWSTR>(u"{0A1B}"), DSPRINT_UPDATE};
    ok = ok && SetPrinterW(own, 7, reinterpret_cast<BYTE*>(&update), 0);
    // The child reports through its exit code because gtest failures recorded here would be lost
    // to the parent. _exit skips destructors and exit handlers, so the child does not tear down
    // the fixture the parent is still using.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only if the child ended normally, so WIFEXITED is tested first;
  // a crash also fails here.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  printer = Open(0);
  // 64 bytes hold the structure and the GUID text, which takes 14 bytes with its NUL.
  std::vector<BYTE> buffer(64);
  ASSERT_TRUE(GetPrinterW(printer, 7, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
  const PRINTER_INFO_7W* read = reinterpret_cast<const PRINTER_INFO_7W*>(buffer.data());
  EXPECT_EQ(read->dwAction, DSPRINT_UPDATE);
  ASSERT_NE(read->pszObjectGUID, nullptr);
  EXPECT_EQ(std::u16string(read->pszObjectGUID), u"{0A1B}");
  EXPECT_TRUE(ClosePrinter(printer));
}

TEST_F(WinspoolTest, DriverRecordNamesTheDataFile) {
  HANDLE printer = Open(0);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed));
  const DRIVER_INFO_2W* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  EXPECT_EQ(std::u16string(info->pDataFile), u"/drivers/corvane9100.ddf");
  EXPECT_EQ(std::u16string(info->pName), u"Corvane 9100 PCL");
  EXPECT_EQ(info->cVersion, 2u);
  // The buffer is large enough for level 2, but the unsupported level must be reported whatever
  // the buffer's size.
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_TRUE(ClosePrinter(printer));
}

// The names are copied into strings because pName points into a buffer that is gone on return.
// Flags are appended in the same order, so pass an empty vector if its indexes are to match the
// names.
std::vector<std::u16string> FormNames(HANDLE printer, std::vector<DWORD>* flags = nullptr) {
  DWORD needed = 0, count = 0;
  // The size query is expected to fail, which holds only while the printer has at least one form;
  // the built-in ones see to that.
  EXPECT_FALSE(EnumFormsW(printer, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count));
  const FORM_INFO_1W* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < count; ++i) {
    names.push_back(forms[i].pName);
    if (flags) flags->push_back(forms[i].Flags);
  }
  return names;
}

TEST_F(WinspoolTest, FormsKeepTheirPositions) {
  HANDLE printer = Open(0);
  // Positions are counted from the number of built-in forms, so the test survives a change in that
  // list.
  const size_t builtIn = FormNames(printer).size();
  FORM_INFO_1W printerForm{2, const_cast<LPWSTR>(u"Tray Card"), {100000, 150000}, {0, 0, 100000, 150000}};
  FORM_INFO_1W first{0, const_cast<LPWSTR>(u"Custom A"), {200000, 300000}, {0, 0, 200000, 300000}};
  FORM_INFO_1W second{0, const_cast<LPWSTR>(u"Custom B"), {210000, 310000}, {0, 0, 210000, 310000}};
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<BYTE*>(&printerForm)));
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<BYTE*>(&first)));
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<BYTE*>(&second)));
  EXPECT_FALSE(AddFormW(printer, 1, reinterpret_cast<BYTE*>(&second)));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  std::vector<DWORD> flags;
  std::vector<std::u16string> names = FormNames(printer, &flags);
  // Three and not four: the refused duplicate must not have been added.
  ASSERT_EQ(names.size(), builtIn + 3);
  EXPECT_EQ(names[0], u"Letter");
  EXPECT_EQ(flags[0], 1u);
  EXPECT_EQ(names[builtIn], u"Tray Card");
  EXPECT_EQ(flags[builtIn], 2u);
  EXPECT_EQ(names[builtIn + 1], u"Custom A");
  EXPECT_EQ(flags[builtIn + 1], 0u);

  // Deleting the first user form moves the second up one position.
  ASSERT_TRUE(DeleteFormW(printer, u"Custom A"));
  names = FormNames(printer);
  ASSERT_EQ(names.size(), builtIn + 2);
  EXPECT_EQ(names[builtIn + 1], u"Custom B");

  DWORD needed = 0;
  // The form was added as "Custom B", so the lookup has to ignore case.
  EXPECT_FALSE(GetFormW(printer, u"custom b", 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetFormW(printer, u"custom b", 1, buffer.data(), needed, &needed));
  EXPECT_EQ(reinterpret_cast<const FORM_INFO_1W*>(buffer.data())->Size.cx, 210000);

  FORM_INFO_1W resized{0, const_cast<LPWSTR>(u"Custom B"), {220000, 320000}, {0, 0, 220000, 320000}};
  ASSERT_TRUE(SetFormW(printer, u"Custom B", 1, reinterpret_cast<BYTE*>(&resized)));
  // The buffer from the earlier query still fits, because resizing changes only numbers and the
  // name keeps its length.
  ASSERT_TRUE(GetFormW(printer, u"Custom B", 1, buffer.data(), needed, &needed));
  EXPECT_EQ(reinterpret_cast<const FORM_INFO_1W*>(buffer.data())->Size.cy, 320000);

  // Built-in forms are neither changed nor deleted.
  EXPECT_FALSE(SetFormW(printer, u"Letter", 1, reinterpret_cast<BYTE*>(&resized)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFormW(printer, u"A4"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // This form was deleted above, so the error is about the name; an existing built-in form such as
  // A4 gives ERROR_ACCESS_DENIED instead.
  EXPECT_FALSE(DeleteFormW(printer, u"Custom A"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  EXPECT_TRUE(ClosePrinter(printer));
}

TEST(ServerDriverPath, MapsTheServersDriverFolderOnly) {
  Win32HostSetServerDriverFolder(u"PrintHost", "/srv/print-host/drivers");
  struct Case {
    std::u16string path;
    std::string expected;
  };
  // The first two cases map: server, share and platform folder match in any case, the prefix is
  // dropped, and the file name is joined to the local folder with its own case kept. The other
  // eight must not map, for a wrong server, a version folder other than 2, no server name, a drive
  // path, or a last part that is not one plain file name. Both kinds of slash count there, and
  // ".." is refused because it would lead out of the folder.
  const Case cases[] = {
      {u"\\\\printhost\\print$\\W32X86\\2\\DIMM1.fls", "/srv/print-host/drivers/DIMM1.fls"},
      {u"\\\\PRINTHOST\\Print$\\w32x86\\2\\fonts.lst", "/srv/print-host/drivers/fonts.lst"},
      {u"\\\\other\\print$\\w32x86\\2\\DIMM1.fls", ""},
      {u"\\\\printhost\\print$\\w32x86\\3\\DIMM1.fls", ""},
      {u"\\\\printhost\\print$\\w32x86\\2\\..", ""},
      {u"\\\\printhost\\print$\\w32x86\\2\\sub\\x", ""},
      {u"\\\\printhost\\print$\\w32x86\\2\\a/b", ""},
      {u"\\\\printhost\\print$\\w32x86\\2\\", ""},
      {u"C:\\print$\\w32x86\\2\\x", ""},
      {u"\\\\\\print$\\w32x86\\2\\x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Win32ServerDriverPath(c.path), c.expected);
}

}  // namespace
