// The printer-data values of the mass-storage font lists, and reading a device's font-list file
// into a device-font list or an enumeration.
#include "engine/core/mass_storage_fonts.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/mass_storage_font_list.h"
#include "engine/services/error_report.h"
#include "os/win32k/eng_image.h"
#include "tests/support/font_list_file.h"
#include "tests/support/nt_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The kernel OS services over a configured printer, with a scratch driver directory.
class MassStorageTest : public NtServicesTest {
 protected:
  // The directory has to be in place before the base fixture sets up its services. FontListPaths
  // makes a new factory after changing it for the same reason.
  void SetUp() override {
    EngHostSetDriverDirectory(drivers_.Path());
    NtServicesTest::SetUp();
    directory_ = Utf8ToUtf16(drivers_.Path());
  }
  // The host keeps the directory outside the fixture, so it is emptied here, lest a later test see
  // a path that belonged to this one.
  void TearDown() override {
    NtServicesTest::TearDown();
    EngHostSetDriverDirectory(std::string());
  }

  // A failed ASSERT in a helper returns from the helper alone; the calling test goes on with the
  // value not stored.
  void PutString(const char16_t* name, const std::u16string& value) {
    ASSERT_EQ(factory_->SetPrinterDataString(&device_, name, value), 1);
  }
  // The fallback text tells a value that was never written from one stored as an empty string.
  std::u16string GetString(const char16_t* name) {
    return factory_->GetPrinterDataString(&device_, name, u"(none)").std();
  }
  void PutInt(const char16_t* name, uint32_t value) {
    ASSERT_EQ(factory_->SetPrinterDataInt(&device_, name, value), 1);
  }
  // The fallback 0xDEAD tells a missing value from a stored 0, which is a normal result for the
  // flags below.
  uint32_t GetInt(const char16_t* name) { return factory_->GetPrinterDataInt(&device_, name, 0xDEAD); }

  NtTempDir drivers_;
  std::u16string directory_;
  // A device whose printer cannot be reached: every write fails.
  TestDevice nowhere_;
};

// The position in this table is the device index used throughout: 0 and 1 are ROM cards, 2 and 3
// disks, 4 and 5 flash, 6 to 9 DIMMs.
const char16_t* const kValueNames[kMassStorageDeviceCount] = {
    u"ROMAddOnFonts1", u"ROMAddOnFonts2", u"DiskFonts1", u"DiskFonts2", u"FlashFonts1",
    u"FlashFonts2",    u"DIMMFonts1",     u"DIMMFonts2", u"DIMMFonts3", u"DIMMFonts4"};

TEST_F(MassStorageTest, TheTenDevices) {
  const int32_t kinds[] = {1, 1, 2, 2, 3, 3, 4, 4, 4, 4};
  // The keys do not rise with the index: the disks at 2 and 3 have 420 and 421, the flash devices
  // at 4 and 5 have 418 and 419, and the DIMMs jump from 423 to 428. A key therefore cannot be
  // worked out by adding the index to 416.
  const int32_t keys[] = {416, 417, 420, 421, 418, 419, 422, 423, 428, 429};
  for (int i = 0; i < kMassStorageDeviceCount; ++i) {
    EXPECT_EQ(std::u16string(MassStorageFontListValue(i)), kValueNames[i]);
    EXPECT_EQ(MassStorageKind(i), kinds[i]) << i;
    EXPECT_EQ(MassStorageListKey(i), keys[i]) << i;
    EXPECT_EQ(GetString(kValueNames[i]), u"(none)");
    // With no value stored the path is null, which is how a device without a font list is told
    // from one with a list.
    EXPECT_TRUE(GetMassStorageFontListPath(&device_, i).isNull());
    // One digit is enough for the indexes 0 to 9, so each device gets a name of its own, "f0.dat"
    // to "f9.dat", and a value written to the wrong device would show.
    const std::u16string name = u"f" + std::u16string(1, char16_t(u'0' + i)) + u".dat";
    ASSERT_EQ(SetMassStorageFontListName(&device_, i, name), 1);
    EXPECT_EQ(GetString(kValueNames[i]), name) << i;
    EXPECT_EQ(GetMassStorageFontListPath(&device_, i).std(), directory_ + u"/" + name) << i;
  }
  // The indexes just outside both ends are refused by each function in its own way: a null name, a
  // 0 or a null path. None of them may reach into the tables.
  for (int outside : {-1, 10}) {
    EXPECT_EQ(MassStorageFontListValue(outside), nullptr);
    EXPECT_EQ(MassStorageKind(outside), 0);
    EXPECT_EQ(MassStorageListKey(outside), 0);
    EXPECT_EQ(SetMassStorageFontListName(&device_, outside, u"f.dat"), 0);
    EXPECT_TRUE(GetMassStorageFontListPath(&device_, outside).isNull());
  }
}

