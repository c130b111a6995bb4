// Soft-font selection by ID and the text path: each sent only when it changes, a deleted font's
// ID selected again, the selection by ID forgotten at every page start while the text path,
// which a page eject leaves as it was, is kept; the GL/2 label
// direction; bitmap and TrueType soft-font selection with simulated styles and rotation.
// Heights are worked out by hand: 100 dots at 600 dpi are 1200 hundredths of a point, 12.00
// points; 103 dots are 1236, rounded to the quarter point 12.25.
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/scaled_font.h"
#include "engine/fonts/text_string.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "tests/pcl5e/gl2_rig.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class PclFontSelect : public GL2Fixture {
 protected:
  void NextPage() {
    EXPECT_FALSE(IsA<GErrorCommand>(Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0)).Get()));
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(MakeLetter());
    EXPECT_FALSE(IsA<GErrorCommand>(Send(new GPageStart(page, 0)).Get()));
    Bytes();
  }
};

TEST_F(PclFontSelect, SelectionByIdOnlyWhenItChanges) {
  Start();
  generator_->SelectFontById(5);
  EXPECT_EQ(Bytes(), "\x1b(5X");
  generator_->SelectFontById(5);
  EXPECT_EQ(Bytes(), "");
  generator_->SelectFontById(12);
  EXPECT_EQ(Bytes(), "\x1b(12X");
  // Deleting any font leaves the printer's primary font unknown.
  generator_->DeleteFontById(7);
  EXPECT_EQ(Bytes(), "\x1b*c7d2F");
  generator_->SelectFontById(12);
  EXPECT_EQ(Bytes(), "\x1b(12X");
  NextPage();
  generator_->SelectFontById(12);
  EXPECT_EQ(Bytes(), "\x1b(12X");
}

TEST_F(PclFontSelect, TextPathOnlyWhenItChanges) {
  Start();
  generator_->SetTextPath(0);
  EXPECT_EQ(Bytes(), "");
  generator_->SetTextPath(-1);
  EXPECT_EQ(Bytes(), "\x1b&c-1T");
  generator_->SetTextPath(-1);
  EXPECT_EQ(Bytes(), "");
  generator_->SetTextPath(0);
  EXPECT_EQ(Bytes(), "\x1b&c0T");
  generator_->SetTextPath(-1);
  Bytes();
  // A page eject leaves the printer's text path as it was: the next page, horizontal, sets it.
  NextPage();
  generator_->SetTextPath(-1);
  EXPECT_EQ(Bytes(), "");
  generator_->SetTextPath(0);
  EXPECT_EQ(Bytes(), "\x1b&c0T");
  NextPage();
  generator_->SetTextPath(0);
  EXPECT_EQ(Bytes(), "");
}

// Deleting leaves GL/2 first: the command is PCL.
TEST_F(PclFontSelect, DeleteLeavesGL2) {
  Start();
  generator_->EnterGL2(0);
  Bytes();
  generator_->DeleteFontById(3);
  EXPECT_EQ(Bytes(), "\x1b%0A\x1b*c3d2F");
}

TEST_F(PclFontSelect, LabelDirectionOnlyWhenTheAngleChanges) {
  Start();
  generator_->SetLabelDirection(GReal(0.0f));
  EXPECT_EQ(Bytes(), "");
  generator_->SetLabelDirection(GReal(90.0f));
  // First entry into GL/2 sends the page's GL/2 set-up; 1.0 is 8192 in DI.
  EXPECT_EQ(Bytes(), GL2SetUp() + "SB0DI0,8192");
  generator_->SetLabelDirection(GReal(90.0f));
  EXPECT_EQ(Bytes(), "");
  generator_->SetLabelDirection(GReal(180.0f));
  EXPECT_EQ(Bytes(), "SB0DI-8192,0");
  generator_->SetLabelDirection(GReal(270.0f));
  EXPECT_EQ(Bytes(), "SB0DI0,-8192");
  generator_->SetLabelDirection(GReal(0.0f));
  EXPECT_EQ(Bytes(), "DI\x1b%0A");
}

struct TrueTypeCase {
  const char* what;
  int16_t height;
  int32_t fixedPitch;
  int16_t averageWidth;
  uint16_t weight;
  uint16_t specWeight;
  int32_t italic;
  int32_t specItalic;
  int32_t vertical;
  // Before the font ID's selection, then after it.
  std::string before;
  std::string after;
};

