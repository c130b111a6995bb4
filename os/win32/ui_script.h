// The UI script: what a user does with dialogs and property sheets, one action a line.  The
// reader here stands alone (it touches no window), so tests, trvuihost and the fuzz target
// share it; UiScriptPlayer (os/win32/ui_script_player.h) plays the actions against the dialog a
// modal loop runs, each as the messages the user's action sends.
//
//   # a comment, to the end of the line (outside quotes)
//   click 1033                 a click on a control: the pointer moves onto its centre, the
//                              left button goes down and up there (a button: BN_CLICKED)
//   select 2011 "A4"           choose an item of a combo box or list box by its text ...
//   select 2011 data=23        ... or by its item data: the control gets the focus, then
//                              CB_SETCURSEL or LB_SETCURSEL (LB_SETSEL in a multiple-selection
//                              list) and CBN_SELCHANGE, or LBN_SELCHANGE with LBS_NOTIFY
//   type 1021 "3"              an edit field gets the focus, then the text (EN_CHANGE), as
//                              much of it as the field's limit lets a user type
//   leave 1021                 the focused field hands the focus to the next control with a
//                              tab stop (EN_KILLFOCUS)
//   spin 1022 -2               clicks on an up-down control: n > 0 on its upper arrow, n < 0
//                              on its lower one (UDN_DELTAPOS each, its delta following the range)
//   scroll 6023 line 1         what a scroll bar sends its parent for the user's action:
//   scroll 6023 page -1          n clicks on an arrow or on the track (SB_LINEDOWN, SB_PAGEUP,
//   scroll 6023 thumb 250        ... each followed by SB_ENDSCROLL), or the thumb dragged to a
//                                position (SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL)
//   key 7105 down              the control gets the focus, then WM_KEYDOWN and WM_KEYUP; keys
//                              by name (up down left right home end pageup pagedown space
//                              enter escape tab backspace delete f1) or by number 1 to 254
//   point 1070 40 30           the pointer moves to x, y of a control's client area in pixels
//                              (control 0: the dialog's): WM_SETCURSOR and WM_MOUSEMOVE to the
//                              window under it
//   click-at 2021 85 110       the pointer moves there, the left button goes down and up on the
//                              window under it (an owner-drawn picture reads where it was hit)
//   draw 1070                  the control is painted again (owner-drawn: WM_DRAWITEM)
//   wait 250                   the host's fake clock moves on; timers that ran out fire
//   expect-box 5100 answer=yes the next message box shows string 5100 of the player's string
//   expect-box text="Saved"    module (as its text, its caption or a part of its text) or the
//                              text given, and gets the answer: ok cancel abort retry ignore
//                              yes no (ok when none is named); it belongs to the actions after it;
//                              those before the first action answer what the sheet asks as it opens
//   file-dialog "a.pfm" "b.pfm" folder="/fonts" filter=2
//                              the next file dialog's answer: files among those it offers in the
//                              folder (none named: the one it opens in) under the filter (from
//                              1; none named: the one it shows); it belongs to the actions after it
//   file-dialog cancel         the next file dialog is cancelled
//   tab 2, tab "Finishing"     a click on a property sheet's tab, by number from 1 or by title
//   ok, cancel                 a click on the dialog's OK or Cancel button
//   snapshot "basics.png"      a PNG picture of the dialog (a sheet with its current page), in
//                              the player's snapshot folder; the name is a plain file name
//
// Arguments are positional or name=value; a value is a bare word, a decimal integer with an
// optional sign, or a double-quoted UTF-8 string with the escapes \\ \" \n \t and \xHH.  Control
// ids run from 0 to 65535.  A line that does not read stops the whole script before anything
// is played, naming the line.
#pragma once

#include "os/base/wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

enum class UiActionKind {
  kClick,
  kCheck,
  kSet,
  kSelect,
  kType,
  kLeave,
  kSpin,
  kScroll,
  kKey,
  kPoint,
  kClickAt,
  kDraw,
  kWait,
  kExpectBox,
  kAnswerBoxes,
  kFileDialog,
  kTab,
  kOk,
  kCancel,
  kSnapshot,
};

enum class UiScrollKind { kLine, kPage, kThumb };

// One action and what it names; fields an action does not use keep their defaults.
struct UiAction {
  int line = 0;
  UiActionKind kind = UiActionKind::kClick;
  INT control = 0;
  // select: the item's text, or its data when byData; type: the text; tab: the title when
  // byTitle; expect-box: the text when no string id is given; snapshot: the file name.
  std::u16string text;
  bool byData = false;
  bool byTitle = false;
  // spin: the steps; scroll: the clicks or the thumb position; key: the virtual key; wait: the
  // milliseconds; select: the item data; expect-box: the string id (0 with a text); tab: the
  // tab's number from 1; file-dialog: the filter, 0 for the dialog's own.
  int64_t number = 0;
  UiScrollKind scroll = UiScrollKind::kLine;
  INT x = 0;
  INT y = 0;
  INT answer = 0;  // expect-box: IDOK, IDCANCEL, IDYES, ...
  // file-dialog: Cancel, or the files' names in their folder (empty: the dialog's own).
  bool cancel = false;
  std::vector<std::u16string> names;
  std::u16string folder;
};

struct UiScriptError {
  int line = 0;  // 0 when no line is to blame
  std::string message;
};

// Reads a whole script.  False with the first error (its line and what is wrong).
bool ReadUiScript(const std::string& text, std::vector<UiAction>* actions, UiScriptError* error);
// Every action the reader takes with its arguments and what it does, for --help.
std::string UiScriptHelp();
// "line N: message", or the message alone without a line.
std::string DescribeUiScriptError(const UiScriptError& error);
