// The UI library's OS services: the locale snapshot from win.ini, the temporary and driver
// directories, local time, locks, files and streams, the spooler's records through winspool,
// and modules loaded without the add-on entries.
#include "engine/core/locale_info.h"
#include "engine/services/dynamic_library.h"
#include "engine/services/form_access.h"
#include "engine/services/stream_wrapper.h"
#include "os/spooler/spooler.h"
#include "os/win32/clock.h"
#include "os/win32/environment.h"
#include "os/win32/modules.h"
#include "os/win32/profile.h"
#include "os/win32/winspool.h"
#include "os/win32k/eng_image.h"
#include "os/win32k/eng_time.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/user_device.h"
#include "ui/core/os_factory_ui.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs the UI library's factory against a simulated spooler, profile, environment and clock, and
// checks the answers. OsServicesTest registers one printer, opens it and creates the factory, and
// LocalTimeTest adds the clean-up of the clock settings. UserLibraryTest uses its own factory,
// whose driver directory holds the test modules. Those modules report being attached and detached
// through UiTestAddonEvent, and the tests collect the reports with TakeAddonEvents. The simulated
// services are global, so a test that changes one has to put it back. This lock guards the event
// list.
std::mutex eventsLock;
std::vector<std::string> addonEvents;

// Swapping under the lock empties the shared list in the same step, so each call returns just the
// events since the one before and none is lost in between.
std::vector<std::string> TakeAddonEvents() {
  std::lock_guard<std::mutex> guard(eventsLock);
  std::vector<std::string> taken;
  taken.swap(addonEvents);
  return taken;
}

}  // namespace

extern "C" void UiTestAddonEvent(const char* event) {
  std::lock_guard<std::mutex> guard(eventsLock);
  addonEvents.push_back(event);
}

namespace {

const char16_t kPrinter[] = u"Corvane 9100";
const char16_t kDataFile[] = u"/drivers/corvane9100.ddf";

class OsServicesTest : public ::testing::Test {
 protected:
  // The printer must be in the spooler before it can be opened. The handle serves the tests that
  // ask for records through it.
  void SetUp() override {
    SpoolPrinterConfig config;
    config.printerName = kPrinter;
    config.driverName = u"Corvane 9100 PCL";
    config.portName = u"LPT1:";
    config.dataFile = kDataFile;
    config.storeFolder = dir_.Path();
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, nullptr));
    factory_ = GOSFactoryUI::Create();
    ASSERT_NE(factory_, nullptr);
  }
  // The factory goes first, while the printer handle is still open, and the spooler is reset after
  // the handle is closed.
  void TearDown() override {
    GOSFactory::DestroyRecorded();
    ClosePrinter(printer_);
    Spooler::Reset();
  }

  TempDir dir_;
  HANDLE printer_ = nullptr;
  GOSFactoryUI* factory_ = nullptr;
};

// A second Create returns the recorded factory instead of a new one. Given null, the three
// creating calls answer null and make no object.
TEST_F(OsServicesTest, CreateMakesOneFactory) {
  EXPECT_EQ(GOSFactory::Instance(), factory_);
  EXPECT_EQ(GOSFactoryUI::Create(), factory_);
  EXPECT_EQ(factory_->CreateUIInstance(nullptr), nullptr);
  EXPECT_EQ(factory_->CreateDevice(nullptr), nullptr);
  EXPECT_EQ(factory_->CreateSpoolerChannel(nullptr), nullptr);
  EXPECT_EQ(factory_->GetPathSeparator(), u'/');
}

// One row for each numeric setting. The pointer to member lets a single loop check fields with
// different names.
struct IntField {
  const char16_t* key;
  int32_t GLocaleInfo::*field;
  int32_t byDefault;
  const char16_t* set;
  // Kept apart from the text because the two can differ: "0407" is read as decimal 407. Octal
  // reading would give 263, and hexadecimal 1031.
  int32_t read;
};

