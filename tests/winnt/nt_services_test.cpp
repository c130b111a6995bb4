// The kernel factory's time, random numbers, platform record, locks, converter, directories,
// file streams and unique file names.
#include "engine/core/locale_info.h"
#include "engine/services/error_report.h"
#include "engine/services/stream_wrapper.h"
#include "engine/services/unicode.h"
#include "os/win32k/eng_image.h"
#include "os/win32k/eng_time.h"
#include "tests/support/nt_fixture.h"
#include "winnt/kernel_file.h"
#include "winnt/semaphore_lock.h"
#include "winnt/unicode_nt.h"

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <memory>

namespace {

// Milliseconds since 1970 of a UTC date and time.
int64_t Utc(int year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
  // The braces zero the seconds and the other fields not set below. A tm counts years from 1900
  // and months from 0, and timegm reads it as UTC, so the zone of the test machine has no
  // influence.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = static_cast<int>(month) - 1;
  t.tm_mday = static_cast<int>(day);
  t.tm_hour = static_cast<int>(hour);
  t.tm_min = static_cast<int>(minute);
  return static_cast<int64_t>(timegm(&t)) * 1000;
}

class NtClockTest : public NtServicesTest {
 protected:
  void TearDown() override {
    // The clock and the bias belong to the engine host, not to the fixture, and would otherwise
    // stay set for later tests.
    EngHostUseSystemClock();
    EngHostSetTimeZoneBias(0);
    NtServicesTest::TearDown();
  }
};

TEST_F(NtClockTest, BiasShiftsTheTimeWithTheDate) {
  struct Case {
    int64_t clock;
    // Minutes that are subtracted from the clock: 12:00 with 330 gives 06:30, and a negative bias
    // moves the time forward.
    int16_t bias;
    GTimeFields shifted;  // year, month, day, hour, minute, second, ms, weekday
  } cases[] = {
      // 23:45 on Saturday 12 December with -90 minutes: 01:15 on Sunday the 13th.
      {Utc(2026, 12, 12, 23, 45), -90, {2026, 12, 13, 1, 15, 0, 0, 0}},
      {Utc(2026, 12, 31, 23, 45), -90, {2027, 1, 1, 1, 15, 0, 0, 5}},
      {Utc(2027, 1, 1, 0, 30), 60, {2026, 12, 31, 23, 30, 0, 0, 4}},
      {Utc(2024, 3, 1, 0, 10), 20, {2024, 2, 29, 23, 50, 0, 0, 4}},
      {Utc(2026, 6, 15, 12, 0), 0, {2026, 6, 15, 12, 0, 0, 0, 1}},
      {Utc(2026, 6, 15, 12, 0), 330, {2026, 6, 15, 6, 30, 0, 0, 1}},
  };
  // The cases carry the date over each kind of border: into the next day, into the next and the
  // previous year, and back from 1 March to 29 February of a leap year. Weekdays count from Sunday
  // as 0.
  for (const Case& c : cases) {
    // The bias is in whole minutes, so the extra 250 milliseconds must come through the shift
    // unchanged.
    EngHostSetClock(c.clock + 250);
    factory_->SetTimeZoneBias(c.bias);
    GTimeFields local, shifted;
    int16_t bias = 0;
    ASSERT_EQ(factory_->GetLocalTime(&local, &shifted, &bias), 1);
    EXPECT_EQ(bias, c.bias);
    // The local fields are checked against the engine's own conversion of the same clock value,
    // which shows that the bias touches the shifted fields alone.
    ENG_TIME_FIELDS engine = EngTimeFieldsFromMilliseconds(c.clock + 250);
    EXPECT_EQ(local.day, engine.usDay);
    EXPECT_EQ(local.hour, engine.usHour);
    EXPECT_EQ(local.minute, engine.usMinute);
    EXPECT_EQ(shifted.year, c.shifted.year) << c.bias;
    EXPECT_EQ(shifted.month, c.shifted.month) << c.bias;
    EXPECT_EQ(shifted.day, c.shifted.day) << c.bias;
    EXPECT_EQ(shifted.hour, c.shifted.hour) << c.bias;
    EXPECT_EQ(shifted.minute, c.shifted.minute) << c.bias;
    EXPECT_EQ(shifted.milliseconds, 250);
    EXPECT_EQ(shifted.weekday, c.shifted.weekday) << c.bias;
  }
}

TEST_F(NtClockTest, RandomNumbersFromTheClockSeed) {
  // 1 January 1970 00:00:00.000: the seed is day 1 << 27.  0x08000000 x 22695477 + 1 is
  // 0xA8000001 in 32 bits, whose bits 16-30 are 0x2800.
  EngHostSetClock(0);
  factory_->SeedRandom();
  EXPECT_EQ(factory_->NextRandom(), 0x2800);
  // The result is 15 bits wide (bits 16-30 of the state), hence the range 0 to 32767.
  for (int i = 0; i < 1000; ++i) {
    int value = factory_->NextRandom();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 32767);
  }
  // The clock still stands at 0, so seeding again gives the same seed and the sequence starts
  // over.
  factory_->SeedRandom();
  EXPECT_EQ(factory_->NextRandom(), 0x2800);
}

