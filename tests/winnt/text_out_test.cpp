// Text output on the NT device, read at the device: the engine font each GDI font becomes under
// the printer's text capabilities, the string command of a GDI string, the text command with
// its opaque box and bars, fonts found again per font object and variant, the downloaded-font
// names and faces, and the mass-storage fonts a document start merges into the printer's.
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/configuration.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/peripheral_composite.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/text_graphic.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/support/nt_fixture.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/device_nt.h"
#include "winnt/font_registry_nt.h"
#include "winnt/kernel_start.h"
#include "winnt/os_factory_nt.h"
#include "winnt/truetype_font_file_pool_nt.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kEngineNt5 = 0x30000;
constexpr uint8_t kMatches = 8;
constexpr int32_t kAnsiId = 4;

// A generator that keeps every command it is given and answers font queries by encoding.  Its
// ROP2 table maps code c to 3 x c, so the test sees which codes were looked up.
constexpr RWClassID TextKeepingGeneratorId = 30122;
class TextKeepingGenerator : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(TextKeepingGenerator);
  GStatus RemoveFont(const RWCString&) override { return kStatusOk; }
  GStatus SetPenRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetPenColorPaint(GColorPaint*) override { return kStatusOk; }
  GStatus SetBrushRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetBrushColorPaint(GColorPaint*) override { return kStatusOk; }
  GCommand* ProcessCommand(GCommand* command) override {
    if (failWith) return new GErrorCommand(failWith, nullptr);
    kept.push_back(GCountedHandle(command));
    return command;
  }
  uint16_t GetGrayLevel(uint16_t level) override { return uint16_t(3 * level); }
  uint8_t QueryDeviceFontSupport(const GFontInfo* information, int32_t sourceKind, int32_t listMode,
                                 const RWCString** value, int32_t, int32_t,
                                 GDeviceFontDescription** description) override {
    queries.push_back({sourceKind, listMode});
    *value = name.isNull() || listMode != 0 ? nullptr : &name;
    *description = nullptr;
    auto found = answers.find(information->encoding);
    return found == answers.end() ? 1 : found->second;
  }
  std::map<int32_t, uint8_t> answers;
  RWCString name;
  GStatus failWith = 0;
  std::vector<std::pair<int32_t, int32_t>> queries;
  std::vector<GCountedHandle> kept;
};
TRV_DEFINE_CLASS(TextKeepingGenerator, GPdlGenerator);

// Item 112 with the text sets given as bit lists (a missing list: no such set).
struct TextCaps {
  std::vector<uint32_t> text;  // set 127
  std::vector<uint32_t> mode;  // set 128
  bool withItem = true;
};
// Outlines turned, stretched, emboldened and slanted; the scale check on; no special capability.
const TextCaps kScaleChecking = {{10, 11, 19, 20}, {7, 8, 9, 21}};

class TextOutTest : public testing::Test {
 protected:
  void SetUp() override {
    kmrt::RuntimeStart();
    GFontRegistryNT::DestroyInstance();
    GOSFactoryNT* factory = GOSFactoryNT::Create();
    ASSERT_NE(factory, nullptr);
    factory->SetEngineVersion(kEngineNt5);
    ASSERT_NE(GTTFontFilePoolNT::CreateInstance(), nullptr);
    device_ = std::make_unique<GDeviceNT>(nullptr, u"Corvane 9100", u"Corvane 9100 PCL", u"LPT1:", nullptr);
    generator_ = new TextKeepingGenerator;
    printer_ = new GPeripheralComposite(keys::peripherals::kPrinter);
    printer_->SetConfiguration(new GConfiguration);
    printer_->AddChild(generator_);
    MPersistentComposite* configuration = new MPersistentComposite(0);
    configuration->AddChild(printer_);
    device_->SetConfiguration(configuration);
    device_->SetJobState(kJobInDocument);
    device_->SetInPage(1);
    // The printer's stages take part from a document start on.
    GCountedHandle start(new GDocumentStart);
    GCountedHandle answer(printer_->ProcessCommand(static_cast<GCommand*>(start.Get())));
    generator_->kept.clear();
  }
  void TearDown() override {
    for (FONTOBJ* font : fonts_) {
      DestroyFontConsumer(font);
      EngHostDeleteFont(font);
    }
    for (STROBJ* str : strings_) EngHostDeleteString(str);
    generator_ = nullptr;
    device_.reset();
    GFontRegistryNT::DestroyInstance();
    GTTFontFilePool::DestroyInstance();
    kmrt::RuntimeExit();
  }

