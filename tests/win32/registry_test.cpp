// Registry keys and values kept in store files, and the printers' data seen as registry keys.
#include "os/win32/registry.h"

#include "os/spooler/spooler.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Lays the number out low byte first, the form a REG_DWORD value has in memory: 7 becomes 07 00 00
// 00.
std::vector<uint8_t> Dword(DWORD value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// Takes the UTF-16 units as raw bytes and adds no terminator, so "Corvane" makes 14 bytes and "On"
// makes 4. The sizes expected by the reads below depend on this.
std::vector<uint8_t> Text(const std::u16string& text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  return std::vector<uint8_t>(p, p + text.size() * 2);
}

// googletest builds a new fixture for each test, so each starts with a fresh folder. The registry
// folder and the spooler's printers outlive the fixture object, so TearDown resets both; dir_
// still exists then, as members are destroyed only afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { Win32HostSetRegistryFolder(dir_.Path()); }
  void TearDown() override {
    Win32HostSetRegistryFolder("");
    Spooler::Reset();
  }
  TempDir dir_;
};

TEST_F(RegistryTest, MissingKeysAndValuesAnswerNotFound) {
  // Starts as a non-null value so that the null check shows the failed open cleared it.
  HKEY key = reinterpret_cast<HKEY>(0x1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModes2", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  ASSERT_EQ(Win32HostCreateRegistryKey(HKEY_CURRENT_USER, u"Printers\\DevModes2"), ERROR_SUCCESS);
  // The key above it exists too, in any letter case; the other root does not share it.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"PRINTERS", 0, KEY_READ, &key), ERROR_SUCCESS);
  HKEY below = nullptr;
  ASSERT_EQ(RegOpenKeyExW(key, u"devmodes2", 0, KEY_READ, &below), ERROR_SUCCESS);
  DWORD type = 0, size = 4;
  BYTE out[4];
  EXPECT_EQ(RegQueryValueExW(below, u"Corvane 9100", nullptr, &type, out, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(below), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(below), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Printers", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // "Print" is only the beginning of "Printers": a key must match by its whole name, not by a
  // prefix.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Print", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ReadsFollowTheBufferRules) {
  const std::u16string path = u"SOFTWARE\\Tallowmere\\QX FA Drivers";
  ASSERT_EQ(Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, path, u"EnableDevmodeAppflag", REG_DWORD, Dword(7)),
            ERROR_SUCCESS);
  ASSERT_EQ(Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, path, u"Switch", REG_SZ, Text(u"On")), ERROR_SUCCESS);
  ASSERT_EQ(Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, path, u"Name", REG_SZ, Text(u"Corvane")), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);

  DWORD type = 0, size = 4;
  BYTE out[4] = {};
  ASSERT_EQ(RegQueryValueExW(key, u"enabledevmodeappflag", nullptr, &type, out, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(out[0], 7);

  // A 4-byte read of a string tells its type: the caller decides what a wrong type means.
  size = 4;
  // "On" is exactly 4 bytes, so it fits the buffer and the read succeeds although the value is no
  // number. Size is set again before each read because the call overwrites it.
  ASSERT_EQ(RegQueryValueExW(key, u"Switch", nullptr, &type, out, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  size = 4;
  // "Corvane" needs 14 bytes and the buffer has 4. The call fails but still reports the type and
  // the size needed, so a caller can allocate and ask again.
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, out, &size), ERROR_MORE_DATA);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 14u);
  size = 0;
  // Without a data pointer the call only asks for the size, and succeeds even though size came in
  // as 0. The reverse, a buffer without a size, is refused on the next read.
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, out, nullptr), ERROR_INVALID_PARAMETER);

  // A key opened for reading does not write.
  EXPECT_EQ(RegSetValueExW(key, u"Name", 0, REG_SZ, out, 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, out, &size), ERROR_INVALID_HANDLE);
}

