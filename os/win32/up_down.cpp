// The up-down control "msctls_updown32": a range and a position.  A click on its upper half
// (or the up arrow key) proposes a step of +1 towards the upper end of the range, the lower
// half -1; the parent gets WM_NOTIFY with UDN_DELTAPOS and the proposed delta, may change the
// delta, and cancels the step by answering non-zero.  Otherwise the position moves, kept inside
// the range, and the parent gets WM_VSCROLL with SB_THUMBPOSITION and the new position.
#include "os/win32/window_table.h"

#include <algorithm>

namespace {

class UpDownState : public ControlState {
 public:
  // The system's default range runs from 100 down to 0.
  SHORT lower = 100;
  SHORT upper = 0;
  SHORT position = 0;
};

void Step(HWND hwnd, UpDownState* state, bool up) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window || !window->parent || !window->Enabled()) return;
  INT direction = up ? 1 : -1;
  if (state->upper < state->lower) direction = -direction;
  NMUPDOWN change{NMHDR{hwnd, UINT_PTR(window->id), UDN_DELTAPOS}, state->position, direction};
  HWND parent = window->parent;
  if (SendMessageW(parent, WM_NOTIFY, WPARAM(window->id), reinterpret_cast<LPARAM>(&change))) return;
  if (!IsWindow(hwnd)) return;
  INT low = std::min(state->lower, state->upper), high = std::max(state->lower, state->upper);
  state->position = SHORT(std::max(low, std::min(high, state->position + change.iDelta)));
  SendMessageW(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(state->position)), reinterpret_cast<LPARAM>(hwnd));
}

}  // namespace

LRESULT UpDownProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = ControlStateOf<UpDownState>(hwnd);
  if (!state) return 0;
  switch (message) {
    case UDM_SETRANGE:
      state->upper = SHORT(LOWORD(uintptr_t(lParam)));
      state->lower = SHORT(HIWORD(uintptr_t(lParam)));
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(WORD(state->upper), WORD(state->lower));
    case UDM_SETPOS: {
      SHORT before = state->position;
      state->position = SHORT(LOWORD(uintptr_t(lParam)));
      return before;
    }
    case UDM_GETPOS:
      return LRESULT(WORD(state->position));
    case WM_LBUTTONDOWN: {
      RECT client;
      GetClientRect(hwnd, &client);
      Step(hwnd, state, GET_Y_LPARAM(lParam) < client.bottom / 2);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_DOWN) Step(hwnd, state, wParam == VK_UP);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
