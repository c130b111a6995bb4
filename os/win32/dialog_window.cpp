// The dialog class "#32770" (a dialog procedure in DWL_DLGPROC, its answers in
// DWL_MSGRESULT, the default push button) and the dialog helpers that reach a dialog's
// controls by id.
#include "os/win32/window_table.h"

#include "os/win32k/eng_debug.h"

#include <cstdio>
#include <limits>

namespace {

// Messages whose answer is the dialog procedure's own rather than DWL_MSGRESULT.
bool AnswersDirectly(UINT message) {
  return message == WM_INITDIALOG || message == WM_VKEYTOITEM || message == WM_GETDLGCODE;
}

// A 0 in this slot means no default button.
constexpr INT kDefaultIdSlot = -1000;  // where a dialog keeps its default button's id

// Both kinds count, so that the present default button can be turned back into a plain one. Check
// boxes, radio buttons and other types fail the test and keep their type when a default id names
// them.
bool IsPushButton(HWND hwnd) {
  if (!IsWindowOfClass(hwnd, u"button")) return false;
  DWORD kind = DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK;
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

void SetButtonKind(HWND dialog, INT id, DWORD kind) {
  HWND button = GetDlgItem(dialog, id);
  if (button && IsPushButton(button)) SendMessageW(button, BM_SETSTYLE, kind, TRUE);
}

}  // namespace

// The program's procedure sees each message first; only when it answers 0 do the defaults below
// apply.
LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongW(hDlg, DWL_DLGPROC));
  INT_PTR answer = procedure ? procedure(hDlg, Msg, wParam, lParam) : 0;
  // The procedure may have destroyed the dialog, and then there is no window left to read
  // DWL_MSGRESULT from or to give default handling.
  if (!IsWindow(hDlg)) return answer;
  // For other messages a non-zero answer only says "handled". A procedure that wants to answer 5
  // stores 5 in DWL_MSGRESULT and returns TRUE.
  if (answer) return AnswersDirectly(Msg) ? answer : GetWindowLongW(hDlg, DWL_MSGRESULT);
  switch (Msg) {
    case DM_SETDEFID: {
      INT before = INT(GetWindowLongW(hDlg, kDefaultIdSlot));
      // The old button loses its look before the new one gains it. Going from id 1 to 2 makes
      // button 1 plain, stores 2 and marks button 2; an id of 0 leaves no default.
      if (before && before != INT(wParam)) SetButtonKind(hDlg, before, BS_PUSHBUTTON);
      SetWindowLongW(hDlg, kDefaultIdSlot, LONG_PTR(wParam));
      if (wParam) SetButtonKind(hDlg, INT(wParam), BS_DEFPUSHBUTTON);
      return TRUE;
    }
    case DM_GETDEFID: {
      LONG_PTR id = GetWindowLongW(hDlg, kDefaultIdSlot);
      return id ? MAKELONG(WORD(id), DC_HASDEFID) : 0;
    }
    case WM_VKEYTOITEM:
      // Tells the list box to carry out its own action for the key.
      return -1;
    // The command is posted, not sent, so the dialog procedure gets it from the message queue
    // after WM_CLOSE has returned.
    case WM_CLOSE:
      // Closing a dialog is its Cancel.
      PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    default:
      return DefWindowProcW(hDlg, Msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
// Dialog helpers

HWND GetDlgItem(HWND hDlg, INT nIDDlgItem) {
  std::shared_ptr<Window> dialog = FindWindowObject(hDlg);
  if (!dialog) return nullptr;
  // By the index of its children: a page's many controls are looked up on every message.
  auto found = dialog->childrenById.find(nIDDlgItem);
  // Children may share an id; the first in the list answers. An emptied list counts as no control.
  if (found != dialog->childrenById.end() && !found->second.empty()) return found->second.front();
  EngSetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

INT GetDlgCtrlID(HWND hWnd) { return INT(GetWindowLongW(hWnd, GWL_ID)); }

LRESULT SendDlgItemMessageW(HWND hDlg, INT nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // An answer of 0 may come from the control or mean that there is none.
  HWND control = GetDlgItem(hDlg, nIDDlgItem);
  return control ? SendMessageW(control, Msg, wParam, lParam) : 0;
}

BOOL SetDlgItemInt(HWND hDlg, INT nIDDlgItem, UINT uValue, BOOL bSigned) {
  // The longest text, "-2147483648", takes 12 bytes with its NUL.
  char digits[16];
  if (bSigned) {
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(uValue));
  } else {
    std::snprintf(digits, sizeof digits, "%u", uValue);
  }
  std::u16string text(digits, digits + std::char_traits<char>::length(digits));
  return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

// Accepts spaces, a '-' only when bSigned, digits, then spaces. Anything else gives 0 with
// *lpTranslated FALSE, which is how a caller tells a failure from a real 0. Signed " -42 " answers
// 4294967254, the bits of -42.
UINT GetDlgItemInt(HWND hDlg, INT nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  if (lpTranslated) *lpTranslated = FALSE;
  HWND control = GetDlgItem(hDlg, nIDDlgItem);
  if (!control) return 0;
  std::u16string text(size_t(GetWindowTextLengthW(control)) + 1, u'\0');
  // The extra character allocated above is room for the NUL; the resize then cuts the string to
  // what was really copied.
  text.resize(size_t(GetWindowTextW(control, &text[0], INT(text.size()))));
  size_t at = 0;
  while (at < text.size() && text[at] == u' ') ++at;
  bool negative = bSigned && at < text.size() && text[at] == u'-';
  if (negative) ++at;
  size_t firstDigit = at;
  uint64_t value = 0;
  // The largest magnitude the answer can hold.
  uint64_t limit =
      bSigned ? (negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1) : std::numeric_limits<UINT>::max();
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + uint64_t(text[at] - u'0');
    // Testing after each digit keeps the 64-bit value from overflowing however long the text is.
    // Signed "2147483648" fails here while "-2147483648" passes.
    if (value > limit) return 0;
  }
  if (at == firstDigit) return 0;
  while (at < text.size() && text[at] == u' ') ++at;
  if (at != text.size()) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  // Negating as unsigned is defined even for -2147483648, whose magnitude does not fit a signed
  // 32-bit integer.
  return negative ? UINT(0u - UINT(value)) : UINT(value);
}

BOOL SetDlgItemTextW(HWND hDlg, INT nIDDlgItem, LPCWSTR lpString) {
  HWND control = GetDlgItem(hDlg, nIDDlgItem);
  return control ? SetWindowTextW(control, lpString) : FALSE;
}

UINT GetDlgItemTextW(HWND hDlg, INT nIDDlgItem, LPWSTR lpString, INT cchMax) {
  // Emptied first, so that a missing control leaves an empty string rather than old contents.
  if (lpString && cchMax > 0) lpString[0] = 0;
  HWND control = GetDlgItem(hDlg, nIDDlgItem);
  return control ? UINT(GetWindowTextW(control, lpString, cchMax)) : 0;
}

BOOL CheckDlgButton(HWND hDlg, INT nIDButton, UINT uCheck) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  if (!button) return FALSE;
  SendMessageW(button, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

// Answers 0 both for an unchecked button and for a missing one.
UINT IsDlgButtonChecked(HWND hDlg, INT nIDButton) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  return button ? UINT(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

// Walks the whole id range and skips ids without a control. For 10 to 12 with 11 chosen, 10 and 12
// are cleared and 11 is checked; a choice outside the range clears them all. Gaps in the range
// still set the last error through GetDlgItem, even though the answer is TRUE.
BOOL CheckRadioButton(HWND hDlg, INT nIDFirstButton, INT nIDLastButton, INT nIDCheckButton) {
  if (!IsWindow(hDlg)) return FALSE;
  for (INT id = nIDFirstButton; id <= nIDLastButton; ++id) {
    HWND button = GetDlgItem(hDlg, id);
    if (button) SendMessageW(button, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}