// The driver directory is put in front of a bare file name alone. A name that holds a slash is
// used as stored, even the relative "sub/fonts.dat", and an empty name stays empty instead of
// turning into the directory itself.
TEST_F(MassStorageTest, FontListPaths) {
  struct Case {
    std::u16string stored;
    std::u16string path;
  };
  const Case cases[] = {
      {u"fonts.dat", directory_ + u"/fonts.dat"},
      {u"/x/fonts.dat", u"/x/fonts.dat"},
      {u"sub/fonts.dat", u"sub/fonts.dat"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    PutString(u"DiskFonts1", c.stored);
    EXPECT_EQ(GetMassStorageFontListPath(&device_, 2).std(), c.path);
  }
  // Without a driver directory the name is used as stored.
  EngHostSetDriverDirectory(std::string());
  // The factory is destroyed and made anew after the directory is cleared, so the lookup runs on
  // one that never saw the old directory. The fixture's pointer has to be replaced too, since the
  // helpers go through it.
  GOSFactory::DestroyRecorded();
  factory_ = GOSFactoryNT::Create();
  PutString(u"DiskFonts1", u"fonts.dat");
  EXPECT_EQ(GetMassStorageFontListPath(&device_, 2).std(), u"fonts.dat");
}

// Setting a name undoes what reading a path does: the driver directory and its slash are cut off
// the front, so "<directory>/f.dat" is stored as "f.dat". A name that does not begin with exactly
// that is stored unchanged.
TEST_F(MassStorageTest, NamesAreStoredWithoutTheDriverDirectory) {
  struct Case {
    std::u16string name;
    std::u16string stored;
  };
  std::u16string upper = directory_;
  // Turns ASCII small letters into capitals by subtracting 32, 'a' (97) becoming 'A' (65). The
  // case that uses it needs at least one small letter in the path, or the two spellings would be
  // the same.
  for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
  // The directory without a file name is kept whole, because no slash follows it and cutting it
  // would leave an empty name, which reads as no list.
  const Case cases[] = {
      {directory_ + u"/f.dat", u"f.dat"},
      {upper + u"/f.dat", upper + u"/f.dat"},              // the comparison is exact
      {directory_ + u"x/f.dat", directory_ + u"x/f.dat"},  // a directory that only begins alike
      {u"/elsewhere/f.dat", u"/elsewhere/f.dat"},
      {directory_, directory_},
      {u"g.dat", u"g.dat"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetMassStorageFontListName(&device_, 4, c.name), 1);
    EXPECT_EQ(GetString(u"FlashFonts1"), c.stored);
  }
  // A write that fails is reported as 0, so a caller can tell that the name was not kept.
  EXPECT_EQ(SetMassStorageFontListName(&nowhere_, 4, u"h.dat"), 0);
}

// The states of the ten devices share one number, two bits each, with device i at bit 2*i. Bit 17
// is the upper bit of device 8 (bits 16 and 17), so that device alone reads as 2.
TEST_F(MassStorageTest, DisabledDeviceBits) {
  PutInt(u"DisabledMSDs", 1u << 17);
  for (int i = 0; i < kMassStorageDeviceCount; ++i) EXPECT_EQ(GetMassStorageDeviceState(&device_, i), i == 8 ? 2 : 0);
  // Setting a state must clear the old two bits first. Merely adding 1 to the 2 already there
  // would give 3 instead of the 1 << 16 expected below.
  EXPECT_EQ(SetMassStorageDeviceState(&device_, 8, 1), 1);
  EXPECT_EQ(GetInt(u"DisabledMSDs"), 1u << 16);
  EXPECT_EQ(SetMassStorageDeviceState(&device_, 0, 3), 1);
  EXPECT_EQ(SetMassStorageDeviceState(&device_, 9, 2), 1);
  // Three devices are now set and must not disturb one another: 1 at bit 16, 3 at bit 0 and 2 at
  // bit 18, together 0x90003.
  EXPECT_EQ(GetDisabledMSDs(&device_), (1u << 16) | 3u | (2u << 18));
  EXPECT_EQ(GetMassStorageDeviceState(&device_, 0), 3);
  EXPECT_EQ(GetMassStorageDeviceState(&device_, 8), 1);
  EXPECT_EQ(GetMassStorageDeviceState(&device_, 9), 2);
  EXPECT_EQ(GetMassStorageDeviceState(&device_, 10), 0);
  // Index 10 would fall on bits 20 and 21; it is refused and the stored number stays as it was.
  EXPECT_EQ(SetMassStorageDeviceState(&device_, 10, 3), 0);
  EXPECT_EQ(GetInt(u"DisabledMSDs"), (1u << 16) | 3u | (2u << 18));

  // The value as the spooler keeps it: a REG_DWORD of four bytes.
  DWORD type = 0;
  std::string raw;
  ASSERT_TRUE(RawValue(u"DisabledMSDs", &type, &raw));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  // 0x00090003 with the lowest byte first. The length is given because the bytes include zeros, at
  // which a plain C string would end.
  EXPECT_EQ(raw, std::string("\x03\x00\x09\x00", 4));

  // All bits set is read as no states at all, not as state 3 for each device.
  PutInt(u"DisabledMSDs", 0xFFFFFFFFu);
  EXPECT_EQ(GetDisabledMSDs(&device_), 0u);
  EXPECT_EQ(GetMassStorageDeviceState(&device_, 3), 0);
  // 0x15 is 1 + 4 + 16, state 1 for each of the devices 0, 1 and 2. It is written as given.
  EXPECT_EQ(SetDisabledMSDs(&device_, 0x15), 1);
  EXPECT_EQ(GetInt(u"DisabledMSDs"), 0x15u);
  // An unreachable printer reads as no device disabled, while a write to it reports 0.
  EXPECT_EQ(GetDisabledMSDs(&nowhere_), 0u);
  EXPECT_EQ(SetMassStorageDeviceState(&nowhere_, 1, 1), 0);
}

// The search runs upward from first to last, both included, and answers 10, one past the last
// index, when nothing is free. A device without a file is free whatever its state. A DIMM with a
// file is also free in state 0 or 2, but a card or disk with a file is taken.
TEST_F(MassStorageTest, FreeDevices) {
  struct Case {
    std::vector<int> withFiles;
    uint32_t states;
    int first;
    int last;
    int answer;
  };
  // States of the DIMMs 6-9 in bits 12-19.
  auto dimms = [](uint32_t s6, uint32_t s7, uint32_t s8, uint32_t s9) {
    // Each shift is twice the device index, 12 for DIMM 6 up to 18 for DIMM 9, the same layout
    // that DisabledDeviceBits checks.
    return (s6 << 12) | (s7 << 14) | (s8 << 16) | (s9 << 18);
  };
  // In the third case DIMM 6 is passed over in state 3, and DIMM 7, in state 0, is the answer
  // although it has a file. In the sixth, ROM card 0 has a file and state 0 too, yet is taken, so
  // the answer is 1. A range of 5 to 4 is empty and gives 10.
  const Case cases[] = {
      {{6, 7, 8, 9}, dimms(1, 1, 2, 1), 6, 9, 8},
      {{6, 7, 8, 9}, dimms(1, 1, 1, 1), 6, 9, 10},
      {{6, 7, 8, 9}, dimms(3, 0, 1, 1), 6, 9, 7},
      {{6, 8, 9}, dimms(1, 1, 0, 1), 6, 9, 7},
      {{}, 0, 0, 1, 0},
      {{0}, 0, 0, 1, 1},
      {{0, 1}, 1u | (1u << 2), 0, 1, 10},
      {{}, 0, 5, 4, 10},
      {{2, 3}, 0, 2, 12, 4},
  };
  for (const Case& c : cases) {
    // The stored values last from case to case, so the names are emptied first; an empty name
    // counts as no file.
    for (int i = 0; i < kMassStorageDeviceCount; ++i) PutString(kValueNames[i], u"");
    for (int i : c.withFiles) PutString(kValueNames[i], u"fonts.dat");
    PutInt(u"DisabledMSDs", c.states);
    EXPECT_EQ(FindFreeMassStorageDevice(&device_, c.first, c.last), c.answer) << c.first << ".." << c.last;
  }
}

// The flag counts as set only when it is exactly 1: setting 2 stores 0, and a stored 2 reads as
// off. UpdateMassStorageFontsFlag then derives the flag from the devices that have files.
TEST_F(MassStorageTest, MassStorageFontsFlag) {
  EXPECT_EQ(IsMassStorageFontsEnabled(&device_), 0);
  EXPECT_EQ(SetMassStorageFontsEnabled(1, &device_), 1);
  EXPECT_EQ(IsMassStorageFontsEnabled(&device_), 1);
  EXPECT_EQ(SetMassStorageFontsEnabled(2, &device_), 1);
  EXPECT_EQ(GetInt(u"MassStorageFonts"), 0u);
  PutInt(u"MassStorageFonts", 2);
  EXPECT_EQ(IsMassStorageFontsEnabled(&device_), 0);
  EXPECT_EQ(SetMassStorageFontsEnabled(1, &nowhere_), 0);

  // "stored" is the flag before the update, "after" the flag it leaves, and "changed" the answer
  // of the call, which is 1 just where those two differ.
  struct Case {
    std::vector<int> withFiles;
    uint32_t states;
    uint32_t stored;
    int changed;
    uint32_t after;
  };
  // A DIMM counts in state 1 but not in 2 or 3, as the last case shows with DIMM 6 in state 2 and
  // DIMM 9 in state 3. State 3 thus keeps a DIMM from being free in the search above without
  // making it count here.
  const Case cases[] = {
      {{}, 0, 0, 0, 0},         {{}, 0, 1, 1, 0},         {{2}, 0, 0, 1, 1},
      {{2}, 0, 1, 0, 1},        {{5}, 3u << 10, 0, 1, 1},  // cards, disks and flash count whatever their state
      {{8}, 2u << 16, 0, 0, 0},                            // a DIMM the user disabled does not
      {{8}, 2u << 16, 1, 1, 0}, {{8}, 1u << 16, 0, 1, 1}, {{6, 9}, (2u << 12) | (3u << 18), 0, 0, 0},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < kMassStorageDeviceCount; ++i) PutString(kValueNames[i], u"");
    for (int i : c.withFiles) PutString(kValueNames[i], u"fonts.dat");
    PutInt(u"DisabledMSDs", c.states);
    PutInt(u"MassStorageFonts", c.stored);
    EXPECT_EQ(UpdateMassStorageFontsFlag(&device_), c.changed);
    EXPECT_EQ(GetInt(u"MassStorageFonts"), c.after);
  }
}

