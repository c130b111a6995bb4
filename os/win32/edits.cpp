// The "Edit" class, single line: its text is the window's text, a selection, typing with
// WM_CHAR (a backspace deletes) up to the text limit (EM_LIMITTEXT; 32,767 characters until
// set, and as on Windows the limit holds for typing, not for WM_SETTEXT), and the parent's
// notifications: EN_CHANGE after every change of the text, setting it with WM_SETTEXT
// included, EN_SETFOCUS and EN_KILLFOCUS.
#include "os/win32/window_table.h"

#include <algorithm>

namespace {

constexpr size_t kDefaultTextLimit = 32767;
constexpr size_t kLargestTextLimit = 0x7FFFFFFE;

class EditState : public ControlState {
 public:
  size_t selectionStart = 0;
  size_t selectionEnd = 0;
  size_t limit = kDefaultTextLimit;
};

constexpr WPARAM kBackspace = 8;

void ClampSelection(EditState* state, size_t length) {
  state->selectionStart = std::min(state->selectionStart, length);
  state->selectionEnd = std::min(state->selectionEnd, length);
  if (state->selectionStart > state->selectionEnd) std::swap(state->selectionStart, state->selectionEnd);
}

// Replaces the selection by what was typed; false when nothing changed.
bool Type(const std::shared_ptr<Window>& window, EditState* state, WPARAM character) {
  if (window->style & ES_READONLY) return false;
  std::u16string& text = window->text;
  ClampSelection(state, text.size());
  if (character == kBackspace) {
    if (state->selectionStart == state->selectionEnd) {
      if (state->selectionStart == 0) return false;
      --state->selectionStart;
    }
    text.erase(state->selectionStart, state->selectionEnd - state->selectionStart);
    state->selectionEnd = state->selectionStart;
    return true;
  }
  if (character < 0x20 || character > 0xFFFF) return false;
  if ((window->style & ES_NUMBER) && (character < u'0' || character > u'9')) return false;
  // A character that would take the text past its limit is refused, as the control beeps.
  if (text.size() - (state->selectionEnd - state->selectionStart) >= state->limit) return false;
  text.replace(state->selectionStart, state->selectionEnd - state->selectionStart, 1, char16_t(character));
  state->selectionStart = state->selectionEnd = state->selectionStart + 1;
  return true;
}

}  // namespace

LRESULT EditProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  auto* state = ControlStateOf<EditState>(hwnd);
  if (!window || !state) return 0;
  switch (message) {
    case EM_LIMITTEXT:
      state->limit = wParam == 0 ? kLargestTextLimit : size_t(wParam);
      return 0;
    case EM_GETLIMITTEXT:
      return LRESULT(state->limit);
    case WM_SETTEXT:
      window->text = WideText(reinterpret_cast<LPCWSTR>(lParam));
      state->selectionStart = state->selectionEnd = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, EN_CHANGE);
      return TRUE;
    case WM_CHAR:
      if (Type(window, state, wParam)) {
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, EN_CHANGE);
      }
      return 0;
    case EM_SETSEL: {
      // A start of -1 takes the selection away; an end of -1 reaches the end of the text.
      auto start = intptr_t(wParam), end = intptr_t(lParam);
      size_t length = window->text.size();
      if (start < 0) {
        state->selectionStart = state->selectionEnd = std::min(state->selectionEnd, length);
        return 0;
      }
      state->selectionStart = size_t(start);
      state->selectionEnd = end < 0 ? length : size_t(end);
      ClampSelection(state, length);
      return 0;
    }
    case EM_GETSEL: {
      ClampSelection(state, window->text.size());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(state->selectionStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(state->selectionEnd);
      return MAKELONG(WORD(std::min<size_t>(state->selectionStart, 0xFFFF)),
                      WORD(std::min<size_t>(state->selectionEnd, 0xFFFF)));
    }
    case WM_LBUTTONDOWN:
      if (window->Enabled()) SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS:
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