  void SetCaps(const TextCaps& caps) {
    MPersistentObject* attributes = device_->GetPrinterAttributes();
    delete attributes->RemoveDescendantByKey(keys::printer::kCapabilitySets);
    if (!caps.withItem) return;
    MPersistentComposite* item = new MPersistentComposite(keys::printer::kCapabilitySets);
    GCapabilities* text = new GCapabilities(capabilities::kTextSet, 32);
    for (uint32_t bit : caps.text) text->SetBit(bit);
    GCapabilities* mode = new GCapabilities(capabilities::kTextModeSet, 32);
    for (uint32_t bit : caps.mode) mode->SetBit(bit);
    item->AddChild(text);
    item->AddChild(mode);
    attributes->AddChild(item);
  }

  FONTOBJ* Font(ULONG emPixels = 100, const XFORML& em = {}, FLONG simulations = 0) {
    const ENGHOSTFONT desc = {0, emPixels, em, simulations, 0};
    FONTOBJ* font = EngHostRealizeFont(kDejaVuSans, &desc);
    if (font) {
      fonts_.push_back(font);
      AttachFontConsumer(font);
    }
    return font;
  }
  STROBJ* String(FONTOBJ* font, const std::u16string& text, POINTL at = {100, 200}, FLONG options = 0,
                 BOOL positions = TRUE) {
    STROBJ* str =
        EngHostCreateStringEx(font, text.data(), static_cast<ULONG>(text.size()), at, positions, 1252, options);
    if (str) strings_.push_back(str);
    return str;
  }
  static GFontConsumer& Consumer(FONTOBJ* font) { return *static_cast<GFontConsumer*>(font->pvConsumer); }

  std::unique_ptr<GFont> Handle(FONTOBJ* font, int variant = 16, int bitmapWanted = 0) {
    return std::unique_ptr<GFont>(device_->MakeFontHandle(font, variant, bitmapWanted));
  }

  std::vector<GTextGraphic*> TextCommands() const {
    std::vector<GTextGraphic*> found;
    for (const GCountedHandle& handle : generator_->kept) {
      if (auto* text = DynCast<GTextGraphic>(handle.Get())) found.push_back(text);
    }
    return found;
  }
  static std::vector<GGraphic*> Members(GTextGraphic* command) {
    std::vector<GGraphic*> members;
    std::unique_ptr<MPersistentIterator> it(command->CreateIterator());
    while (it->Next()) members.push_back(DynCast<GGraphic>(it->Current()));
    return members;
  }
  static GGraphicBundle* BundleOf(GGraphic* graphic) {
    return DynCast<GGraphicBundle>(graphic->GetAttributesPointer());
  }
  static std::vector<uint8_t> BrushColour(GGraphic* graphic) {
    const GGraphicBundle* bundle = BundleOf(graphic);
    const GBrush* brush = bundle ? bundle->GetBrush() : nullptr;
    const auto* paint = brush ? DynCast<GColorPaint>(brush->GetPaint()) : nullptr;
    const auto* colour = paint ? DynCast<GRGBColor>(paint->GetColor()) : nullptr;
    if (!colour) return {};
    return {colour->GetRed(), colour->GetGreen(), colour->GetBlue()};
  }

  std::unique_ptr<GDeviceNT> device_;
  TextKeepingGenerator* generator_ = nullptr;
  GPeripheralComposite* printer_ = nullptr;
  std::vector<FONTOBJ*> fonts_;
  std::vector<STROBJ*> strings_;
};

// What a font handle came out as: its class, render flags and glyph options.
struct Made {
  RWClassID kind;
  uint32_t renderFlags;
};

Made What(const GFont* font) {
  if (!font) return {0, 0};
  return {font->isA(), font->GetRenderFlags()};
}

