// The user32 calls of the user-mode layer: windows without a screen.  Windows live in one
// table of the layer (the UI library and the host's UI script see the same windows); each has
// a class, a procedure, a parent, a rectangle, a text, an enabled and a visible flag.  The
// system's controls (buttons, statics, edits, combo boxes, list boxes, up-down controls and
// scroll bars) keep the state their messages set and notify their parents as the system's do;
// the dialog class runs a dialog procedure.  Messages are sent at once or posted to one queue
// that a message loop empties; timers run on the layer's clock (os/win32/clock.h).
//
// Values kept in a window (GetWindowLongW) are pointer-wide on this 64-bit layer, so the
// DWL_USER slot of a dialog holds a pointer whole.  Windows have no frame: a window's client
// area is its whole rectangle.
#pragma once

#include "os/win32/gdi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef uintptr_t WPARAM;
typedef intptr_t LRESULT;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef intptr_t INT_PTR;
typedef WORD ATOM;
typedef struct HMENU__* HMENU;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

constexpr WORD LOWORD(uintptr_t value) { return WORD(value & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t value) { return WORD((value >> 16) & 0xFFFF); }
constexpr LONG MAKELONG(WORD low, WORD high) { return LONG(DWORD(low) | (DWORD(high) << 16)); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return WPARAM(DWORD(MAKELONG(low, high))); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return LPARAM(MAKELONG(low, high)); }
// The signed coordinates packed into a mouse message's lParam.
constexpr INT GET_X_LPARAM(LPARAM lp) { return SHORT(LOWORD(uintptr_t(lp))); }
constexpr INT GET_Y_LPARAM(LPARAM lp) { return SHORT(HIWORD(uintptr_t(lp))); }

// ---------------------------------------------------------------------------------------------
// Messages

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_USER = 0x0400;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;

// GetWindowLongW and SetWindowLongW indexes; the DWL_ slots are those of dialog windows.
constexpr INT GWL_WNDPROC = -4;
constexpr INT GWL_HINSTANCE = -6;
constexpr INT GWL_ID = -12;
constexpr INT GWL_STYLE = -16;
constexpr INT GWL_EXSTYLE = -20;
constexpr INT GWL_USERDATA = -21;
constexpr INT DWL_MSGRESULT = 0;
constexpr INT DWL_DLGPROC = 4;
constexpr INT DWL_USER = 8;

// ShowWindow.
constexpr INT SW_HIDE = 0;
constexpr INT SW_SHOWNORMAL = 1;
constexpr INT SW_SHOW = 5;

// Buttons.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WORD BN_CLICKED = 0;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;
constexpr UINT BST_PUSHED = 4;
constexpr UINT BST_FOCUS = 8;

// Statics.
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
// The text is shown as it stands: "&" marks no key.
constexpr DWORD SS_NOPREFIX = 0x80;
// One line; a path wider than the control loses characters before its last part to "...".
constexpr DWORD SS_PATHELLIPSIS = 0x8000;

// Edits.
constexpr DWORD ES_NUMBER = 0x2000;
constexpr DWORD ES_READONLY = 0x0800;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;

// Combo boxes.
constexpr DWORD CBS_SIMPLE = 0x1;
constexpr DWORD CBS_DROPDOWN = 0x2;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_SORT = 0x100;
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr LRESULT CB_ERR = -1;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;

// List boxes.
constexpr DWORD LBS_NOTIFY = 0x1;
constexpr DWORD LBS_SORT = 0x2;
constexpr DWORD LBS_MULTIPLESEL = 0x8;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x400;
constexpr DWORD LBS_EXTENDEDSEL = 0x800;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr LRESULT LB_ERR = -1;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;

// Up-down controls.
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr INT UDN_DELTAPOS = -722;

// Scroll bars.
constexpr DWORD SBS_HORZ = 0x0;
constexpr DWORD SBS_VERT = 0x1;
constexpr INT SB_HORZ = 0;
constexpr INT SB_VERT = 1;
constexpr INT SB_CTL = 2;
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x1;
constexpr UINT SIF_PAGE = 0x2;
constexpr UINT SIF_POS = 0x4;
constexpr UINT SIF_DISABLENOSCROLL = 0x8;
constexpr UINT SIF_TRACKPOS = 0x10;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// Dialogs.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;
constexpr INT IDOK = 1;
constexpr INT IDCANCEL = 2;
constexpr INT IDYES = 6;
constexpr INT IDNO = 7;
constexpr INT IDCLOSE = 8;
constexpr INT IDHELP = 9;

// Keys.
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;

// Owner drawing.
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODA_SELECT = 0x2;
constexpr UINT ODA_FOCUS = 0x4;
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_CHECKED = 0x8;
constexpr UINT ODS_FOCUS = 0x10;

// Message boxes.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;

// WinHelp commands and help requests.
constexpr UINT HELP_CONTEXT = 0x1;
constexpr UINT HELP_QUIT = 0x2;
constexpr UINT HELP_CONTEXTMENU = 0xA;
constexpr UINT HELP_WM_HELP = 0xC;
constexpr INT HELPINFO_WINDOW = 1;

// System cursors.
inline LPCWSTR IDC_ARROW = reinterpret_cast<LPCWSTR>(uintptr_t(32512));
inline LPCWSTR IDC_WAIT = reinterpret_cast<LPCWSTR>(uintptr_t(32514));
constexpr WORD HTCLIENT = 1;

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
// PeekMessageW's kinds of message, beside PM_REMOVE; none asks for every kind.
constexpr UINT PM_QS_POSTMESSAGE = 0x00980000;  // posted messages and timers
constexpr UINT PM_QS_PAINT = 0x00200000;

// The dialog base units of every window: a dialog unit is a quarter of 6 pixels across and
// an eighth of 13 pixels down, the units of the 8-point dialog face on a 96-dpi screen.
constexpr LONG kDialogBaseUnitX = 6;
constexpr LONG kDialogBaseUnitY = 13;

// ---------------------------------------------------------------------------------------------
// Records

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct CREATESTRUCTW {
  PVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  INT cy;
  INT cx;
  INT y;
  INT x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  INT cbClsExtra;
  INT cbWndExtra;
  HINSTANCE hInstance;
  HANDLE hIcon;
  HANDLE hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  INT code;
};

struct NMUPDOWN {
  NMHDR hdr;
  INT iPos;
  INT iDelta;
};

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};