TEST_F(NtServicesTest, PlatformVersionFromTheEngineVersion) {
  struct Case {
    uint32_t engine;
    GOSVersionInfo record;
  } cases[] = {{0x20000, {8, 0x40000, 0x20000}}, {0x2FFFF, {8, 0x40000, 0x2FFFF}}, {0x30000, {8, 0x50000, 0x30000}}};
  // The cases sit on both sides of a border: up to 0x2FFFF the second field is 0x40000, from
  // 0x30000 it is 0x50000. The engine version itself is handed on whole in the third field.
  for (const Case& c : cases) {
    factory_->SetEngineVersion(c.engine);
    GOSVersionInfo record;
    factory_->GetPlatformVersion(&record);
    EXPECT_EQ(record, c.record) << std::hex << c.engine;
  }
}

TEST_F(NtServicesTest, LocaleInfoHasTheDefaults) {
  std::unique_ptr<GLocaleInfo> locale(factory_->CreateLocaleInfo());
  ASSERT_NE(locale, nullptr);
  GLocaleInfo defaults;
  // The comparison with a fresh record follows the defaults if they change; the two literal values
  // below do not.
  EXPECT_TRUE(locale->IsEqualTo(&defaults));
  EXPECT_EQ(locale->countryCode, 1);
  EXPECT_EQ(locale->MediaClass(), 1);
}

// The spooler's record as the engine gets it: the printer's names, no server for a local
// printer, the printer's default DEVMODE when it has one; nothing for a closed handle.
TEST_F(NtServicesTest, PrinterInfoFromTheSpooler) {
  GPrinterInfo info;
  ASSERT_EQ(factory_->GetPrinterInfo(device_.printer, info), 1);
  EXPECT_EQ(info.printerName, RWWString(u"Corvane 9100"));
  EXPECT_EQ(info.driverName, RWWString(u"Corvane 9100 PCL"));
  EXPECT_EQ(info.portName, RWWString(u"LPT1:"));
  EXPECT_TRUE(info.serverName.isNull());
  GPrinterInfo none;
  // The stale name shows that a failed call also clears the record, so a caller cannot go on with
  // the data of an earlier printer.
  none.printerName = RWWString(u"stale");
  EXPECT_EQ(factory_->GetPrinterInfo(reinterpret_cast<HANDLE>(0x5157), none), 0);
  EXPECT_TRUE(none.printerName.isNull());
  EXPECT_EQ(factory_->GetPrinterInfo(nullptr, none), 0);
}

TEST_F(NtServicesTest, SecondCreateKeepsTheFactory) {
  // Create is safe to repeat in the sense that it hands back the existing factory, which stays the
  // registered instance.
  EXPECT_EQ(GOSFactoryNT::Create(), factory_);
  EXPECT_EQ(GOSFactory::Instance(), factory_);
}

