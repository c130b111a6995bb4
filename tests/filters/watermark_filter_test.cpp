// The watermark filter with a device that does make a watermark graphic, the tint rule, and the
// grey pattern of the NT device's watermark brush.
#include "engine/filters/watermark_filter.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/filters/gray_pattern.h"
#include "engine/graphics/color.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/filters/filter_kit.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace filterkit;

namespace {

// Makes a font and a rectangle for every watermark, and remembers what it was given.
class WatermarkDevice : public MediaDevice {
 public:
  // Plays the device's side of the font contract: it records what the filter passed in and hands
  // back the address of a member as an opaque font, with 77 as its value. The call is counted and
  // the value set even when makeFont is false and the answer is null.
  void* CreateWatermarkFont(const GWatermarkDescription& d, GPoint16 paper, int32_t* fontValue) override {
    ++fontsMade;
    description = d;
    paperSize = paper;
    *fontValue = 77;
    return makeFont ? &font_ : nullptr;
  }
  // Expects exactly the font and value that CreateWatermarkFont gave out, and the text of the last
  // description, so the filter must make the font first and carry both results over unchanged. The
  // rectangle serves as a marker: no page in these tests draws one itself, so each one seen at the
  // recorder is a watermark.
  GCommand* MakeWatermarkGraphic(const RWWString& text, void* font, int32_t fontValue, const GRGBColor& color,
                                 const GMedia&, int32_t) override {
    EXPECT_EQ(font, &font_);
    EXPECT_EQ(fontValue, 77);
    EXPECT_EQ(text, description.text);
    graphicColor = color;
    return new GRectangleGraphic(GRect{1, 2, 3, 4});
  }
  // Counts calls, not fonts: a release with a null font counts too, which the tests of the
  // document end and of the abort rely on.
  void ReleaseWatermarkFont(void** font) override {
    ++fontsReleased;
    *font = nullptr;
  }

  bool makeFont = true;
  int fontsMade = 0;
  int fontsReleased = 0;
  GWatermarkDescription description;
  GPoint16 paperSize{0, 0};
  // The colour as the filter hands it over, so after tinting, not the one in the settings.
  GRGBColor graphicColor;

 private:
  // Only its address matters; the value is never read.
  int font_ = 0;
};

// The defaults ask for a watermark on the first page only; a test changes just the field it is
// about.
struct Choice {
  int16_t pages = 1;  // 382
  int16_t kind = 0;   // 381
  int16_t size = 48;  // 390
  int16_t style = 0;  // 388
  int16_t rgb[3] = {200, 0, 0};
  int16_t level = 128;  // 403
};

// Builds the whole watermark item. The fixed values -5, 11, 12 and 30 differ from one another so
// that a setting landing in the wrong field of the description shows up.
GAttributeComposite* WatermarkSettings(const Choice& c) {
  GAttributeComposite* item = new GAttributeComposite(keys::job::kPeripheralSet);
  item->AddChild(new GValueAttribute(c.kind, keys::job::kPeripheralKind));
  item->AddChild(new GValueAttribute(c.pages, keys::job::kPeripheralSource));
  item->AddChild(new GStringAttribute("Draft", keys::watermark::kText));
  item->AddChild(new GStringAttribute("Arial", keys::watermark::kFaceName));
  item->AddChild(new GValueAttribute(0, keys::watermark::kCharacterSet));
  item->AddChild(new GValueAttribute(c.style, keys::watermark::kStyle));
  item->AddChild(new GValueAttribute(c.size, keys::watermark::kSize));
  item->AddChild(new GValueAttribute(-5, keys::watermark::kWidth));
  item->AddChild(new GValueAttribute(11, keys::watermark::kAngleMode));
  item->AddChild(new GValueAttribute(12, keys::watermark::kCustomAngle));
  item->AddChild(new GValueAttribute(4, keys::watermark::kOrientation));
  item->AddChild(new GValueAttribute(30, keys::watermark::kAngle));
  item->AddChild(new GValueAttribute(c.rgb[0], keys::watermark::kRed));
  item->AddChild(new GValueAttribute(c.rgb[1], keys::watermark::kGreen));
  item->AddChild(new GValueAttribute(c.rgb[2], keys::watermark::kBlue));
  item->AddChild(new GValueAttribute(c.level, keys::watermark::kLevel));
  return item;
}

// A null item leaves the state without item 379, which is how the case of no watermark settings is
// made.
GDocumentStart* WatermarkedStart(GPdlDevice* device, GAttributeComposite* item) {
  GState* state = MakeDocumentState(DocumentSettings());
  if (item) state->AddChild(item);
  return new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), device, state);
}

