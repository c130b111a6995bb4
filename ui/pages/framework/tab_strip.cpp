// The owner-drawn tab strip: measuring, selecting and drawing its tabs.
#include "ui/pages/framework/tab_strip.h"

#include <string>

namespace {

// A DC with the dialog font selected, for measuring.
class MeasuringDc {
 public:
  // A null window gives the screen's DC, so texts can be measured outside any drawing message.
  MeasuringDc() : dc_(GetDC(nullptr)) {
    if (dc_ != nullptr) previous_ = SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT));
  }
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;
  ~MeasuringDc() {
    if (dc_ == nullptr) return;
    // The DC gets its own font back before it is released.
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    ReleaseDC(nullptr, dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

SIZE Extent(HDC dc, const std::u16string& text) {
  SIZE size{0, 0};
  // Without a DC or text the extent stays 0 by 0.
  if (dc != nullptr && !text.empty()) GetTextExtentPoint32W(dc, text.data(), INT(text.size()), &size);
  return size;
}

// LineTo leaves out the end point, so callers pass an end one pixel beyond the last one drawn. The
// pen is selected out before it is deleted, as GDI requires.
void Line(HDC dc, COLORREF colour, LONG x1, LONG y1, LONG x2, LONG y2) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  if (pen == nullptr) return;
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, previous);
  DeleteObject(pen);
}

}  // namespace

void GTabStrip::Init(HWND dialog, int16_t control) {
  dialog_ = dialog;
  control_ = control;
  count_ = 0;
  selected_ = 0;
  // Without the control the rectangle stays empty, GetTabRect then cuts every tab to nothing and
  // DrawTab skips it.
  client_ = RECT{0, 0, 0, 0};
  HWND strip = GetDlgItem(dialog, control);
  if (strip != nullptr) GetClientRect(strip, &client_);
}

LONG GTabStrip::Measure(const RWWString& text) const {
  MeasuringDc measuring;
  // Four spaces' width is the padding around the text.
  LONG width = Extent(measuring.dc(), text.std()).cx + Extent(measuring.dc(), u"    ").cx;
  return width < kMinTabWidth ? kMinTabWidth : width;
}

LONG GTabStrip::GetTabHeight() const {
  MeasuringDc measuring;
  // Integer arithmetic: a text 13 pixels high gives 39 / 2 = 19, plus 2 is 21.
  return Extent(measuring.dc(), u"Ag").cy * 3 / 2 + 2;
}

int16_t GTabStrip::AddTab(const RWWString& text) {
  if (count_ < kMaxTabs) {
    texts_[count_] = text;
    widths_[count_] = Measure(text);
    ++count_;
  }
  return int16_t(count_ - 1);
}

void GTabStrip::RemoveTab(int16_t index) {
  if (index < 0 || index >= count_) return;
  for (int16_t i = index; i + 1 < count_; ++i) {
    texts_[i] = texts_[i + 1];
    widths_[i] = widths_[i + 1];
  }
  --count_;
  texts_[count_] = RWWString();
  widths_[count_] = 0;
  // A later tab moved down one place; the selection follows it, and the removed one gives way
  // to the first.
  if (index == selected_)
    selected_ = 0;
  else if (index < selected_)
    --selected_;
}

void GTabStrip::SetTabText(int16_t index, const RWWString& text) {
  if (index < 0 || index >= count_) return;
  texts_[index] = text;
  widths_[index] = Measure(text);
}

// Changes the selection without a repaint, unlike Next and Previous.
void GTabStrip::Select(int16_t index) {
  if (index < 0 || index >= count_) return;
  selected_ = index;
}

void GTabStrip::Redraw() const {
  HWND strip = GetDlgItem(dialog_, control_);
  if (strip != nullptr) InvalidateRect(strip, nullptr, FALSE);
}

void GTabStrip::Next() {
  if (selected_ + 1 >= count_) return;
  ++selected_;
  Redraw();
}

void GTabStrip::Previous() {
  if (selected_ <= 0) return;
  --selected_;
  Redraw();
}

int16_t GTabStrip::HitTest() {
  HWND strip = GetDlgItem(dialog_, control_);
  POINT point{0, 0};
  // Uses the pointer's position at this moment; when it can't be had, the selection stays.
  if (strip == nullptr || !GetCursorPos(&point) || !ScreenToClient(strip, &point)) return selected_;
  // The selected tab overlaps its neighbours by two pixels, and there the left tab wins. The loop
  // must end at the hit, because changing selected_ moves the rectangles.
  for (int16_t i = 0; i < count_; ++i) {
    RECT r = GetTabRect(i);
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
      selected_ = i;
      break;
    }
  }
  return selected_;
}