struct TextField {
  const char16_t* key;
  RWCString GLocaleInfo::*field;
  const char* byDefault;
  const char* set;
};

// In each row the set value differs from the default, so a setting that was ignored cannot pass by
// accident.
const IntField kIntFields[] = {
    {u"iCountry", &GLocaleInfo::countryCode, 1, u"49", 49},
    {u"iCurrDigits", &GLocaleInfo::currencyDigits, 2, u"3", 3},
    {u"iCurrency", &GLocaleInfo::currencyFormat, 0, u"3", 3},
    {u"iDate", &GLocaleInfo::dateOrder, 0, u"1", 1},
    {u"iDigits", &GLocaleInfo::decimalDigits, 2, u"4", 4},
    {u"iLZero", &GLocaleInfo::leadingZero, 1, u"0", 0},
    {u"iMeasure", &GLocaleInfo::measure, 1, u"0", 0},
    {u"iNegCurr", &GLocaleInfo::negativeCurrency, 1, u"8", 8},
    {u"iTime", &GLocaleInfo::timeFormat, 0, u"1", 1},
    {u"iTLZero", &GLocaleInfo::timeLeadingZero, 0, u"1", 1},
    {u"Locale", &GLocaleInfo::locale, 409, u"0407", 407},
};

// Texts have no separate expected value, since they must come back exactly as they were set.
const TextField kTextFields[] = {
    {u"s1159", &GLocaleInfo::amDesignator, "AM", "vorm."},
    {u"s2359", &GLocaleInfo::pmDesignator, "PM", "nachm."},
    {u"sCountry", &GLocaleInfo::countryName, "United States", "Germany"},
    {u"sCurrency", &GLocaleInfo::currencySymbol, "$", "DM"},
    {u"sDate", &GLocaleInfo::dateSeparator, "/", "."},
    {u"sDecimal", &GLocaleInfo::decimalSeparator, ".", ","},
    {u"sLanguage", &GLocaleInfo::language, "ENU", "DEU"},
    {u"sList", &GLocaleInfo::listSeparator, ",", ";"},
    {u"sLongDate", &GLocaleInfo::longDateFormat, "dddd, MMMM dd, yyyy", "dddd, d. MMMM yyyy"},
    {u"sShortDate", &GLocaleInfo::shortDateFormat, "M/d/yy", "dd.MM.yy"},
    {u"sThousand", &GLocaleInfo::thousandSeparator, ",", "."},
    {u"sTime", &GLocaleInfo::timeSeparator, ":", "-"},
};

TEST_F(OsServicesTest, LocaleComesFromTheIntlSectionWithItsDefaults) {
  // Another section's values are not the locale's.
  Win32HostClearProfile();
  // The first snapshot is taken with just these foreign values present, so it must consist of
  // defaults. Code that ignored the section name would read 49 for the country instead of 1.
  for (const IntField& f : kIntFields) Win32HostSetProfileString(u"Other", f.key, f.set);
  std::unique_ptr<GLocaleInfo> defaults(factory_->CreateLocaleInfo());
  ASSERT_NE(defaults, nullptr);
  for (const IntField& f : kIntFields) Win32HostSetProfileString(u"Intl", f.key, f.set);
  // The section is written in lower case here and as "Intl" above. Both must reach the same
  // snapshot, so section names are matched without regard to case.
  for (const TextField& f : kTextFields) Win32HostSetProfileString(u"intl", f.key, Utf8ToUtf16(f.set));
  std::unique_ptr<GLocaleInfo> set(factory_->CreateLocaleInfo());
  ASSERT_NE(set, nullptr);
  // The profile is emptied before the checks, which shows that a snapshot keeps its own values and
  // does not go back to the profile.
  Win32HostClearProfile();
  for (const IntField& f : kIntFields) {
    SCOPED_TRACE(Utf16ToUtf8(f.key));
    EXPECT_EQ((*defaults).*f.field, f.byDefault);
    EXPECT_EQ((*set).*f.field, f.read);
  }
  for (const TextField& f : kTextFields) {
    SCOPED_TRACE(Utf16ToUtf8(f.key));
    EXPECT_STREQ(((*defaults).*f.field).data(), f.byDefault);
    EXPECT_STREQ(((*set).*f.field).data(), f.set);
  }
}