class PclSoftFontSelect : public PclFontSelect {
 protected:
  std::unique_ptr<fonttest::TestFont> Font(const TrueTypeCase& c, float angle = 0) {
    GFontInfo info;
    info.height = c.height;
    info.fixedPitch = c.fixedPitch;
    info.averageWidth = c.averageWidth;
    info.weight = c.weight;
    info.italic = c.italic;
    info.vertical = c.vertical;
    info.encoding = GEncoding::kWindowsLatin1;
    info.faceName = RWCString("Arial");
    GFontInstanceSpec spec;
    spec.weight = c.specWeight;
    spec.italic = c.specItalic;
    spec.baselineAngle = GAngle(GReal(angle));
    return std::unique_ptr<fonttest::TestFont>(
        new fonttest::TestFont(new fonttest::TestFontImp(nullptr, info, spec, 3), nullptr));
  }
};

// Each case after a fresh page: nothing selected, no simulated style; the text path is the one
// the case before left, which a page eject keeps (the case after the vertical one sets it back).
TEST_F(PclSoftFontSelect, TrueTypeSelectionUpright) {
  const TrueTypeCase cases[] = {
      {"proportional", 100, 0, 0, 400, 400, 0, 0, 0, "\x1b(s1p12.00V", ""},
      {"quarter point", 103, 0, 0, 400, 400, 0, 0, 0, "\x1b(s1p12.25V", ""},
      {"fixed pitch: 600 / 60 characters an inch", 100, 1, 60, 400, 400, 0, 0, 0, "\x1b(s0p10.00h12.00V", ""},
      {"vertical", 100, 0, 0, 400, 400, 0, 0, 1, "\x1b(s1p12.00V\x1b&c-1T", ""},
      {"simulated italic", 100, 0, 0, 400, 400, 0, 1, 0, "\x1b(s1p12.00V\x1b&c0T", "\x1b(s1S"},
      {"italic face", 100, 0, 0, 400, 400, 1, 1, 0, "\x1b(s1p12.00V", ""},
      {"simulated bold", 100, 0, 0, 400, 700, 0, 0, 0, "\x1b(s1p12.00V", "\x1b(s3B"},
      {"simulated heavy bold", 100, 0, 0, 400, 800, 0, 0, 0, "\x1b(s1p12.00V", "\x1b(s4B"},
      {"both", 100, 0, 0, 400, 900, 0, 1, 0, "\x1b(s1p12.00V", "\x1b(s1S\x1b(s4B"},
  };
  Start();
  for (const TrueTypeCase& c : cases) {
    NextPage();
    auto font = Font(c);
    GPcl5eDownloadedFontProxy record(generator_);
    const std::string id = std::to_string(record.GetFontId());
    generator_->SelectTrueTypeSoftFont(*font, record, GEncoding::kWindowsLatin1);
    EXPECT_EQ(Bytes(), "\x1b(16A" + c.before + "\x1b(" + id + "X" + c.after) << c.what;
    EXPECT_EQ(generator_->GetCurrentFontId(), record.GetFontId()) << c.what;
    EXPECT_EQ(generator_->GetCurrentSelectString(), RWCString("No Font")) << c.what;
  }
}