// Font-list files in the driver directory.
class MassStorageReaderTest : public MassStorageTest {
 protected:
  // Writes the file into the driver directory and gives its full path to the device. The setter
  // cuts that back to the bare name, so opening it later goes through the driver directory again.
  // An empty byte list makes an empty file.
  void Install(int index, const std::string& name, const FontListFileBuilder::Bytes& bytes) {
    std::FILE* file = std::fopen(drivers_.File(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
    ASSERT_EQ(SetMassStorageFontListName(&device_, index, Utf8ToUtf16(drivers_.File(name))), 1);
  }
};

// Makes an entry with one code and a select string derived from the name, so the tests can tell
// which entry a result came from. A format with the top bit set, 0x82 or 0x83, marks a font that
// BuildList leaves out.
FontListEntrySpec fontEntry(const std::string& name, uint8_t format = 2) {
  FontListEntrySpec e;
  e.name = name;
  e.select = "sel-" + name;
  e.codes = {5};
  e.format = format;
  return e;
}

struct Listed {
  std::vector<std::string> names;
  std::vector<std::string> selects;
  std::vector<size_t> codeCounts;
};

// Enumeration callback that notes what it is given in the Listed behind data, which must not be
// null when a font is reported. It answers 10 per font, so the total shows how many fonts were
// reported.
int listFont(const char* name, const char* selectString, const uint8_t* record, void* data) {
  Listed* listed = static_cast<Listed*>(data);
  listed->names.push_back(name);
  listed->selects.push_back(selectString);
  // The count of codes is a 16-bit number at bytes 24 and 25 of the record, low byte first: 2 and
  // 0 give 2.
  listed->codeCounts.push_back(record[24] | (record[25] << 8));
  return 10;
}

// BuildList and EnumerateFonts treat the same file differently: the list drops the font whose
// format has the top bit set, while the enumeration reports it along with the others.
TEST_F(MassStorageReaderTest, BuildListLeavesOutFontsNotOffered) {
  FontListEntrySpec bold = fontEntry("Bold");
  bold.typeface = 700;
  bold.style = 1;
  bold.codes = {8, 21};
  Install(2, "disk1.fnt", FontListFileBuilder::Build(0x5EED, {fontEntry("Plain"), fontEntry("Hidden", 0x82), bold}));
  GMassStorageFontReader reader(2, &device_);
  EXPECT_EQ(GetString(u"DiskFonts1"), u"disk1.fnt");
  EXPECT_EQ(reader.GetFileName().std(), directory_ + u"/disk1.fnt");
  int32_t key = 0;
  ASSERT_NE(reader.Open(&key), nullptr);
  EXPECT_EQ(key, 420);
  // Opening reads no time stamp; it stays 0 until the file's contents are read by BuildList.
  EXPECT_EQ(reader.GetTimeStamp(), 0u);
  std::unique_ptr<GDeviceFontList> list(reader.BuildList(&key));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(key, 420);
  EXPECT_EQ(list->GetKey(), 420);
  EXPECT_EQ(list->GetTimeStamp(), 0x5EEDu);
  EXPECT_EQ(reader.GetTimeStamp(), 0x5EEDu);
  ASSERT_EQ(list->GetCount(), 2u);
  GDeviceFontDescription font;
  // Bold is third in the file but second in the list, as the hidden font leaves no gap.
  ASSERT_EQ(list->GetAt(1, font), 1);
  EXPECT_EQ(font.GetName(), "Bold");
  EXPECT_EQ(font.GetSelectString(), "sel-Bold");
  // The file's two codes come back as three symbol sets, so the counts need not agree. The
  // enumeration below sees the raw record and reports 2.
  EXPECT_EQ(font.GetSymbolSets(), (std::vector<int32_t>{54, 0, 16}));
  EXPECT_EQ(font.GetSymbolSet(), 16);
  EXPECT_EQ(font.GetStorageKind(), 2);

  Listed listed;
  // Three fonts at 10 each make 30, the hidden one included. The names carry the weight and style
  // here, "Bold -Bd -It", while the list keeps plain "Bold".
  EXPECT_EQ(reader.EnumerateFonts(listFont, &listed), 30);
  EXPECT_EQ(listed.names, (std::vector<std::string>{"Plain", "Hidden", "Bold -Bd -It"}));
  EXPECT_EQ(listed.selects, (std::vector<std::string>{"sel-Plain", "sel-Hidden", "sel-Bold"}));
  EXPECT_EQ(listed.codeCounts, (std::vector<size_t>{1, 1, 2}));
}

TEST_F(MassStorageReaderTest, StorageKindAndKeyFollowTheDevice) {
  Install(8, "dimm3.fnt", FontListFileBuilder::Build(1, {fontEntry("D")}));
  GMassStorageFontReader reader(8, &device_);
  int32_t key = 0;
  ASSERT_NE(reader.Open(&key), nullptr);
  // Reading the whole file first must not stop BuildList from working on the same reader
  // afterwards.
  ASSERT_NE(reader.ReadAll(&key), nullptr);
  EXPECT_EQ(key, 428);
  std::unique_ptr<GDeviceFontList> list(reader.BuildList(&key));
  ASSERT_NE(list, nullptr);
  GDeviceFontDescription font;
  ASSERT_EQ(list->GetAt(0, font), 1);
  EXPECT_EQ(font.GetStorageKind(), 4);
  EXPECT_EQ(list->GetKey(), 428);
}

std::vector<int> gReportedIds;
// The observer is given the report and nothing else, so the ids go into a global, which has to be
// emptied before each case.
void RecordReport(const ErrorReport& report) { gReportedIds.push_back(report.errorId); }

// Files that give no list.  One too short to be a list is no list at all and says nothing; one
// long enough whose header or first font does not hold together (cut inside or just after its
// header, a record count past its offset table, a first offset of 0) is a damaged list: warning
// 624 where it is read, as for one cut inside its fonts.
TEST_F(MassStorageReaderTest, FilesThatGiveNoList) {
  struct Case {
    const char* what;
    FontListFileBuilder::Bytes bytes;
    bool warned;
    bool unread;  // the header itself does not hold: nothing is read of the file
  };
  const FontListFileBuilder::Bytes whole = FontListFileBuilder::Build(1, {fontEntry("A"), fontEntry("B")});
  FontListFileBuilder::Bytes longHeader = whole;
  // The length at byte 4 now claims four bytes more than the file has.
  FontListFileBuilder::Put32(longHeader, 4, static_cast<uint32_t>(longHeader.size() + 4));
  FontListFileBuilder::Bytes countBeyond = whole;
  // At four bytes per offset this count needs more than 32 bits can hold, so a check that
  // multiplies in 32 bits would wrap round to 0xFFFFFFFC.
  FontListFileBuilder::Put32(countBeyond, 28, 0x7FFFFFFF);
  // The offset table starts at byte 32 and two fonts need eight bytes of it, so 36 bytes cut the
  // table in half, 40 end just behind it and 50 reach ten bytes into the first font.
  const FontListFileBuilder::Bytes cutToHeader(whole.begin(), whole.begin() + 36);
  const FontListFileBuilder::Bytes cutAfterTable(whole.begin(), whole.begin() + 40);
  FontListFileBuilder::Bytes firstAtZero = whole;
  FontListFileBuilder::Put32(firstAtZero, 32, 0);
  FontListFileBuilder::Bytes cutInFonts(whole.begin(), whole.begin() + 50);
  const Case cases[] = {
      {"empty", {}, false, true},
      {"35 bytes", FontListFileBuilder::Bytes(35, 0), false, true},
      {"header block past the end", longHeader, true, true},
      {"record count beyond the file", countBeyond, true, true},
      {"cut to 36 bytes", cutToHeader, true, true},
      {"cut after the offset table", cutAfterTable, true, false},
      {"first offset 0", firstAtZero, true, false},
      {"cut inside the first font", cutInFonts, true, false},
  };
  const ErrorObserver previous = SetErrorObserver(&RecordReport);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gReportedIds.clear();
    Install(3, "bad.fnt", c.bytes);
    GMassStorageFontReader reader(3, &device_);
    // The key starts at -1 so that the 0 below is known to have been written by the failing call.
    int32_t key = -1;
    // Opening succeeds for each of these files, even the empty one: the contents are not judged
    // until they are read.
    ASSERT_NE(reader.Open(&key), nullptr);
    EXPECT_EQ(reader.BuildList(&key), nullptr);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(gReportedIds, c.warned ? std::vector<int>{kErrorDamagedFontList} : std::vector<int>{});
  }
  SetErrorObserver(previous);
  // Read without building a list, the same files give nothing either.
  for (const Case& c : cases) {
    // Where the header holds, this part makes no claim about what ReadAll gives, so those cases
    // are left out.
    if (!c.unread) continue;
    SCOPED_TRACE(c.what);
    Install(3, "bad.fnt", c.bytes);
    GMassStorageFontReader reader(3, &device_);
    int32_t key = -1;
    ASSERT_NE(reader.Open(&key), nullptr);
    EXPECT_EQ(reader.ReadAll(&key), nullptr);
    EXPECT_EQ(key, 0);
    Listed listed;
    EXPECT_EQ(reader.EnumerateFonts(listFont, &listed), 0);
    EXPECT_TRUE(listed.names.empty());
    EXPECT_EQ(reader.GetTimeStamp(), 0u);
  }
}

// The shortest file that still gives a list: one offset of four bytes after the 32 bytes before
// the table. One byte less is refused as too short in the test above.
TEST_F(MassStorageReaderTest, ThirtySixBytesWithOneRecordGiveOneFont) {
  const FontListFileBuilder::Bytes file = {0xEE, 0xEE, 0xEE, 0xEE, 36,  0, 0,    0,    2, 0, 16, 0, 0, 0, 2, 0, 18, 0,
                                           0,    0,    'A',  0,    'B', 0, 0x21, 0x02, 0, 0, 1,  0, 0, 0, 4, 0, 0,  0};
  Install(0, "rom.fnt", file);
  GMassStorageFontReader reader(0, &device_);
  int32_t key = 0;
  ASSERT_NE(reader.Open(&key), nullptr);
  std::unique_ptr<GDeviceFontList> list(reader.BuildList(&key));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 1u);
  EXPECT_EQ(list->GetKey(), 416);
}