struct TempCase {
  const char16_t* printerValue;
  const char16_t* tmp;   // null: unset
  const char16_t* temp;  // null: unset
  const char16_t* expected;
};

// Each case takes away the source that won before. An empty TMP is passed over like an unset one,
// so the third and fourth cases both end at TEMP.
TEST_F(OsServicesTest, TemporaryDirectoryFromPrinterDataThenTmpThenTempThenTheHostsDefault) {
  // The default directory is static and outlives the test, so the old one is kept here and
  // restored at the end.
  const std::u16string previous = GOSFactoryUser::DefaultTempDirectory();
  GOSFactoryUser::SetDefaultTempDirectory(u"/host/spool");
  const TempCase cases[] = {
      {u"/printer/temp", u"/tmp/one", u"/tmp/two", u"/printer/temp"},
      {u"", u"/tmp/one", u"/tmp/two", u"/tmp/one"},
      {u"", nullptr, u"/tmp/two", u"/tmp/two"},
      {u"", u"", u"/tmp/two", u"/tmp/two"},
      {u"", nullptr, nullptr, u"/host/spool"},
  };
  UserDevice device(printer_, kPrinter, true);
  for (const TempCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.expected));
    std::u16string value(c.printerValue);
    // The size counts bytes, two for each UTF-16 unit, and leaves out a terminating null. The
    // empty cases therefore store a value of zero bytes.
    ASSERT_EQ(SetPrinterDataW(printer_, u"TempDirectoryLocation", REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                              static_cast<DWORD>(value.size() * 2)),
              ERROR_SUCCESS);
    // Clears what the case before has set. Otherwise a TMP from an earlier row would still win in
    // the rows that leave it unset.
    Win32HostClearEnvironment();
    if (c.tmp) Win32HostSetEnvironmentVariable(u"TMP", c.tmp);
    if (c.temp) Win32HostSetEnvironmentVariable(u"TEMP", c.temp);
    EXPECT_EQ(factory_->GetTempDirectory(&device).std(), c.expected);
  }
  GOSFactoryUser::SetDefaultTempDirectory(previous);
}