TEST_F(PclSoftFontSelect, SameFontSelectedOnceAndSimulatedStylesUndone) {
  Start();
  const TrueTypeCase styled = {"", 100, 0, 0, 400, 700, 0, 1, 0, "", ""};
  const TrueTypeCase plain = {"", 100, 0, 0, 400, 400, 0, 0, 0, "", ""};
  auto bold = Font(styled);
  auto regular = Font(plain);
  GPcl5eDownloadedFontProxy record(generator_);
  const std::string id = std::to_string(record.GetFontId());
  generator_->SelectTrueTypeSoftFont(*bold, record, GEncoding::kWindowsLatin1);
  EXPECT_EQ(Bytes(), "\x1b(16A\x1b(s1p12.00V\x1b(" + id + "X\x1b(s1S\x1b(s3B");
  generator_->SelectTrueTypeSoftFont(*bold, record, GEncoding::kWindowsLatin1);
  EXPECT_EQ(Bytes(), "\x1b(16A\x1b(s1p12.00V\x1b(s1S\x1b(s3B");
  generator_->SelectTrueTypeSoftFont(*regular, record, GEncoding::kWindowsLatin1);
  EXPECT_EQ(Bytes(), "\x1b(16A\x1b(s1p12.00V\x1b(s0S\x1b(s0B");
  generator_->SelectTrueTypeSoftFont(*regular, record, GEncoding::kWindowsLatin1);
  EXPECT_EQ(Bytes(), "\x1b(16A\x1b(s1p12.00V");
  // Deleting the current font clears it.
  generator_->DeleteFontById(record.GetFontId());
  EXPECT_EQ(Bytes(), "\x1b*c" + id + "d2F");
  EXPECT_EQ(generator_->GetCurrentFontId(), 0);
  // The next string in that font selects it again, size and ID, as after a page start.
  generator_->SelectTrueTypeSoftFont(*regular, record, GEncoding::kWindowsLatin1);
  EXPECT_EQ(Bytes(), "\x1b(16A\x1b(s1p12.00V\x1b(" + id + "X");
  EXPECT_EQ(generator_->GetCurrentFontId(), record.GetFontId());
}

// Rotated text selects the font in GL/2 by its height and ID, then turns the labels.
TEST_F(PclSoftFontSelect, TrueTypeSelectionRotated) {
  Start();
  const TrueTypeCase plain = {"", 100, 0, 0, 400, 400, 0, 0, 0, "", ""};
  auto font = Font(plain, 90);
  GPcl5eDownloadedFontProxy record(generator_);
  const std::string id = std::to_string(record.GetFontId());
  generator_->SelectTrueTypeSoftFont(*font, record, GEncoding::kWindowsLatin1);
  EXPECT_EQ(Bytes(), GL2SetUp() + "SD4,12.00FI" + id + "SB0DI0,8192");
}

// A fixed-pitch font without an average width gets the template interpreter's answer for a
// division by zero, reported as a write error; the selection goes on.
TEST_F(PclSoftFontSelect, FixedPitchWithoutAverageWidthIsAnErrorNotACrash) {
  Start();
  const TrueTypeCase zero = {"", 100, 1, 0, 400, 400, 0, 0, 0, "", ""};
  auto font = Font(zero);
  GPcl5eDownloadedFontProxy record(generator_);
  const std::string id = std::to_string(record.GetFontId());
  generator_->SelectTrueTypeSoftFont(*font, record, GEncoding::kWindowsLatin1);
  const std::string bytes = Bytes();
  EXPECT_EQ(bytes.substr(0, 5), "\x1b(16A");
  EXPECT_NE(bytes.find("\x1b(" + id + "X"), std::string::npos);
  EXPECT_EQ(generator_->TakeWriteError(), GStatus(kPclTemplateDivideByZero));
}

TEST_F(PclSoftFontSelect, BitmapSelectionById) {
  Start();
  const TrueTypeCase plain = {"", 50, 0, 0, 400, 400, 0, 0, 0, "", ""};
  auto font = Font(plain);
  GPcl5eDownloadedFontProxy record(generator_);
  const std::string id = std::to_string(record.GetFontId());
  generator_->EnterGL2(0);
  Bytes();
  const GScaledFont unscaled(font.get(), GReal(1.0f), GReal(1.0f));
  generator_->SelectBitmapSoftFont(unscaled, record, GEncoding::kWindowsLatin1);
  EXPECT_EQ(Bytes(), "\x1b%0A\x1b(" + id + "X");
  generator_->SelectBitmapSoftFont(unscaled, record, GEncoding::kWindowsLatin1);
  EXPECT_EQ(Bytes(), "");
  EXPECT_EQ(generator_->GetCurrentFontId(), record.GetFontId());
  // At another page scale the font's state is the scaled height; the printer's font stays the
  // one the ID selects, which is not sent again.
  const GScaledFont half(font.get(), GReal(0.5f), GReal(0.5f));
  generator_->SelectBitmapSoftFont(half, record, GEncoding::kWindowsLatin1);
  EXPECT_EQ(Bytes(), "");
  EXPECT_EQ(generator_->GetCurrentFontId(), record.GetFontId());
}

GDeviceFontDescription Resident(const char* select, int32_t scalableKind = 1, int32_t storageKind = 1) {
  return GDeviceFontDescription(RWCString("Resident"), RWCString(select), 4, {4, 16, 53}, 400, 0, 0, 0, scalableKind,
                                100, 0, storageKind);
}

