// The UI module's shared helpers: the counted resource module, strings and control texts, the
// simplex-only sizes, the standard size names, and control bitmaps drawn pixel for pixel.
#include "ui/pages/framework/ui_resources.h"

#include "os/win32/modules.h"
#include "os/win32/resource_bundle.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/png_writer.h"
#include "tests/win32/window_fixture.h"

#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Differs from every colour used in the pictures and masks, so a pixel that was not drawn on can
// be told from one that was.
constexpr COLORREF kGround = RGB(10, 20, 30);

constexpr UINT kPicture = 11;
constexpr UINT kColumnMask = 12;
// No bundle entry is made under this id, neither a bitmap nor a string; the tests use it for loads
// that must fail.
constexpr UINT kMissing = 99;
constexpr UINT kGreeting = 5;

// A picture of 0x00BBGGRR colours, rows from the top.
std::vector<uint8_t> PicturePng(uint32_t width, const std::vector<COLORREF>& pixels) {
  // The height follows from the pixel count: 8 pixels at width 4 give 2 rows. The count has to be
  // a multiple of the width, since the division drops any remainder.
  uint32_t height = uint32_t(pixels.size()) / width;
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  // Eight bits per channel, colour type 6 for red, green, blue and alpha, then the default
  // compression and filter methods and no interlacing. The four bytes pushed per pixel below must
  // agree with this.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < height; ++y) {
    // In a PNG every row starts with a filter byte, and 0 means unfiltered. A row of 4 pixels thus
    // takes 1 + 16 = 17 bytes.
    rows.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      COLORREF c = pixels[y * width + x];
      // A COLORREF keeps red in its lowest byte. Taking the channels one by one gives the order
      // PNG expects, and the alpha of 0xFF makes each pixel opaque.
      rows.insert(rows.end(), {GetRValue(c), GetGValue(c), GetBValue(c), 0xFF});
    }
  }
  uLongf size = compressBound(uLong(rows.size()));
  std::vector<uint8_t> packed(size);
  compress(packed.data(), &size, rows.data(), uLong(rows.size()));
  // The buffer was sized for the worst case and compress has put the real length in size. Without
  // the cut, the chunk would carry unused bytes after the data.
  packed.resize(size);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

// The picture's top-left red region is three pixels; the red pixel at (3, 1) touches it nowhere.
const std::vector<COLORREF> kPicturePixels = {kRed, kRed,  kBlue, kGreen,  //
                                              kRed, kBlue, kBlue, kRed};
// White (the window shows through) in column 0 only.
const std::vector<COLORREF> kColumnMaskPixels = {kWhite, kBlack, kBlack, kBlack,  //
                                                 kWhite, kBlack, kBlack, kBlack};

// Writes a small resource bundle to a temporary folder as UIRESTEST.DLL and makes that folder
// known to the module loader. Tests load the module themselves, draw into small controls, and
// compare all the pixels with a computed picture.
class UIResourcesTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ResourceBundle bundle;
    bundle.strings[kGreeting] = u"Hello there";
    bundle.bitmaps[kPicture] = PicturePng(4, kPicturePixels);
    bundle.bitmaps[kColumnMask] = PicturePng(4, kColumnMaskPixels);
    std::vector<uint8_t> bytes = EncodeBundle(bundle);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any test loads it.
    std::ofstream(dir_.File("UIRESTEST.DLL"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Win32HostAddModuleFolder(dir_.Path());
  }
  // The module and its user count are shared by the whole process. A test may end with loads still
  // open, so the module is freed until it is gone and the next test starts from zero.
  void TearDown() override {
    while (GetResourceModule() != nullptr) FreeResourceModule();
    WindowTest::TearDown();
  }

  // A control of 11 x 7 pixels filled with the ground colour: odd room both ways, so that the
  // centring's integer division shows.
  HWND Canvas(LONG left = 20) {
    HWND control = Control(u"STATIC", 0, 100, RECT{left, 20, left + 11, 27});
    // The ground is painted straight into the control's own surface, so later drawing is compared
    // against known pixels.
    HDC dc = GetDC(control);
    HBRUSH ground = CreateSolidBrush(kGround);
    RECT all{0, 0, 11, 7};
    FillRect(dc, &all, ground);
    DeleteObject(ground);
    ReleaseDC(control, dc);
    return control;
  }
  // Reads the client area row by row into 77 colours, pixel (x, y) at index y * 11 + x, the layout
  // that Expected produces too.
  static std::vector<COLORREF> Pixels(HWND control) {
    std::vector<COLORREF> out;
    HDC dc = GetDC(control);
    for (LONG y = 0; y < 7; ++y) {
      for (LONG x = 0; x < 11; ++x) out.push_back(GetPixel(dc, x, y));
    }
    ReleaseDC(control, dc);
    return out;
  }
  // The client area as expected: `outside` everywhere but the 4 x 2 picture at `at`.
  static std::vector<COLORREF> Expected(COLORREF outside, POINT at, const std::vector<COLORREF>& picture) {
    std::vector<COLORREF> out(77, outside);
    for (LONG y = 0; y < 2; ++y) {
      // With the picture at (3, 2), its first pixel lands at 2 * 11 + 3 = 25 and the first of its
      // second row at 36.
      for (LONG x = 0; x < 4; ++x) out[size_t((at.y + y) * 11 + at.x + x)] = picture[size_t(y * 4 + x)];
    }
    return out;
  }

  TempDir dir_;
};

