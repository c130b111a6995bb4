// The preview's picture: the sheet and its pages in logical units (dots of the paper) on an
// isotropic mapping of the control, the arrow, the mirroring and the paper label in pixels.
// Every GDI object is made for one drawing and deleted after it.
#include "os/win32/resources.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/document/preview.h"
#include "ui/pages/framework/ui_resources.h"

#include <algorithm>
#include <string>

namespace {

// Paints the captured settings as a small printed sheet and records where the page area and the
// label ended up, for the clicks. Draw lays the sheet out, maps the paper's dots onto the control
// and lets DrawSheet draw the pages and then the marks. It then drops the mapping, because the
// arrow, the mirroring and the label work in pixels. The label comes last, since it is placed by
// the page area recorded just before. Colours of the printed sheet pass through Shown, which
// applies the negative and toner-saving settings.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kTextGrey = RGB(128, 128, 128);
constexpr COLORREF kStarBlue = RGB(64, 64, 255);
constexpr COLORREF kStarGrey = RGB(64, 64, 64);
// The page numbers' blue, as the COLORREF 0xFF0000.
constexpr COLORREF kNumberBlue = 0xFF0000;
constexpr COLORREF kBars[4] = {RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
constexpr COLORREF kGreyBars[4] = {RGB(117, 117, 117), RGB(243, 243, 243), RGB(204, 204, 204), RGB(64, 64, 64)};
constexpr int32_t kLabelPaddingX = 4;
constexpr int32_t kLabelPaddingY = 2;

// A pen or brush selected for a scope, deleted after it.
class Selection {
 public:
  // A null object, from a failed creation, selects nothing and leaves old_ null, so the destructor
  // has nothing to undo. Stock objects are passed with owned as false, since they are not this
  // scope's to delete.
  Selection(HDC dc, HGDIOBJ object, bool owned = true)
      : dc_(dc), object_(object), owned_(owned), old_(object ? SelectObject(dc, object) : nullptr) {}
  ~Selection() {
    // The old object goes back first, because GDI does not delete a pen or brush that is still
    // selected.
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (owned_ && object_ != nullptr) DeleteObject(object_);
  }
  // A copy would restore and delete the same object a second time.
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  bool owned_;
  HGDIOBJ old_;
};

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (brush == nullptr) return;
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Frame(HDC dc, const RECT& rect, COLORREF colour, INT style = PS_SOLID) {
  // Width 0 gives a line one pixel wide under any mapping, which the dotted style also needs:
  // wider pens draw solid.
  Selection pen(dc, CreatePen(style, 0, colour));
  Selection brush(dc, GetStockObject(NULL_BRUSH), false);
  Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void Line(HDC dc, const GPreviewLine& line) {
  MoveToEx(dc, line.from.x, line.from.y, nullptr);
  LineTo(dc, line.to.x, line.to.y);
}

RECT Inset(const RECT& r, int32_t by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Measures in the font selected at the moment and in the units of the current mapping, so callers
// select their font first.
SIZE TextSize(HDC dc, const std::u16string& text) {
  SIZE size{0, 0};
  if (!text.empty()) GetTextExtentPoint32W(dc, text.data(), INT(text.size()), &size);
  return size;
}

// Draws the bitmap at the pixel with the mask's black pixels showing it and its white ones
// leaving what is under it.
void DrawMaskedBitmap(HDC dc, POINT at, UINT bitmapId, UINT maskId) {
  HBITMAP image = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(bitmapId));
  HBITMAP mask = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(maskId));
  HDC imageDc = CreateCompatibleDC(dc);
  HDC maskDc = CreateCompatibleDC(dc);
  BITMAP info{};
  // Draws only when all four objects exist; the clean-up below tests each one separately, because
  // some may have been made and others not.
  if (image != nullptr && mask != nullptr && imageDc != nullptr && maskDc != nullptr &&
      GetObjectW(image, sizeof info, &info) != 0) {
    HGDIOBJ oldImage = SelectObject(imageDc, image);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // When a monochrome bitmap is copied to a colour surface, its 0 bits take the text colour and
    // its 1 bits the background colour. Black and white therefore turn the mask into all zeros and
    // all ones.
    const COLORREF oldText = SetTextColor(dc, kBlack);
    const COLORREF oldBack = SetBkColor(dc, kWhite);
    // XOR, AND, XOR. With 0x0F on the surface and 0x33 in the image the first step gives 0x3C.
    // Under a black mask pixel the AND gives 0 and the last XOR leaves the image's 0x33; under a
    // white one 0x3C stays and the last XOR brings back 0x0F.
    BitBlt(dc, at.x, at.y, info.bmWidth, info.bmHeight, imageDc, 0, 0, SRCINVERT);
    BitBlt(dc, at.x, at.y, info.bmWidth, info.bmHeight, maskDc, 0, 0, SRCAND);
    BitBlt(dc, at.x, at.y, info.bmWidth, info.bmHeight, imageDc, 0, 0, SRCINVERT);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(imageDc, oldImage);
    SelectObject(maskDc, oldMask);
  }
  if (imageDc != nullptr) DeleteDC(imageDc);
  if (maskDc != nullptr) DeleteDC(maskDc);
  if (image != nullptr) DeleteObject(image);
  if (mask != nullptr) DeleteObject(mask);
}

// Exchanges the pixel columns of the rectangle, left for right.
void MirrorColumns(HDC dc, const RECT& area) {
  const INT width = area.right - area.left;
  const INT height = area.bottom - area.top;
  if (width <= 1 || height <= 0) return;
  HDC copyDc = CreateCompatibleDC(dc);
  HBITMAP copy = CreateCompatibleBitmap(dc, width, height);
  if (copyDc != nullptr && copy != nullptr) {
    HGDIOBJ old = SelectObject(copyDc, copy);
    BitBlt(copyDc, 0, 0, width, height, dc, area.left, area.top, SRCCOPY);
    // Reads from the copy, since the left columns would otherwise be overwritten before they are
    // read. For an area from 10 to 14, copy column 0 goes to 13 and column 3 to 10. The
    // coordinates are pixels, so the mapping must be gone by now.
    for (INT x = 0; x < width; ++x) BitBlt(dc, area.right - 1 - x, area.top, 1, height, copyDc, x, 0, SRCCOPY);
    SelectObject(copyDc, old);
  }
  if (copyDc != nullptr) DeleteDC(copyDc);
  if (copy != nullptr) DeleteObject(copy);
}

}  // namespace

// For the colours of the printed sheet only; the label and the button face belong to the interface
// and keep their own.
COLORREF GPreviewWrapper::Shown(COLORREF colour) const {
  return PreviewColour(colour, settings_.inverted, settings_.lighter);
}

void GPreviewWrapper::Draw(const DRAWITEMSTRUCT& item) {
  const RECT control = item.rcItem;
  const INT width = control.right - control.left;
  const INT height = control.bottom - control.top;
  // Emptied first, so that an early return leaves nothing to click from the previous drawing.
  pageAreaPixels_ = labelRect_ = RECT{0, 0, 0, 0};
  HDC target = item.hDC;
  if (target == nullptr || width <= 0 || height <= 0) return;
  FillButtonFace(target, control);
  const GPreviewLayout layout = LayOut(width, height);
  // No medium for the paper nor for Letter: an empty control, nothing to click.
  if (layout.pages.empty()) return;

  // Mirrored printing is drawn aside first, so that the page area can be turned over before
  // anyone sees it.
  HDC dc = target;
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  POINT origin{control.left, control.top};
  if (settings_.mirrored) {
    memory = CreateCompatibleDC(target);
    // If the memory context or its bitmap cannot be made, dc stays the target and the sheet is
    // drawn directly, unmirrored.
    bitmap = memory != nullptr ? CreateCompatibleBitmap(target, width, height) : nullptr;
    if (bitmap != nullptr) {
      oldBitmap = SelectObject(memory, bitmap);
      // Brings along the button face already filled in, because the sheet does not cover the whole
      // bitmap and all of it is copied back.
      BitBlt(memory, 0, 0, width, height, target, control.left, control.top, SRCCOPY);
      dc = memory;
      origin = POINT{0, 0};
    }
  }

  const INT saved = SaveDC(dc);
  SetMapMode(dc, MM_ISOTROPIC);
  // An isotropic mapping needs the window extent before the viewport extent, as GDI then shrinks
  // the viewport to keep the scales equal. With an extent of 10200 in a control of 120 by 100
  // pixels, the smaller side decides: a sheet 5100 dots wide becomes 50 pixels.
  SetWindowExtEx(dc, layout.extent, layout.extent, nullptr);
  SetViewportExtEx(dc, width, height, nullptr);
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
  POINT corners[2] = {{layout.pageArea.left, layout.pageArea.top}, {layout.pageArea.right, layout.pageArea.bottom}};
  // Must happen before RestoreDC, while the mapping that turns dots into pixels is still in force.
  LPtoDP(dc, corners, 2);
  const RECT area{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  DrawSheet(dc, layout);
  RestoreDC(dc, saved);
  // Drawn in pixels after the mapping is dropped, but before the mirroring, so that what lies in
  // the page area is turned over with the pages.
  if (layout.arrowBitmap != 0)
    DrawMaskedBitmap(dc, ArrowOrigin(area, ArrowSize(layout), layout.arrowAtLeft), layout.arrowBitmap,
                     kArrowMaskBitmap);

  // The aside bitmap starts at 0,0 while the click areas refer to the target: for a control at 5,3
  // the shift is 5,3. Drawn directly, the origin is the control's own corner and the shift is 0.
  const POINT shift{control.left - origin.x, control.top - origin.y};
  pageAreaPixels_ = RECT{area.left + shift.x, area.top + shift.y, area.right + shift.x, area.bottom + shift.y};
  if (dc == memory) {
    // Only the page area is turned over, so the sheet keeps its place in the control.
    MirrorColumns(memory, area);
    BitBlt(target, control.left, control.top, width, height, memory, 0, 0, SRCCOPY);
  }
  if (oldBitmap != nullptr) SelectObject(memory, oldBitmap);
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  // Goes to the target after the copy back, so it is neither mirrored nor covered.
  DrawLabel(target, control);
}

SIZE GPreviewWrapper::ArrowSize(const GPreviewLayout& layout) const {
  RECT bitmap{0, 0, 0, 0};
  GetBitmapRect(layout.arrowBitmap, bitmap);
  return SIZE{bitmap.right, bitmap.bottom};
}

void GPreviewWrapper::DrawSheet(HDC dc, const GPreviewLayout& layout) {
  {
    Selection pen(dc, CreatePen(PS_SOLID, 0, Shown(kBlack)));
    Selection brush(dc, CreateSolidBrush(Shown(kWhite)));
    Rectangle(dc, layout.sheet.left, layout.sheet.top, layout.sheet.right, layout.sheet.bottom);
  }
  // Keeps text from painting a box behind itself and the gaps of dotted lines from being filled.
  // DrawPageNumber and the fold line rely on it.
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < layout.pages.size(); ++i) {
    if (settings_.simpleLayout) {
      DrawSimplePage(dc, layout, i);
    } else {
      DrawPage(dc, layout, i);
    }
  }
  // After the pages, whose white filling would otherwise cover the marks.
  DrawMarks(dc, layout);
}

bool GPreviewWrapper::CarriesWatermark(const GPreviewLayout& layout, size_t index) const {
  if (!settings_.watermark.shown) return false;
  // The index counts from 0, so a booklet's 1 is the page that DrawPage numbers 2.
  const size_t first = layout.booklet ? 1 : 0;
  return index == first || !settings_.watermarkFirstPageOnly;
}

void GPreviewWrapper::DrawPage(HDC dc, const GPreviewLayout& layout, size_t index) {
  const RECT& page = layout.pages[index];
  const int number = int(index) + 1;
  if (layout.otherSize) {
    // The frames are drawn before the clipping starts, and the white filling is inset by one unit,
    // so it does not paint over the page's own outline.
    Frame(dc, page, Shown(kTextGrey), PS_DOT);
    Frame(dc, layout.pageArea, Shown(kBlack));
  }
  if (settings_.pageBorders && layout.pages.size() > 1 && !layout.booklet) Frame(dc, page, Shown(kBlack));

  const INT saved = SaveDC(dc);
  const RECT inside = Inset(page, layout.unit);
  // Keeps a long or slanted watermark within its own page; the RestoreDC at the end lifts the
  // clipping for the next page.
  IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  Fill(dc, inside, Shown(kWhite));
  // The first page of a booklet is its cover: a short text.
  const int32_t paragraphs = layout.booklet && number == 1 ? 2 : 0;
  for (const RECT& line : PageTextLines(page, layout.pageMargin, layout.lineSpacing, layout.unit, paragraphs)) {
    Fill(dc, line, Shown(kTextGrey));
  }
  if (number == (layout.booklet ? 2 : 1)) DrawPicture(dc, layout, page);
  // The order is the stacking: the watermark lies over the text lines and the picture, the page
  // number over everything.
  if (CarriesWatermark(layout, index)) DrawWatermark(dc, layout, page);
  if (ShowsPageNumbers(layout)) DrawPageNumber(dc, layout, page, number);
  RestoreDC(dc, saved);
}

void GPreviewWrapper::DrawSimplePage(HDC dc, const GPreviewLayout& layout, size_t index) {
  const RECT& page = layout.pages[index];
  const INT saved = SaveDC(dc);
  const RECT inside = Inset(page, layout.unit);
  IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  Fill(dc, inside, Shown(kWhite));
  const int32_t width = page.right - page.left;
  const int32_t height = page.bottom - page.top;
  const int32_t spacing = layout.lineSpacing;
  // Half the spacing, but at least one unit so that the lines do not vanish: with a unit of 60, a
  // spacing of 200 gives 100 and one of 80 gives 60.
  const int32_t thickness = std::max(spacing / 2, layout.unit);
  // The return address at the top left, the address from two fifths down.
  for (int i = 0; i < 3; ++i) {
    const int32_t x = page.left + layout.pageMargin;
    const int32_t y = page.top + layout.pageMargin + i * spacing;
    Fill(dc, RECT{x, y, x + width / 4, y + thickness}, Shown(kTextGrey));
  }
  for (int i = 0; i < 4; ++i) {
    // Multiplied before dividing, to lose nothing to rounding. On a page 5000 by 2000 the address
    // starts 2000 across and 800 down, and each line is 1666 long.
    const int32_t x = page.left + width * 2 / 5;
    const int32_t y = page.top + height * 2 / 5 + i * spacing;
    Fill(dc, RECT{x, y, x + width / 3, y + thickness}, Shown(kTextGrey));
  }
  if (CarriesWatermark(layout, index)) DrawWatermark(dc, layout, page);
  RestoreDC(dc, saved);
}

void GPreviewWrapper::DrawPicture(HDC dc, const GPreviewLayout& layout, const RECT& page) {
  const GPreviewPicture picture = PagePicture(page, layout.pageMargin);
  // Clears the text lines under the picture, which were drawn before it.
  Fill(dc, picture.square, Shown(kWhite));
  {
    const COLORREF star = Shown(settings_.grey ? kStarGrey : kStarBlue);
    Selection pen(dc, CreatePen(PS_SOLID, 0, star));
    Selection brush(dc, CreateSolidBrush(star));
    Polygon(dc, picture.star, 12);
  }
  // One index picks the colour in either table, so both must keep the same order.
  for (int i = 0; i < 4; ++i) Fill(dc, picture.bars[i], Shown(settings_.grey ? kGreyBars[i] : kBars[i]));
  // A single frame runs from the first bar's top left to the last bar's bottom right, which needs
  // the bars in order from left to right.
  Frame(dc, RECT{picture.bars[0].left, picture.bars[0].top, picture.bars[3].right, picture.bars[3].bottom},
        Shown(kBlack));
}

void GPreviewWrapper::DrawPageNumber(HDC dc, const GPreviewLayout& layout, const RECT& page, int number) {
  LOGFONTW font{};
  // A negative height asks for the height of the characters without the internal leading.
  font.lfHeight = -PageNumberHeight(settings_.resolution, page, layout.sheet, layout.largeBooklet);
  font.lfWeight = FW_BOLD;
  const std::u16string face = u"Arial";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  Selection selected(dc, CreateFontIndirectW(&font));
  const std::string digits = std::to_string(number);
  const std::u16string text(digits.begin(), digits.end());
  const SIZE size = TextSize(dc, text);
  const INT x = (page.left + page.right) / 2 - size.cx / 2;
  const INT y = (page.top + page.bottom) / 2 - size.cy / 2;
  const INT unit = layout.unit;
  // Two white copies, offset to the upper left and lower right, give the blue digits an edge that
  // stands out from the text lines.
  SetTextColor(dc, Shown(kWhite));
  TextOutW(dc, x - unit, y - unit, text.data(), INT(text.size()));
  TextOutW(dc, x + unit, y + unit, text.data(), INT(text.size()));
  SetTextColor(dc, Shown(kNumberBlue));
  TextOutW(dc, x, y, text.data(), INT(text.size()));
}

void GPreviewWrapper::DrawWatermark(HDC dc, const GPreviewLayout& layout, const RECT& page) {
  const GPreviewWatermark& w = settings_.watermark;
  if (w.message.empty()) return;
  const RECT& sheet = layout.sheet;
  // The diagonal comes from the sheet's sides, not the page's, so the pages of one sheet all carry
  // the same slant.
  const int32_t angle = w.angleMode == 1 ? DiagonalAngle(sheet.right - sheet.left, sheet.bottom - sheet.top) : w.angle;
  LOGFONTW font{};
  font.lfHeight = -PageTextHeight(w.points, settings_.resolution, page, sheet, layout.largeBooklet);
  font.lfWeight = w.style == 1 || w.style == 3 ? FW_BOLD : FW_NORMAL;
  font.lfItalic = w.style == 2 || w.style == 3 ? 1 : 0;
  font.lfOutPrecision = OUT_TT_PRECIS;
  // The escapement is in tenths of a degree: 45 degrees become 450.
  font.lfEscapement = angle * 10;
  font.lfCharSet = BYTE(w.charSet);
  // At most LF_FACESIZE - 1 characters are copied, so that the zero of the cleared structure still
  // ends a long name.
  std::copy_n(w.face.begin(), std::min<size_t>(w.face.size(), LF_FACESIZE - 1), font.lfFaceName);
  Selection selected(dc, CreateFontIndirectW(&font));
  // The extent is that of the text lying flat, whatever the escapement, so WatermarkStart needs
  // the angle as well to find the starting point.
  const SIZE size = TextSize(dc, w.message);
  const POINT centre{(page.left + page.right) / 2, (page.top + page.bottom) / 2};
  const POINT start = WatermarkStart(centre, size, angle);
  const COLORREF colour = Shown(WatermarkColour(w.colour, w.shade));
  SetBkMode(dc, TRANSPARENT);
  if (GetDeviceCaps(dc, BITSPIXEL) == 8) {
    // A palette display has no exact colour for the text: the page is inverted with the colour
    // around black text, which leaves the text in the colour and the page as it was.
    Selection brush(dc, CreateSolidBrush(colour));
    PatBlt(dc, page.left, page.top, page.right - page.left, page.bottom - page.top, PATINVERT);
    SetTextColor(dc, kBlack);
    TextOutW(dc, start.x, start.y, w.message.data(), INT(w.message.size()));
    // The second inversion cancels the first wherever no text was drawn; a text pixel went from 0
    // to the colour.
    PatBlt(dc, page.left, page.top, page.right - page.left, page.bottom - page.top, PATINVERT);
    return;
  }
  SetTextColor(dc, colour);
  TextOutW(dc, start.x, start.y, w.message.data(), INT(w.message.size()));
}

void GPreviewWrapper::DrawMarks(HDC dc, const GPreviewLayout& layout) {
  // The output accessory has no mark of its own in this picture.
  if (!layout.combMarks.empty()) {
    Selection pen(dc, CreatePen(PS_SOLID, 0, Shown(kBlack)));
    for (const GPreviewLine& mark : layout.combMarks) Line(dc, mark);
  }
  if (layout.hasFold) {
    Selection pen(dc, CreatePen(PS_DOT, 0, Shown(kTextGrey)));
    Line(dc, layout.fold);
  }
  if (layout.hasStaple) {
    // Unlike the thin pens above, this width is in dots of the paper and scales with the mapping.
    Selection pen(dc, CreatePen(PS_SOLID, 2 * layout.unit, Shown(kBlack)));
    Line(dc, layout.staple);
  }
}

void GPreviewWrapper::DrawLabel(HDC dc, const RECT& control) {
  const RWWString description = Feature()->GetPaperSize()->Describe(1);
  const std::u16string text = description.std();
  Selection font(dc, GetStockObject(DEFAULT_GUI_FONT), false);
  const SIZE size = TextSize(dc, text);
  // Measured in the font just selected and kept for the clicks that switch the units.
  labelRect_ = LabelBox(pageAreaPixels_, control, size);
  // System tooltip colours, used as they are, so a negative or lighter print does not alter the
  // label.
  Fill(dc, labelRect_, GetSysColor(COLOR_INFOBK));
  HBRUSH black = CreateSolidBrush(kBlack);
  if (black != nullptr) {
    FrameRect(dc, &labelRect_, black);
    DeleteObject(black);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  if (!text.empty()) {
    TextOutW(dc, labelRect_.left + kLabelPaddingX, labelRect_.top + kLabelPaddingY, text.data(), INT(text.size()));
  }
}