TEST_F(NtServicesTest, SemaphoreLockAcquireAndRelease) {
  std::unique_ptr<GLock> lock(factory_->CreateLock());
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->Acquire(), 0);
  EXPECT_EQ(lock->Acquire(), 0);  // the engine's semaphores are recursive
  // Each Acquire needs its own Release: two were taken, so two succeed and the third finds the
  // lock free.
  EXPECT_EQ(lock->Release(), 0);
  EXPECT_EQ(lock->Release(), 0);
  // Giving back a lock that is not held is a failure, not a silent success.
  EXPECT_EQ(lock->Release(), kLockReleaseFailed);
  lock->Sleep(1000);  // returns at once
}

// The observer is a plain function without a context argument, so the reports it sees have to go
// into a global.
std::vector<ErrorReport> reports;
void Observe(const ErrorReport& report) { reports.push_back(report); }

TEST_F(NtServicesTest, CreateLockOnceMakesOneLock) {
  reports.clear();
  ErrorObserver previous = SetErrorObserver(&Observe);
  GLock* lock = nullptr;
  factory_->CreateLockOnce(lock);
  ASSERT_NE(lock, nullptr);
  GLock* first = lock;
  // The reference already holds a lock, so the second call must leave it alone; replacing it would
  // lose the first lock. The caller owns the lock and deletes it below.
  factory_->CreateLockOnce(lock);
  EXPECT_EQ(lock, first);
  EXPECT_TRUE(reports.empty());
  delete lock;
  SetErrorObserver(previous);
}

TEST(UnicodeConverterNT, CodePagesOfTheEncodingTags) {
  // The index is the encoding tag and 0 means that the tag has no code page: tag 4 is 1252, tag 14
  // is 1251 and tag 17 is 932.
  const uint32_t expected[] = {0, 0,    0,   0, 1252, 1250, 1254, 1253, 1255, 1256, 0,   0, 1257,
                               0, 1251, 874, 0, 932,  936,  936,  949,  949,  1361, 950, 0};
  for (uint32_t tag = 0; tag < sizeof expected / sizeof expected[0]; ++tag) {
    EXPECT_EQ(CodePageOfEncoding(tag), expected[tag]) << tag;
  }
  // A tag beyond the table answers 0 like one without a code page, instead of reading past the
  // end.
  EXPECT_EQ(CodePageOfEncoding(1000), 0u);
}

TEST(UnicodeConverterNT, SingleAndDoubleByteCharacters) {
  GUnicodeConverterNT converter;
  struct Case {
    uint32_t encoding;
    uint32_t code;
    char16_t character;
  } cases[] = {
      {4, 0x41, u'A'},       {4, 0xE9, u'\u00E9'}, {4, 0x80, u'\u20AC'},
      {14, 0xC0, u'\u0410'}, {7, 0xC1, u'\u0391'}, {10, 0x80, u'\u20AC'},  // no code page of its own: the ANSI page
  };
  // Each pair is converted both ways, so the two directions must agree on the code page they
  // choose for an encoding.
  for (const Case& c : cases) {
    EXPECT_EQ(converter.ToUnicode(c.code, c.encoding), c.character) << c.encoding << " " << c.code;
    EXPECT_EQ(converter.FromUnicode(c.character, c.encoding), c.code) << c.encoding << " " << c.code;
  }
  // Only the low byte of the code counts.
  EXPECT_EQ(converter.ToUnicode(0x1241, 4), u'A');
  // Hiragana A is 0x82 0xA0 in Shift-JIS.
  EXPECT_EQ(converter.FromUnicode(u'\u3042', 17), 0x82A0u);
  EXPECT_EQ(converter.ToUnicode(0x41, 17), u'A');
}

TEST_F(NtServicesTest, TempDirectoryFromPrinterData) {
  GOSFactoryNT::SetDefaultTempDirectory(Utf8ToUtf16(dir_.Path()));
  EXPECT_EQ(factory_->GetTempDirectory(&device_), RWWString(Utf8ToUtf16(dir_.Path())));
  // An empty string in the printer data counts as no setting, so the default directory is still
  // the answer.
  ASSERT_EQ(factory_->SetPrinterDataString(&device_, kTempDirectoryValueName, u""), 1);
  EXPECT_EQ(factory_->GetTempDirectory(&device_), RWWString(Utf8ToUtf16(dir_.Path())));
  ASSERT_EQ(factory_->SetPrinterDataString(&device_, kTempDirectoryValueName, u"/var/spool/trv"), 1);
  EXPECT_EQ(factory_->GetTempDirectory(&device_), RWWString(u"/var/spool/trv"));
}