TEST_F(UIResourcesTest, ResourceModuleIsLoadedOnceAndFreedByTheLastUser) {
  EXPECT_EQ(FreeResourceModule(), 0) << "a free without a load";
  ASSERT_EQ(LoadResourceModule(u"UIRESTEST.DLL"), 1);
  HMODULE first = GetResourceModule();
  ASSERT_NE(first, nullptr);
  // The second load only adds a user. The first free then answers 0 and keeps the module; the
  // second answers 1 because it really unloads it.
  EXPECT_EQ(LoadResourceModule(u"UIRESTEST.DLL"), 1);
  EXPECT_EQ(GetResourceModule(), first);
  EXPECT_EQ(FreeResourceModule(), 0);
  EXPECT_EQ(GetResourceModule(), first) << "one user is left";
  RWWString text;
  // The result is the length in characters, 11 for this text.
  EXPECT_EQ(LoadResourceString(kGreeting, text), 11);
  EXPECT_EQ(text.std(), u"Hello there");
  EXPECT_EQ(FreeResourceModule(), 1);
  EXPECT_EQ(GetResourceModule(), nullptr);
  EXPECT_EQ(FreeResourceModule(), 0) << "the count does not wrap below zero";
  EXPECT_EQ(LoadResourceModule(u"UIRESTEST.DLL"), 1) << "a new first user loads again";
  EXPECT_NE(GetResourceModule(), nullptr);
}

TEST_F(UIResourcesTest, MissingModuleAndStringLoadNothing) {
  EXPECT_EQ(LoadResourceModule(u"NOSUCH.DLL"), 0);
  EXPECT_EQ(GetResourceModule(), nullptr);
  // A failed load adds no user, so there is nothing to free.
  EXPECT_EQ(FreeResourceModule(), 0);
  ASSERT_EQ(LoadResourceModule(u"UIRESTEST.DLL"), 1);
  // Starts with old text to show that a failed load empties the string and does not leave it as it
  // was.
  RWWString text(u"stale");
  EXPECT_EQ(LoadResourceString(kMissing, text), 0);
  EXPECT_EQ(text.std(), u"");
}

TEST(UIResources, SimplexOnlySizes) {
  struct Case {
    int32_t code;
    int expected;
  } cases[] = {{7, 0},  {8, 1},  {12, 1}, {16, 1},      {17, 0},      {49, 0},    {50, 1},
               {51, 0}, {52, 1}, {53, 0}, {0x10008, 1}, {0x10011, 0}, {-65528, 1}};
  // Only the low 16 bits of a code count: 0x10008 and -65528, which is 0xFFFF0008, both reduce to
  // 8 and give 1, while 0x10011 reduces to 17 and gives 0.
  for (const Case& c : cases) EXPECT_EQ(IsSimplexOnlySize(c.code), c.expected) << c.code;
}