struct HELPINFO {
  UINT cbSize;
  INT iContextType;
  INT iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  INT nMin;
  INT nMax;
  UINT nPage;
  INT nPos;
  INT nTrackPos;
};

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

// ---------------------------------------------------------------------------------------------
// Classes, windows and messages

// Classes are global: the name alone finds them, letter case ignored.  The system's classes
// ("Button", "Static", "Edit", "ComboBox", "ListBox", "ScrollBar", "msctls_updown32" and the
// dialog class "#32770") are always registered.
ATOM RegisterClassW(const WNDCLASSW* lpWndClass);
BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
// x, y are in the parent's client area (a window without a parent: on the screen).  hMenu is
// a child's control id.  The window gets WM_CREATE (-1 fails the creation) and, as a child,
// joins the end of its parent's children.
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, INT x, INT y,
                     INT nWidth, INT nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, PVOID lpParam);
// WM_DESTROY to the window and then to its children, WM_NCDESTROY, and the handle is gone.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Posted messages first, in order; then a WM_PAINT for each window with something to paint;
// then a WM_TIMER for each period of a timer that has run out on the clock, oldest first.
// PM_QS_POSTMESSAGE or PM_QS_PAINT in wRemoveMsg limits it to those kinds.
BOOL PeekMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
LRESULT DispatchMessageW(const MSG* lpMsg);
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// What the dialog class does with a message: the dialog procedure in DWL_DLGPROC first; when
// it answers TRUE the answer is DWL_MSGRESULT (or its own answer for WM_INITDIALOG,
// WM_VKEYTOITEM and WM_GETDLGCODE); when it answers FALSE the dialog's own handling runs
// (DM_SETDEFID, DM_GETDEFID).
LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

LONG_PTR GetWindowLongW(HWND hWnd, INT nIndex);
// Answers the value before; GWL_WNDPROC replaces the procedure (subclassing).
LONG_PTR SetWindowLongW(HWND hWnd, INT nIndex, LONG_PTR dwNewLong);

INT GetWindowTextW(HWND hWnd, LPWSTR lpString, INT nMaxCount);
INT GetWindowTextLengthW(HWND hWnd);
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
// Answers whether the window was disabled before.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
// Answers whether the window was visible before.
BOOL ShowWindow(HWND hWnd, INT nCmdShow);
// Visible with all its parents.
BOOL IsWindowVisible(HWND hWnd);
HWND GetFocus();
// The window losing the focus gets WM_KILLFOCUS, the new one WM_SETFOCUS; answers the old one.
HWND SetFocus(HWND hWnd);
HWND GetParent(HWND hWnd);
HWND GetDesktopWindow();
// The first child of the window (of the desktop: the first top-level window).
HWND GetTopWindow(HWND hWnd);
// The next or previous window among its siblings.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND hWnd, UINT uCmd);
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