TEST_F(OsServicesTest, DriverDirectoryIsTheFolderOfTheUiLibrary) {
  const std::string library = TRV_UIE_LIBRARY;
  // The expected directory is the library's path up to its last slash, without the slash itself.
  const std::string folder = library.substr(0, library.rfind('/'));
  // Attaching the library starts its keep-alive watcher, which holds the library for a while
  // after the last free: a child process keeps that out of the other tests.
  EXPECT_EXIT(
      {
        Win32HostAddModuleFolder(folder);
        HMODULE module = LoadLibraryA(library.c_str());
        if (!module) std::_Exit(2);
        factory_->SetModuleHandle(module);
        if (factory_->GetDriverDirectory().std() != Utf8ToUtf16(folder)) std::_Exit(3);
        if (!FreeLibrary(module)) std::_Exit(4);
        // Computed once: the module may go.
        if (factory_->GetDriverDirectory().std() != Utf8ToUtf16(folder)) std::_Exit(5);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// 2026-01-02 03:30 UTC, which is 22:30 on Thursday 2026-01-01 at UTC-5.
constexpr int64_t kEveningUtc = (20455LL * 86400 + 3 * 3600 + 30 * 60) * 1000;

class LocalTimeTest : public OsServicesTest {
 protected:
  // Daylight saving, clock and zone bias belong to the simulated host, not to the fixture, and
  // would shift the times seen by later tests.
  void TearDown() override {
    Win32HostSetDaylightSaving(false);
    Win32HostUseSystemClock();
    EngHostSetTimeZoneBias(0);
    OsServicesTest::TearDown();
  }
};

// biasInForce counts minutes from local time to UTC, positive in the west, while the factory
// reports the opposite sign: 300 becomes -300.
struct TimeCase {
  LONG biasInForce;
  bool daylight;
  uint16_t localHour;
  int16_t bias;
};

TEST_F(LocalTimeTest, UtcRecordMovesTheDateWithTheHour) {
  const TimeCase cases[] = {
      {300, false, 22, -300},
      // With daylight saving the runtime reports the standard zone and its flag: the offset
      // in force is 60 minutes less.
      {240, true, 23, -240},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.bias);
    // 03:30 UTC less 300 minutes is 22:30 the day before, and less 240 minutes it is 23:30. In
    // both cases the local day is 1 and the UTC day 2.
    EngHostSetTimeZoneBias(c.biasInForce);
    Win32HostSetDaylightSaving(c.daylight);
    Win32HostUseFakeClock(kEveningUtc);
    GTimeFields local, utc;
    int16_t bias = 0;
    ASSERT_EQ(factory_->GetLocalTime(&local, &utc, &bias), 1);
    EXPECT_EQ(bias, c.bias);
    EXPECT_EQ(local.year, 2026);
    EXPECT_EQ(local.month, 1);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.hour, c.localHour);
    EXPECT_EQ(local.minute, 30);
    // Weekdays count from Sunday as 0, so 4 is Thursday and the 5 in the UTC record is Friday.
    EXPECT_EQ(local.weekday, 4);
    EXPECT_EQ(utc.year, 2026);
    EXPECT_EQ(utc.month, 1);
    EXPECT_EQ(utc.day, 2);
    EXPECT_EQ(utc.hour, 3);
    EXPECT_EQ(utc.minute, 30);
    EXPECT_EQ(utc.second, 0);
    EXPECT_EQ(utc.milliseconds, 0);
    EXPECT_EQ(utc.weekday, 5);
  }
}

// The records and the bias start with values other than zero, so the zeros afterwards show that a
// failed call clears its outputs and does not leave them untouched.
TEST_F(LocalTimeTest, NoClockAnswersZeroAndClearedRecords) {
  Win32HostUseFakeClock(0);
  GTimeFields local, utc;
  local.year = utc.year = 1999;
  int16_t bias = 5;
  EXPECT_EQ(factory_->GetLocalTime(&local, &utc, &bias), 0);
  EXPECT_EQ(local.year, 0);
  EXPECT_EQ(utc.year, 0);
  EXPECT_EQ(bias, 0);
}

TEST_F(OsServicesTest, LocksAreOneCountSemaphores) {
  std::unique_ptr<GLock> lock(factory_->CreateLock());
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->Acquire(), 0);
  EXPECT_EQ(lock->Release(), 0);
  // The count is already at its maximum of one, so a further release is refused. The refusal must
  // not damage the lock: the next acquire and release still succeed.
  EXPECT_EQ(lock->Release(), kLockReleaseFailed);
  EXPECT_EQ(lock->Acquire(), 0);
  EXPECT_EQ(lock->Release(), 0);
}