TEST_F(TextOutTest, TheFontHandleFollowsThePrintersTextCapabilities) {
  struct Case {
    const char* name;
    TextCaps caps;
    ULONG emPixels;
    XFORML em;
    FLONG simulations;
    int smallText;
    Made made;
  } cases[] = {
      // 9 points at 600 dpi: 75 pixels, not above 600 x 10 / 72 = 83.
      {"9 points checked", kScaleChecking, 75, {}, 0, 0, {GBitmapFontId, 1}},
      {"12 points checked", kScaleChecking, 100, {}, 0, 0, {GTTFontId, 1}},
      // Small-text mode: up to 600 x 50 / 72 = 416 pixels.
      {"12 points in small-text mode", kScaleChecking, 100, {}, 0, 1, {GBitmapFontId, 1}},
      {"9 points unchecked", {{10, 11, 19, 20}, {7, 8, 9}}, 75, {}, 0, 0, {GTTFontId, 1}},
      // A turn the printer cannot give outlines, checked or not: the size does not undo it.
      {"45 degrees without turned outlines",
       {{10, 11, 20}, {7, 8, 9}},
       100,
       EngHostEmMatrix(450, 1),
       0,
       0,
       {GBitmapFontId, 1}},
      {"45 degrees checked", {{10, 11, 20}, {7, 8, 9, 21}}, 100, EngHostEmMatrix(450, 1), 0, 0, {GBitmapFontId, 1}},
      {"45 degrees with turned outlines",
       {{10, 11, 19, 20}, {7, 8, 9}},
       100,
       EngHostEmMatrix(450, 1),
       0,
       0,
       {GTTFontId, 1}},
      // Simulations the printer cannot make.
      {"simulated bold", {{11, 19, 20}, {7, 8, 9}}, 100, {}, FO_SIM_BOLD, 0, {GBitmapFontId, 1}},
      {"simulated italic", {{10, 19, 20}, {7, 8, 9}}, 100, {}, FO_SIM_ITALIC, 0, {GBitmapFontId, 1}},
      {"simulated both allowed",
       {{10, 11, 19, 20}, {7, 8, 9}},
       100,
       {},
       FO_SIM_BOLD | FO_SIM_ITALIC,
       0,
       {GTTFontId, 1}},
      // Stretched and mirrored text needs non-uniform outlines.
      {"stretched without non-uniform outlines",
       {{10, 11, 19}, {7, 8, 9}},
       100,
       EngHostEmMatrix(0, 2),
       0,
       0,
       {GBitmapFontId, 1}},
      {"mirrored without non-uniform outlines",
       {{10, 11, 19}, {7, 8, 9}},
       100,
       {-1, 0, 0, 1, 0, 0},
       0,
       0,
       {GBitmapFontId, 1}},
      {"upside down without non-uniform outlines",
       {{10, 11, 19}, {7, 8, 9}},
       100,
       {1, 0, 0, -1, 0, 0},
       0,
       0,
       {GBitmapFontId, 1}},
      // Half round is no turn with both mirrors: negative scales too.
      {"half round without non-uniform outlines",
       {{10, 11, 19}, {7, 8, 9}},
       100,
       EngHostEmMatrix(1800, 1),
       0,
       0,
       {GBitmapFontId, 1}},
      {"mirrored with non-uniform outlines",
       {{10, 11, 19, 20}, {7, 8, 9}},
       100,
       {-1, 0, 0, 1, 0, 0},
       0,
       0,
       {GTTFontId, 1}},
      {"stretched with non-uniform outlines",
       {{10, 11, 19, 20}, {7, 8, 9}},
       100,
       EngHostEmMatrix(0, 2),
       0,
       0,
       {GTTFontId, 1}},
      // Bit 22: kind-1 fonts get the selection hint, which asks for glyph images.
      {"bitmaps for kind 1", {{10, 11, 19, 20, 22}, {7, 8, 9}}, 100, {}, 0, 0, {GBitmapFontId, 1}},
      // Without item 112: everything allowed, no scale check.
      {"no item, 9 points", {{}, {}, false}, 75, {}, 0, 0, {GTTFontId, 1}},
      {"no item, turned", {{}, {}, false}, 100, EngHostEmMatrix(450, 1), 0, 0, {GTTFontId, 1}},
      // Without the scale check a turned font's simulations are always images.
      {"no item, turned and bold", {{}, {}, false}, 100, EngHostEmMatrix(450, 1), FO_SIM_BOLD, 0, {GBitmapFontId, 1}},
      {"checked, turned and bold",
       {{10, 11, 19, 20}, {7, 8, 9, 21}},
       100,
       EngHostEmMatrix(450, 1),
       FO_SIM_BOLD,
       0,
       {GTTFontId, 1}},
  };
  for (const Case& c : cases) {
    SetCaps(c.caps);
    device_->SetTextModes(c.smallText, 0);
    FONTOBJ* font = Font(c.emPixels, c.em, c.simulations);
    ASSERT_NE(font, nullptr) << c.name;
    std::unique_ptr<GFont> handle = Handle(font);
    ASSERT_NE(handle, nullptr) << c.name;
    EXPECT_EQ(What(handle.get()).kind, c.made.kind) << c.name;
    EXPECT_EQ(What(handle.get()).renderFlags, c.made.renderFlags) << c.name;
  }
}

