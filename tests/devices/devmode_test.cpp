// The DEVMODE: the driver's default buffer byte by byte, the blob in both stream forms, the
// public fields to and from the settings, older blobs, and DEVMODEs from hostile applications.
#include "engine/devices/devmode.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/form_tray.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/devices/driver_devmode.h"
#include "engine/graphics/lzw.h"
#include "engine/services/error_report.h"
#include "engine/services/stream_wrapper.h"
#include "engine/services/zlib_codec.h"
#include "os/kit/rwcollect.h"
#include "os/kit/rwmembuf.h"
#include "tests/support/model_owner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace devmode;
using namespace devmodetest;

namespace {

typedef std::vector<uint8_t> Bytes;

void PutText(Bytes& b, size_t at, const char* text, bool wide) {
  for (size_t i = 0; text[i]; ++i) b[at + (wide ? 2 * i : i)] = static_cast<uint8_t>(text[i]);
}

Bytes Inflate(const uint8_t* blob, size_t length) {
  Bytes out(kSettingsRoom);
  size_t written = 0;
  GZlibCodec zlib;
  if (!zlib.Uncompress(blob, length, out.data(), out.size(), written)) return {};
  out.resize(written);
  return out;
}

Bytes Deflate(const Bytes& data) {
  Bytes out(kBlobCapacity);
  size_t written = 0;
  GZlibCodec zlib;
  if (!zlib.Compress(data.data(), data.size(), out.data(), out.size(), written)) return {};
  out.resize(written);
  return out;
}

// The settings in the kit's polymorphic form, portable kind: the older blob's content.
Bytes KitForm(const GAttributeComposite& settings) {
  std::vector<char> memory(kSettingsRoom);
  GOutputStreamWrapper wrapper(std::make_unique<GMemoryOutBuf>(memory.data(), memory.size()), kStreamPortable);
  rwSaveObject(*wrapper.GetStream(), &settings);
  size_t end = static_cast<GMemoryOutBuf*>(wrapper.Buffer())->highWater();
  return Bytes(memory.begin(), memory.begin() + static_cast<long>(end));
}

Bytes Lzw(const Bytes& data) {
  std::istringstream in(std::string(data.begin(), data.end()));
  std::ostringstream out;
  GLzwCodec lzw;
  EXPECT_EQ(1, lzw.Compress(in, out));
  std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

Bytes Image(const GDevMode& dm) {
  Bytes b(kTotalSize);
  EXPECT_EQ(1, dm.CopyTo(b.data(), b.size()));
  return b;
}

// A DEVMODE with the blob replaced.
Bytes WithBlob(Bytes b, const Bytes& blob) {
  std::copy(blob.begin(), blob.end(), b.begin() + kBlob);
  PutLittle16(b.data(), kBlobLength, blob.size());
  return b;
}

int16_t Setting(const GAttributeComposite* settings, int32_t key) {
  int16_t value = -999;
  GetSetting(settings, key, value);
  return value;
}

// The model's driver default: every byte but the blob by hand; the blob's length is what the
// compressor made of it.
Bytes ExpectedDefault(const Bytes& actual) {
  Bytes b(kTotalSize, 0);
  PutText(b, 0, "Corvane 9100 in room 4", true);
  PutLittle16(b.data(), 64, 0x401);
  PutLittle16(b.data(), 66, 24);
  PutLittle16(b.data(), 68, 220);
  PutLittle16(b.data(), 70, 952);
  // orientation, paper size, copies, source, quality, colour, duplex, Y resolution, collate,
  // form name and the ICM method (the printer's 298 is 0: method 1).
  PutLittle32(b.data(), 72,
              0x1 | 0x2 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x8000 | 0x10000 | 0x00800000);
  PutLittle16(b.data(), 76, 1);    // portrait
  PutLittle16(b.data(), 78, 1);    // Letter
  PutLittle16(b.data(), 84, 100);  // scale
  PutLittle16(b.data(), 86, 1);    // copies
  PutLittle16(b.data(), 88, 7);    // automatic tray 19
  PutLittle16(b.data(), 90, 600);  // 600 dpi
  PutLittle16(b.data(), 92, 1);    // monochrome (296 = 1)
  PutLittle16(b.data(), 94, 1);    // simplex
  PutLittle16(b.data(), 96, 600);
  PutLittle16(b.data(), 100, 1);  // collated
  PutText(b, 102, "Letter", true);
  PutLittle32(b.data(), 188, 1);  // ICM method
  PutLittle16(b.data(), 220, 1172);
  PutLittle16(b.data(), 222, 46);
  PutText(b, 224, "QX Corvane 9100 Series", false);
  PutLittle16(b.data(), 262, 4);
  PutLittle16(b.data(), 264, 50);
  PutLittle16(b.data(), 266, GetLittle16(actual.data(), 266));
  PutLittle16(b.data(), 268, 902);
  std::copy(actual.begin() + 270, actual.end(), b.begin() + 270);
  return b;
}

TEST(DevModeDefault, ModelDefaultIsTheHandWrittenLayoutAndItsBlobTheSettings) {
  ModelOwner owner;
  GDriverDevMode dm(&owner, nullptr);
  ASSERT_NE(dm.GetSettings(), nullptr);
  ASSERT_EQ(1, dm.StoreToDevMode(nullptr));
  Bytes actual = Image(dm);
  size_t length = GetLittle16(actual.data(), kBlobLength);
  ASSERT_GT(length, 0u);
  ASSERT_LE(length, kBlobCapacity);
  EXPECT_EQ(ExpectedDefault(actual), actual);
  // The model's 940 is 0: the blob is the kit's form of the default settings.
  Bytes kit = Inflate(actual.data() + kBlob, length);
  GInputStreamWrapper wrapper(kit.data(), kit.size(), kStreamPortable);
  std::unique_ptr<RWCollectable> restored(rwRestoreObject(*wrapper.GetStream()));
  std::unique_ptr<GAttributeComposite> defaults(owner.CreateDefaultSettings());
  ASSERT_NE(dynamic_cast<GAttributeComposite*>(restored.get()), nullptr);
  EXPECT_TRUE(dynamic_cast<GAttributeComposite*>(restored.get())->IsEqualTo(defaults.get()));
  EXPECT_EQ(1, GDriverDevMode::CheckHeader(actual.data(), actual.size()));
}

TEST(DevModeDefault, TaggedBlobIsTheHandWrittenCompactStream) {
  ModelOwner owner(1);
  GDriverDevMode dm(&owner, nullptr);
  ASSERT_EQ(1, dm.StoreToDevMode(nullptr));
  Bytes actual = Image(dm);
  Bytes expected(kSettingsSignatureLength, kSettingsSignatureByte);
  Bytes records = {0x01, 0x01, 0x00, 0x68, 0x01, 0x36, 0x00,  // composite 360, length 54
                   0x02, 0x01, 0x00, 0x6A, 0x01, 0x2E, 0x00,  // state 362, length 46
                   0x6E, 0x09, 0x01,                          // 265 = 0
                   0x6E, 0xFD, 0x00,                          // 253 = 0
                   0x81, 0x02, 0x01,                          // 258 = 19
                   0x6F, 0x23, 0x01,                          // 291 = 1
                   0x78, 0x04, 0x01,                          // 260 = 10
                   0x6F, 0x24, 0x01,                          // 292 = 1
                   0x6F, 0x28, 0x01,                          // 296 = 1
                   0x02, 0x01, 0x00, 0xF9, 0x00, 0x11, 0x00,  // state 249, length 17
                   0x03, 0x43, 0x01, 0x58, 0x02,              // 323 = 600
                   0x03, 0x44, 0x01, 0x58, 0x02,              // 324 = 600
                   0x6F, 0x45, 0x01,                          // 325 = 1
                   0x00, 0x00, 0x00};
  expected.insert(expected.end(), records.begin(), records.end());
  EXPECT_EQ(expected, Inflate(actual.data() + kBlob, GetLittle16(actual.data(), kBlobLength)));
}

TEST(DevModeDefault, IcmPrinterGetsMethodAndIntentFromItsAttributes) {
  ModelOwner owner(0, 1);
  GDriverDevMode dm(&owner, nullptr);
  const uint8_t* b = dm.GetBuffer();
  // 350 = 2 gives method 3, 351 = 1 intent 1.
  EXPECT_EQ(3u, GetLittle32(b, kICMMethod));
  EXPECT_EQ(1u, GetLittle32(b, kICMIntent));
  EXPECT_EQ(kICMMethodBit | kICMIntentBit, GetLittle32(b, kFields) & (kICMMethodBit | kICMIntentBit));
}

TEST(DevModeDefault, ForcedMonochromeAndPublicOnlyCopies) {
  ModelOwner owner(0, 0, 1);  // a colour printer: the default is colour
  GDriverDevMode colour(&owner, nullptr);
  EXPECT_EQ(2, GetLittleS16(colour.GetBuffer(), kColor));
  Bytes adopted = Image(colour);
  // A printer that prints grey on request, with the application's monochrome flag.
  ModelOwner grey(0, 0, 2);
  grey.appFlags_ = 0x80;
  GDriverDevMode forced(&grey, nullptr);
  ASSERT_EQ(1, forced.AdoptDevMode(adopted.data(), adopted.size()));
  EXPECT_EQ(1, GetLittleS16(forced.GetBuffer(), kColor));
  EXPECT_TRUE(GetLittle32(forced.GetBuffer(), kFields) & kColorBit);
  // Public only: 220 bytes, nothing past them.
  owner.appFlags_ = 0x100;
  Bytes target(kPublicSize);
  EXPECT_EQ(1, colour.CopyTo(target.data(), target.size()));
  EXPECT_EQ(220, GetLittle16(target.data(), kSize));
  EXPECT_EQ(0, GetLittle16(target.data(), kDriverExtraAt));
  EXPECT_TRUE(std::equal(target.begin(), target.begin() + kSize, colour.GetBuffer()));
}

// One public field each way: the settings change, the field and its bit that come out; and
// the field with only its bit set going in.
struct FieldCase {
  const char* name;
  int32_t key;
  int16_t setting;
  size_t offset;
  uint32_t bit;
  int16_t field;
};

class DevModeFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DevModeFieldTest, SettingToFieldAndBack) {
  const FieldCase& c = GetParam();
  ModelOwner owner;
  GDevMode dm(&owner);
  dm.SetDefaults();
  std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
  ASSERT_TRUE(SetSetting(settings.get(), c.key, c.setting));
  Bytes out(kTotalSize);
  PutLittle32(out.data(), kFields, 0);
  dm.StoreSettings(*settings, out.data());
  EXPECT_EQ(c.field, GetLittleS16(out.data(), c.offset));
  EXPECT_TRUE(GetLittle32(out.data(), kFields) & c.bit);

