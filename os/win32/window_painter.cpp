// The painter: a window tree drawn into its top-level window's bitmap, in a plain style,
// through window DCs.  Each top-level window keeps a 32-bit bitmap of its size; a child's DC
// is its client area inside that bitmap.  Controls are read through their messages (texts,
// checks, items, selections, scroll positions), so a subclassed control is painted with what
// it answers.  Hidden windows are left out with their children; owner-drawn buttons are drawn
// by their parents through WM_DRAWITEM; children are painted after their parent, the first
// child last, since it lies on top.
#include "os/win32/window_table.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kTrack = RGB(224, 224, 224);
constexpr LONG kCheckBox = 13;
constexpr LONG kTextGap = 4;
// BS_MULTILINE: a button's label wraps into lines that fit its width.
constexpr DWORD kMultiLine = 0x2000;

void Fill(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Frame(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

// A filled triangle pointing up or down, centred in the rectangle.
void Arrow(HDC dc, const RECT& rect, bool up, COLORREF color) {
  LONG cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  LONG half = std::max<LONG>(1, std::min(rect.right - rect.left, rect.bottom - rect.top) / 4);
  POINT points[3] = {{cx - half, up ? cy + half / 2 : cy - half / 2},
                     {cx + half, up ? cy + half / 2 : cy - half / 2},
                     {cx, up ? cy - half / 2 - 1 : cy + half / 2 + 1}};
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Polygon(dc, points, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

enum class Align { kLeft, kCenter, kRight };

// The text in one line, vertically centred in the rectangle unless `top` is set.
void Text(HDC dc, const std::u16string& text, const RECT& rect, Align align, COLORREF color, bool top = false) {
  if (text.empty()) return;
  SIZE extent{0, 0};
  GetTextExtentPoint32W(dc, text.data(), INT(text.size()), &extent);
  LONG x = rect.left;
  if (align == Align::kCenter) x = (rect.left + rect.right - extent.cx) / 2;
  if (align == Align::kRight) x = rect.right - extent.cx;
  LONG y = top ? rect.top : (rect.top + rect.bottom - extent.cy) / 2;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  ExtTextOutW(dc, x, y, ETO_CLIPPED, &rect, text.data(), UINT(text.size()), nullptr);
}

// The text broken into lines that fit the width, at spaces and at line breaks ("\r\n" or
// "\n"), as a word-wrapping static shows it; a word wider than the line is cut by the clip.
std::vector<std::u16string> WrappedLines(HDC dc, const std::u16string& text, LONG width) {
  std::vector<std::u16string> lines;
  auto fits = [dc, width](const std::u16string& line) {
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, line.data(), INT(line.size()), &extent);
    return extent.cx <= width;
  };
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    std::u16string paragraph = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.pop_back();
    std::u16string line;
    size_t at = 0;
    while (at < paragraph.size()) {
      size_t space = paragraph.find(u' ', at);
      const std::u16string word =
          paragraph.substr(at, space == std::u16string::npos ? std::u16string::npos : space - at);
      const std::u16string longer = line.empty() ? word : line + u' ' + word;
      if (line.empty() || fits(longer)) {
        line = longer;
      } else {
        lines.push_back(line);
        line = word;
      }
      if (space == std::u16string::npos) break;
      at = space + 1;
      while (at < paragraph.size() && paragraph[at] == u' ') ++at;
    }
    lines.push_back(line);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return lines;
}

// A static's text from its top: word-wrapped for the left, centred and right kinds, one line
// for the others.
void StaticText(HDC dc, const std::u16string& text, const RECT& rect, Align align, COLORREF color, bool wrap) {
  if (!wrap) return Text(dc, text, rect, align, color, true);
  SIZE line{0, 0};
  GetTextExtentPoint32W(dc, u"Ag", 2, &line);
  LONG y = rect.top;
  for (const std::u16string& part : WrappedLines(dc, text, rect.right - rect.left)) {
    if (y >= rect.bottom) break;
    Text(dc, part, RECT{rect.left, y, rect.right, std::min(rect.bottom, y + line.cy)}, align, color, true);
    y += line.cy;
  }
}

// A label as shown: "&" marks the next letter as the control's key and is not drawn; "&&"
// shows one.
std::u16string Label(const std::u16string& text) {
  std::u16string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    shown.push_back(text[i]);
  }
  return shown;
}

// Whether a static breaks its text into lines: the left, centred and right kinds do, unless
// they compact a path into one line.
bool StaticWraps(const Window& window) {
  return (window.style & 0x1F) <= SS_RIGHT && !(window.style & SS_PATHELLIPSIS);
}

// A static's text as it shows it in its width: without its key mark unless it takes no
// prefix, and a path compacted to fit when it asks so.
std::u16string StaticShown(HDC dc, const Window& window) {
  const std::u16string text = (window.style & SS_NOPREFIX) ? window.text : Label(window.text);
  if (!(window.style & SS_PATHELLIPSIS)) return text;
  return UserHostCompactPath(dc, text, window.ClientRect().right);
}

COLORREF TextColor(const Window& window) { return window.Enabled() ? kBlack : GetSysColor(COLOR_GRAYTEXT); }

// A check box's or radio button's label beside its box: one line, or with BS_MULTILINE the
// lines it wraps into, the block centred down the control.
void BoxLabel(HDC dc, const Window& window, const RECT& client, COLORREF ink) {
  const RECT area{kCheckBox + kTextGap, 0, client.right, client.bottom};
  if (!(window.style & kMultiLine)) return Text(dc, Label(window.text), area, Align::kLeft, ink);
  SIZE line{0, 0};
  GetTextExtentPoint32W(dc, u"Ag", 2, &line);
  const std::vector<std::u16string> lines = WrappedLines(dc, Label(window.text), area.right - area.left);
  const LONG top = std::max<LONG>(0, (client.bottom - LONG(lines.size()) * line.cy) / 2);
  StaticText(dc, Label(window.text), RECT{area.left, top, area.right, area.bottom}, Align::kLeft, ink, true);
}

void PaintButton(HDC dc, const Window& window) {
  RECT client = window.ClientRect();
  DWORD kind = window.style & BS_TYPEMASK;
  auto state = UINT(SendMessageW(window.handle, BM_GETSTATE, 0, 0));
  COLORREF ink = TextColor(window);
  switch (kind) {
    case BS_OWNERDRAW: {
      UINT itemState = (state & BST_PUSHED ? ODS_SELECTED : 0) | (state & BST_FOCUS ? ODS_FOCUS : 0) |
                       (window.Enabled() ? 0 : ODS_DISABLED);
      DRAWITEMSTRUCT item{ODT_BUTTON, UINT(window.id), 0, ODA_DRAWENTIRE, itemState, window.handle, dc, client, 0};
      SendMessageW(window.parent, WM_DRAWITEM, WPARAM(window.id), reinterpret_cast<LPARAM>(&item));
      return;
    }
    case BS_GROUPBOX: {
      SIZE extent{0, 0};
      GetTextExtentPoint32W(dc, u"Ag", 2, &extent);
      Frame(dc, RECT{0, extent.cy / 2, client.right, client.bottom}, kBlack);
      if (window.text.empty()) return;
      std::u16string shown = Label(window.text);
      GetTextExtentPoint32W(dc, shown.data(), INT(shown.size()), &extent);
      RECT label{8, 0, std::min(client.right, 8 + extent.cx + 4), extent.cy};
      Fill(dc, label, GetSysColor(COLOR_BTNFACE));
      Text(dc, shown, RECT{label.left + 2, 0, label.right, label.bottom}, Align::kLeft, ink, true);
      return;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      // A round box, its corners left to the background; the mark a dot in its middle.
      LONG top = (client.bottom - kCheckBox) / 2;
      const COLORREF inside = window.Enabled() ? kWhite : GetSysColor(COLOR_BTNFACE);
      const bool checked = (state & 3) == BST_CHECKED;
      for (LONG y = 0; y < kCheckBox; ++y) {
        for (LONG x = 0; x < kCheckBox; ++x) {
          // Twice the distance from the box's centre, squared, in half pixels.
          const LONG dx = 2 * x + 1 - kCheckBox, dy = 2 * y + 1 - kCheckBox;
          const LONG distance = dx * dx + dy * dy;
          if (distance > kCheckBox * kCheckBox) continue;
          COLORREF color = distance > (kCheckBox - 2) * (kCheckBox - 2) ? kBlack : inside;
          if (checked && distance <= 7 * 7) color = ink;
          SetPixel(dc, INT(x), INT(top + y), color);
        }
      }
      BoxLabel(dc, window, client, ink);
      return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
      LONG top = (client.bottom - kCheckBox) / 2;
      RECT box{0, top, kCheckBox, top + kCheckBox};
      Fill(dc, box, window.Enabled() ? kWhite : GetSysColor(COLOR_BTNFACE));
      Frame(dc, box, kBlack);
      // The mark: a filled square inside the box, grey for the indeterminate state.
      RECT mark{3, top + 3, kCheckBox - 3, top + kCheckBox - 3};
      if ((state & 3) == BST_CHECKED) Fill(dc, mark, ink);
      if ((state & 3) == BST_INDETERMINATE) Fill(dc, mark, GetSysColor(COLOR_GRAYTEXT));
      BoxLabel(dc, window, client, ink);
      return;
    }
    default: {
      Fill(dc, client, GetSysColor(COLOR_BTNFACE));
      Frame(dc, client, kBlack);
      if (kind == BS_DEFPUSHBUTTON) Frame(dc, RECT{1, 1, client.right - 1, client.bottom - 1}, kBlack);
      LONG shift = (state & BST_PUSHED) ? 1 : 0;
      Text(dc, Label(window.text), RECT{shift, shift, client.right + shift, client.bottom + shift}, Align::kCenter,
           ink);
      if (state & BST_FOCUS) {
        RECT focus{3, 3, client.right - 3, client.bottom - 3};
        DrawFocusRect(dc, &focus);
      }
      return;
    }
  }
}

void PaintField(HDC dc, const Window& window, const RECT& area, bool writable) {
  Fill(dc, area, window.Enabled() && writable ? kWhite : GetSysColor(COLOR_BTNFACE));
  Frame(dc, area, kBlack);
  Text(dc, window.text, RECT{area.left + 3, area.top + 1, area.right - 2, area.bottom - 1}, Align::kLeft,
       TextColor(window));
}

void PaintComboBox(HDC dc, const Window& window) {
  RECT client = window.ClientRect();
  // A drop-down combo box shows its closed field only: the rest of its height is where the list
  // drops, over the controls below it.
  if ((window.style & 3) != CBS_SIMPLE) client.bottom = std::min<LONG>(client.bottom, ListItemHeight() + 6);
  LONG button = std::min(client.right, client.bottom);
  PaintField(dc, window, RECT{0, 0, client.right - button + 1, client.bottom}, true);
  RECT drop{client.right - button, 0, client.right, client.bottom};
  Fill(dc, drop, GetSysColor(COLOR_BTNFACE));
  Frame(dc, drop, kBlack);
  Arrow(dc, drop, false, TextColor(window));
}

void PaintListBox(HDC dc, const Window& window) {
  RECT client = window.ClientRect();
  Fill(dc, client, window.Enabled() ? kWhite : GetSysColor(COLOR_BTNFACE));
  LRESULT count = SendMessageW(window.handle, LB_GETCOUNT, 0, 0);
  LRESULT top = std::max<LRESULT>(0, SendMessageW(window.handle, LB_GETTOPINDEX, 0, 0));
  LONG height = ListItemHeight();
  for (LRESULT i = top; i < count; ++i) {
    LONG y = 1 + LONG(i - top) * height;
    if (y >= client.bottom - 1) break;
    LRESULT length = SendMessageW(window.handle, LB_GETTEXTLEN, WPARAM(i), 0);
    std::u16string text(size_t(std::max<LRESULT>(length, 0)) + 1, u'\0');
    SendMessageW(window.handle, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(size_t(std::max<LRESULT>(length, 0)));
    RECT row{1, y, client.right - 1, std::min(y + height, client.bottom - 1)};
    COLORREF ink = TextColor(window);
    if (SendMessageW(window.handle, LB_GETSEL, WPARAM(i), 0) > 0) {
      Fill(dc, row, GetSysColor(COLOR_HIGHLIGHT));
      ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    Text(dc, text, RECT{row.left + 2, row.top, row.right, row.bottom}, Align::kLeft, ink);
  }
  Frame(dc, client, kBlack);
}

void PaintUpDown(HDC dc, const Window& window) {
  RECT client = window.ClientRect();
  RECT upper{0, 0, client.right, client.bottom / 2};
  RECT lower{0, client.bottom / 2, client.right, client.bottom};
  for (const RECT& half : {upper, lower}) {
    Fill(dc, half, GetSysColor(COLOR_BTNFACE));
    Frame(dc, half, kBlack);
  }
  Arrow(dc, upper, true, TextColor(window));
  Arrow(dc, lower, false, TextColor(window));
}

void PaintScrollBar(HDC dc, const Window& window) {
  RECT client = window.ClientRect();
  bool vertical = (window.style & SBS_VERT) != 0;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(window.handle, SB_CTL, &info);
  LONG along = vertical ? client.bottom : client.right;
  LONG across = vertical ? client.right : client.bottom;
  Fill(dc, client, kTrack);
  LONG track = std::max<LONG>(0, along - 2 * across);
  INT range = info.nMax - info.nMin + 1;
  LONG thumb = info.nPage > 0 && range > 0 ? LONG(int64_t(track) * info.nPage / range) : across;
  thumb = std::min(track, std::max(across, thumb));
  INT travel = std::max(info.nMin, info.nMax - std::max<INT>(INT(info.nPage) - 1, 0)) - info.nMin;
  LONG start = travel > 0 ? LONG(int64_t(track - thumb) * (info.nPos - info.nMin) / travel) : 0;
  auto span = [&](LONG from, LONG to) {
    return vertical ? RECT{0, from, client.right, to} : RECT{from, 0, to, client.bottom};
  };
  RECT parts[3] = {span(0, across), span(along - across, along), span(across + start, across + start + thumb)};
  for (const RECT& part : parts) {
    Fill(dc, part, GetSysColor(COLOR_BTNFACE));
    Frame(dc, part, kBlack);
  }
  Frame(dc, client, kBlack);
}

void PaintOne(HDC dc, const Window& window) {
  const std::u16string& kind = window.className;
  if (!window.parent) {
    Fill(dc, window.ClientRect(), GetSysColor(COLOR_BTNFACE));
    return;
  }
  if (SameName(kind, u"button")) return PaintButton(dc, window);
  if (SameName(kind, u"static")) {
    Align align = (window.style & 3) == SS_CENTER  ? Align::kCenter
                  : (window.style & 3) == SS_RIGHT ? Align::kRight
                                                   : Align::kLeft;
    return StaticText(dc, StaticShown(dc, window), window.ClientRect(), align, TextColor(window), StaticWraps(window));
  }
  if (SameName(kind, u"edit")) return PaintField(dc, window, window.ClientRect(), !(window.style & ES_READONLY));
  if (SameName(kind, u"combobox")) return PaintComboBox(dc, window);
  if (SameName(kind, u"listbox")) return PaintListBox(dc, window);
  if (SameName(kind, u"msctls_updown32")) return PaintUpDown(dc, window);
  if (SameName(kind, u"scrollbar")) return PaintScrollBar(dc, window);
  // A dialog or window of its own inside another is filled like the dialog it stands for.
  if (SameName(kind, u"#32770")) Fill(dc, window.ClientRect(), GetSysColor(COLOR_BTNFACE));
}

void PaintTree(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window || !window->Visible()) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  PaintOne(dc, *window);
  ReleaseDC(hwnd, dc);
  const std::vector<HWND> children = window->children;
  for (auto child = children.rbegin(); child != children.rend(); ++child) PaintTree(*child);
}

// Pixels a button's label must leave free: a push button's frames, a check box's or radio
// button's box and gap, a group box's indent before the label and the frame's corner after.
LONG LabelMargin(DWORD kind) {
  switch (kind) {
    case BS_GROUPBOX:
      return 10 + 2;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return kCheckBox + kTextGap;
    default:
      return 2 + 2;
  }
}

void FindCutTexts(HWND hwnd, std::vector<CutTextRecord>& found) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window || !window->Visible()) return;
  const bool button = SameName(window->className, u"button");
  const bool label = SameName(window->className, u"static");
  const DWORD kind = window->style & (button ? BS_TYPEMASK : 0x1F);
  if (window->parent && (button || label) && !window->text.empty() && !(button && kind == BS_OWNERDRAW)) {
    if (HDC dc = GetDC(hwnd)) {
      const std::u16string shown = label ? StaticShown(dc, *window) : Label(window->text);
      SIZE extent{0, 0}, line{0, 0};
      GetTextExtentPoint32W(dc, shown.data(), INT(shown.size()), &extent);
      GetTextExtentPoint32W(dc, u"Ag", 2, &line);
      ReleaseDC(hwnd, dc);
      const RECT client = window->ClientRect();
      const bool boxed = button && kind != BS_GROUPBOX && kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON;
      const bool wraps =
          ((label && StaticWraps(*window)) || (boxed && (window->style & kMultiLine))) && client.bottom >= 2 * line.cy;
      const LONG room = client.right - (button ? LabelMargin(kind) : 0);
      if (!wraps && extent.cx > room) {
        found.push_back(CutTextRecord{hwnd, INT(window->id), shown, extent.cx, room});
      }
    }
  }
  const std::vector<HWND> children = window->children;
  for (HWND child : children) FindCutTexts(child, found);
}

}  // namespace

std::vector<CutTextRecord> UserHostCutTexts(HWND hWnd) {
  std::vector<CutTextRecord> found;
  FindCutTexts(hWnd, found);
  return found;
}

BOOL UserHostPaintWindow(HWND hWnd) {
  HWND top = hWnd;
  while (HWND parent = GetParent(top)) top = parent;
  if (!UserHostWindowBitmap(top)) return FALSE;
  PaintWaitingWindows(top);
  if (!IsWindow(top)) return FALSE;
  PaintTree(top);
  return TRUE;
}

BOOL UserHostSnapshot(HWND hWnd, const char* path) {
  if (!UserHostPaintWindow(hWnd)) return FALSE;
  HWND top = hWnd;
  while (HWND parent = GetParent(top)) top = parent;
  return SaveBitmapPng(UserHostWindowBitmap(top), path);
}