// A mirrored transform is a turn of 0 or 90 degrees with the mirrors in the signs of the scales;
// the baseline's own direction stays as the transform gives it.
TEST_F(TextOutTest, MirrorsNegateTheScales) {
  SetCaps({{10, 11, 19, 20}, {7, 8, 9}});
  const struct {
    const char* what;
    XFORML em;
    float scaleX, scaleY, escapement, baseline;
  } cases[] = {
      {"upright", {1, 0, 0, 1, 0, 0}, 1, 1, 0, 0},
      {"left to right", {-1, 0, 0, 1, 0, 0}, -1, 1, 0, 0},
      {"top to bottom", {1, 0, 0, -1, 0, 0}, 1, -1, 0, 180},
      {"half round", EngHostEmMatrix(1800, 1), -1, -1, 0, 180},
      {"a quarter round", EngHostEmMatrix(900, 1), 1, 1, 90, 90},
      {"three quarters round", EngHostEmMatrix(2700, 1), -1, -1, 90, 270},
      // A quarter round with the left-to-right mirror: the characters run downwards.
      {"a quarter round, mirrored", {0, 1, 1, 0, 0, 0}, -1, 1, 90, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FONTOBJ* font = Font(100, c.em);
    ASSERT_NE(font, nullptr);
    std::unique_ptr<GFont> handle = Handle(font);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->isA(), GTTFontId);
    EXPECT_EQ(handle->GetScaleX(), GReal(c.scaleX));
    EXPECT_EQ(handle->GetScaleY(), GReal(c.scaleY));
    EXPECT_EQ(handle->GetEscapement().GetDegrees(), GReal(c.escapement));
    EXPECT_EQ(handle->GetBaselineAngle().GetDegrees(), GReal(c.baseline));
  }
  // A mirrored font the printer holds goes as glyph images all the same when the printer
  // cannot mirror outlines: its own font would print the characters the right way round.
  SetCaps({{10, 11, 19}, {7, 8, 9}});
  FONTOBJ* covered = Font(100, {-1, 0, 0, 1, 0, 0});
  Consumer(covered).variants[0] = {1, 1, kMatches};
  EXPECT_EQ(What(Handle(covered, 0).get()).kind, GBitmapFontId);
}

TEST_F(TextOutTest, CoverageAndVerticalFaces) {
  SetCaps(kScaleChecking);
  // The generator covers variant 0: the printer's own font is wanted, whatever the size.
  FONTOBJ* covered = Font(75);
  Consumer(covered).variants[0] = {1, 1, kMatches};
  std::unique_ptr<GFont> resident = Handle(covered, 0);
  EXPECT_EQ(resident->isA(), GTTFontId);
  EXPECT_EQ(resident->GetRenderFlags(), GFontInstanceSpec::kResidentFont);
  EXPECT_EQ(resident->GetEncoding(), kAnsiId);
  // Variant 17 is covered by definition.
  EXPECT_EQ(Handle(covered, 17)->GetRenderFlags(), GFontInstanceSpec::kResidentFont);
  // Flag bit 7 of the variant adds the selection hint.
  Consumer(covered).variants[0].flags = kMatches | 0x80;
  EXPECT_EQ(Handle(covered, 0)->GetRenderFlags(), GFontInstanceSpec::kResidentFont | GFontInstanceSpec::kSelectionHint);
  // With the Far-East download mode the covered font is downloaded after all.
  device_->SetTextModes(0, 1);
  Consumer(covered).variants[0].flags = kMatches;
  EXPECT_EQ(What(Handle(covered, 0).get()).kind, GBitmapFontId);
  device_->SetTextModes(0, 0);

  // A vertical face goes as glyph images unless its variant is covered with flag bit 6.
  FONTOBJ* vertical = Font(100);
  IFIMETRICS* ifi = FONTOBJ_pifi(vertical);
  reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(ifi) + ifi->dpwszFamilyName)[0] = u'@';
  EXPECT_EQ(What(Handle(vertical, 16).get()).kind, GBitmapFontId);
  Consumer(vertical).variants[0] = {1, 1, kMatches};
  EXPECT_EQ(What(Handle(vertical, 0).get()).kind, GBitmapFontId);
  Consumer(vertical).variants[0] = {1, 1, kMatches | 0x40};
  std::unique_ptr<GFont> kept = Handle(vertical, 0);
  EXPECT_EQ(kept->isA(), GTTFontId);
  EXPECT_EQ(kept->GetRenderFlags(), GFontInstanceSpec::kResidentFont);

  // Asked for bitmaps (the job sends TrueType as images): a bitmap font of kind 1.
  FONTOBJ* plain = Font(100);
  EXPECT_EQ(What(Handle(plain, 16, 1).get()).kind, GBitmapFontId);
}

