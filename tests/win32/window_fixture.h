// A dialog window whose procedure records what its controls tell it, and a fixture that
// starts every test with no window, no message-box answer and no log, and fails a test that
// meets a message box nobody expected.
#pragma once

#include "os/win32/user.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// One notification the dialog received: WM_COMMAND {id, code}, WM_NOTIFY {id, code, delta},
// WM_HSCROLL and WM_VSCROLL {0, code, position}, WM_VKEYTOITEM {caret, key}, WM_DRAWITEM
// {id, item action, item state}.
struct Note {
  UINT message;
  INT first;
  INT second;
  INT third = 0;
  bool operator==(const Note& other) const {
    return message == other.message && first == other.first && second == other.second && third == other.third;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Note& note) {
  return out << "{0x" << std::hex << note.message << std::dec << ", " << note.first << ", " << note.second << ", "
             << note.third << "}";
}

// What the dialog procedure saw, and what it answers to WM_NOTIFY and WM_VKEYTOITEM.
struct DialogLog {
  std::vector<Note> notes;
  LRESULT notifyAnswer = 0;
  INT_PTR keyToItemAnswer = -1;
  DRAWITEMSTRUCT lastDrawItem{};
};

inline DialogLog& TheDialogLog() {
  static DialogLog log;
  return log;
}

inline INT_PTR RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogLog& log = TheDialogLog();
  switch (message) {
    case WM_COMMAND:
      log.notes.push_back(Note{message, LOWORD(wParam), HIWORD(wParam)});
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      INT delta = header->code == UDN_DELTAPOS ? reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta : 0;
      log.notes.push_back(Note{message, INT(header->idFrom), header->code, delta});
      SetWindowLongW(dialog, DWL_MSGRESULT, log.notifyAnswer);
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      log.notes.push_back(Note{message, 0, LOWORD(wParam), SHORT(HIWORD(wParam))});
      return TRUE;
    case WM_VKEYTOITEM:
      log.notes.push_back(Note{message, HIWORD(wParam), LOWORD(wParam)});
      return log.keyToItemAnswer;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      log.lastDrawItem = *item;
      log.notes.push_back(Note{message, INT(item->CtlID), INT(item->itemAction), INT(item->itemState)});
      return TRUE;
    }
    default:
      return FALSE;
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserHostReset();
    UserHostOnUnexpectedMessageBox([](const MessageBoxRecord& box) {
      ADD_FAILURE() << "unexpected message box: " << std::string(box.text.begin(), box.text.end());
    });
    TheDialogLog() = DialogLog();
    dialog = CreateWindowExW(0, u"#32770", u"Dialog", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    SetWindowLongW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(&RecordingDialogProc));
  }
  void TearDown() override {
    EXPECT_EQ(UserHostPendingMessageBoxAnswers(), 0u) << "an expected message box was not shown";
    UserHostOnUnexpectedMessageBox(nullptr);
    UserHostReset();
  }
  // A visible child control of the dialog.
  HWND Control(const char16_t* className, DWORD style, INT id, RECT r = RECT{10, 10, 110, 30},
               const char16_t* text = u"") {
    return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, dialog, reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
  }
  static std::vector<Note>& Notes() { return TheDialogLog().notes; }
  static std::u16string TextOf(HWND hwnd) {
    std::u16string text(size_t(GetWindowTextLengthW(hwnd)) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(hwnd, &text[0], INT(text.size()))));
    return text;
  }

  HWND dialog = nullptr;
};