// The answers are summed in 32 bits and wrap: three times 0x7FFFFFFF is 0x17FFFFFFD, of which
// 0x7FFFFFFD remains. A negative answer does not end the enumeration, so three times -2 gives -6.
TEST_F(MassStorageReaderTest, EnumerationTotalWraps) {
  Install(1, "rom2.fnt", FontListFileBuilder::Build(1, {fontEntry("A"), fontEntry("B"), fontEntry("C")}));
  GMassStorageFontReader reader(1, &device_);
  int32_t key = 0;
  ASSERT_NE(reader.Open(&key), nullptr);
  auto large = [](const char*, const char*, const uint8_t*, void*) { return 0x7FFFFFFF; };
  EXPECT_EQ(reader.EnumerateFonts(large, nullptr), 0x7FFFFFFD);
  auto negative = [](const char*, const char*, const uint8_t*, void* data) { return *static_cast<int*>(data); };
  int answer = -2;
  EXPECT_EQ(reader.EnumerateFonts(negative, &answer), -6);
}

TEST_F(MassStorageReaderTest, NoNameOrNoFile) {
  GMassStorageFontReader unnamed(5, &device_);
  int32_t key = 0;
  EXPECT_EQ(unnamed.Open(&key), nullptr);
  // The key follows from the device index and is set even though there is no file to open.
  EXPECT_EQ(key, 419);
  EXPECT_EQ(unnamed.BuildList(&key), nullptr);
  // The null data pointer does no harm, as listFont is never called when nothing is open.
  EXPECT_EQ(unnamed.EnumerateFonts(listFont, nullptr), 0);

  PutString(u"FlashFonts2", u"missing.fnt");
  GMassStorageFontReader missing(5, &device_);
  EXPECT_EQ(missing.Open(&key), nullptr);
  EXPECT_EQ(missing.ReadAll(&key), nullptr);

  // A list is built only from an open file.
  Install(5, "flash2.fnt", FontListFileBuilder::Build(1, {fontEntry("F")}));
  // A name and an existing file are not enough: BuildList does not open the file itself, neither
  // before the first Open nor after Close.
  GMassStorageFontReader closed(5, &device_);
  EXPECT_EQ(closed.BuildList(&key), nullptr);
  ASSERT_NE(closed.Open(&key), nullptr);
  closed.Close();
  EXPECT_EQ(closed.BuildList(&key), nullptr);
}

}  // namespace

