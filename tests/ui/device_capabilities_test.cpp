// Device capabilities of the shipped model's printer through the UI driver instance, each
// answer worked out from the model (data/corvane9100.md) and the spooler's built-in forms:
// sizes in tenths of a millimetre, extents from the custom-size media, the paper list with the
// custom size last, the sources, the resolutions, the private record and the refused DEVMODE.
#include "ui/core/device_capabilities.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/form_tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "tests/ui/module_fixture.h"
#include "ui/core/ui_driver_instance.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace uitest;

namespace {

constexpr DWORD kError = 0xFFFFFFFF;
constexpr uint8_t kCanary = 0xA5;

class DeviceCapabilitiesTest : public ModuleHostTest {
 protected:
  void SetUp() override {
    ModuleHostTest::SetUp();
    std::filesystem::copy_file(TRV_UI_RESOURCE_MODULE, libraryFolder_.File("TRVRES.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
    printer_ = Open();
    instance_.reset(new GUIDriverInstance(printer_, RWWString(kPrinter), RWWString(kDriver), RWWString(kPort)));
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
  }
  void TearDown() override {
    instance_.reset();
    ModuleHostTest::TearDown();
  }
  DWORD Ask(WORD index, void* output = nullptr, DEVMODEW* devMode = nullptr) {
    return instance_->DeviceCapabilities(printer_, name_, index, output, devMode);
  }
  // Asks into a buffer of `bytes` followed by canary bytes, and checks the canaries stay.
  std::vector<uint8_t> AskInto(WORD index, size_t bytes, DWORD* answer) {
    std::vector<uint8_t> buffer(bytes + 64, kCanary);
    *answer = Ask(index, buffer.data());
    for (size_t i = bytes; i < buffer.size(); ++i) {
      if (buffer[i] != kCanary) {
        ADD_FAILURE() << "index " << index << " wrote past " << bytes << " bytes, at " << i;
        break;
      }
    }
    buffer.resize(bytes);
    return buffer;
  }
  static std::u16string WideAt(const std::vector<uint8_t>& bytes, size_t entry, size_t units) {
    std::u16string text(units, u'\0');
    std::memcpy(&text[0], bytes.data() + entry * units * 2, units * 2);
    return text.substr(0, text.find(u'\0'));
  }
  static uint16_t U16At(const std::vector<uint8_t>& bytes, size_t at) {
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
  }
  static int32_t I32At(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
  }
  GAttributeComposite* ResolutionList() {
    return DynCast<GAttributeComposite>(instance_->GetPrinterAttributes()->FindByKey(keys::printer::kResolutions));
  }

  HANDLE printer_ = nullptr;
  WCHAR name_[16] = u"Corvane 9100";
  std::unique_ptr<GUIDriverInstance> instance_;
};

// The plain answers of the model's printer with its default DEVMODE.
TEST_F(DeviceCapabilitiesTest, ValuesOfTheModelsPrinter) {
  struct Row {
    WORD index;
    DWORD answer;
    const char* why;
  };
  const Row rows[] = {
      {7, 1, "DC_DUPLEX: 365/308, the duplex unit, is 1"},
      {8, 220, "DC_SIZE: the public part of a DEVMODEW"},
      {9, 952, "DC_EXTRA: the private header 46 and its variable part 906"},
      {10, 0x401, "DC_VERSION"},
      {11, 24, "DC_DRIVER"},
      {15, 0, "DC_TRUETYPE"},
      {17, 90, "DC_ORIENTATION: landscape turns by 90 (265 is 0)"},
      {18, 999, "DC_COPIES: the top of range 199"},
      {22, 1, "DC_COLLATE: 310 is 1"},
      {26, 25, "DC_PRINTRATE: 976"},
      {27, 1, "DC_PRINTRATEUNIT: pages per minute"},
      {28, 16384, "DC_PRINTERMEM: 925"},
      {29, 0, "DC_MEDIAREADY: no form is assigned to a tray"},
      {30, 0, "DC_STAPLE: no stapler"},
      {31, 25, "DC_PRINTRATEPPM: 976"},
      {32, 0, "DC_COLORDEVICE: monochrome (339 is 0)"},
      {33, 5, "DC_NUP"},
      {25, 1, "DC_PERSONALITY"},
      {14, 0, "DC_FILEDEPENDENCIES"},
      // 3 x 5 inches at 600 dpi is 1800 x 3000 dots: MulDiv(1800, 254, 600) = 762, 1270.
      {4, (1270u << 16) | 762u, "DC_MINEXTENT"},
      // 8.5 x 14 inches: 5100 x 8400 dots, 2159 x 3556 tenths of a millimetre.
      {5, (3556u << 16) | 2159u, "DC_MAXEXTENT"},
      {13, 3, "DC_ENUMRESOLUTIONS: 300, 600, 1200 dpi"},
      {6, 2, "DC_BINS: Tray 1 and Tray 2"},
      {12, 2, "DC_BINNAMES"},
      {22609, 1538, "the private record"},
      {0, kError, "no index 0"},
      {19, kError, "DC_EMF_COMPLIANT is not answered"},
      {20, kError, "DC_DATATYPE_PRODUCED is not answered"},
      {21, kError, "21 is not answered"},
      {23, kError, "DC_NOTIFYRSRC is not answered"},
      {24, kError, "DC_MEDIATYPENAMES is not answered"},
      {34, kError, "34 is beyond the table"},
      {22608, kError, "beside the private record"},
      {22610, kError, "the private record's code is no index"},
      {0xFFFF, kError, "the largest index"},
  };
  for (const Row& row : rows) EXPECT_EQ(Ask(row.index), row.answer) << row.why;

  // DC_FIELDS is the dmFields of the DEVMODE the instance holds, as an application reads it.
  const uint8_t* devmode = instance_->GetDevMode()->GetBuffer();
  EXPECT_EQ(Ask(1), devmode::GetLittle32(devmode, devmode::kFields));
  EXPECT_NE(Ask(1), 0u);

  // Asked with the DEVMODE of another orientation, the instance answers from that one.
  std::vector<uint8_t> landscape(devmode, devmode + devmode::kTotalSize);
  landscape[devmode::kOrientation] = 2;
  EXPECT_EQ(Ask(8, nullptr, reinterpret_cast<DEVMODEW*>(landscape.data())), 220u);
  EXPECT_EQ(devmode::GetLittle16(instance_->GetDevMode()->GetBuffer(), devmode::kOrientation), 2);
}

TEST_F(DeviceCapabilitiesTest, FilledOutputsOfTheModelsPrinter) {
  DWORD answer = 0;
  std::vector<uint8_t> nup = AskInto(33, 20, &answer);
  EXPECT_EQ(answer, 5u);
  const uint32_t choices[] = {2, 4, 6, 9, 16};
  EXPECT_EQ(std::memcmp(nup.data(), choices, sizeof choices), 0);

  std::vector<uint8_t> personality = AskInto(25, 64, &answer);
  EXPECT_EQ(answer, 1u);
  std::u16string expected(32, u'\0');
  expected.replace(0, 3, u"PCL");
  EXPECT_EQ(std::memcmp(personality.data(), expected.data(), 64), 0) << "32 characters, zero-filled";

  // No file dependencies: nothing written, the buffer keeps its bytes.
  std::vector<uint8_t> dependencies = AskInto(14, 0, &answer);
  EXPECT_EQ(answer, 0u);

  std::vector<uint8_t> resolutions = AskInto(13, 24, &answer);
  ASSERT_EQ(answer, 3u);
  const int32_t pairs[] = {300, 300, 600, 600, 1200, 1200};
  EXPECT_EQ(std::memcmp(resolutions.data(), pairs, sizeof pairs), 0);

  // The Windows bins that the OS tray map gives the installed trays: 256 + tray id.
  std::vector<uint8_t> bins = AskInto(6, 4, &answer);
  ASSERT_EQ(answer, 2u);
  EXPECT_EQ(U16At(bins, 0), 262);
  EXPECT_EQ(U16At(bins, 2), 257);
  std::vector<uint8_t> binNames = AskInto(12, 2 * 24 * 2, &answer);
  ASSERT_EQ(answer, 2u);
  EXPECT_EQ(WideAt(binNames, 0, 24), u"Tray 1");
  EXPECT_EQ(WideAt(binNames, 1, 24), u"Tray 2");

  // Without an output nothing is written, and the counts are the same.
  EXPECT_EQ(Ask(33, nullptr), 5u);
  EXPECT_EQ(Ask(25, nullptr), 1u);
  EXPECT_EQ(Ask(14, nullptr), 0u);
}

// Each index asked without a buffer, then into a buffer of exactly the entries it counted that
// ends at a page nothing may touch: an answer that counts less than it writes faults there.
TEST_F(DeviceCapabilitiesTest, EveryAnswerCountsAllItWrites) {
  // The bytes of one entry of each index that writes; the private record counts bytes.
  auto entryBytes = [](WORD index) -> size_t {
    switch (index) {
      case 2:
      case 6:
        return 2;
      case 3:
      case 13:
        return 8;
      case 12:
        return 48;
      case 14:
      case 16:
      case 29:
        return 128;
      case 25:
        return 64;
      case 33:
        return 4;
      case 22609:
        return 1;
      default:
        return 0;
    }
  };
  std::vector<WORD> indices;
  for (WORD index = 0; index <= 40; ++index) indices.push_back(index);
  indices.push_back(22609);
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  EXPECT_EXIT(
      {
        for (WORD index : indices) {
          const DWORD count = Ask(index);
          const size_t bytes = count == kError ? 0 : count * entryBytes(index);
          const size_t pages = (bytes + page - 1) / page + 1;
          auto* area = static_cast<uint8_t*>(
              mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
          if (area == MAP_FAILED || mprotect(area + (pages - 1) * page, page, PROT_NONE) != 0) std::_Exit(2);
          const DWORD written = Ask(index, area + (pages - 1) * page - bytes);
          munmap(area, pages * page);
          if (written != count) {
            std::fprintf(stderr, "index %u answers %u with a buffer and %u without\n", unsigned(index),
                         unsigned(written), unsigned(count));
            std::_Exit(3);
          }
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The forms the model maps, in the spooler's order, and the custom size last.
TEST_F(DeviceCapabilitiesTest, PaperListOfTheModelsPrinter) {
  struct Paper {
    uint16_t number;
    const char16_t* name;
    int32_t width, length;  // tenths of a millimetre: the form's micrometres / 100
  };
  const Paper papers[] = {
      {1, u"Letter", 2159, 2794},
      {3, u"Tabloid", 2794, 4318},
      {5, u"Legal", 2159, 3556},
      {7, u"Executive", 1841, 2667},
      {8, u"A3", 2970, 4200},
      {9, u"A4", 2100, 2970},
      {11, u"A5", 1480, 2100},
      {13, u"B5 (JIS)", 1820, 2570},
      {20, u"Envelope #10", 1047, 2413},
      {27, u"Envelope DL", 1100, 2200},
      {28, u"Envelope C5", 1620, 2290},
      {34, u"Envelope B5", 1760, 2500},
      {37, u"Envelope Monarch", 984, 1905},
      {256, u"Custom Size", 0, 0},
  };
  const size_t count = sizeof papers / sizeof papers[0];
  DWORD answer = 0;
  std::vector<uint8_t> numbers = AskInto(2, count * 2, &answer);
  ASSERT_EQ(answer, count);
  std::vector<uint8_t> names = AskInto(16, count * 64 * 2, &answer);
  ASSERT_EQ(answer, count);
  std::vector<uint8_t> sizes = AskInto(3, count * 8, &answer);
  ASSERT_EQ(answer, count);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(U16At(numbers, i * 2), papers[i].number);
    EXPECT_EQ(WideAt(names, i, 64), papers[i].name);
    EXPECT_EQ(I32At(sizes, i * 8), papers[i].width);
    EXPECT_EQ(I32At(sizes, i * 8 + 4), papers[i].length);
  }
  EXPECT_EQ(Ask(2), count);
  EXPECT_EQ(Ask(16), count);

  // A printer whose forms are all unusable still offers its custom size.
  instance_->SetFormMediaMap(nullptr);
  instance_->DropDevMode();
  numbers = AskInto(2, 2, &answer);
  ASSERT_EQ(answer, 1u);
  EXPECT_EQ(U16At(numbers, 0), 256);
  names = AskInto(16, 128, &answer);
  ASSERT_EQ(answer, 1u);
  EXPECT_EQ(WideAt(names, 0, 64), u"Custom Size");
}

TEST_F(DeviceCapabilitiesTest, FormToTrayAssignmentMakesOneFormSource) {
  ASSERT_EQ(Ask(6), 2u);
  auto* database = DynCast<GFormToTrayDatabase>(
      devmode::FindSetting(instance_->GetJobSettings(), keys::settings::kFormToTrayDatabase));
  ASSERT_NE(database, nullptr);
  database->SetAssignment(6, 1, 0);
  ASSERT_TRUE(database->HasAssignments());

  DWORD answer = 0;
  std::vector<uint8_t> bins = AskInto(6, 2, &answer);
  EXPECT_EQ(answer, 1u);
  EXPECT_EQ(U16At(bins, 0), 15);
  std::vector<uint8_t> names = AskInto(12, 48, &answer);
  EXPECT_EQ(answer, 1u);
  EXPECT_EQ(WideAt(names, 0, 24), u"Form Select");
  // The media ready are the paper list's names.
  DWORD papers = Ask(16);
  ASSERT_GT(papers, 1u);
  std::vector<uint8_t> ready = AskInto(29, papers * 128, &answer);
  EXPECT_EQ(answer, papers);
  EXPECT_EQ(WideAt(ready, 0, 64), u"Letter");
  EXPECT_EQ(WideAt(ready, papers - 1, 64), u"Custom Size");
}

TEST_F(DeviceCapabilitiesTest, ResolutionListRules) {
  GAttributeComposite* list = ResolutionList();
  ASSERT_NE(list, nullptr);
  list->Clear();
  auto entry = [](int16_t x, int16_t y, int16_t quality) {
    auto* mode = new GAttributeComposite(0);
    if (x) mode->AddChild(new GValueAttribute(x, keys::resolution::kX));
    if (y) mode->AddChild(new GValueAttribute(y, keys::resolution::kY));
    if (quality) mode->AddChild(new GValueAttribute(quality, keys::resolution::kQuality));
    return mode;
  };
  list->AddChild(entry(600, 600, 0));
  list->AddChild(entry(600, 600, 0));  // the same again: one pair
  list->AddChild(entry(1200, 600, 0));
  list->AddChild(entry(600, 600, 0));    // not the one before it: its own pair
  list->AddChild(entry(300, 300, 150));  // the quality stands for both
  DWORD answer = 0;
  std::vector<uint8_t> pairs = AskInto(13, 4 * 8, &answer);
  ASSERT_EQ(answer, 4u);
  const int32_t expected[] = {600, 600, 1200, 600, 600, 600, 150, 150};
  EXPECT_EQ(std::memcmp(pairs.data(), expected, sizeof expected), 0);

  // An application that asks for plain resolutions cannot be given a quality level.
  instance_->SetAppFlags(0x20000000);
  EXPECT_EQ(Ask(13), kError);
  instance_->SetAppFlags(0);
  list->Clear();
  EXPECT_EQ(Ask(13), 0u);
}

// 1538 bytes: 22610, then "DIRAZ6", "drvtips.hlp" and "hints_system" in 512-byte fields.
TEST_F(DeviceCapabilitiesTest, PrivateRecordBytes) {
  std::vector<uint8_t> expected(1538, 0);
  expected[0] = 0x52;  // 22610 = 0x5852, little-endian
  expected[1] = 0x58;
  const char* family = "DIRAZ6";
  const char* help = "drvtips.hlp";
  const char* macro = "hints_system";
  std::memcpy(&expected[2], family, 6);
  std::memcpy(&expected[514], help, 11);
  std::memcpy(&expected[1026], macro, 12);
  DWORD answer = 0;
  std::vector<uint8_t> record = AskInto(22609, 1538, &answer);
  EXPECT_EQ(answer, 1538u);
  EXPECT_EQ(record, expected);
  EXPECT_EQ(Ask(22609, nullptr), 1538u);
}

// A DEVMODE too short to hold its own header is refused, and every index answers an error.
TEST_F(DeviceCapabilitiesTest, RefusedDevModeAnswersErrorForEveryIndex) {
  std::vector<uint8_t> broken(devmode::kTotalSize, 0);
  broken[devmode::kSize] = 10;  // dmSize 10, dmDriverExtra 0
  auto* devMode = reinterpret_cast<DEVMODEW*>(broken.data());
  for (WORD index :
       {WORD(1), WORD(2), WORD(8), WORD(9), WORD(13), WORD(16), WORD(18), WORD(25), WORD(33), WORD(22609)}) {
    std::vector<uint8_t> output(2048, kCanary);
    EXPECT_EQ(Ask(index, output.data(), devMode), kError) << index;
    EXPECT_EQ(output, std::vector<uint8_t>(2048, kCanary)) << index;
  }
  // The printer's own DEVMODE serves the next question again.
  EXPECT_EQ(Ask(8), 220u);
}

}  // namespace