// ---------------------------------------------------------------------------------------------
// Dialog helpers

HWND GetDlgItem(HWND hDlg, INT nIDDlgItem);
INT GetDlgCtrlID(HWND hWnd);
LRESULT SendDlgItemMessageW(HWND hDlg, INT nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemInt(HWND hDlg, INT nIDDlgItem, UINT uValue, BOOL bSigned);
// The number the control's text holds (leading and trailing blanks allowed); lpTranslated
// tells whether it held one that fits.
UINT GetDlgItemInt(HWND hDlg, INT nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL SetDlgItemTextW(HWND hDlg, INT nIDDlgItem, LPCWSTR lpString);
UINT GetDlgItemTextW(HWND hDlg, INT nIDDlgItem, LPWSTR lpString, INT cchMax);
BOOL CheckDlgButton(HWND hDlg, INT nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, INT nIDButton);
// Checks the one button and clears the others of the range.
BOOL CheckRadioButton(HWND hDlg, INT nIDFirstButton, INT nIDLastButton, INT nIDCheckButton);

// ---------------------------------------------------------------------------------------------
// Dialogs from the templates of a module's resources (os/win32/resources.h)

// A dialog of class "#32770" with its controls, from the template named by an id
// (MAKEINTRESOURCEW).  A template with WS_CHILD makes a child of hWndParent (a property page);
// any other a top-level window owned by hWndParent's top-level window, placed from the
// owner's corner.  Positions and sizes are in dialog units.  The dialog procedure gets
// WM_INITDIALOG with the first control that takes the tab stop and dwInitParam; when it
// answers TRUE that control gets the focus.  The dialog is shown when its template has
// WS_VISIBLE.  Null for a missing template, a control of an unknown class or a parent that is
// no window.
HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
// Creates the dialog as above (never as a child), disables its owner, shows it and runs a
// modal loop until EndDialog: the loop dispatches every posted message and timer that is due,
// and when there is none asks the host to act as the user (UserHostOnModalIdle).  The user's
// next action comes before repainting, as input does in a message queue, so that a run of
// actions costs one paint of what they changed; but a dialog or page just shown is painted
// before the host acts, as the user sees it first.  The loop paints what waits when the host
// has nothing more to do, and whatever reads pixels (UserHostPaintWindow, a snapshot, the
// pointer of a script aiming at a control) has it painted first.
// Then the owner is enabled again (when it was enabled before) and the dialog destroyed.
// Answers EndDialog's result; -1 when the dialog cannot be made or the host has nothing more
// to do; 0 for an owner that is no window.
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
// Hides the dialog and ends its modal loop with nResult; FALSE for a window that is no dialog.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);

// ---------------------------------------------------------------------------------------------
// Geometry

// Dialog units to pixels with the fixed base units above.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
// x, y in the parent's client area; the window is repainted when bRepaint is set.
BOOL MoveWindow(HWND hWnd, INT X, INT Y, INT nWidth, INT nHeight, BOOL bRepaint);
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);
// On the screen.
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL GetCursorPos(LPPOINT lpPoint);
// The child whose rectangle holds the point (hidden and disabled ones too), the window itself
// when none does, null outside the window.
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);
// Marks the window (all of it: the rectangle is not kept) to be painted at the next pump.
// An invalidated window is painted later, once: when its thread's queue has nothing but
// painting left (WM_PAINT), when UpdateWindow asks for it, or before its pixels are read.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL UpdateWindow(HWND hWnd);

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

// Scroll bars: of a scroll-bar control with SB_CTL.
INT SetScrollInfo(HWND hwnd, INT nBar, const SCROLLINFO* lpsi, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, INT nBar, SCROLLINFO* lpsi);
INT SetScrollPos(HWND hWnd, INT nBar, INT nPos, BOOL bRedraw);
INT GetScrollPos(HWND hWnd, INT nBar);

// ---------------------------------------------------------------------------------------------
// Timers, cursors, message boxes, help, other programs

// On the layer's clock; WM_TIMER goes to the window, or the procedure is called when there is
// one.  A timer of a null window gets a new id, which is the answer.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// LoadCursorW (os/win32/resources.h) with a null instance: IDC_ARROW and IDC_WAIT are
// cursors of the system, never freed; null for another id.
HCURSOR SystemCursor(LPCWSTR lpCursorName);
// Answers the cursor before.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();

// Answered from the host's queue (UserHostExpectMessageBox); a box nobody expected answers 0
// and is reported to the host's handler.
INT MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);

