// The UI script's player: each action as the messages that the user's mouse and keyboard
// would make the system send.  The pointer moves (WM_SETCURSOR, WM_MOUSEMOVE) before every
// press, and presses go down and up on the control itself, so that a focus leaving an edit
// field tells its page (EN_KILLFOCUS) before a button's BN_CLICKED, as it does for a user.
#include "os/win32/ui_script_player.h"

#include "os/win32/clock.h"
#include "os/win32/commdlg.h"
#include "os/win32/compstui.h"
#include "os/win32/resources.h"
#include "os/win32/threads.h"
#include "os/win32/window_table.h"

#include "os/win32k/utf.h"

#include <algorithm>
#include <deque>

namespace {

constexpr WPARAM kLeftButtonDown = 0x0001;  // MK_LBUTTON
// The key-up lParam: a repeat count of 1, the key down before and being released.
constexpr LPARAM kKeyUpFlags = LPARAM(0xC0000001);
constexpr WPARAM kBackspace = 8;

std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }

std::u16string TextOf(HWND window) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  return object ? object->text : std::u16string();
}

std::string Quoted(const std::u16string& text) { return "\"" + Narrow(text) + "\""; }

bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }

// The visible window with the id nearest the dialog: its own controls before a page's.
HWND FindControl(HWND dialog, INT id) {
  std::deque<HWND> waiting{dialog};
  while (!waiting.empty()) {
    HWND window = waiting.front();
    waiting.pop_front();
    std::shared_ptr<Window> object = FindWindowObject(window);
    if (!object) continue;
    for (HWND child : object->children) {
      if (!Visible(child)) continue;
      if (GetDlgCtrlID(child) == id) return child;
      waiting.push_back(child);
    }
  }
  return nullptr;
}

POINT CentreOf(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return POINT{client.right / 2, client.bottom / 2};
}

LPARAM PointParam(POINT at) { return MAKELPARAM(WORD(SHORT(at.x)), WORD(SHORT(at.y))); }

// Statics and group boxes let the pointer through to what lies under them, as they do on the
// screen.
bool IsTransparent(HWND window) {
  if (IsWindowOfClass(window, u"static")) return true;
  return IsWindowOfClass(window, u"button") && (DWORD(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The deepest visible window under a point of the screen, from the window given.
HWND WindowAt(HWND window, POINT screen) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  if (!object) return window;
  for (HWND child : object->children) {
    if (!Visible(child) || IsTransparent(child)) continue;
    RECT rect{};
    GetWindowRect(child, &rect);
    if (screen.x >= rect.left && screen.x < rect.right && screen.y >= rect.top && screen.y < rect.bottom) {
      return WindowAt(child, screen);
    }
  }
  return window;
}

// The pointer moves to a point of the window: the window hears WM_SETCURSOR (which its
// parents see first) and WM_MOUSEMOVE.  A hand aims at what the screen shows: the window is
// painted first when a change waits to be painted (an owner-drawn picture's parts lie where
// its last drawing put them).
void MovePointer(HWND window, POINT at) {
  UpdateWindow(window);
  if (!IsWindow(window)) return;
  POINT screen = at;
  ClientToScreen(window, &screen);
  UserHostSetCursorPos(screen);
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WORD(WM_MOUSEMOVE)));
  if (IsWindow(window)) SendMessageW(window, WM_MOUSEMOVE, 0, PointParam(at));
}

// The left button goes down and up at a point of the window.
void Press(HWND window, POINT at) {
  MovePointer(window, at);
  if (!IsWindow(window)) return;
  SendMessageW(window, WM_LBUTTONDOWN, kLeftButtonDown, PointParam(at));
  if (IsWindow(window)) SendMessageW(window, WM_LBUTTONUP, 0, PointParam(at));
}

void Focus(HWND window) {
  if (GetFocus() != window) SetFocus(window);
}

// The next control after the window, among its siblings, that takes the focus by the tab key.
HWND NextTabStop(HWND window) {
  std::shared_ptr<Window> parent = FindWindowObject(GetParent(window));
  if (!parent) return nullptr;
  const std::vector<HWND> siblings = parent->children;
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != window) ++at;
  for (size_t step = 1; step < siblings.size(); ++step) {
    HWND next = siblings[(at + step) % siblings.size()];
    if (Visible(next) && IsWindowEnabled(next) && (GetWindowLongW(next, GWL_STYLE) & WS_TABSTOP)) return next;
  }
  return nullptr;
}