std::string DiskIds(const std::string& id) {
  std::string bytes;
  for (char operation : {'\x00', '\x01', '\x02'}) {
    bytes += "\x1b&n" + std::to_string(id.size() + 1) + "W";
    bytes += operation;
    bytes += id;
  }
  return bytes;
}

// Each case after a fresh page.  12 points at 600 dpi, 100 dots: A = 1200, pitch 12000 / 1200.
TEST_F(PclSoftFontSelect, ResidentFontSelectionUpright) {
  struct Case {
    const char* what;
    const char* select;
    int32_t scalableKind;
    int32_t storageKind;
    int32_t symbolSet;
    float angle;
    std::string bytes;
  };
  const Case cases[] = {
      {"scalable by height", "#1B(s1p#HEIGHTv0s0b4148T", 1, 1, 4, 0, "\x1b(19U\x1b(s1p12.00v0s0b4148T"},
      {"pitch and height", "#1B(s0p#PITCHh#HEIGHTv0s3b4099T", 1, 1, 4, 0, "\x1b(19U\x1b(s0p10.00h12.00v0s3b4099T"},
      {"width", "#1B(s0p#WIDTHh12v4099T", 1, 1, 4, 0, "\x1b(19U\x1b(s0p10.00h12v4099T"},
      {"template variables", "#1B(s%fB%A0h%fE%A0w%fD%A0T", 1, 1, 4, 0, "\x1b(19U\x1b(s600h50w26T"},
      {"Unicode selects as Windows Latin 1", "#1B(s1p#HEIGHTv4148T", 1, 1, 16, 0, "\x1b(19U\x1b(s1p12.00v4148T"},
      {"symbol set 579L", "#1B(s1p#HEIGHTv4148T", 1, 1, 53, 0, "\x1b(579L\x1b(s1p12.00v4148T"},
      {"fixed-size font is never rotated", "#1B(s1p12v4148T", 0, 1, 4, 90, "\x1b(19U\x1b(s1p12v4148T"},
      {"disk font", "FONT1", 1, 2, 4, 0, "\x1b(19U\x1b(s10.00h12.00V" + DiskIds("FONT1")},
      {"disk font ID as data", "A%fB#41", 1, 2, 4, 0, "\x1b(19U\x1b(s10.00h12.00V" + DiskIds("A%fB#41")},
  };
  Start();
  for (const Case& c : cases) {
    NextPage();
    const TrueTypeCase plain = {"", 100, 0, 0, 400, 400, 0, 0, 0, "", ""};
    auto font = Font(plain, c.angle);
    const GDeviceFontDescription description = Resident(c.select, c.scalableKind, c.storageKind);
    generator_->SelectDeviceFont(*font, description, c.symbolSet);
    EXPECT_EQ(Bytes(), c.bytes) << c.what;
    EXPECT_EQ(generator_->TakeWriteError(), kStatusOk) << c.what;
    // The same font again is not selected again.
    generator_->SelectDeviceFont(*font, description, c.symbolSet);
    EXPECT_EQ(Bytes(), "") << c.what;
    EXPECT_EQ(generator_->GetCurrentFontId(), 0) << c.what;
  }
}

TEST_F(PclSoftFontSelect, ResidentFontSelectionRotated) {
  Start();
  const TrueTypeCase plain = {"", 100, 0, 0, 400, 400, 0, 0, 0, "", ""};
  auto font = Font(plain, 90);
  generator_->SelectDeviceFont(*font, Resident("#1B(s1p#HEIGHTv4148T"), 4);
  EXPECT_EQ(Bytes(), GL2SetUp() + "SD1,629\x1b(s1p12.00v4148TSB0DI0,8192");

  NextPage();
  auto disk = Font(plain, 180);
  generator_->SelectDeviceFont(*disk, Resident("FONT1", 1, 2), 4);
  EXPECT_EQ(Bytes(), "\x1b*c999D" + GL2SetUp() + "\x1b(s10.00h12.00V" + DiskIds("FONT1") +
                         "\x1b%0A\x1b*c6F\x1b%BFI999;SB0DI-8192,0");
}