TEST_F(TextOutTest, TheSpecialCapabilityMarksTheGlyphOptions) {
  struct Case {
    std::vector<uint32_t> mode;
    bool marked;
  } cases[] = {{{7, 8, 9}, false}, {{7, 9}, true}, {{7, 8, 9, 23}, true}, {{}, true}};
  for (const Case& c : cases) {
    SetCaps({{10, 11, 19, 20}, c.mode});
    std::unique_ptr<GFont> handle = Handle(Font());
    EXPECT_EQ((handle->GetInstanceSpec().glyphOptions & 0x10000) != 0, c.marked) << c.mode.size();
    EXPECT_EQ(handle->GetInstanceSpec().glyphOptions & 4, 4u);
  }
  SetCaps({{}, {}, false});
  EXPECT_EQ(Handle(Font())->GetInstanceSpec().glyphOptions, 4u);
}

TEST_F(TextOutTest, AFontWhoseFileCannotBeDownloadedIsDrawnAsImages) {
  SetCaps({{}, {}, false});
  FONTOBJ* font = Font();
  // GDI hands a file without its tables: the outline font is unusable.
  ULONG size = 0;
  auto* image = static_cast<BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  ASSERT_NE(image, nullptr);
  std::vector<BYTE> saved(image, image + 12);
  image[4] = 0;
  image[5] = 0;  // no table in the directory
  EXPECT_EQ(What(Handle(font, 16).get()).kind, GBitmapFontId);
  // A resident font is wanted all the same when the variant is covered.
  Consumer(font).variants[0] = {1, 1, kMatches};
  EXPECT_EQ(What(Handle(font, 0).get()).kind, GTTFontId);
  std::copy(saved.begin(), saved.end(), image);
}

TEST_F(TextOutTest, StringsTakeTheirCodesAndPositions) {
  SetCaps({{}, {}, false});
  FONTOBJ* font = Font();
  // A fixed advance leftwards: each glyph 40 pixels before the previous one.
  STROBJ* reversed = String(font, u"abc", {1000, 500});
  reversed->ulCharInc = 40;
  reversed->flAccel |= SO_HORIZONTAL | SO_REVERSED;
  std::unique_ptr<GTextStringGraphic> text(device_->MakeTextString(reversed, device_->MakeFontHandle(font, 16, 0)));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetStartPoint().x, 1000);
  EXPECT_EQ(text->GetStartPoint().y, 500);
  EXPECT_EQ(text->GetEscapements()->GetXAdvance(0), -40);
  EXPECT_EQ(text->GetEscapements()->GetXAdvance(1), -40);
  EXPECT_EQ(text->GetText()->GetEncoding(), 16);
  EXPECT_EQ(text->GetText()->GetCode(0), u'a');
  EXPECT_EQ(text->GetText()->GetCode(2), u'c');

  // A fixed advance downwards.
  STROBJ* down = String(font, u"ab", {300, 300});
  down->ulCharInc = 25;
  down->flAccel = (down->flAccel & ~(SO_HORIZONTAL | SO_REVERSED)) | SO_VERTICAL;
  text.reset(device_->MakeTextString(down, device_->MakeFontHandle(font, 16, 0)));
  EXPECT_EQ(text->GetEscapements()->GetYAdvance(0), 25);
  EXPECT_EQ(text->GetEscapements()->GetXAdvance(0), 0);

  // Horizontal strings keep the first y, vertical ones the first x.
  STROBJ* wavy = String(font, u"abc", {100, 200});
  wavy->pgp[1].ptl.y = 230;
  wavy->pgp[2].ptl.x += 7;
  const LONG thirdX = wavy->pgp[2].ptl.x;
  wavy->flAccel = (wavy->flAccel & ~SO_VERTICAL) | SO_HORIZONTAL;
  text.reset(device_->MakeTextString(wavy, device_->MakeFontHandle(font, 16, 0)));
  EXPECT_EQ(text->GetEscapements()->GetYAdvance(0), 0);
  EXPECT_EQ(text->GetStartPoint().x + text->GetEscapements()->GetXAdvance(0) + text->GetEscapements()->GetXAdvance(1),
            thirdX);
  wavy->flAccel = (wavy->flAccel & ~SO_HORIZONTAL) | SO_VERTICAL;
  text.reset(device_->MakeTextString(wavy, device_->MakeFontHandle(font, 16, 0)));
  EXPECT_EQ(text->GetEscapements()->GetXAdvance(1), 0);
  EXPECT_EQ(text->GetEscapements()->GetYAdvance(0), 30);

  // Positions GDI leaves to enumeration come out the same.
  STROBJ* enumerated = String(font, u"abc", {100, 200}, 0, FALSE);
  text.reset(device_->MakeTextString(enumerated, device_->MakeFontHandle(font, 16, 0)));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText()->GetLength(), 3);
  EXPECT_EQ(text->GetStartPoint().x, 100);

  // Glyph-index strings carry the glyph handles, marked as indices (encoding 1); a resident
  // font keeps encoding 16.
  const std::u16string glyphs = {36, 43};
  STROBJ* indexed = String(font, glyphs, {100, 200}, SO_GLYPHINDEX_TEXTOUT);
  text.reset(device_->MakeTextString(indexed, device_->MakeFontHandle(font, 18, 0)));
  EXPECT_EQ(text->GetText()->GetEncoding(), 1);
  EXPECT_EQ(text->GetText()->GetCode(0), 36);
  EXPECT_EQ(text->GetText()->GetCode(1), 43);
  Consumer(font).variants[0] = {1, 1, kMatches};
  text.reset(device_->MakeTextString(indexed, device_->MakeFontHandle(font, 0, 0)));
  EXPECT_EQ(text->GetText()->GetEncoding(), 16);
  EXPECT_EQ(text->GetText()->GetCode(0), 36);
}