TEST_F(NtServicesTest, DriverDirectoryOfTheStoredModule) {
  // The driver directory is state of the engine host, so the old value is kept and put back at the
  // end.
  std::string previous = EngHostGetDriverDirectory();
  EngHostSetDriverDirectory(dir_.Path());
  EngHostSetDriverFileName("libtrvrend.so");
  EXPECT_EQ(factory_->GetDriverDirectory(), RWWString(Utf8ToUtf16(dir_.Path())));
  // Computed once and kept.
  EngHostSetDriverDirectory("/elsewhere");
  EXPECT_EQ(factory_->GetDriverDirectory(), RWWString(Utf8ToUtf16(dir_.Path())));
  EngHostSetDriverDirectory(previous);
}

TEST_F(NtServicesTest, PrinterDataFileOfTheGdiDevice) {
  // The file name is reached through the GDI device. Once that is deleted the handle is set to
  // null, and the answer becomes an empty name.
  device_.gdi = EngHostCreateDevice(device_.printer);
  ASSERT_NE(device_.gdi, nullptr);
  EXPECT_EQ(factory_->GetPrinterDataFileName(&device_), RWWString(u"/drv/trv9100.ddf"));
  EngHostDeleteDevice(device_.gdi);
  device_.gdi = nullptr;
  EXPECT_EQ(factory_->GetPrinterDataFileName(&device_), RWWString());
}

TEST_F(NtServicesTest, FileStreams) {
  // The runtime's start resolves the file services; this test stands in for it and leaves
  // them as it found them.
  struct Services {
    // Remembers whether this object did the resolving, so the destructor releases only what the
    // constructor took. It is declared before the streams and therefore destroyed after them,
    // while they may still need the services.
    Services() : resolved(!kmrt::KMFileServicesAvailable()) {
      if (resolved) kmrt::KMFileServicesResolve();
    }
    ~Services() {
      if (resolved) kmrt::KMFileServicesRelease();
    }
    bool resolved;
  } services;
  RWWString path(Utf8ToUtf16(dir_.File("stream.bin")));
  {
    std::unique_ptr<GOutputStreamWrapper> output(factory_->CreateFileOutputStream(path, kStreamBinary));
    ASSERT_NE(output, nullptr);
    ASSERT_NE(output->GetStream(), nullptr);
    *output->GetStream() << int32_t(0x01020304) << uint16_t(0x0506);
    // Four bytes of the int32_t and two of the uint16_t, without padding or separators.
    EXPECT_EQ(output->Tell(), 6);
    // Back-patch the first byte, then continue at the end.
    ASSERT_EQ(output->Seek(0), 1);
    *output->GetStream() << char(0x7F);
    // After the back-patch the position is 1; without this seek the next byte would overwrite the
    // second byte of the number.
    ASSERT_EQ(output->Seek(6), 1);
    *output->GetStream() << char(0x08);
    EXPECT_TRUE(output->GetStream()->good());
  }
  // The inner block has destroyed the output stream by now, so the file is complete: six bytes and
  // the one added at the end.
  EXPECT_EQ(std::filesystem::file_size(dir_.File("stream.bin")), 7u);
  EXPECT_EQ(factory_->FileExists(path), 1);
  std::unique_ptr<GInputStreamWrapper> input(factory_->CreateFileInputStream(path, kStreamBinary));
  ASSERT_NE(input, nullptr);
  ASSERT_NE(input->GetStream(), nullptr);
  int32_t number = 0;
  uint16_t word = 0;
  *input->GetStream() >> number >> word;
  EXPECT_TRUE(input->GetStream()->good());
  // The patched byte 0x7F replaced the 0x04, so the stream stores the lowest byte first.
  EXPECT_EQ(number, 0x0102037F);
  EXPECT_EQ(word, 0x0506);
  EXPECT_EQ(input->Tell(), 6u);

  std::unique_ptr<GInputStreamWrapper> missing(
      factory_->CreateFileInputStream(RWWString(Utf8ToUtf16(dir_.File("none"))), kStreamBinary));
  // A file that cannot be opened still yields a wrapper; the failure shows only in its null
  // stream, so callers have to test GetStream as well. The same holds for output below.
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetStream(), nullptr);
  std::unique_ptr<GOutputStreamWrapper> nowhere(
      factory_->CreateFileOutputStream(RWWString(Utf8ToUtf16(dir_.File("no/such/dir"))), kStreamBinary));
  ASSERT_NE(nowhere, nullptr);
  EXPECT_EQ(nowhere->GetStream(), nullptr);
}