// An item of a combo box or list box by its text or data; -1 when none.
LRESULT FindItem(HWND control, bool combo, const UiAction& action) {
  if (!action.byData) {
    return SendMessageW(control, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, WPARAM(-1),
                        reinterpret_cast<LPARAM>(action.text.c_str()));
  }
  LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT index = 0; index < count; ++index) {
    if (SendMessageW(control, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(index), 0) == action.number) {
      return index;
    }
  }
  return -1;
}

// Actions that only prepare the answer to what the next user action opens.
bool IsPreparation(UiActionKind kind) {
  return kind == UiActionKind::kExpectBox || kind == UiActionKind::kFileDialog || kind == UiActionKind::kAnswerBoxes;
}

// The answers kept queued for a user who answers every box alike: more than one action's boxes.
constexpr size_t kQueuedAnswers = 16;

bool MatchesBox(const MessageBoxRecord& box, const std::u16string& expected) {
  return box.text == expected || box.caption == expected || box.text.find(expected) != std::u16string::npos;
}

}  // namespace

UiScriptPlayer::UiScriptPlayer(std::vector<UiAction> actions, Options options)
    : actions_(std::move(actions)),
      options_(std::move(options)),
      thread_(GetCurrentThreadId()),
      boxesSeen_(UserHostMessageBoxes().size()),
      fileDialogsSeen_(UserHostFileDialogs().size()) {}

UiScriptPlayer::~UiScriptPlayer() {
  if (installed_) UserHostOnModalIdle(nullptr);
}

void UiScriptPlayer::Install() {
  installed_ = true;
  UserHostOnModalIdle([this](HWND dialog) { return Step(dialog); });
  // A sheet checks the settings it opens with before its loop first idles, and may ask about
  // them then: the expected boxes the script starts with answer what it asks while it opens.
  while (next_ < actions_.size() &&
         (actions_[next_].kind == UiActionKind::kExpectBox || actions_[next_].kind == UiActionKind::kAnswerBoxes)) {
    if (!Play(actions_[next_++], nullptr)) return;
  }
}

bool UiScriptPlayer::Fail(int line, const std::string& message) {
  if (!failed_) {
    failed_ = true;
    error_ = UiScriptError{line, message};
  }
  return false;
}

bool UiScriptPlayer::Step(HWND dialog) {
  if (failed_ || !CheckAnswers()) return false;
  while (next_ < actions_.size()) {
    // Taken before it is played: the action may open a dialog whose loop plays the next ones.
    const UiAction& action = actions_[next_++];
    if (!Play(action, dialog)) return false;
    if (!IsPreparation(action.kind)) return true;
  }
  return Fail(0, "the script ended while " + Quoted(TextOf(dialog)) + " was still open");
}

bool UiScriptPlayer::CheckAnswers() {
  const std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  for (; boxesSeen_ < boxes.size(); ++boxesSeen_) {
    const MessageBoxRecord& box = boxes[boxesSeen_];
    if (box.thread != thread_) continue;  // a sheet on another thread, played by its own user
    if (expectedBoxes_.empty() && answerAll_ != 0) continue;
    if (expectedBoxes_.empty()) {
      // Before any action the box came while the sheet opened: only the script's first lines
      // can answer it.
      return Fail(currentLine_, "a message box nobody expected: " + Quoted(box.text) +
                                    (currentLine_ == 0 ? " (shown while the sheet opened: an expect-box line before "
                                                         "the first action answers it)"
                                                       : ""));
    }
    ExpectedBox expected = expectedBoxes_.front();
    expectedBoxes_.erase(expectedBoxes_.begin());
    if (!MatchesBox(box, expected.text)) {
      return Fail(expected.line, "the message box shown says " + Quoted(box.text) + " (caption " + Quoted(box.caption) +
                                     "), not " + Quoted(expected.text));
    }
  }
  const std::vector<FileDialogRecord> fileDialogs = UserHostFileDialogs();
  for (; fileDialogsSeen_ < fileDialogs.size(); ++fileDialogsSeen_) {
    const FileDialogRecord& shown = fileDialogs[fileDialogsSeen_];
    if (shown.thread != thread_) continue;
    if (!shown.answered || expectedFileDialogs_.empty()) {
      return Fail(currentLine_, "a file dialog nobody expected: " + Quoted(shown.title));
    }
    int line = expectedFileDialogs_.front();
    expectedFileDialogs_.erase(expectedFileDialogs_.begin());
    if (!shown.refusal.empty()) {
      return Fail(line, "the file dialog " + Quoted(shown.title) + " cannot give this answer: " + shown.refusal);
    }
  }
  return true;
}