// A font sent as glyph images takes its images from the engine by glyph handle: its strings
// carry GDI's handles, marked as indices, never the Unicode codes, which for a TrueType face
// name other glyphs ('A' is glyph 36 of DejaVu Sans, code 65 its glyph of 'b').
TEST_F(TextOutTest, StringsOfGlyphImageFontsCarryTheGlyphHandles) {
  SetCaps({{}, {}, false});
  FONTOBJ* font = Font();
  const std::u16string sample = u"A\u00e9\u03a9";
  for (int bitmapWanted : {1, 0}) {
    SCOPED_TRACE(bitmapWanted);
    STROBJ* str = String(font, sample);
    std::unique_ptr<GTextStringGraphic> text(
        device_->MakeTextString(str, device_->MakeFontHandle(font, 16, bitmapWanted)));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->GetText()->GetLength(), sample.size());
    if (bitmapWanted == 0) {
      // The outline font keeps the codes: its download maps them through the face's own table.
      EXPECT_EQ(text->GetText()->GetEncoding(), 16);
      EXPECT_EQ(text->GetText()->GetCode(0), u'A');
      continue;
    }
    EXPECT_EQ(text->GetText()->GetEncoding(), 1);
    EXPECT_EQ(text->GetText()->GetCode(0), 36);
    for (uint32_t i = 0; i < sample.size(); ++i) {
      EXPECT_EQ(text->GetText()->GetCode(i), str->pgp[i].hg) << i;
      EXPECT_NE(text->GetText()->GetCode(i), sample[i]) << i;
    }
  }
}