// Pages hold nothing but their start and end, so whatever the recorder sees between the two was
// put there by the filter.
void SendPages(Chain& chain, int pages) {
  for (int i = 0; i < pages; ++i) {
    chain.Send(MakePageStart(0, Letter()));
    chain.Send(MakePageEnd());
  }
  chain.Send(new GDocumentEnd);
}

constexpr RWClassID kStart = GPageStartId, kEnd = GPageEndId, kMark = GRectangleGraphicId;

// The mark has to come straight after the page start. Over four pages, the choice 1 gives one font
// and two releases, and the choice 0 gives four fonts and five releases.
TEST(WatermarkFilter, MarksTheFirstPageOrEveryPage) {
  struct Case {
    int16_t pages;
    std::vector<RWClassID> expected;
  } cases[] = {
      {1, {GDocumentStartId, kStart, kMark, kEnd, kStart, kEnd, kStart, kEnd, kStart, kEnd, GDocumentEndId}},
      {0,
       {GDocumentStartId, kStart, kMark, kEnd, kStart, kMark, kEnd, kStart, kMark, kEnd, kStart, kMark, kEnd,
        GDocumentEndId}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    // A new device for each case, so that its counts start at zero.
    WatermarkDevice device;
    GWatermarkFilter* filter = new GWatermarkFilter;
    Chain chain(filter);
    Choice choice;
    choice.pages = c.pages;
    chain.Send(WatermarkedStart(&device, WatermarkSettings(choice)));
    EXPECT_TRUE(filter->IsActive());
    SendPages(chain, 4);
    EXPECT_EQ(chain.Classes(), c.expected);
    // A font for each graphic, released after it, and once more at the document end.
    EXPECT_EQ(device.fontsMade, c.pages == 1 ? 1 : 4);
    EXPECT_EQ(device.fontsReleased, device.fontsMade + 1);
  }
}

// Apart from the first case, the item is complete and only 381 or 382 rules the watermark out. For
// example, 381 at 1 goes with 382 at 0, which with 381 at 0 would mark every page.
TEST(WatermarkFilter, ChoicesThatAskForNoWatermarkLeaveTheFilterInactive) {
  struct Case {
    const char* what;
    bool withItem;
    int16_t pages;
    int16_t kind;
  } cases[] = {
      {"no item 379", false, 1, 0},
      {"381 is 1", true, 0, 1},
      {"381 is 2", true, 1, 2},
      {"382 is 2", true, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatermarkDevice device;
    GWatermarkFilter* filter = new GWatermarkFilter;
    Chain chain(filter);
    Choice choice;
    choice.pages = c.pages;
    choice.kind = c.kind;
    chain.Send(WatermarkedStart(&device, c.withItem ? WatermarkSettings(choice) : nullptr));
    EXPECT_FALSE(filter->IsActive());
    EXPECT_EQ(filter->GetMode(), kWatermarkNone);
    SendPages(chain, 2);
    EXPECT_EQ(device.fontsMade, 0);
  }
}

TEST(WatermarkFilter, WithoutADeviceGraphicPagesPassUnchanged) {
  MediaDevice device;  // the devices of this driver make no watermark font
  GWatermarkFilter* filter = new GWatermarkFilter;
  Chain chain(filter);
  Choice choice;
  choice.pages = 0;
  chain.Send(WatermarkedStart(&device, WatermarkSettings(choice)));
  // The settings alone make the filter active; a device that gives no font only means that no mark
  // is inserted.
  EXPECT_TRUE(filter->IsActive());
  EXPECT_EQ(filter->IsEnabled(), 1);
  SendPages(chain, 2);
  EXPECT_EQ(chain.Classes(), (std::vector<RWClassID>{GDocumentStartId, kStart, kEnd, kStart, kEnd, GDocumentEndId}));
}

TEST(WatermarkFilter, DescriptionComesFromTheSettingsWithTheHeightOfThePage) {
  WatermarkDevice device;
  Chain chain(new GWatermarkFilter);
  Choice choice;
  // 0x1B sets bits 0, 1, 3 and 4. Bit 2 is clear, so underline is expected to be 0 below.
  choice.style = 0x1B;  // bold, italic, strike-out; bit 4 is not a style
  chain.Send(WatermarkedStart(&device, WatermarkSettings(choice)));
  // The device receives the description only when a page asks for the font, so a page must go
  // through before the fields are checked.
  SendPages(chain, 1);
  const GWatermarkDescription& d = device.description;
  EXPECT_EQ(d.text, RWWString(u"Draft"));
  EXPECT_EQ(d.textLength, 5);
  EXPECT_EQ(d.faceName, RWWString(u"Arial"));
  EXPECT_EQ(d.height, -400);  // 48 points at 600 dpi
  EXPECT_EQ(d.width, -5);
  EXPECT_EQ(d.characterSet, 0);
  EXPECT_EQ(d.precision, 4);
  EXPECT_EQ(d.weight, 700);
  EXPECT_EQ(std::make_tuple(d.italic, d.underline, d.strikeOut), std::make_tuple(1, 0, 1));
  EXPECT_EQ(d.size, 48);
  EXPECT_EQ(d.orientationChoice, 4);
  EXPECT_EQ(d.angle, 30);
  EXPECT_EQ(d.positionValues[0], 11);
  EXPECT_EQ(d.positionValues[1], 12);
  EXPECT_EQ(d.level, 128);
  // Letter paper in dots at 600 dpi: 8.5 inches give 5100 and 11 inches give 6600.
  EXPECT_EQ(device.paperSize.x, 5100);
  EXPECT_EQ(device.paperSize.y, 6600);
  // Red 200 at level 128, tinted.
  EXPECT_EQ(std::make_tuple(device.graphicColor.GetRed(), device.graphicColor.GetGreen(), device.graphicColor.GetBlue(),
                            device.graphicColor.GetAlpha()),
            std::make_tuple(255, 128, 128, 255));
}

// In these cases three equal channels all become the level; otherwise the zero channels take the
// level and the others go to 255, however small they were: 1, 1, 0 at 100 gives 255, 255, 100. At
// level 255 the zero channels stop at 232, since 255 would turn red into plain white.
TEST(WatermarkFilter, TintRule) {
  struct Case {
    uint16_t level;
    uint16_t in[3];
    uint16_t out[3];
  } cases[] = {
      {128, {200, 0, 0}, {255, 128, 128}}, {255, {200, 0, 0}, {255, 232, 232}}, {60, {0, 0, 0}, {60, 60, 60}},
      {60, {9, 9, 9}, {60, 60, 60}},       {100, {1, 1, 0}, {255, 255, 100}},   {100, {0, 5, 0}, {100, 255, 100}},
      {100, {0, 5, 5}, {100, 255, 255}},   {100, {0, 0, 5}, {100, 100, 255}},   {255, {5, 0, 5}, {255, 232, 255}},
  };
  GWatermarkFilter filter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    uint16_t red = c.in[0], green = c.in[1], blue = c.in[2];
    // The channels are changed in place, hence the copies of the case's input.
    filter.TintColor(c.level, red, green, blue);
    EXPECT_EQ(std::make_tuple(red, green, blue), std::make_tuple(c.out[0], c.out[1], c.out[2]));
  }
  // A device that prints text in black makes every watermark grey at its level.
  WatermarkDevice device;
  // Set before the document start, because that is what brings the device to the filter.
  device.SetTextBlack(1);
  GWatermarkFilter* black = new GWatermarkFilter;
  Chain chain(black);
  chain.Send(WatermarkedStart(&device, WatermarkSettings(Choice())));
  uint16_t red = 200, green = 0, blue = 7;
  black->TintColor(90, red, green, blue);
  EXPECT_EQ(std::make_tuple(red, green, blue), std::make_tuple(90, 90, 90));
}

TEST(WatermarkFilter, AnAbortedJobLetsGoOfItsFont) {
  WatermarkDevice device;
  // With no font there is no graphic and so no release after it; the single release expected below
  // can then come only from the abort.
  device.makeFont = false;
  Chain chain(new GWatermarkFilter);
  chain.Send(WatermarkedStart(&device, WatermarkSettings(Choice())));
  chain.Send(MakePageStart(0, Letter()));
  chain.Send(MakePageEnd());
  EXPECT_EQ(device.fontsMade, 1);
  chain.Send(new GJobAbort);
  EXPECT_EQ(device.fontsReleased, 1);
}

// Pixel (row, column) of a 16 x 16 one-bit pattern: 0 is the ink, 1 white.
int PixelOf(const GBitmap& bitmap, int row, int column) {
  // A row is two bytes and its leftmost pixel is the top bit. Row 10, column 9 is bit 6 of byte
  // 21.
  const uint8_t byte = bitmap.GetData()[row * 2 + column / 8];
  return (byte >> (7 - column % 8)) & 1;
}

std::tuple<int, int, int, int> Entry(const GBitmap& bitmap, uint32_t index) {
  const GRGBColor* color = DynCast<GRGBColor>(bitmap.GetPalette()->At(index));
  // No real channel is -1, so a missing palette entry fails the comparison instead of being
  // dereferenced.
  if (!color) return {-1, -1, -1, -1};
  return {color->GetRed(), color->GetGreen(), color->GetBlue(), color->GetAlpha()};
}

// The darkness is 255 less the smallest channel, and a pixel is ink where its threshold does not
// exceed it. Pure red has a smallest channel of 0 and so a darkness of 255: solid ink, just like
// black.
TEST(GrayPattern, ThresholdsAgainstTheDarkness) {
  struct Case {
    const char* what;
    GRGBColor color;
    uint8_t every;  // the byte every row holds, or 0x55 when the rows differ
  } cases[] = {
      {"black", GRGBColor(0, 0, 0, 255), 0x00},
      {"white", GRGBColor(255, 255, 255, 255), 0xFF},
      {"pure red", GRGBColor(255, 0, 0, 255), 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GBitmap bitmap = MakeGrayPatternBitmap(c.color);
    ASSERT_FALSE(bitmap.IsNull());
    // Sixteen rows of two bytes, with no padding of the rows to four bytes.
    EXPECT_EQ(bitmap.GetDataSize(), 32u);
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 1);
    EXPECT_EQ(bitmap.GetBounds().right, 16);
    EXPECT_EQ(bitmap.GetBounds().bottom, 16);
    // Row 0 comes first in the data, which PixelOf and the byte indexes below depend on.
    EXPECT_EQ(bitmap.IsBottomUp(), 0);
    // Both strings are built with an explicit length because the black and red patterns consist of
    // zero bytes, which would end a C string at once.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap.GetData()), 32), std::string(32, char(c.every)));
    EXPECT_EQ(Entry(bitmap, 1), std::make_tuple(255, 255, 255, 255));
  }
  // Hue lives in the ink entry of the palette and shade in the dots, so red and black share one
  // pattern and differ only here.
  EXPECT_EQ(Entry(MakeGrayPatternBitmap(GRGBColor(255, 0, 0, 255)), 0), std::make_tuple(255, 0, 0, 255));
  EXPECT_EQ(Entry(MakeGrayPatternBitmap(GRGBColor(0, 0, 0, 255)), 0), std::make_tuple(0, 0, 0, 255));

  // Grey 128 is level 127: ink where the threshold is 127 or less.  Row 0 holds thresholds
  // 205 255 228 171 54 4 28 82 | 203 255 226 169 52 3 25 81: white four, then ink four, twice.
  GBitmap grey = MakeGrayPatternBitmap(GRGBColor(128, 128, 128, 255));
  EXPECT_EQ(PixelOf(grey, 0, 4), 0);
  EXPECT_EQ(PixelOf(grey, 0, 0), 1);
  EXPECT_EQ(grey.GetData()[0], 0xF0);
  EXPECT_EQ(grey.GetData()[1], 0xF0);
  // Row 15: 197 251 238 162 62 11 19 89 | 195 247 235 160 60 9 17 87.
  EXPECT_EQ(grey.GetData()[30], 0xF0);
  // Row 10: 98 64 71 106 138 184 175 129 | 98 63 71 105 137 183 174 128: ink, then the rest white.
  EXPECT_EQ(grey.GetData()[20], 0x0F);
  // The last threshold of this row is 128, one above the level, and must stay white; a level of
  // 128 would make this byte 0x0E.
  EXPECT_EQ(grey.GetData()[21], 0x0F);
  // A full channel counts in the palette only: the darkness follows the smallest channel.
  EXPECT_EQ(Entry(grey, 0), std::make_tuple(0, 0, 0, 255));
}

}  // namespace