// A value name may hold backslashes; it never mixes with a key of the same spelling.
TEST_F(RegistryTest, ValueNamesWithBackslashesStayApart) {
  // Joined with a backslash, both values would spell A\B\C. The different numbers, 1 under key A\B
  // and 2 under key A, show which of the two each read found.
  ASSERT_EQ(Win32HostSetRegistryValue(HKEY_CURRENT_USER, u"A\\B", u"C", REG_DWORD, Dword(1)), ERROR_SUCCESS);
  ASSERT_EQ(Win32HostSetRegistryValue(HKEY_CURRENT_USER, u"A", u"B\\C", REG_DWORD, Dword(2)), ERROR_SUCCESS);
  HKEY a = nullptr, ab = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"A", 0, KEY_READ, &a), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"A\\B", 0, KEY_READ, &ab), ERROR_SUCCESS);
  DWORD type = 0, size = 4;
  BYTE out[4] = {};
  ASSERT_EQ(RegQueryValueExW(a, u"B\\C", nullptr, &type, out, &size), ERROR_SUCCESS);
  EXPECT_EQ(out[0], 2);
  ASSERT_EQ(RegQueryValueExW(ab, u"C", nullptr, &type, out, &size), ERROR_SUCCESS);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(ab), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ValueSetInOneProcessReadsBackInTheNext) {
  ASSERT_EQ(Win32HostCreateRegistryKey(HKEY_CURRENT_USER, u"Printers\\DevModes2"), ERROR_SUCCESS);
  // The child inherits the registry folder set in SetUp, but memory it changes is its own. The
  // parent can therefore see the new value only through the store files.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY key = nullptr;
    const BYTE devMode[6] = {1, 2, 3, 4, 5, 6};
    bool ok =
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModes2", 0, KEY_READ | KEY_SET_VALUE, &key) == ERROR_SUCCESS &&
        RegSetValueExW(key, u"Corvane 9100", 0, REG_BINARY, devMode, sizeof devMode) == ERROR_SUCCESS &&
        RegCloseKey(key) == ERROR_SUCCESS;
    // _exit ends the child at once, without running the fixture's teardown or destructors, which
    // belong to the parent. A failed googletest check in the child would not reach the parent, so
    // the result travels as the exit status.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // Waiting comes before the read: the parent must not look for the value until the child has
  // written it and closed the key.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModes2", 0, KEY_READ, &key), ERROR_SUCCESS);
  // The buffer is larger than the value, so size must come back as the 6 bytes stored and not stay
  // at 16.
  DWORD type = 0, size = 16;
  BYTE out[16] = {};
  ASSERT_EQ(RegQueryValueExW(key, u"Corvane 9100", nullptr, &type, out, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(out[5], 6);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, WithoutAFolderTheRegistryIsEmptyAndReadOnly) {
  // Takes away the folder that SetUp gave. Opening a key then reports it missing, while creating
  // one is refused as a matter of access.
  Win32HostSetRegistryFolder("");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Win32HostCreateRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, PrinterDriverDataIsThePrintersData) {
  SpoolPrinterConfig config;
  config.printerName = u"Corvane 9100";
  config.storeFolder = dir_.Path();
  ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
  const char16_t* printerKey = u"System\\CurrentControlSet\\Control\\Print\\Printers\\Corvane 9100";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, printerKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  HKEY data = nullptr;
  // The subkey name starts with a backslash and is still resolved below the open printer key. The
  // key opens before any data has been set; only the value inside it is missing.
  ASSERT_EQ(RegOpenKeyExW(key, u"\\PrinterDriverData", 0, KEY_READ, &data), ERROR_SUCCESS);
  DWORD type = 0, size = 4;
  BYTE out[4] = {};
  EXPECT_EQ(RegQueryValueExW(data, u"QxrdbUpdateRequest", nullptr, &type, out, &size), ERROR_FILE_NOT_FOUND);

  HANDLE printer = nullptr;
  ASSERT_EQ(Spooler::OpenPrinter(u"Corvane 9100", &printer), ERROR_SUCCESS);
  std::vector<uint8_t> zero = Dword(0);
  // The value is set through the spooler while the registry key is already open. The read below
  // uses that same key handle, so the key has to show the printer's present data and not a copy
  // taken when it was opened.
  ASSERT_EQ(Spooler::SetPrinterData(printer, u"QxrdbUpdateRequest", REG_DWORD, zero.data(), 4), ERROR_SUCCESS);
  // The value to be read is 0, so the buffer first gets a 9; otherwise an untouched buffer would
  // pass the check.
  out[0] = 9;
  size = 4;
  ASSERT_EQ(RegQueryValueExW(data, u"QxrdbUpdateRequest", nullptr, &type, out, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(RegCloseKey(data), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  ASSERT_EQ(Spooler::ClosePrinter(printer), ERROR_SUCCESS);

  // Writes go through the spooler; unknown printers have no key.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, printerKey, 0, KEY_READ | KEY_SET_VALUE, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print\\Printers\\Nobody", 0,
                          KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  // The printer keys belong to the local machine root; the same path under the current user names
  // nothing.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, printerKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

}  // namespace
