// The Finishing tab's dialog templates from the shipped resource module, made into windows
// over a UI context of the test's own, so that wrappers are attached to the real controls.
#pragma once

#include "os/win32/modules.h"
#include "os/win32/user.h"
#include "tests/ui/pages/document/finishing_fixture.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/wrapper.h"

#include <memory>
#include <string>
#include <vector>

namespace finishingtest {

// FALSE leaves each message to the default handling. No notification reaches a wrapper by this
// way, so tests pass them to OnMessage themselves.
inline INT_PTR QuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class PageTest : public FinishingTest {
 protected:
  void SetUp() override {
    FinishingTest::SetUp();
    UserHostReset();
    std::string module = TRV_UI_RESOURCE_MODULE;
    // LoadResourceModule is given a bare file name, so the module's folder, the path up to its
    // last slash, has to be registered first.
    Win32HostAddModuleFolder(module.substr(0, module.rfind('/')));
    ASSERT_EQ(LoadResourceModule(u"TRVRES.DLL"), 1);
    owner_ = CreateWindowExW(0, u"#32770", u"Sheet", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr, nullptr,
                             nullptr);
  }
  void TearDown() override {
    // The wrappers are attached to the dialog's controls, so they go before the module is freed
    // and the windows are reset.
    wrappers_.clear();
    FreeResourceModule();
    UserHostReset();
    FinishingTest::TearDown();
  }
  // The template's dialog, shown.
  HWND Open(uint16_t templateId) {
    HWND dialog = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(templateId), owner_, &QuietDialogProc, 0);
    // IsWindowVisible needs the parents to be shown as well. With a hidden dialog, Visible would
    // answer false for its controls whatever a wrapper did.
    if (dialog != nullptr) ShowWindow(dialog, SW_SHOW);
    return dialog;
  }
  // Keeps the wrapper, attaches it to the dialog and refreshes it with force.
  template <class Wrapper>
  Wrapper* Attach(Wrapper* wrapper, HWND dialog) {
    wrappers_.emplace_back(wrapper);
    wrapper->Attach(dialog);
    wrapper->Refresh(1);
    return wrapper;
  }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  // Changes the state without a BN_CLICKED and leaves other radios as they are, so a test calls
  // Store or OnMessage afterwards.
  static void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  static bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
  static std::u16string Text(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // One more character for the terminating null that GetWindowTextW writes; the resize to the
    // returned length cuts it off again.
    std::u16string text(size_t(GetWindowTextLengthW(control)) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(control, &text[0], INT(text.size()))));
    return text;
  }
  // The items of a combo box: text and data.
  static std::vector<std::pair<std::u16string, LRESULT>> Items(HWND dialog, int id) {
    std::vector<std::pair<std::u16string, LRESULT>> items;
    LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      LRESULT length = SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, WPARAM(i), 0);
      std::u16string text(size_t(length) + 1, u'\0');
      SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, WPARAM(i), LPARAM(&text[0]));
      text.resize(size_t(length));
      items.push_back({text, SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(i), 0)});
    }
    return items;
  }
  // Gives -1 when nothing is selected, so an item whose data is -1 would look the same as no
  // selection.
  static LRESULT SelectedData(HWND dialog, int id) {
    LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(index), 0);
  }
  // Sends no CBN_SELCHANGE. When no item has the data the selection stays as it was, and among
  // duplicates the last one wins, since the loop runs to the end.
  static void SelectData(HWND dialog, int id, LRESULT data) {
    LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      if (SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(i), 0) == data) {
        SendDlgItemMessageW(dialog, id, CB_SETCURSEL, WPARAM(i), 0);
      }
    }
  }

  HWND owner_ = nullptr;
  std::vector<std::unique_ptr<GWrapper>> wrappers_;
};

}  // namespace finishingtest