RECT GTabStrip::GetTabRect(int16_t index) const {
  if (index < 0 || index >= count_) return RECT{0, 0, 0, 0};
  bool selected = index == selected_;
  // The selected tab is two pixels larger at the left, top and right. With widths 50 and 60 and
  // tab 0 selected, tab 0 spans 0 to 54 and tab 1 spans 52 to 112.
  LONG left = selected ? 0 : 2;
  for (int16_t i = 0; i < index; ++i) left += widths_[i];
  LONG right = left + widths_[index] + (selected ? 4 : 0);
  LONG edge = client_.right - (selected ? 0 : 2);
  if (right > edge) right = edge;
  return RECT{left, selected ? 0 : 2, right, GetTabHeight()};
}

// Needs the dialog font already selected into the DC, as DrawItem does, so that the text matches
// the widths Measure stored.
void GTabStrip::DrawTab(HDC dc, int16_t index, bool focus) const {
  RECT r = GetTabRect(index);
  // A tab lying wholly beyond the strip's right edge has no width left.
  if (r.right <= r.left) return;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  if (face != nullptr) {
    FillRect(dc, &r, face);
    DeleteObject(face);
  }
  COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  Line(dc, GetSysColor(COLOR_BTNSHADOW), r.right - 2, r.top + 1, r.right - 2, r.bottom);
  // The black edge starts one pixel lower, which rounds the corner.
  Line(dc, RGB(0, 0, 0), r.right - 1, r.top + 2, r.right - 1, r.bottom);
  Line(dc, highlight, r.left, r.bottom - 1, r.left, r.top + 2);
  Line(dc, highlight, r.left, r.top + 2, r.left + 2, r.top);
  Line(dc, highlight, r.left + 2, r.top, r.right - 2, r.top);
  // The selected tab gets no bottom line, so it looks open towards the page below.
  if (index != selected_) Line(dc, highlight, r.left, r.bottom - 1, r.right, r.bottom - 1);

  std::u16string text = texts_[index].std();
  // Three pixels are kept free on each side; a text that is still too wide loses characters from
  // its end.
  LONG room = widths_[index] - 6;
  while (!text.empty() && Extent(dc, text).cx > room) text.pop_back();
  if (!text.empty()) {
    INT mode = SetBkMode(dc, TRANSPARENT);
    COLORREF colour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    LONG x = r.left + (r.right - r.left - Extent(dc, text).cx) / 2;
    TextOutW(dc, x, r.top + 3, text.data(), INT(text.size()));
    SetTextColor(dc, colour);
    SetBkMode(dc, mode);
  }
  if (focus) {
    RECT inner{r.left + 3, r.top + 3, r.right - 3, r.bottom - 2};
    DrawFocusRect(dc, &inner);
  }
}

// Draws no top edge, the side where the tab row meets the frame.
void GTabStrip::DrawFrame(HDC dc, const RECT& r) const {
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  Line(dc, shadow, r.right - 2, r.top, r.right - 2, r.bottom - 2);
  Line(dc, shadow, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2);
  Line(dc, RGB(0, 0, 0), r.right - 1, r.top, r.right - 1, r.bottom);
  Line(dc, RGB(0, 0, 0), r.left, r.bottom - 1, r.right, r.bottom - 1);
  Line(dc, highlight, r.left, r.top, r.left, r.bottom - 1);
}

void GTabStrip::DrawItem(const DRAWITEMSTRUCT& item, int tabs) {
  HDC dc = item.hDC;
  if (dc == nullptr) return;
  if (!tabs) return DrawFrame(dc, item.rcItem);
  // The DC belongs to the sender of the message, so its font is put back at the end.
  HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // The selected tab comes last, to lie over the edges of its neighbours.
  for (int16_t i = 0; i < count_; ++i) {
    if (i != selected_) DrawTab(dc, i, false);
  }
  // An empty strip has selected_ 0 and count_ 0, so nothing is drawn.
  if (selected_ < count_) DrawTab(dc, selected_, (item.itemState & ODS_FOCUS) != 0);
  if (font != nullptr) SelectObject(dc, font);
}