TEST(UIResources, StandardSizeNamesAndCodes) {
  struct Case {
    const char16_t* name;
    int16_t code;
  } cases[] = {{u"A6", 57},  {u"B5 (ISO)", 56}, {u"Double Post Card", 41},
               {u"16K", 43}, {u"8K", 44},       {u"Executive (JIS)", 42}};
  // Each pair is checked in both directions, so a name and its code cannot drift apart.
  for (const Case& c : cases) {
    EXPECT_EQ(SizeCodeOfName(c.name), c.code);
    ASSERT_NE(SizeNameOfCode(c.code), nullptr);
    EXPECT_EQ(std::u16string(SizeNameOfCode(c.code)), c.name);
  }
  EXPECT_EQ(SizeCodeOfName(u"Letter"), 0);
  EXPECT_EQ(SizeCodeOfName(u"8k"), 0) << "names match exactly";
  EXPECT_EQ(SizeNameOfCode(1), nullptr);
  EXPECT_EQ(SizeNameOfCode(45), nullptr);
}

TEST_F(UIResourcesTest, ControlTextIsSetOnlyWhenItDiffers) {
  HWND edit = Control(u"EDIT", 0, 200, RECT{10, 10, 110, 30}, u"Same text");
  // Creating the control may itself leave notifications, so the list is cleared before the call
  // under test.
  Notes().clear();
  SetControlText(dialog, 200, u"Same text");
  EXPECT_TRUE(Notes().empty()) << "no EN_CHANGE for the text already shown";
  SetControlText(dialog, 200, u"Same text and more");
  EXPECT_EQ(TextOf(edit), u"Same text and more");
  EXPECT_EQ(Notes(), (std::vector<Note>{{WM_COMMAND, 200, EN_CHANGE}}));
  Notes().clear();
  // A text longer than any fixed buffer is compared whole.
  std::u16string longText(600, u'x');
  SetControlText(dialog, 200, longText.c_str());
  Notes().clear();
  // The two texts agree in their first 600 characters and differ only in the last one. A
  // comparison cut short would find them equal and skip the update.
  SetControlText(dialog, 200, (longText + u"y").c_str());
  EXPECT_EQ(TextOf(edit), longText + u"y");
  EXPECT_EQ(Notes().size(), 1u);
  // There is no control 999; the call only has to come back without doing harm.
  SetControlText(dialog, 999, u"no such control");
}

TEST_F(UIResourcesTest, MessageBoxShowsTheTexts) {
  // The answer has to be arranged before the call, as no user is there to press a button.
  UserHostExpectMessageBox(IDOK);
  EXPECT_EQ(ShowMessageBox(dialog, u"Body", u"Caption", MB_OK), IDOK);
  std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, dialog);
  EXPECT_EQ(boxes[0].text, u"Body");
  EXPECT_EQ(boxes[0].caption, u"Caption");
  EXPECT_EQ(boxes[0].type, UINT(MB_OK));
}

TEST_F(UIResourcesTest, BitmapRectAndButtonFace) {
  ASSERT_EQ(LoadResourceModule(u"UIRESTEST.DLL"), 1);
  // All four sides start at other values, which shows that the call sets left and top as well as
  // the size.
  RECT rect{1, 2, 3, 4};
  GetBitmapRect(kPicture, rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 4);
  EXPECT_EQ(rect.bottom, 2);
  GetBitmapRect(kMissing, rect);
  EXPECT_EQ(rect.right, 0);
  EXPECT_EQ(rect.bottom, 0);

  HWND control = Canvas();
  HDC dc = GetDC(control);
  // Right and bottom are exclusive, so columns 2 to 4 and rows 1 and 2 are filled.
  FillButtonFace(dc, RECT{2, 1, 5, 3});
  ReleaseDC(control, dc);
  std::vector<COLORREF> pixels = Pixels(control);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (LONG y = 0; y < 7; ++y) {
    for (LONG x = 0; x < 11; ++x) {
      bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(pixels[size_t(y * 11 + x)], inside ? face : kGround) << x << "," << y;
    }
  }
}