TEST_F(TextOutTest, TheTextCommandHoldsTheBoxTheStringAndTheBars) {
  SetCaps({{}, {}, false});
  FONTOBJ* font = Font();
  STROBJ* str = String(font, u"Text", {400, 500});
  std::unique_ptr<BRUSHOBJ, void (*)(BRUSHOBJ*)> fore(EngHostCreateSolidBrush(0x0000FF), EngHostDeleteBrush);
  std::unique_ptr<BRUSHOBJ, void (*)(BRUSHOBJ*)> opaque(EngHostCreateSolidBrush(0x00FF00), EngHostDeleteBrush);
  RECTL box = {420, 520, 380, 410};  // given unordered
  RECTL bars[] = {{400, 510, 600, 515}, {400, 480, 600, 484}, {0, 0, 0, 0}};
  POINTL origin = {0, 0};
  ASSERT_EQ(device_->TextOut(nullptr, str, font, nullptr, bars, &box, fore.get(), opaque.get(), &origin, 0x0D0D), 1);

  std::vector<GTextGraphic*> commands = TextCommands();
  ASSERT_EQ(commands.size(), 1u);
  std::vector<GGraphic*> members = Members(commands[0]);
  ASSERT_EQ(members.size(), 4u);
  // The opaque box first, ordered, with the opaque brush and pattern copy.
  auto* first = DynCast<GRectangleGraphic>(members[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetBounds().left, 380);
  EXPECT_EQ(first->GetBounds().top, 410);
  EXPECT_EQ(first->GetBounds().right, 420);
  EXPECT_EQ(first->GetBounds().bottom, 520);
  EXPECT_EQ(BundleOf(first)->GetRasterOperation()->GetRop(), 0x00F0);
  EXPECT_EQ(BundleOf(first)->GetRasterOperation()->GetRopKind(), kRopForeBack);
  // The string with the generator's ROP2 table for the mix's foreground (13) and background 9.
  auto* string = DynCast<GTextStringGraphic>(members[1]);
  ASSERT_NE(string, nullptr);
  EXPECT_EQ(BundleOf(string)->GetRasterOperation()->GetRop(), (27 << 8) | 39);
  EXPECT_EQ(string->GetText()->GetLength(), 4);
  EXPECT_EQ(string->GetFont()->GetFontSource(), font);
  EXPECT_NE(BrushColour(first), BrushColour(string));
  EXPECT_FALSE(BrushColour(string).empty());
  // The bars after it, with the text's brush and "source or pattern".
  for (int i = 2; i < 4; ++i) {
    auto* bar = DynCast<GRectangleGraphic>(members[i]);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetBounds().top, bars[i - 2].top);
    EXPECT_EQ(BundleOf(bar)->GetRasterOperation()->GetRop(), 0x00FC);
    EXPECT_EQ(BrushColour(bar), BrushColour(string));
  }

  // Without box and bars: the string alone.
  ASSERT_EQ(device_->TextOut(nullptr, str, font, nullptr, nullptr, nullptr, fore.get(), nullptr, &origin, 0x0D0D), 1);
  commands = TextCommands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(Members(commands[1]).size(), 1u);
}

TEST_F(TextOutTest, FontsAreFoundAgainPerFontObjectAndVariant) {
  SetCaps({{}, {}, false});
  std::unique_ptr<BRUSHOBJ, void (*)(BRUSHOBJ*)> fore(EngHostCreateSolidBrush(0), EngHostDeleteBrush);
  POINTL origin = {0, 0};
  auto drawnFont = [&](FONTOBJ* font) -> GFontImp* {
    STROBJ* str = String(font, u"ab");
    EXPECT_EQ(device_->TextOut(nullptr, str, font, nullptr, nullptr, nullptr, fore.get(), nullptr, &origin, 0x0D0D), 1);
    std::vector<GTextGraphic*> commands = TextCommands();
    if (commands.empty()) return nullptr;
    return static_cast<GTextStringGraphic*>(Members(commands.back())[0])->GetFont()->GetImplementation();
  };
  FONTOBJ* named = Font();
  ASSERT_NE(named->iUniq, 0u);
  GFontImp* once = drawnFont(named);
  ASSERT_NE(once, nullptr);
  EXPECT_EQ(drawnFont(named), once);
  // A font object without an id is realised for each call.
  FONTOBJ* unnamed = Font();
  unnamed->iUniq = 0;
  GFontImp* first = drawnFont(unnamed);
  EXPECT_NE(drawnFont(unnamed), first);
  // Device fonts are not drawn here.
  FONTOBJ device{};
  device.flFontType = FO_TYPE_DEVICE;
  STROBJ* str = String(named, u"ab");
  EXPECT_EQ(device_->TextOut(nullptr, str, &device, nullptr, nullptr, nullptr, fore.get(), nullptr, &origin, 0x0D0D),
            0);
}

TEST_F(TextOutTest, AFailedExecutionFailsTheCallAndTheJob) {
  SetCaps({{}, {}, false});
  FONTOBJ* font = Font();
  std::unique_ptr<BRUSHOBJ, void (*)(BRUSHOBJ*)> fore(EngHostCreateSolidBrush(0), EngHostDeleteBrush);
  POINTL origin = {0, 0};
  generator_->failWith = kStatusNoMemory;
  EngSetLastError(0);
  EXPECT_EQ(device_->TextOut(nullptr, String(font, u"ab"), font, nullptr, nullptr, nullptr, fore.get(), nullptr,
                             &origin, 0x0D0D),
            -1);
  EXPECT_NE(EngGetLastError(), 0u);
  EXPECT_EQ(device_->GetJobState(), kJobFailed);
}