  std::unique_ptr<GAttributeComposite> loaded(owner.CreateDefaultSettings());
  Bytes in(kTotalSize);
  PutLittle16(in.data(), c.offset, c.field);
  PutLittle32(in.data(), kFields, c.bit | (c.bit == kPrintQualityBit ? kYResolutionBit : 0));
  if (c.bit == kPrintQualityBit) PutLittle16(in.data(), kYResolution, c.field);
  dm.LoadSettings(in.data(), *loaded);
  EXPECT_EQ(c.setting, Setting(loaded.get(), c.key));
}

INSTANTIATE_TEST_SUITE_P(Fields, DevModeFieldTest,
                         ::testing::Values(FieldCase{"Orientation", 265, 270, kOrientation, kOrientationBit, 2},
                                           FieldCase{"PaperSize", 260, kA4Media, kPaperSize, kPaperSizeBit, 9},
                                           FieldCase{"Copies", 291, 12, kCopies, kCopiesBit, 12},
                                           FieldCase{"Source", 258, 1, kDefaultSource, kDefaultSourceBit, 257},
                                           FieldCase{"Quality", 323, 300, kPrintQuality, kPrintQualityBit, 300},
                                           FieldCase{"Duplex", 253, 1, kDuplex, kDuplexBit, 3},
                                           FieldCase{"DuplexShortEdge", 253, 2, kDuplex, kDuplexBit, 2},
                                           FieldCase{"Simplex", 253, 0, kDuplex, kDuplexBit, 1},
                                           FieldCase{"CollateOff", 292, 0, kCollate, kCollateBit, 0},
                                           FieldCase{"Collate", 292, 1, kCollate, kCollateBit, 1},
                                           FieldCase{"Monochrome", 296, 1, kColor, kColorBit, 1}),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(DevModeFields, LandscapeFromPortraitTakesTheTurnedSideWhenThePrinterRotates) {
  ModelOwner owner;  // 929 = 1
  GDevMode dm(&owner);
  std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
  Bytes in(kTotalSize);
  PutLittle16(in.data(), kOrientation, 2);
  PutLittle32(in.data(), kFields, kOrientationBit);
  dm.LoadSettings(in.data(), *settings);
  EXPECT_EQ(270, Setting(settings.get(), 265));

  // A printer that does not turn portrait the other way (the shipped model) gives 90.
  GValueAttribute* turned =
      DynCast<GValueAttribute>(owner.GetPrinterAttributes()->FindByKey(keys::printer::kTurnedLandscape));
  ASSERT_NE(turned, nullptr);
  turned->SetValue(0);
  settings.reset(owner.CreateDefaultSettings());
  dm.LoadSettings(in.data(), *settings);
  EXPECT_EQ(90, Setting(settings.get(), 265));
}

TEST(DevModeFields, FormSourceCarriesTheMediaAsTheFormName) {
  ModelOwner owner;
  GDriverDevMode dm(&owner, nullptr);
  std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
  ASSERT_TRUE(SetSetting(settings.get(), 258, 15));
  ASSERT_TRUE(SetSetting(settings.get(), 260, kA4Media));
  Bytes out(kTotalSize);
  PutText(out, kFormName, "Executive", true);
  dm.StoreSettings(*settings, out.data());
  Bytes name(64, 0);
  PutText(name, 0, "A4", true);
  EXPECT_EQ(name, Bytes(out.begin() + kFormName, out.begin() + kFormName + 64));
  EXPECT_TRUE(GetLittle32(out.data(), kFields) & kFormNameBit);

  std::unique_ptr<GAttributeComposite> loaded(owner.CreateDefaultSettings());
  PutLittle32(out.data(), kFields, kDefaultSourceBit | kFormNameBit);
  dm.LoadSettings(out.data(), *loaded);
  EXPECT_EQ(kA4Media, Setting(loaded.get(), 260));
  // The printer assigns no form to a tray: the form's tray is the one it picks by paper type
  // (the print query holds such a DEVMODE, and the merge says so).
  EXPECT_EQ(19, Setting(loaded.get(), 258));
  PutText(out, kFormName, "Tabloid", true);
  dm.LoadSettings(out.data(), *loaded);
  EXPECT_EQ(kLetterMedia, Setting(loaded.get(), 260));  // the locale's default
}

// The form name and the custom width and length describe the paper the settings hold, whatever
// the buffer said before: a default (the form name set), a custom size chosen earlier, or an
// application's DEVMODE that named no form.
TEST(DevModeFields, TheFormNameAndTheCustomSizeFollowThePaperWhateverTheBufferHeld) {
  constexpr int16_t kCustom = 0x4000;
  constexpr uint32_t kSizeBits = kPaperWidthBit | kPaperLengthBit;
  const struct {
    const char* what;
    uint32_t before;  // dmFields of the buffer written over
    int16_t media;
    const char* form;  // the name written, nullptr: the bit is clear and the name empty
    uint32_t sizeBits;
  } cases[] = {
      {"Letter over the defaults", kFormNameBit, kLetterMedia, "Letter", 0},
      {"A4 over a DEVMODE without a form name", 0, kA4Media, "A4", 0},
      {"Letter after a custom size", kSizeBits, kLetterMedia, "Letter", 0},
      {"A4 after a custom size", kSizeBits | kPaperSizeBit, kA4Media, "A4", 0},
      {"a custom size over the defaults", kFormNameBit, kCustom, nullptr, kSizeBits},
      {"a custom size after a custom size", kSizeBits, kCustom, nullptr, kSizeBits},
  };
  ModelOwner owner;
  GDevMode dm(&owner);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
    ASSERT_TRUE(SetSetting(settings.get(), 260, c.media));
    ASSERT_TRUE(SetSetting(settings.get(), 1260, 1000, true));
    ASSERT_TRUE(SetSetting(settings.get(), 1261, 2000, true));
    Bytes out(kTotalSize);
    PutText(out, kFormName, c.before & kFormNameBit ? "Executive" : "", true);
    PutLittle16(out.data(), kPaperWidth, 1500);
    PutLittle16(out.data(), kPaperLength, 2500);
    PutLittle32(out.data(), kFields, c.before);
    dm.StoreSettings(*settings, out.data());
    const uint32_t fields = GetLittle32(out.data(), kFields);
    Bytes name(64, 0);
    if (c.form) PutText(name, 0, c.form, true);
    EXPECT_EQ(name, Bytes(out.begin() + kFormName, out.begin() + kFormName + 64));
    EXPECT_EQ(fields & kFormNameBit, c.form ? kFormNameBit : 0u);
    EXPECT_EQ(fields & kSizeBits, c.sizeBits);
    EXPECT_TRUE(fields & kPaperSizeBit);
    if (c.sizeBits) {
      EXPECT_EQ(GetLittle16(out.data(), kPaperWidth), 1000);
      EXPECT_EQ(GetLittle16(out.data(), kPaperLength), 2000);
    }
  }
}

TEST(DevModeFields, TrayNamesOfItem193MapToSources) {
  ModelOwner owner;
  GDevMode dm(&owner);
  std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
  settings->AddChild(Composite(193, {new GStringAttribute("Letterhead drawer", 3), new GStringAttribute("Upper", 1)}));
  int16_t source = 0;
  EXPECT_EQ(1, dm.SourceFromTrayName(*settings, "Upper", source));
  EXPECT_EQ(257, source);
  EXPECT_EQ(0, dm.SourceFromTrayName(*settings, "Uppe", source));
  RWCString name;
  EXPECT_EQ(1, dm.TrayNameFromSource(*settings, 259, name));
  EXPECT_EQ(std::string("Letterhead drawer"), name.std());
  EXPECT_EQ(0, dm.TrayNameFromSource(*settings, 262, name));  // tray 6 has no name
  // A tray name in the settings decides the source.
  settings->AddChild(new GStringAttribute("Letterhead drawer", keys::document::kTrayName));
  Bytes out(kTotalSize);
  dm.StoreSettings(*settings, out.data());
  EXPECT_EQ(259, GetLittleS16(out.data(), kDefaultSource));
}

TEST(DevModeFields, CollateFollowsThePrinter) {
  ModelOwner owner;  // 231 = 1
  GDriverDevMode dm(&owner, nullptr);
  PutLittle16(dm.GetBuffer(), kCollate, 9);
  dm.FixCollate();
  EXPECT_EQ(1, GetLittleS16(dm.GetBuffer(), kCollate));
  EXPECT_TRUE(GetLittle32(dm.GetBuffer(), kFields) & kCollateBit);
  PutLittle16(dm.GetBuffer(), kSpecVersion, 0x30A);  // too old to carry dmCollate reliably
  PutLittle16(dm.GetBuffer(), kCollate, 9);
  dm.FixCollate();
  EXPECT_EQ(9, GetLittleS16(dm.GetBuffer(), kCollate));
}

// The colour-management fields from the printer's 298 and the job's 350 and 351.  The caller's
// DEVMODE comes in with both bits set and 9 in both fields, so that a bit or field the merge
// leaves alone shows.
TEST(DevModeFields, ColourManagementBitsFollowThePrinterAndTheJob) {
  constexpr int16_t kMissing = -1000;
  constexpr uint32_t kUntouched = 9;
  struct Case {
    int16_t icm;     // printer attribute 298
    int16_t method;  // job setting 350
    int16_t intent;  // job setting 351
    bool methodBit;
    bool intentBit;
    uint32_t dmMethod;
    uint32_t dmIntent;
  };
  const Case cases[] = {
      {kMissing, 1, 1, false, true, kUntouched, kUntouched},  // no colour management: method bit cleared
      {0, 1, 1, true, true, 1, kUntouched},                   // off: method none
      {5, kMissing, kMissing, true, true, 1, kUntouched},     // any other than 1 is off too
      {1, kMissing, kMissing, false, true, 1, kUntouched},    // method 0, but no intent
      {1, 0, 0, true, true, 1, 2},
      {1, 1, kMissing, false, true, 2, 2},  // the method's own intent, then none
      {1, 2, 1, true, true, 2, 1},
      {1, 3, 2, true, true, 2, 3},
      {1, 1, 3, true, true, 2, 4},
      {1, 7, 2, false, true, kUntouched, 3},  // an unknown method
      {1, 0, 4, false, true, 1, kUntouched},  // an unknown intent
  };
  for (const Case& c : cases) {
    ModelOwner owner(0, c.icm == kMissing ? 0 : c.icm);
    if (c.icm == kMissing) delete owner.GetPrinterAttributes()->RemoveDescendantByKey(keys::printer::kIcm);
    GDriverDevMode dm(&owner, nullptr);
    std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
    MPersistentObject* document = settings->FindByKey(keys::settings::kDocument);
    if (c.method != kMissing) document->AddChild(Value(keys::document::kIcmMethod, c.method));
    if (c.intent != kMissing) document->AddChild(Value(keys::document::kIcmIntent, c.intent));
    Bytes out = Image(dm);
    PutLittle32(out.data(), kFields, GetLittle32(out.data(), kFields) | kICMMethodBit | kICMIntentBit);
    PutLittle32(out.data(), kICMMethod, kUntouched);
    PutLittle32(out.data(), kICMIntent, kUntouched);
    dm.StoreSettings(*settings, out.data());
    SCOPED_TRACE(testing::Message() << "298=" << c.icm << " 350=" << c.method << " 351=" << c.intent);
    uint32_t fields = GetLittle32(out.data(), kFields);
    EXPECT_EQ(c.methodBit, (fields & 0x00800000u) != 0);
    EXPECT_EQ(c.intentBit, (fields & 0x01000000u) != 0);
    EXPECT_EQ(c.dmMethod, GetLittle32(out.data(), 188));
    EXPECT_EQ(c.dmIntent, GetLittle32(out.data(), 192));
  }
}

TEST(DevModeFields, NegativeQualityTakesThePreset) {
  ModelOwner owner;
  GDevMode dm(&owner);
  std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
  Bytes in(kTotalSize);
  PutLittle16(in.data(), kPrintQuality, static_cast<uint16_t>(-4));
  PutLittle32(in.data(), kFields, kPrintQualityBit);
  dm.LoadSettings(in.data(), *settings);
  EXPECT_EQ(1200, Setting(settings.get(), 323));
  EXPECT_EQ(1200, Setting(settings.get(), 324));
}

TEST(DevModeFields, WithoutPresetsQualitiesPickFromTheResolutionList) {
  ModelOwner owner(0, 0, 0, false);
  GDevMode dm(&owner);
  struct Case {
    int16_t quality;
    int answer;
    int16_t dpi;
  };
  // 300, 600, 1200 dpi: -4 the first, -2 the third, -1 past the list's end the last.
  for (const Case& c :
       {Case{-4, 1, 300}, Case{-3, 1, 600}, Case{-2, 1, 1200}, Case{-1, 1, 1200}, Case{-5, 0, 0}, Case{2, 0, 0}}) {
    int16_t x = 0, y = 0, third = 0;
    EXPECT_EQ(c.answer, dm.ResolutionFromQuality(nullptr, c.quality, x, y, third)) << c.quality;
    if (c.answer) {
      EXPECT_EQ(c.dpi, x) << c.quality;
    }
  }
}

TEST(DevModeFields, CustomSizeIsHeldWithinThePrintersLimits) {
  ModelOwner owner;
  GDevMode dm(&owner);
  std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
  Bytes in(kTotalSize);
  PutLittle16(in.data(), kPaperSize, 256);
  PutLittle16(in.data(), kPaperWidth, 100);
  PutLittle16(in.data(), kPaperLength, 9000);
  PutLittle32(in.data(), kFields, kPaperSizeBit | kPaperWidthBit | kPaperLengthBit);
  dm.LoadSettings(in.data(), *settings);
  EXPECT_EQ(0x4000, Setting(settings.get(), 260));
  EXPECT_EQ(762, Setting(settings.get(), 1260));
  EXPECT_EQ(3556, Setting(settings.get(), 1261));
}

// A copy count outside the printer's range (1 to 999 here) is held within it, as the sheet holds
// a typed one: it never reaches the job.
TEST(DevModeFields, CopiesAreHeldWithinThePrintersRange) {
  ModelOwner owner;
  GDevMode dm(&owner);
  for (auto [asked, kept] :
       {std::pair<int16_t, int16_t>{9999, 999}, {999, 999}, {1000, 999}, {0, 1}, {-5, 1}, {7, 7}}) {
    SCOPED_TRACE(asked);
    std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
    Bytes in(kTotalSize);
    PutLittle16(in.data(), kCopies, static_cast<uint16_t>(asked));
    PutLittle32(in.data(), kFields, kCopiesBit);
    dm.LoadSettings(in.data(), *settings);
    EXPECT_EQ(kept, Setting(settings.get(), 291));
  }
}

// A blob shorter than the one the buffer held before (a printer default adopted, a DEVMODE
// object used again) leaves nothing of that one behind: the room after it is zero, so that the
// same settings stored again give the same bytes.
TEST(DevModeRoundTrip, TheRoomAfterTheBlobIsZero) {
  ModelOwner owner;
  GDriverDevMode dm(&owner, nullptr);
  std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
  ASSERT_EQ(1, dm.StoreToDevMode(settings.get()));
  Bytes clean = Image(dm);
  uint8_t* buffer = dm.GetBuffer();
  std::fill(buffer + kBlob + GetLittle16(buffer, kBlobLength), buffer + kBlob + kBlobCapacity, 0xA5);
  ASSERT_EQ(1, dm.StoreToDevMode(settings.get()));
  Bytes again = Image(dm);
  const size_t length = GetLittle16(again.data(), kBlobLength);
  ASSERT_GT(length, 0u);
  EXPECT_TRUE(std::all_of(again.begin() + long(kBlob + length), again.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(clean, again);
}

// Settings -> DEVMODE -> settings, through a second DEVMODE object as another DLL would.
TEST(DevModeRoundTrip, EverySettingInTheBlobComesBack) {
  for (int16_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    ModelOwner owner(flag);
    std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
    for (auto [key, value] : {std::pair<int32_t, int16_t>{291, 42},
                              {265, 90},
                              {253, 2},
                              {258, 3},
                              {260, kA4Media},
                              {292, 0},
                              {323, 1200},
                              {324, 1200}}) {
      ASSERT_TRUE(SetSetting(settings.get(), key, value));
    }
    GDriverDevMode writer(&owner, nullptr);
    ASSERT_EQ(1, writer.StoreToDevMode(settings.get()));
    Bytes passed = Image(writer);
    GDriverDevMode reader(&owner, nullptr);
    ASSERT_EQ(1, reader.LoadFromDevMode(passed.data(), passed.size()));
    ASSERT_NE(reader.GetSettings(), nullptr);
    EXPECT_TRUE(reader.GetSettings()->IsEqualTo(settings.get()));
    EXPECT_EQ(passed, Image(reader));
  }
}

// A blob whose resolution the printer does not list (an application's, or one written past the
// sheets) would lay out no page: the printer's default resolution, that of its default settings
// (600 x 600 dpi at one bit), stands in for it, not the first it lists (300); a listed one stays.
TEST(DevModeRoundTrip, AResolutionThePrinterLacksGivesWayToItsDefault) {
  const struct {
    int16_t x, y, expectedX, expectedY;
  } cases[] = {{600, 300, 600, 600},
               {0, 0, 600, 600},
               {301, 301, 600, 600},
               {32767, 32767, 600, 600},
               {1200, 1200, 1200, 1200},
               {300, 300, 300, 300},
               // -1 reaches the public print quality, where it names the draft quality: 300 dpi.
               {-1, -1, 300, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
    ModelOwner owner;
    std::unique_ptr<GAttributeComposite> settings(owner.CreateDefaultSettings());
    ASSERT_TRUE(SetSetting(settings.get(), 323, c.x));
    ASSERT_TRUE(SetSetting(settings.get(), 324, c.y));
    GDriverDevMode writer(&owner, nullptr);
    ASSERT_EQ(1, writer.StoreToDevMode(settings.get()));
    Bytes passed = Image(writer);
    GDriverDevMode reader(&owner, nullptr);
    ASSERT_EQ(1, reader.LoadFromDevMode(passed.data(), passed.size()));
    EXPECT_EQ(c.expectedX, Setting(reader.GetSettings(), 323));
    EXPECT_EQ(c.expectedY, Setting(reader.GetSettings(), 324));
    if (c.expectedX == 600) {
      EXPECT_EQ(1, Setting(reader.GetSettings(), 325));
    }
  }
}

TEST(DevModeRoundTrip, OlderKitBlobsAreReadWithEitherCodec) {
  ModelOwner owner(1);  // the printer now writes tagged blobs
  std::unique_ptr<GAttributeComposite> old(owner.CreateDefaultSettings());
  ASSERT_TRUE(SetSetting(old.get(), 291, 17));
  Bytes kit = KitForm(*old);
  for (bool lzw : {false, true}) {
    SCOPED_TRACE(lzw);
    GDriverDevMode dm(&owner, nullptr);
    Bytes passed = WithBlob(Image(dm), lzw ? Lzw(kit) : Deflate(kit));
    PutLittle32(passed.data(), kFields, 0);  // the blob alone decides
    ASSERT_EQ(1, dm.LoadFromDevMode(passed.data(), passed.size()));
    EXPECT_EQ(17, Setting(dm.GetSettings(), 291));
    // Rewritten in the current form.
    Bytes now = Image(dm);
    Bytes inflated = Inflate(now.data() + kBlob, GetLittle16(now.data(), kBlobLength));
    ASSERT_GE(inflated.size(), kSettingsSignatureLength);
    EXPECT_EQ(Bytes(kSettingsSignatureLength, kSettingsSignatureByte),
              Bytes(inflated.begin(), inflated.begin() + kSettingsSignatureLength));
  }
}

// DEVMODEs from applications.  Each lies in memory of exactly its stated size, so that the
// sanitizer sees any read past it.
struct HostileCase {
  const char* name;
  std::function<void(Bytes&)> spoil;
  bool blobTaken;  // the incoming blob replaces the held settings
};

class DevModeHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(DevModeHostileTest, RefusedOrRepairedWithinTheBuffer) {
  const HostileCase& c = GetParam();
  ModelOwner owner;
  std::unique_ptr<GAttributeComposite> theirs(owner.CreateDefaultSettings());
  SetSetting(theirs.get(), 296, 3);  // carried by the blob alone: the colour bit stays clear
  GDriverDevMode app(&owner, nullptr);
  ASSERT_EQ(1, app.StoreToDevMode(theirs.get()));
  Bytes passed = Image(app);
  PutLittle16(passed.data(), kCopies, 5);
  PutLittle32(passed.data(), kFields, kCopiesBit);
  c.spoil(passed);

  GDriverDevMode dm(&owner, nullptr);
  ASSERT_EQ(1, dm.LoadFromDevMode(passed.data(), passed.size()));
  // The public field is merged either way; the blob's other settings only when taken.
  EXPECT_EQ(5, Setting(dm.GetSettings(), 291));
  EXPECT_EQ(c.blobTaken ? 3 : 1, Setting(dm.GetSettings(), 296));
  Bytes after = Image(dm);
  EXPECT_EQ(1, GDriverDevMode::CheckHeader(after.data(), after.size()));
}

TEST_P(DevModeHostileTest, ValidateReadsOnlyTheBuffer) {
  const HostileCase& c = GetParam();
  ModelOwner owner;
  GDriverDevMode dm(&owner, nullptr);
  Bytes passed = Image(dm);
  c.spoil(passed);
  uint32_t failing = 0;
  // Cut anywhere, down to less than the header: the header alone decides whether it is read.
  for (size_t size :
       {size_t{0}, size_t{60}, size_t{75}, size_t{76}, size_t{100}, size_t{230}, size_t{300}, passed.size()}) {
    if (size > passed.size()) continue;
    Bytes cut(passed.begin(), passed.begin() + static_cast<long>(size));
    GDriverDevMode again(&owner, nullptr);
    EXPECT_EQ(size >= 76 ? 1 : 0, again.LoadFromDevMode(cut.data(), cut.size())) << size;
    int valid = again.Validate(cut.data(), cut.size(), 1, failing);
    if (size < 76) {
      EXPECT_EQ(0, valid) << size;
    }
    EXPECT_EQ(1, GDriverDevMode::CheckHeader(again.GetBuffer(), kTotalSize));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Applications, DevModeHostileTest,
    ::testing::Values(
        HostileCase{"Intact", [](Bytes&) {}, true},
        HostileCase{"SizePastTheBuffer", [](Bytes& b) { PutLittle16(b.data(), kSize, 0xFFFF); }, false},
        HostileCase{"SizeInsideThePrivatePart", [](Bytes& b) { PutLittle16(b.data(), kSize, 1000); }, false},
        HostileCase{"DriverExtraPastTheBuffer", [](Bytes& b) { PutLittle16(b.data(), kDriverExtraAt, 0xFFFF); }, true},
        HostileCase{"DriverExtraTooSmall", [](Bytes& b) { PutLittle16(b.data(), kDriverExtraAt, 40); }, false},
        HostileCase{"BlobLengthPastTheBuffer", [](Bytes& b) { PutLittle16(b.data(), kBlobLength, 0xFFFF); }, true},
        HostileCase{"BlobCut", [](Bytes& b) { b.resize(kBlob + 10); }, false},
        HostileCase{"PrivateVersion5", [](Bytes& b) { PutLittle16(b.data(), kPrivateVersionAt, 5); }, false},
        HostileCase{"OldSpecVersion", [](Bytes& b) { PutLittle16(b.data(), kSpecVersion, 0x300); }, true},
        HostileCase{"ForeignDriver", [](Bytes& b) { b[kNarrowName] = 'Z'; }, false},
        HostileCase{"GarbageBlob",
                    [](Bytes& b) {
                      for (size_t i = kBlob; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37);
                    },
                    false},
        HostileCase{"NoBlob", [](Bytes& b) { b[kBlob] = 0; }, false}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(DevModeHostile, CopiesTakenOnlyFromOurOwnBlob) {
  ModelOwner owner;
  std::unique_ptr<GAttributeComposite> theirs(owner.CreateDefaultSettings());
  SetSetting(theirs.get(), 296, 3);  // a setting no public field carries here
  GDriverDevMode app(&owner, nullptr);
  ASSERT_EQ(1, app.StoreToDevMode(theirs.get()));
  Bytes ours = Image(app);
  PutLittle32(ours.data(), kFields, 0);
  Bytes foreign = ours;
  foreign[kNarrowName] = 'Z';
  PutLittle32(ours.data(), kAppFlags, 0x12345678);
  PutLittle16(ours.data(), kTimeZoneBias, static_cast<uint16_t>(-300));
  foreign = ours;
  foreign[kNarrowName] = 'Z';
  GDriverDevMode a(&owner, nullptr);
  ASSERT_EQ(1, a.LoadFromDevMode(ours.data(), ours.size()));
  EXPECT_EQ(3, Setting(a.GetSettings(), 296));
  EXPECT_EQ(0x12345678u, GetLittle32(a.GetBuffer(), kAppFlags));
  EXPECT_EQ(-300, GetLittleS16(a.GetBuffer(), kTimeZoneBias));
  GDriverDevMode b(&owner, nullptr);
  ASSERT_EQ(1, b.LoadFromDevMode(foreign.data(), foreign.size()));
  EXPECT_EQ(1, Setting(b.GetSettings(), 296));
  EXPECT_EQ(0u, GetLittle32(b.GetBuffer(), kAppFlags));
}

TEST(DevModeHostile, TooSmallToHoldTheHeaderIsRefused) {
  ModelOwner owner;
  GDriverDevMode dm(&owner, nullptr);
  Bytes tiny(60, 0);
  EXPECT_EQ(0, dm.LoadFromDevMode(tiny.data(), tiny.size()));
  EXPECT_EQ(0, dm.LoadFromDevMode(nullptr, 1172));
}

TEST(DevModeCopy, NeverWritesPastTheCallersSize) {
  ModelOwner owner;
  GDriverDevMode dm(&owner, nullptr);
  for (size_t size : {size_t{0}, size_t{1}, size_t{220}, size_t{300}, kTotalSize - 1}) {
    Bytes target(size);
    EXPECT_EQ(0, dm.CopyTo(target.data(), target.size()));
    EXPECT_TRUE(std::equal(target.begin(), target.end(), dm.GetBuffer()));
  }
}

TEST(DevModeAdopt, OnlyOurFormatIsAdopted) {
  ModelOwner owner;
  GDriverDevMode printer(&owner, nullptr);
  ASSERT_EQ(1, printer.StoreToDevMode(nullptr));
  Bytes good = Image(printer);
  Bytes other = good;
  PutLittle16(other.data(), kPrivateVersionAt, 5);
  GDriverDevMode dm(&owner, nullptr);
  EXPECT_EQ(0, dm.AdoptDevMode(other.data(), other.size()));
  EXPECT_EQ(0, dm.IsPrinterDefault());
  EXPECT_EQ(0, dm.AdoptDevMode(good.data(), good.size() - 1));
  EXPECT_EQ(1, dm.AdoptDevMode(good.data(), good.size()));
  EXPECT_EQ(1, dm.IsPrinterDefault());
  EXPECT_EQ(1, dm.IsEqual(good.data(), good.size()));
}

TEST(DevModeValidate, DefaultsPassAndBadFieldsAreNamed) {
  ModelOwner owner;
  GDriverDevMode dm(&owner, nullptr);
  ASSERT_EQ(1, dm.StoreToDevMode(nullptr));
  Bytes b = Image(dm);
  uint32_t failing = 0;
  EXPECT_EQ(1, dm.Validate(b.data(), b.size(), 1, failing));  // the form-name bit included
  EXPECT_EQ(0u, failing);

  Bytes bad = b;
  PutLittle16(bad.data(), kOrientation, 3);
  PutLittle16(bad.data(), kCopies, 1000);
  PutLittle16(bad.data(), kColor, 7);
  EXPECT_EQ(0, dm.Validate(bad.data(), bad.size(), 1, failing));
  EXPECT_EQ(kOrientationBit | kCopiesBit | kColorBit, failing);
  EXPECT_EQ(0, dm.Validate(bad.data(), bad.size(), 0, failing));
  EXPECT_EQ(kOrientationBit, failing);

  Bytes form = b;
  PutText(form, kFormName, "Tabloid", true);
  EXPECT_EQ(0, dm.Validate(form.data(), form.size(), 1, failing));
  EXPECT_EQ(kFormNameBit, failing);

  Bytes quality = b;
  PutLittle16(quality.data(), kPrintQuality, 450);
  EXPECT_EQ(0, dm.Validate(quality.data(), quality.size(), 1, failing));
  EXPECT_EQ(kPrintQualityBit | kYResolutionBit, failing);

  Bytes old = b;
  PutLittle16(old.data(), kSpecVersion, 0x309);
  EXPECT_EQ(0, dm.Validate(old.data(), old.size(), 1, failing));
}

// The print query and the merge of a DEVMODE go by one standing of its paper source: every
// source the query holds is one the merge says something about, and it says where the job
// prints from.  With forms assigned to trays the form source (15) passes and a tray named by
// number (257, tray 1) is held, printed from that tray all the same; with none assigned the form
// source is held and printed from the tray the printer picks by paper type (19).
std::vector<std::string> sourceWarnings;
void RecordSourceWarning(const ErrorReport& report) {
  if (report.errorId == 641) sourceWarnings.push_back(report.detail.empty() ? report.message : report.detail);
}

TEST(DevModeValidate, EverySourceTheQueryHoldsIsOneTheMergeSays) {
  const struct {
    const char* what;
    bool assigned;
    int16_t source;
    bool passes;
    int16_t tray;         // setting 258 after the merge
    const char* warning;  // part of warning 641, null for none
  } cases[] = {
      {"form source, forms assigned", true, 15, true, 15, nullptr},
      {"tray, forms assigned", true, 257, false, 1,
       "paper source 257 is tray number 1, while the printer takes each form from the tray assigned to it; the job "
       "prints from tray number 1"},
      {"form source, none assigned", false, 15, false, 19,
       "paper source 15 asks for the tray the job's form is assigned to, and the printer assigns no form to a tray; "
       "the printer chooses the tray by paper type"},
      {"tray, none assigned", false, 257, true, 1, nullptr},
  };
  const ErrorObserver previous = SetErrorObserver(&RecordSourceWarning);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelOwner owner;
    GDriverDevMode dm(&owner, nullptr);
    GAttributeComposite* settings = owner.CreateDefaultSettings();
    if (c.assigned) {
      auto* trays = new GFormToTrayDatabase(keys::settings::kFormToTrayDatabase);
      trays->SetAssignment(1, 9, 0);
      settings->AddChild(trays);
    }
    dm.SetSettings(settings);
    ASSERT_EQ(1, dm.StoreToDevMode(nullptr));
    Bytes b = Image(dm);
    PutLittle16(b.data(), kDefaultSource, uint16_t(c.source));
    PutLittle32(b.data(), kFields, kDefaultSourceBit);
    uint32_t failing = 0;
    EXPECT_EQ(c.passes ? 1 : 0, dm.Validate(b.data(), b.size(), 1, failing));
    EXPECT_EQ(c.passes ? 0u : kDefaultSourceBit, failing);
    sourceWarnings.clear();
    std::unique_ptr<GAttributeComposite> loaded(owner.CreateDefaultSettings());
    dm.LoadSettings(b.data(), *loaded);
    EXPECT_EQ(c.tray, Setting(loaded.get(), 258));
    ASSERT_EQ(sourceWarnings.size(), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_NE(sourceWarnings[0].find(c.warning), std::string::npos) << sourceWarnings[0];
    }
  }
  SetErrorObserver(previous);
}

TEST(ZlibCodec, RoundTripRoomAndGarbage) {
  Bytes data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i / 10) % 13 + (i % 3));
  Bytes packed(kBlobCapacity, 0xEE);
  size_t written = 0;
  GZlibCodec zlib;
  ASSERT_EQ(1, zlib.Compress(data.data(), data.size(), packed.data(), packed.size(), written));
  Bytes back(data.size());
  size_t expanded = 0;
  ASSERT_EQ(1, zlib.Uncompress(packed.data(), written, back.data(), back.size(), expanded));
  EXPECT_EQ(data, back);
  // Too little room either way: refused, the output untouched by the compressor.
  Bytes small(10, 0xEE);
  EXPECT_EQ(0, zlib.Compress(data.data(), data.size(), small.data(), small.size(), written));
  EXPECT_EQ(Bytes(10, 0xEE), small);
  Bytes shortRoom(data.size() - 1);
  EXPECT_EQ(0, zlib.Uncompress(packed.data(), written - 0, shortRoom.data(), shortRoom.size(), expanded));
  EXPECT_EQ(0u, expanded);
  Bytes garbage(50, 0x5A);
  EXPECT_EQ(0, zlib.Uncompress(garbage.data(), garbage.size(), back.data(), back.size(), expanded));
  EXPECT_EQ(0, zlib.Uncompress(packed.data(), written / 2, back.data(), back.size(), expanded));
}

}  // namespace