TEST_F(UIResourcesTest, PlainBitmapIsCopiedAtItsAlignment) {
  ASSERT_EQ(LoadResourceModule(u"UIRESTEST.DLL"), 1);
  struct Case {
    int alignment;
    POINT at;
  } cases[] = {{kAlignCentre, {3, 2}}, {kAlignVerticalCentre, {0, 2}}, {kAlignHorizontalCentre, {3, 0}}};
  // The room left is 11 - 4 = 7 across and 7 - 2 = 5 down; halved as integers, that gives the
  // offsets 3 and 2. A direction that is not centred stays at 0.
  for (const Case& c : cases) {
    // A new control for each alignment, so no pixels of an earlier drawing remain.
    HWND control = Canvas();
    DrawControlBitmap(control, kPicture, 0, c.alignment, kDrawPlain);
    EXPECT_EQ(Pixels(control), Expected(kGround, c.at, kPicturePixels)) << "alignment " << c.alignment;
    DestroyWindow(control);
  }
}

TEST_F(UIResourcesTest, ButtonFaceReplacesTheTopLeftRegion) {
  ASSERT_EQ(LoadResourceModule(u"UIRESTEST.DLL"), 1);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  HWND control = Canvas();
  DrawControlBitmap(control, kPicture, 0, kAlignCentre, kDrawOnButtonFace);
  // The whole client area takes the face; the red pixel apart from the region keeps its red.
  std::vector<COLORREF> picture = {face, face,  kBlue, kGreen,  //
                                   face, kBlue, kBlue, kRed};
  EXPECT_EQ(Pixels(control), Expected(face, POINT{3, 2}, picture));
}

TEST_F(UIResourcesTest, TransparentBitmapShowsTheWindowWhereTheMaskIsWhite) {
  ASSERT_EQ(LoadResourceModule(u"UIRESTEST.DLL"), 1);
  HWND control = Canvas();
  // Placed at 40, clear of the first control, which spans 20 to 31, so the two drawings cannot
  // touch.
  HWND built = Canvas(40);
  // Counted after both canvases exist, so a difference at the end can only come from the two
  // drawings.
  const size_t objectsBefore = GdiHostLiveObjects();
  // The given mask alone decides what is hidden: column 0 disappears, while the red pixel at (1,
  // 0) stays although it belongs to the corner region.
  DrawControlBitmap(control, kPicture, kColumnMask, kAlignCentre, kDrawTransparent);
  std::vector<COLORREF> withMask = {kGround, kRed,  kBlue, kGreen,  //
                                    kGround, kBlue, kBlue, kRed};
  EXPECT_EQ(Pixels(control), Expected(kGround, POINT{3, 2}, withMask)) << "the given mask";

  // With the mask id 0 the mask comes from the picture itself. The three red pixels of the corner
  // region let the window through, and the separate red one at (3, 1) is drawn.
  DrawControlBitmap(built, kPicture, 0, kAlignVerticalCentre, kDrawTransparent);
  std::vector<COLORREF> withBuiltMask = {kGround, kGround, kBlue, kGreen,  //
                                         kGround, kBlue,   kBlue, kRed};
  EXPECT_EQ(Pixels(built), Expected(kGround, POINT{0, 2}, withBuiltMask)) << "the mask built from the key colour";
  EXPECT_EQ(GdiHostLiveObjects(), objectsBefore) << "every object is released";
}

TEST_F(UIResourcesTest, DrawingIsSkippedWhenABitmapDoesNotLoad) {
  ASSERT_EQ(LoadResourceModule(u"UIRESTEST.DLL"), 1);
  const std::vector<COLORREF> untouched(77, kGround);
  struct Case {
    UINT bitmap;
    UINT mask;
    int mode;
  } cases[] = {{kMissing, 0, kDrawPlain},
               {kMissing, 0, kDrawOnButtonFace},
               {kMissing, kColumnMask, kDrawTransparent},
               {kPicture, kMissing, kDrawTransparent}};
  // In the last case the picture does load and only its mask is missing. Even then nothing may be
  // drawn, not the bare picture either.
  for (const Case& c : cases) {
    HWND control = Canvas();
    DrawControlBitmap(control, c.bitmap, c.mask, kAlignCentre, c.mode);
    EXPECT_EQ(Pixels(control), untouched) << "bitmap " << c.bitmap << " mask " << c.mask << " mode " << c.mode;
    DestroyWindow(control);
  }
}

}  // namespace