TEST_F(NtServicesTest, FileWritableLeavesFilesAlone) {
  std::string file = dir_.File("kept.txt");
  { std::ofstream(file) << "contents"; }
  EXPECT_EQ(factory_->FileWritable(RWWString(Utf8ToUtf16(file))), 1);
  EXPECT_EQ(std::filesystem::file_size(file), 8u);
  std::string fresh = dir_.File("fresh.txt");
  EXPECT_EQ(factory_->FileWritable(RWWString(Utf8ToUtf16(fresh))), 1);
  // The question whether a new file could be written must not leave one behind.
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(factory_->FileExists(RWWString(Utf8ToUtf16(fresh))), 0);
}

bool IsBase36(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }

TEST_F(NtServicesTest, UniqueFileNameFromTheDefaultTemplate) {
  std::u16string folder = Utf8ToUtf16(dir_.Path());
  // With and without a closing slash the result must hold exactly one separator.
  for (const std::u16string& directory : {folder, folder + u"/"}) {
    RWWString name = factory_->MakeUniqueFileName(directory, RWWString(), 1);
    const std::u16string& text = name.std();
    // The default name has twelve characters after the separator: eight, a dot, and three more.
    ASSERT_EQ(text.size(), folder.size() + 1 + 12);
    EXPECT_EQ(text.substr(0, folder.size() + 1), folder + u"/");
    std::u16string leaf = text.substr(folder.size() + 1);
    for (size_t i = 0; i < leaf.size(); ++i) {
      if (i == 8) {
        EXPECT_EQ(leaf[i], u'.');
      } else {
        EXPECT_TRUE(IsBase36(leaf[i])) << i;
      }
    }
    // Reserved: the file now exists, empty, so no one else gets the name.
    EXPECT_TRUE(std::filesystem::is_regular_file(Utf16ToUtf8(text)));
    EXPECT_EQ(std::filesystem::file_size(Utf16ToUtf8(text)), 0u);
  }
  RWWString unreserved = factory_->MakeUniqueFileName(folder, u"pg&&&&.tmp", 0);
  // The template is ten characters long and each '&' is replaced by one character, so the length
  // stays. The last argument 0 asks for a name without creating the file.
  EXPECT_EQ(unreserved.length(), folder.size() + 1 + 10);
  EXPECT_FALSE(std::filesystem::exists(Utf16ToUtf8(unreserved.std())));
}

TEST_F(NtServicesTest, UniqueFileNameGivesUpAndNeverFollowsALink) {
  std::u16string folder = Utf8ToUtf16(dir_.Path());
  // A template without '&' names one file only.
  { std::ofstream(dir_.File("taken.tmp")) << "x"; }
  // With a single candidate that already exists there is nothing left to try, so the answer is a
  // null string rather than an endless search.
  EXPECT_TRUE(factory_->MakeUniqueFileName(folder, u"taken.tmp", 0).isNull());
  // A dangling link looks free to the existence test, but is not taken through.
  std::string target = dir_.File("target");
  ASSERT_EQ(::symlink(target.c_str(), dir_.File("link.tmp").c_str()), 0);
  EXPECT_TRUE(factory_->MakeUniqueFileName(folder, u"link.tmp", 1).isNull());
  // Creating the file through the link would have made its target; that it is still absent proves
  // the link was not followed.
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