// Registered message ids lie from 0xC000 up; the same name (letter case ignored) gives the
// same id.
UINT RegisterWindowMessageW(LPCWSTR lpString);
// A top-level window by class and (when given) title.
HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);

// ---------------------------------------------------------------------------------------------
// Host control

// Where the pointer is on the screen (GetCursorPos).
void UserHostSetCursorPos(POINT point);
// The next answer of MessageBoxW on the calling thread, in order (each UI thread has its own
// user's answers).
void UserHostExpectMessageBox(INT answer);
struct MessageBoxRecord {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
  INT answer;    // 0 when nobody expected the box
  DWORD thread;  // that showed it
};
// Every box shown by any thread, in order, and the calling thread's expected answers not used
// yet.
std::vector<MessageBoxRecord> UserHostMessageBoxes();
size_t UserHostPendingMessageBoxAnswers();
// Called with a box that nobody expected (a test fails with its text); null for none.
typedef void (*UnexpectedMessageBoxHandler)(const MessageBoxRecord& box);
void UserHostOnUnexpectedMessageBox(UnexpectedMessageBoxHandler handler);

struct WinHelpRecord {
  HWND window;
  std::string file;
  UINT command;
  ULONG_PTR data;
};
std::vector<WinHelpRecord> UserHostWinHelpCalls();

// Each EnableWindow and ShowWindow call as it was made, also when it changed nothing.
struct WindowCallRecord {
  HWND window;
  bool show;  // ShowWindow, else EnableWindow
  INT value;  // the enable flag or the show command
};
std::vector<WindowCallRecord> UserHostWindowCalls();

// A top-level window of another program: the procedure answers its messages and
// GetWindowThreadProcessId names the program's process.
HWND UserHostCreateProgramWindow(LPCWSTR className, LPCWSTR title, WNDPROC procedure, DWORD processId);

// Paints the top-level window that holds the window, with its visible children, into the
// window's bitmap in a plain style: frames, texts, check and radio marks, the items and
// selection of lists, the texts of combo boxes, disabled texts in grey; owner-drawn buttons
// are drawn by their parents through WM_DRAWITEM.  Windows of the tree waiting to be painted
// get their WM_PAINT first, as the loop would have sent it.  FALSE for a handle that is no window.
BOOL UserHostPaintWindow(HWND hWnd);
// The bitmap that holds a top-level window's pixels, of the window's size; the window keeps
// it (do not delete it).  Null for a child window.
HBITMAP UserHostWindowBitmap(HWND hWnd);

// What a modal loop with nothing to dispatch but repainting calls, with the innermost modal dialog: the host
// acts as the user would (a click, a key, typing, a wait on the clock) and answers true, or
// false when it has nothing more to do: the dialog then ends with -1, as nobody would close it.
// Null for none (every modal dialog then ends so).  The handler serves the modal loops of the
// calling thread only: each UI thread has its own.
void UserHostOnModalIdle(std::function<bool(HWND dialog)> handler);

// A text the painter cuts: a visible static or button whose text is one line (a button; a
// static, or a BS_MULTILINE check box or radio button, that does not wrap or has room for one
// line only) and is wider than the room the painter gives it (a push button less its frame, a
// check box or radio button less its box, a group box less its label's indent).  A path in a
// SS_PATHELLIPSIS static is measured as the painter compacts it.
struct CutTextRecord {
  HWND window;
  INT id;
  std::u16string text;  // as shown, without the "&" of its key
  LONG needed;          // pixels
  LONG room;
};
// Every such text in the window and its visible children, in the window's font.
std::vector<CutTextRecord> UserHostCutTexts(HWND hWnd);

// A path as a SS_PATHELLIPSIS static shows it in `width` pixels of the DC's font: whole when it
// fits; else its last part (from its last separator, a backslash or "/") is kept whole, after as
// much of its start as fits and "...".  A last part too wide for "..." and itself still follows
// "..." whole, and the control's edge cuts it; a text without a separator stays as it is.
std::u16string UserHostCompactPath(HDC dc, const std::u16string& path, LONG width);

// Paints the top-level window that holds the window and writes its bitmap to a PNG file: a
// picture of a dialog, or of a property sheet with the page of its current tab.  FALSE for a
// handle that is no window or a file that cannot be written.
BOOL UserHostSnapshot(HWND hWnd, const char* path);

// The number of windows alive (not yet destroyed), top-level and child; a host checks with it
// that a run left none behind.
size_t UserHostLiveWindows();

// Forgets the logs, the message-box and file-dialog answers, the modal-idle handler, the
// cursor position and the current cursor, and destroys every window left; for tests.
void UserHostReset();