namespace {

TEST_F(MassStorageReaderTest, ListsOfSeveralDevicesMergedStoredAndRestored) {
  Install(0, "rom1.fnt", FontListFileBuilder::Build(100, {fontEntry("Rom A"), fontEntry("Rom B")}));
  Install(2, "disk1.fnt", FontListFileBuilder::Build(200, {fontEntry("Disk A")}));
  Install(8, "dimm3.fnt", FontListFileBuilder::Build(300, {fontEntry("Dimm A"), fontEntry("Dimm B", 0x83)}));

  // The lists of the devices, as the device keeps them in "AddedFonts".
  GDeviceFontListComposite added;
  for (int index = 0; index < kMassStorageDeviceCount; ++index) {
    GMassStorageFontReader reader(index, &device_);
    int32_t key = 0;
    // The devices without a stored name fail to open and are skipped, which leaves three of the
    // ten.
    if (!reader.Open(&key)) continue;
    GDeviceFontList* list = reader.BuildList(&key);
    ASSERT_NE(list, nullptr) << index;
    // The list outlives its reader, which ends with this pass of the loop, so it must not refer to
    // the reader's data.
    added.AddList(list);
  }
  ASSERT_EQ(added.GetCount(), 3u);
  EXPECT_EQ(added.FindByKey(416)->GetCount(), 2u);
  EXPECT_EQ(added.FindByKey(420)->GetTimeStamp(), 200u);
  EXPECT_EQ(added.FindByKey(428)->GetCount(), 1u);

  ASSERT_EQ(factory_->StorePersistentObject(&device_, u"AddedFonts", &added), 1);
  std::unique_ptr<MPersistentObject> stored(factory_->LoadPersistentObject(&device_, u"AddedFonts", 0));
  // The class is checked before the casts below, which would otherwise go unchecked.
  ASSERT_TRUE(IsA<GDeviceFontListComposite>(stored.get()));
  EXPECT_TRUE(stored->IsEqualTo(&added));
  EXPECT_EQ(static_cast<GDeviceFontListComposite*>(stored.get())->FindByKey(428)->GetTimeStamp(), 300u);

  // Merged into the printer's device fonts: the built-in list (key 0) and an older list of the
  // first card stay where they were, the card's list replaced; the disk's and the DIMM's lists go
  // in front, the later one first.
  GDeviceFontListComposite printerFonts;
  // This list has the first card's key but another font, so the name read after the merge tells a
  // replaced list from a kept one.
  GDeviceFontList* olderCard = new GDeviceFontList(416);
  olderCard->Add(GDeviceFontDescription("Old", "o", 3, {3}, 400, 0, 0, 0, 1, 0, 0, 1));
  printerFonts.AddList(olderCard);
  printerFonts.AddList(new GDeviceFontList(0));
  // The keys start as 416, 0. The list with 416 is replaced in place, 420 goes in front, then 428
  // in front of that: 428, 420, 416, 0.
  printerFonts.Merge(*static_cast<GDeviceFontListComposite*>(stored.get()));
  std::vector<int32_t> keys;
  for (uint32_t i = 0; i < printerFonts.GetCount(); ++i) keys.push_back(printerFonts.GetAt(i)->GetKey());
  EXPECT_EQ(keys, (std::vector<int32_t>{428, 420, 416, 0}));
  GDeviceFontDescription first;
  ASSERT_EQ(printerFonts.FindByKey(416)->GetAt(0, first), 1);
  EXPECT_EQ(first.GetName(), "Rom A");
  EXPECT_EQ(first.GetStorageKind(), 1);

  // Stored under the same name, the four merged lists take the place of the earlier three, and the
  // empty list with key 0 must survive too.
  ASSERT_EQ(factory_->StorePersistentObject(&device_, u"AddedFonts", &printerFonts), 1);
  std::unique_ptr<MPersistentObject> back(factory_->LoadPersistentObject(&device_, u"AddedFonts", 0));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(&printerFonts));
}

}  // namespace