bool UiScriptPlayer::Finish(UiScriptError* error) {
  if (!failed_ && CheckAnswers()) {
    if (next_ < actions_.size()) {
      Fail(actions_[next_].line, "every dialog had closed before this action");
    } else if (!expectedBoxes_.empty()) {
      Fail(expectedBoxes_.front().line, "the message box expected here was never shown");
    } else if (!expectedFileDialogs_.empty()) {
      Fail(expectedFileDialogs_.front(), "the file dialog expected here was never shown");
    }
  }
  if (failed_ && error) *error = error_;
  return !failed_;
}

bool UiScriptPlayer::Play(const UiAction& action, HWND dialog) {
  const int line = action.line;
  if (!IsPreparation(action.kind)) currentLine_ = line;
  const std::string where = " in " + Quoted(TextOf(dialog));
  // The control the action names, visible and enabled.
  auto reach = [&](INT id, HWND* control) {
    *control = id == 0 ? dialog : FindControl(dialog, id);
    if (!*control) return Fail(line, "no visible control " + std::to_string(id) + where);
    if (!IsWindowEnabled(*control)) return Fail(line, "control " + std::to_string(id) + " is disabled");
    return true;
  };
  if (answerAll_ != 0) {
    while (UserHostPendingMessageBoxAnswers() < kQueuedAnswers) UserHostExpectMessageBox(answerAll_);
  }
  HWND control = nullptr;
  switch (action.kind) {
    case UiActionKind::kAnswerBoxes:
      if (!expectedBoxes_.empty()) return Fail(line, "answer-boxes comes before any expect-box line or none");
      answerAll_ = action.answer;
      while (UserHostPendingMessageBoxAnswers() < kQueuedAnswers) UserHostExpectMessageBox(answerAll_);
      return true;

    case UiActionKind::kClick:
      if (!reach(action.control, &control)) return false;
      Press(control, CentreOf(control));
      return true;

    case UiActionKind::kCheck: {
      // A box already as asked is left alone, enabled or not; otherwise it is clicked.
      HWND box = FindControl(dialog, action.control);
      if (!box) return Fail(line, "no visible control " + std::to_string(action.control) + where);
      const bool on = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
      if (on == (action.number == 1)) return true;
      if (!reach(action.control, &control)) return false;
      Press(control, CentreOf(control));
      return true;
    }

    case UiActionKind::kSet: {
      // What the control shows already takes no action, enabled or not.
      HWND shown = FindControl(dialog, action.control);
      if (!shown) return Fail(line, "no visible control " + std::to_string(action.control) + where);
      UiAction made = action;
      if (IsWindowOfClass(shown, u"combobox") || IsWindowOfClass(shown, u"listbox")) {
        const bool combo = IsWindowOfClass(shown, u"combobox");
        const LRESULT index = FindItem(shown, combo, action);
        if (index >= 0 && SendMessageW(shown, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0) == index) return true;
        made.kind = UiActionKind::kSelect;
        return Play(made, dialog);
      }
      if (action.byData) return Fail(line, "control " + std::to_string(action.control) + " is no list to set by data");
      if (TextOf(shown) == action.text) return true;
      made.kind = UiActionKind::kType;
      if (!Play(made, dialog)) return false;
      made.kind = UiActionKind::kLeave;
      return Play(made, dialog);
    }

    case UiActionKind::kSelect: {
      if (!reach(action.control, &control)) return false;
      const bool combo = IsWindowOfClass(control, u"combobox");
      if (!combo && !IsWindowOfClass(control, u"listbox")) {
        return Fail(line, "control " + std::to_string(action.control) + " is no combo box or list box");
      }
      LRESULT index = FindItem(control, combo, action);
      if (index < 0) {
        std::string item = action.byData ? "with data " + std::to_string(action.number) : Quoted(action.text);
        return Fail(line, "no item " + item + " in control " + std::to_string(action.control));
      }
      Focus(control);
      if (combo) {
        SendMessageW(control, CB_SETCURSEL, WPARAM(index), 0);
        NotifyParent(control, CBN_SELCHANGE);
        return true;
      }
      DWORD style = DWORD(GetWindowLongW(control, GWL_STYLE));
      if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
        SendMessageW(control, LB_SETSEL, TRUE, index);
      } else {
        SendMessageW(control, LB_SETCURSEL, WPARAM(index), 0);
      }
      if (style & LBS_NOTIFY) NotifyParent(control, LBN_SELCHANGE);
      return true;
    }

    case UiActionKind::kType: {
      if (!reach(action.control, &control)) return false;
      DWORD style = DWORD(GetWindowLongW(control, GWL_STYLE));
      // A combo box with an edit field (the drop-down and simple kinds) is typed into key by
      // key: the old text is rubbed out and each character tells the page (CBN_EDITCHANGE),
      // as the keyboard does.  A drop-down list has nothing to type in.
      if (IsWindowOfClass(control, u"combobox") && (style & 0x3) != CBS_DROPDOWNLIST) {
        Focus(control);
        for (size_t left = TextOf(control).size(); left > 0 && IsWindow(control); --left) {
          SendMessageW(control, WM_CHAR, kBackspace, 1);
        }
        for (char16_t unit : action.text) {
          if (!IsWindow(control)) break;
          SendMessageW(control, WM_CHAR, WPARAM(unit), 1);
        }
        return true;
      }
      if (!IsWindowOfClass(control, u"edit") || (style & ES_READONLY)) {
        return Fail(line, "control " + std::to_string(action.control) + " is no field to type in");
      }
      if ((style & ES_NUMBER) && action.text.find_first_not_of(u"0123456789") != std::u16string::npos) {
        return Fail(line, "control " + std::to_string(action.control) + " takes digits only");
      }
      Focus(control);
      // A hand types no more than the field takes.
      std::u16string typed = action.text;
      const size_t limit = size_t(SendMessageW(control, EM_GETLIMITTEXT, 0, 0));
      if (limit > 0 && typed.size() > limit) typed.resize(limit);
      SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
      return true;
    }

    case UiActionKind::kLeave: {
      if (!reach(action.control, &control)) return false;
      if (GetFocus() != control)
        return Fail(line, "control " + std::to_string(action.control) + " has no focus to leave");
      HWND next = NextTabStop(control);
      SetFocus(next ? next : GetParent(control));
      return true;
    }

    case UiActionKind::kSpin: {
      if (!reach(action.control, &control)) return false;
      if (!IsWindowOfClass(control, u"msctls_updown32")) {
        return Fail(line, "control " + std::to_string(action.control) + " is no up-down control");
      }
      RECT client{};
      GetClientRect(control, &client);
      POINT arrow{client.right / 2, action.number > 0 ? client.bottom / 4 : client.bottom * 3 / 4};
      for (int64_t step = 0; step < (action.number > 0 ? action.number : -action.number) && IsWindow(control); ++step) {
        Press(control, arrow);
      }
      return true;
    }

    case UiActionKind::kScroll: {
      if (!reach(action.control, &control)) return false;
      if (!IsWindowOfClass(control, u"scrollbar")) {
        return Fail(line, "control " + std::to_string(action.control) + " is no scroll bar");
      }
      const UINT message = (GetWindowLongW(control, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      HWND parent = GetParent(control);
      auto send = [&](WORD code, WORD position) {
        if (IsWindow(control)) {
          SendMessageW(parent, message, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(control));
        }
      };
      if (action.scroll == UiScrollKind::kThumb) {
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(control, SB_CTL, &info);
        INT highest = std::max(info.nMin, info.nMax - (info.nPage > 0 ? INT(info.nPage) - 1 : 0));
        if (action.number < info.nMin || action.number > highest) {
          return Fail(line, "the thumb of control " + std::to_string(action.control) + " moves from " +
                                std::to_string(info.nMin) + " to " + std::to_string(highest));
        }
        std::shared_ptr<Window> bar = FindWindowObject(control);
        bar->scrollBars[SB_CTL].trackPos = INT(action.number);
        send(SB_THUMBTRACK, WORD(action.number));
        send(SB_THUMBPOSITION, WORD(action.number));
        send(SB_ENDSCROLL, 0);
        return true;
      }
      WORD code = action.scroll == UiScrollKind::kLine ? (action.number > 0 ? SB_LINEDOWN : SB_LINEUP)
                                                       : (action.number > 0 ? SB_PAGEDOWN : SB_PAGEUP);
      for (int64_t click = 0; click < (action.number > 0 ? action.number : -action.number); ++click) {
        send(code, 0);
        send(SB_ENDSCROLL, 0);
      }
      return true;
    }

    case UiActionKind::kKey:
      if (!reach(action.control, &control)) return false;
      Focus(control);
      SendMessageW(control, WM_KEYDOWN, WPARAM(action.number), 1);
      if (IsWindow(control)) SendMessageW(control, WM_KEYUP, WPARAM(action.number), kKeyUpFlags);
      return true;

    case UiActionKind::kPoint:
    case UiActionKind::kClickAt: {
      HWND named = action.control == 0 ? dialog : FindControl(dialog, action.control);
      if (!named) return Fail(line, "no visible control " + std::to_string(action.control) + where);
      RECT client{};
      GetClientRect(named, &client);
      if (action.x < 0 || action.y < 0 || action.x >= client.right || action.y >= client.bottom) {
        return Fail(line, std::to_string(action.x) + ", " + std::to_string(action.y) + " lies outside control " +
                              std::to_string(action.control) + " (" + std::to_string(client.right) + " by " +
                              std::to_string(client.bottom) + ")");
      }
      POINT screen{action.x, action.y};
      ClientToScreen(named, &screen);
      HWND under = WindowAt(named, screen);
      POINT at = screen;
      ScreenToClient(under, &at);
      if (action.kind == UiActionKind::kPoint) {
        MovePointer(under, at);
        return true;
      }
      if (!IsWindowEnabled(under)) return Fail(line, "the window at that point is disabled");
      Press(under, at);
      return true;
    }

    case UiActionKind::kDraw:
      control = FindControl(dialog, action.control);
      if (!control) return Fail(line, "no visible control " + std::to_string(action.control) + where);
      InvalidateRect(control, nullptr, TRUE);
      UpdateWindow(control);
      return true;

    case UiActionKind::kWait:
      if (!Win32HostClockIsFake()) return Fail(line, "wait needs the host's fake clock");
      Win32HostAdvanceClock(DWORD(action.number));
      return true;

    case UiActionKind::kExpectBox: {
      if (answerAll_ != 0) return Fail(line, "expect-box after answer-boxes: every box gets that answer already");
      std::u16string text = action.text;
      if (action.number != 0) {
        WCHAR buffer[1024];
        INT length = options_.strings ? LoadStringW(options_.strings, UINT(action.number), buffer, 1024) : 0;
        if (length <= 0) return Fail(line, "no string " + std::to_string(action.number) + " in the string module");
        text.assign(buffer, size_t(length));
      }
      expectedBoxes_.push_back(ExpectedBox{line, text});
      UserHostExpectMessageBox(action.answer);
      return true;
    }

    case UiActionKind::kFileDialog: {
      FileDialogAnswer answer;
      answer.cancel = action.cancel;
      answer.folder = action.folder;
      answer.names = action.names;
      answer.filterIndex = UINT(action.number);
      expectedFileDialogs_.push_back(line);
      UserHostAnswerFileDialog(answer);
      return true;
    }

    case UiActionKind::kTab: {
      for (INT index = 0;; ++index) {
        HWND tab = GetDlgItem(dialog, kSheetTabId + index);
        if (!tab) break;
        if (action.byTitle ? TextOf(tab) != action.text : index + 1 != action.number) continue;
        if (!reach(kSheetTabId + index, &control)) return false;
        Press(control, CentreOf(control));
        return true;
      }
      std::string tab = action.byTitle ? Quoted(action.text) : std::to_string(action.number);
      return Fail(line, "no tab " + tab + where);
    }

    case UiActionKind::kOk:
    case UiActionKind::kCancel: {
      const INT id = action.kind == UiActionKind::kOk ? IDOK : IDCANCEL;
      control = GetDlgItem(dialog, id);
      if (!control || !Visible(control)) {
        return Fail(line, std::string("no ") + (id == IDOK ? "OK" : "Cancel") + " button" + where);
      }
      if (!IsWindowEnabled(control)) return Fail(line, std::string(id == IDOK ? "OK" : "Cancel") + " is disabled");
      Press(control, CentreOf(control));
      return true;
    }

    case UiActionKind::kSnapshot: {
      std::string folder = options_.snapshotFolder.empty() ? std::string(".") : options_.snapshotFolder;
      std::string path = folder + "/" + Narrow(action.text);
      if (!UserHostSnapshot(dialog, path.c_str())) return Fail(line, "cannot write the snapshot " + path);
      HWND top = dialog;
      while (HWND parent = GetParent(top)) top = parent;
      for (const CutTextRecord& cut : UserHostCutTexts(top)) {
        cutTexts_.push_back(Narrow(action.text) + ": the text \"" + Narrow(cut.text) + "\" of control " +
                            std::to_string(cut.id) + " is cut: it needs " + std::to_string(cut.needed) +
                            " pixels, the control gives " + std::to_string(cut.room));
      }
      return true;
    }
  }
  return Fail(line, "an action this player does not know");
}
