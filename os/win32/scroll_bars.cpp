// Scroll bars: the "ScrollBar" class and the range, page and position of a window's bars.  A
// scroll bar does not move itself: a click or a key sends its parent WM_HSCROLL (WM_VSCROLL
// with SBS_VERT) with the code of the part hit, and the parent sets the position.  The arrows
// are squares as deep as the bar; the thumb is as long as the page's share of the track, at
// least as deep as the bar.
#include "os/win32/window_table.h"

#include <algorithm>

namespace {

// A press on the thumb sets dragging and the button's release clears it; mouse moves count only in
// between.
class ScrollBarState : public ControlState {
 public:
  bool dragging = false;
};

// A scroll bar control has just one bar, so whichever bar the caller names becomes SB_CTL; other
// windows keep the one asked for.
INT BarOf(HWND hwnd, INT bar) { return IsWindowOfClass(hwnd, u"scrollbar") ? SB_CTL : bar; }

ScrollState* StateOf(HWND hwnd, INT bar) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window || bar < SB_HORZ || bar > SB_CTL) return nullptr;
  return &window->scrollBars[BarOf(hwnd, bar)];
}

// The highest position the page allows.
INT HighestPosition(const ScrollState& s) {
  // The page covers pos to pos + page - 1 and must end by max: with 0 to 99 and a page of 25 the
  // highest position is 75. A page larger than the range gives min.
  INT page = s.page > 0 ? INT(s.page) - 1 : 0;
  return std::max(s.min, s.max - page);
}

struct Track {
  LONG length;      // along the bar, between the arrows
  LONG thumbStart;  // from the track's start
  LONG thumbLength;
  LONG arrow;
};

// Splits the client area into two square arrows and the track. A horizontal bar of 200 by 16 with
// range 0 to 99, page 25 and position 30 has a track of 168, a thumb of 168 * 25 / 100 = 42 and a
// thumb start of 126 * 30 / 75 = 50.
Track Measure(const RECT& client, bool vertical, const ScrollState& s) {
  LONG along = vertical ? client.bottom : client.right;
  LONG across = vertical ? client.right : client.bottom;
  Track track{std::max<LONG>(0, along - 2 * across), 0, 0, across};
  INT range = s.max - s.min + 1;
  track.thumbLength = s.page > 0 && range > 0 ? LONG(int64_t(track.length) * s.page / range) : across;
  // The bar's depth is the thumb's minimum, but the track's length wins when the bar is too short
  // for that.
  track.thumbLength = std::min(track.length, std::max(across, track.thumbLength));
  INT travel = HighestPosition(s) - s.min;
  if (travel > 0) track.thumbStart = LONG(int64_t(track.length - track.thumbLength) * (s.pos - s.min) / travel);
  return track;
}

void Scroll(HWND hwnd, WORD code, WORD position) {
  HWND parent = GetParent(hwnd);
  bool vertical = (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & SBS_VERT) != 0;
  SendMessageW(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(hwnd));
}

// The position of the thumb's start at a point along the bar.
WORD PositionAt(const Track& track, const ScrollState& s, LONG along) {
  LONG room = track.length - track.thumbLength;
  if (room <= 0) return WORD(s.min);
  // The inverse of Measure, rounded down: in its example an offset of 63 gives 63 * 75 / 126 = 37.
  // The clamp holds a drag beyond the track at its ends.
  LONG offset = std::max<LONG>(0, std::min(room, along - track.arrow));
  return WORD(s.min + INT(int64_t(offset) * (HighestPosition(s) - s.min) / room));
}

}  // namespace

INT SetScrollInfo(HWND hwnd, INT nBar, const SCROLLINFO* lpsi, BOOL redraw) {
  ScrollState* s = StateOf(hwnd, nBar);
  if (!s || !lpsi) return 0;
  if (lpsi->fMask & SIF_RANGE) {
    s->min = lpsi->nMin;
    s->max = std::max(lpsi->nMin, lpsi->nMax);
  }
  // Range, page and position apply in this order, since each is limited by those before it. The
  // final clamp runs even without SIF_POS, because a new range or page can leave the old position
  // out of bounds.
  if (lpsi->fMask & SIF_PAGE) s->page = std::min<UINT>(lpsi->nPage, UINT(s->max - s->min + 1));
  if (lpsi->fMask & SIF_POS) s->pos = lpsi->nPos;
  s->pos = std::max(s->min, std::min(HighestPosition(*s), s->pos));
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return s->pos;
}