TEST_F(TextOutTest, DownloadedFontsAreNamedAndSentOnce) {
  SetCaps({{}, {}, false});
  FONTOBJ* font = Font();
  char name[16] = "unchanged";
  EXPECT_EQ(device_->GetDownloadedFontName(font, name, sizeof name), 1);
  EXPECT_STREQ(name, "F001000");
  FONTOBJ* other = Font();
  EXPECT_EQ(device_->GetDownloadedFontName(other, name, sizeof name), 1);
  EXPECT_STREQ(name, "F002000");
  // The same font object keeps its number; the buffer's size cuts the name.
  EXPECT_EQ(device_->GetDownloadedFontName(font, name, 4), 1);
  EXPECT_STREQ(name, "F00");
  // A name the generator gave the font.
  generator_->name = "DejaVuSans-Download";
  EXPECT_EQ(device_->GetDownloadedFontName(font, name, sizeof name), 1);
  EXPECT_STREQ(name, "DejaVuSans-Down");
  // The query asks with download kind 1.
  EXPECT_EQ(generator_->queries.back().first, 1);

  // One face per font, the font's number as its id.
  EXPECT_EQ(device_->DownloadFont(font, nullptr), 1);
  EXPECT_EQ(device_->DownloadFont(font, nullptr), 1);
  EXPECT_EQ(device_->DownloadFont(other, nullptr), 1);
  std::vector<GDownloadFace*> faces;
  for (const GCountedHandle& handle : generator_->kept) {
    if (auto* face = DynCast<GDownloadFace>(handle.Get())) faces.push_back(face);
  }
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0]->GetFace()->GetFontNumber(), 1);
  EXPECT_EQ(faces[0]->GetEncoding(), 3);  // a TrueType font's kind
  EXPECT_EQ(faces[1]->GetFace()->GetFontNumber(), 2);
  // Device fonts have neither name nor face.
  FONTOBJ device{};
  device.flFontType = FO_TYPE_DEVICE;
  EXPECT_EQ(device_->GetDownloadedFontName(&device, name, sizeof name), 1);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(device_->DownloadFont(&device, nullptr), 1);
}

// The document start merges the printer's stored mass-storage fonts into its resident set.
class AddedFontsTest : public NtServicesTest {};

TEST_F(AddedFontsTest, TheDocumentStartMergesTheStoredFonts) {
  auto device = std::make_unique<GDeviceNT>(device_.printer, u"Corvane 9100", u"Corvane 9100 PCL", u"LPT1:", nullptr);
  GPeripheralComposite* printer = new GPeripheralComposite(keys::peripherals::kPrinter);
  printer->SetConfiguration(new GConfiguration);
  MPersistentComposite* configuration = new MPersistentComposite(0);
  configuration->AddChild(printer);
  device->SetConfiguration(configuration);
  device->SetPdevState(kPdevSurfaceEnabled);
  device->SetJobState(kJobIdle);

  GDeviceFontListComposite stored;
  GDeviceFontList* disk = new GDeviceFontList(7);
  disk->Add(GDeviceFontDescription(RWCString("Disk Font"), RWCString("DISK1"), 4, {4}, 400, 0, 0, 0, 1, 0, 0, 2));
  stored.AddList(disk);
  ASSERT_EQ(device->StorePersistentObject(RWWString(u"AddedFonts"), &stored), 1);
  std::unique_ptr<MPersistentObject> back(device->LoadPersistentObject(RWWString(u"AddedFonts")));
  ASSERT_NE(back, nullptr);

  // A printer without a resident set gets one holding the stored list.
  ASSERT_EQ(device->StartDoc(nullptr, 1), TRUE);
  auto* fonts =
      DynCast<GDeviceFontListComposite>(device->GetPrinterAttributes()->FindByKey(keys::printer::kDeviceFontLists));
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(fonts->GetCount(), 1u);
  EXPECT_NE(fonts->FindByKey(7), nullptr);
  // A second document merges again without doubling the list.
  ASSERT_EQ(device->EndDoc(0), TRUE);
  ASSERT_EQ(device->StartDoc(nullptr, 2), TRUE);
  EXPECT_EQ(fonts->GetCount(), 1u);
}

}  // namespace