TEST_F(OsServicesTest, FileQuestionsLeaveTheFileAsItWas) {
  const std::string kept = dir_.File("kept.tmp");
  { std::ofstream(kept) << "contents"; }
  EXPECT_EQ(factory_->FileExists(RWWString(Utf8ToUtf16(kept))), 1);
  EXPECT_EQ(factory_->FileWritable(RWWString(Utf8ToUtf16(kept))), 1);
  // "contents" is eight bytes. A writable check that opened the file for truncation would leave 0.
  EXPECT_EQ(std::filesystem::file_size(kept), 8u);

  const std::string fresh = dir_.File("fresh.tmp");
  EXPECT_EQ(factory_->FileExists(RWWString(Utf8ToUtf16(fresh))), 0);
  EXPECT_EQ(factory_->FileWritable(RWWString(Utf8ToUtf16(fresh))), 1);
  // The question about a new file answers yes but must leave no file behind. When the folder
  // itself is missing, the answer is no.
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(factory_->FileWritable(RWWString(Utf8ToUtf16(dir_.File("missing/fresh.tmp")))), 0);

  RWWString unique = factory_->MakeUniqueFileName(RWWString(Utf8ToUtf16(dir_.Path())), RWWString(), 1);
  ASSERT_FALSE(unique.isNull());
  // Making a unique name also creates the file, which reserves the name. The other questions in
  // this test create nothing that stays.
  EXPECT_TRUE(std::filesystem::exists(Utf16ToUtf8(unique.std())));
}

TEST_F(OsServicesTest, FileStreamsWriteAndReadBack) {
  const RWWString path(Utf8ToUtf16(dir_.File("stream.bin")));
  {
    // The inner scope destroys the wrapper, so the bytes are on disk before the file is examined
    // below.
    std::unique_ptr<GOutputStreamWrapper> out(factory_->CreateFileOutputStream(path, kStreamBinary));
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out->GetStream(), nullptr);
    *out->GetStream() << int32_t(0x01020304);
  }
  struct stat info;
  ASSERT_EQ(stat(dir_.File("stream.bin").c_str(), &info), 0);
  // The mask keeps the permission bits and drops the file type: the owner may read and write, all
  // others may read.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // The number is written lowest byte first, so 0x01020304 becomes 4, 3, 2, 1 in the file.
  EXPECT_EQ(FileByteVector(dir_.File("stream.bin")), (std::vector<uint8_t>{4, 3, 2, 1}));

  std::unique_ptr<GInputStreamWrapper> in(factory_->CreateFileInputStream(path, kStreamBinary));
  ASSERT_NE(in, nullptr);
  ASSERT_NE(in->GetStream(), nullptr);
  int32_t value = 0;
  *in->GetStream() >> value;
  EXPECT_EQ(value, 0x01020304);

  std::unique_ptr<GInputStreamWrapper> missing(
      factory_->CreateFileInputStream(RWWString(Utf8ToUtf16(dir_.File("none.bin"))), kStreamBinary));
  // A failed open still returns a wrapper, and its null stream is the sign of failure. Callers
  // have to check GetStream(), not just the wrapper.
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetStream(), nullptr);
  std::unique_ptr<GOutputStreamWrapper> nowhere(
      factory_->CreateFileOutputStream(RWWString(Utf8ToUtf16(dir_.File("missing/out.bin"))), kStreamBinary));
  ASSERT_NE(nowhere, nullptr);
  EXPECT_EQ(nowhere->GetStream(), nullptr);
}