BOOL GetScrollInfo(HWND hwnd, INT nBar, SCROLLINFO* lpsi) {
  ScrollState* s = StateOf(hwnd, nBar);
  if (!s || !lpsi) return FALSE;
  if (lpsi->fMask & SIF_RANGE) {
    lpsi->nMin = s->min;
    lpsi->nMax = s->max;
  }
  if (lpsi->fMask & SIF_PAGE) lpsi->nPage = s->page;
  if (lpsi->fMask & SIF_POS) lpsi->nPos = s->pos;
  if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = s->trackPos;
  return TRUE;
}

INT SetScrollPos(HWND hWnd, INT nBar, INT nPos, BOOL bRedraw) {
  ScrollState* s = StateOf(hWnd, nBar);
  if (!s) return 0;
  INT before = s->pos;
  s->pos = std::max(s->min, std::min(HighestPosition(*s), nPos));
  if (bRedraw) InvalidateRect(hWnd, nullptr, TRUE);
  return before;
}

INT GetScrollPos(HWND hWnd, INT nBar) {
  ScrollState* s = StateOf(hWnd, nBar);
  return s ? s->pos : 0;
}

LRESULT ScrollBarProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Holding the window here keeps s valid even if the parent destroys the bar during a send.
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  auto* state = ControlStateOf<ScrollBarState>(hwnd);
  if (!window || !state) return 0;
  bool vertical = (window->style & SBS_VERT) != 0;
  const ScrollState& s = window->scrollBars[SB_CTL];
  Track track = Measure(window->ClientRect(), vertical, s);
  LONG along = vertical ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
  switch (message) {
    case WM_LBUTTONDOWN: {
      if (!window->Enabled()) return 0;
      LONG thumb = track.arrow + track.thumbStart;
      if (along < track.arrow) {
        Scroll(hwnd, SB_LINEUP, 0);
      } else if (along >= track.arrow + track.length) {
        Scroll(hwnd, SB_LINEDOWN, 0);
      } else if (along < thumb) {
        Scroll(hwnd, SB_PAGEUP, 0);
      } else if (along >= thumb + track.thumbLength) {
        Scroll(hwnd, SB_PAGEDOWN, 0);
      } else {
        state->dragging = true;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (state->dragging) {
        // Half the thumb's length is taken off so that the thumb centres on the pointer.
        WORD position = PositionAt(track, s, along - track.thumbLength / 2);
        // Stored before the send, so the parent can read it with SIF_TRACKPOS while handling the
        // message; pos itself waits for the parent.
        window->scrollBars[SB_CTL].trackPos = position;
        Scroll(hwnd, SB_THUMBTRACK, position);
      }
      return 0;
    case WM_LBUTTONUP:
      if (state->dragging) {
        state->dragging = false;
        Scroll(hwnd, SB_THUMBPOSITION, PositionAt(track, s, along - track.thumbLength / 2));
      }
      // The parent may have destroyed the bar while handling the send above. Arrow and page
      // presses end here too, not just drags.
      if (IsWindow(hwnd)) Scroll(hwnd, SB_ENDSCROLL, 0);
      return 0;
    case WM_KEYDOWN: {
      // SB_ENDSCROLL stands for a key that scrolls nothing and is not sent from this case.
      WORD code = SB_ENDSCROLL;
      if (wParam == VK_LEFT || wParam == VK_UP) code = SB_LINEUP;
      if (wParam == VK_RIGHT || wParam == VK_DOWN) code = SB_LINEDOWN;
      if (wParam == VK_PRIOR) code = SB_PAGEUP;
      if (wParam == VK_NEXT) code = SB_PAGEDOWN;
      if (wParam == VK_HOME) code = SB_TOP;
      if (wParam == VK_END) code = SB_BOTTOM;
      if (code != SB_ENDSCROLL) Scroll(hwnd, code, 0);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