// A font from an imported DIMM list: its select string is the PFM's escape, data to be sent as
// it stands ("%" and "#" included, only the placeholders filled in).  In GL/2 (turned text, and
// the labels of characters a clip cuts) the PCL escape would designate nothing: the SD command
// carries the attributes of its ESC ( s command instead: spacing 1, height, style 0, stroke
// weight 0, typeface 16602.  12 points at 600 dpi.
TEST_F(PclSoftFontSelect, ImportedFontsSelectAsDataAndLabelsByTheirAttributes) {
  constexpr int32_t kDimm = 4;
  const TrueTypeCase plain = {"", 100, 0, 0, 400, 400, 0, 0, 0, "", ""};
  Start();
  auto upright = Font(plain);
  generator_->SelectDeviceFont(*upright, Resident("\x1b(s1p#HEIGHTv0s0b16602T%fA#41", 1, kDimm), 4);
  EXPECT_EQ(Bytes(), "\x1b(19U\x1b(s1p12.00v0s0b16602T%fA#41");
  EXPECT_EQ(generator_->TakeWriteError(), kStatusOk);

  NextPage();
  auto turned = Font(plain, 90);
  generator_->SelectDeviceFont(*turned, Resident("\x1b(s1p#HEIGHTv0s0b16602T", 1, kDimm), 4);
  EXPECT_EQ(Bytes(), GL2SetUp() + "SD1,629,2,1,4,12.00,5,0,6,0,7,16602;SB0DI0,8192");

  NextPage();
  generator_->SelectDeviceFontForLabels(*upright, Resident("\x1b(s0p10h12v1s3b4101T", 0, kDimm), 4);
  EXPECT_EQ(Bytes(), GL2SetUp() + "SD1,629,2,0,3,10,4,12,5,1,6,3,7,4101;");
  EXPECT_EQ(generator_->TakeWriteError(), kStatusOk);
}

// An imported font whose select string names no height would print at whatever height the text
// before it left: it is told one after its string.  A fixed-size font its own (the list's 100
// dots at 300 dpi: 24 points), the one it was matched at; a scalable one the text's, 12 points
// at 600 dpi.  The model's own fonts and strings that name a height go as they stand.
TEST_F(PclSoftFontSelect, ImportedFontsWithoutAHeightAreToldOne) {
  constexpr int32_t kDimm = 4;
  constexpr int32_t kFlash = 3;
  struct Case {
    const char* what;
    const char* select;
    int32_t scalableKind;
    int32_t storageKind;
    std::string bytes;
  };
  const Case cases[] = {
      {"fixed size", "\x1b(s1p0s0b4148T", 0, kDimm, "\x1b(19U\x1b(s1p0s0b4148T\x1b(s24.00V"},
      {"scalable", "\x1b(s1p0s0b4148T", 1, kFlash, "\x1b(19U\x1b(s1p0s0b4148T\x1b(s12.00V"},
      {"fixed size naming its height", "\x1b(s1p24v0s0b4148T", 0, kDimm, "\x1b(19U\x1b(s1p24v0s0b4148T"},
      {"the model's own font", "#1B(s1p0s0b4148T", 0, 1, "\x1b(19U\x1b(s1p0s0b4148T"},
  };
  Start();
  const TrueTypeCase plain = {"", 100, 0, 0, 400, 400, 0, 0, 0, "", ""};
  for (const Case& c : cases) {
    NextPage();
    auto font = Font(plain);
    generator_->SelectDeviceFont(*font, Resident(c.select, c.scalableKind, c.storageKind), 4);
    EXPECT_EQ(Bytes(), c.bytes) << c.what;
    EXPECT_EQ(generator_->TakeWriteError(), kStatusOk) << c.what;
  }
}

// A 1-dot font: A = 12 rounds to 0, and the pitch 12000 / 0 gets the template interpreter's
// answer for a division by zero, reported as a write error.
TEST_F(PclSoftFontSelect, OneDotResidentFontIsAnErrorNotACrash) {
  Start();
  const TrueTypeCase tiny = {"", 1, 0, 0, 400, 400, 0, 0, 0, "", ""};
  auto font = Font(tiny);
  generator_->SelectDeviceFont(*font, Resident("#1B(s0p#PITCHh4099T"), 4);
  EXPECT_EQ(Bytes().substr(0, 5), "\x1b(19U");
  EXPECT_EQ(generator_->TakeWriteError(), GStatus(kPclTemplateDivideByZero));
}

}  // namespace