TEST_F(OsServicesTest, SpoolerRecordsThroughWinspool) {
  GPrinterInfo info;
  ASSERT_EQ(factory_->GetPrinterInfo(printer_, info), 1);
  EXPECT_EQ(info.printerName.std(), kPrinter);
  EXPECT_EQ(info.driverName.std(), u"Corvane 9100 PCL");
  EXPECT_EQ(info.portName.std(), u"LPT1:");
  EXPECT_EQ(factory_->GetPrinterInfo(nullptr, info), 0);

  std::unique_ptr<GFormAccess> forms(factory_->CreateFormAccess(printer_));
  ASSERT_NE(forms, nullptr);
  std::vector<GFormRecord> all;
  ASSERT_EQ(forms->EnumForms(all), 1);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].name.std(), u"Letter");
  GFormRecord a4;
  ASSERT_EQ(forms->GetForm(RWWString(u"A4"), a4), 1);
  // Form sizes are in thousandths of a millimetre, so A4's 210 by 297 mm reads 210000 by 297000.
  EXPECT_EQ(a4.width, 210000);
  EXPECT_EQ(a4.height, 297000);
  EXPECT_EQ(forms->GetForm(RWWString(u"No such form"), a4), 0);

  // The data file comes from the driver record, through the instance's handle or by name.
  UserDevice instance(printer_, kPrinter, true);
  EXPECT_EQ(factory_->GetPrinterDataFileName(&instance).std(), kDataFile);
  // No handle is given, so the record is found by the printer's name. GetPrinterHandle still
  // answers null for this device: looking up the data file by name does not leave it a handle.
  UserDevice unbound(nullptr, kPrinter, false);
  EXPECT_EQ(factory_->GetPrinterDataFileName(&unbound).std(), kDataFile);
  UserDevice stray(nullptr, u"No such printer", false);
  EXPECT_TRUE(factory_->GetPrinterDataFileName(&stray).isNull());
  EXPECT_EQ(factory_->GetPrinterHandle(&instance), printer_);
  EXPECT_EQ(factory_->GetPrinterHandle(&unbound), nullptr);
}

// A factory whose driver directory is the folder of the test modules.
class PluginFactory : public GOSFactoryUI {
 public:
  // Registers itself as the recorded instance, so code that asks GOSFactory for its factory gets
  // this one. The caller must have destroyed any earlier factory, and DestroyRecorded ends this
  // one too.
  static PluginFactory* Make() {
    auto* factory = new PluginFactory;
    SetInstance(factory);
    return factory;
  }
  RWWString GetDriverDirectory() override { return RWWString(Utf8ToUtf16(TRV_PLUGIN_DIR)); }
};

class UserLibraryTest : public ::testing::Test {
 protected:
  // An earlier factory is destroyed before the new one is recorded. The last line throws away
  // events left by other tests, so the exact comparisons below see just their own.
  void SetUp() override {
    previous_ = EngHostGetDriverDirectory();
    EngHostSetDriverDirectory(TRV_PLUGIN_DIR);
    GOSFactory::DestroyRecorded();
    PluginFactory::Make();
    TakeAddonEvents();
  }
  void TearDown() override {
    GOSFactory::DestroyRecorded();
    EngHostSetDriverDirectory(previous_);
  }
  std::string previous_;
};

TEST_F(UserLibraryTest, LoadsWithoutTheAddonEntries) {
  GDynamicLibrary library(RWWString(u"trvaddon.dll"));
  ASSERT_EQ(library.Load(), 1);
  EXPECT_EQ(library.IsLoaded(), 1);
  // Exactly one event: the module was attached once, and the list is empty again for the detach
  // check after Unload.
  EXPECT_EQ(TakeAddonEvents(), std::vector<std::string>{"attach"});
  EXPECT_EQ(library.CallExport("AddonAnswer", 2, 3), 5);
  library.Unload();
  EXPECT_EQ(library.IsLoaded(), 0);
  EXPECT_EQ(TakeAddonEvents(), std::vector<std::string>{"detach"});
}

// Apart from the unknown and the empty name, these name the add-on with a folder, a drive or a
// leading backslash. They must fail although the module itself is in the driver directory, since a
// library is given by its bare file name.
TEST_F(UserLibraryTest, UnknownNamesAndPathsLoadNothing) {
  for (const char16_t* name :
       {u"NOSUCH.DLL", u"../TRVADDON.DLL", u"plugins/TRVADDON.DLL", u"C:TRVADDON.DLL", u"\\TRVADDON.DLL", u""}) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    GDynamicLibrary library{RWWString(name)};
    EXPECT_EQ(library.Load(), 0);
    EXPECT_EQ(library.IsLoaded(), 0);
    EXPECT_EQ(library.GetImage(), nullptr);
  }
  // No attach was reported, so none of the names loaded the module even for a moment before being
  // refused.
  EXPECT_TRUE(TakeAddonEvents().empty());
}

}  // namespace
