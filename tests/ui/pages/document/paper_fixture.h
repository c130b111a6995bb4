// A UI context over the shipped Corvane 9100 model as a property sheet gets it: a UI driver
// instance bound to a spooler printer (whose forms database takes the custom sizes), the
// request's job settings, the UI library's own resources and a US [intl] section.  Dialog
// windows come from the real templates; a message box nobody expected fails the test.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/identity.h"
#include "os/spooler/spool_forms.h"
#include "os/spooler/spooler.h"
#include "os/win32/modules.h"
#include "os/win32/profile.h"
#include "os/win32/resources.h"
#include "os/win32/user.h"
#include "tests/ui/instance_fixture.h"
#include "ui/core/ui_driver_instance.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"
#include "ui/pages/framework/wrapper.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace papertest {

inline std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The wrapper to which the test dialogs hand their controls' notifications, as a page would.
inline GWrapper*& RoutedWrapper() {
  static GWrapper* wrapper = nullptr;
  return wrapper;
}

inline INT_PTR QuietDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && RoutedWrapper()) RoutedWrapper()->OnMessage(message, wParam, lParam);
  return FALSE;
}

class PaperTest : public uitest::InstanceTest {
 public:
  void SetUp() override {
    uitest::InstanceTest::SetUp();
    UserHostReset();
    UserHostOnUnexpectedMessageBox([](const MessageBoxRecord& box) {
      ADD_FAILURE() << "unexpected message box: " << std::string(box.text.begin(), box.text.end());
    });
    Win32HostClearProfile();
    SetIntl(u"1", u".");
    Win32HostAddModuleFolder(FolderOf(TRV_UI_RESOURCE_MODULE));
    ASSERT_EQ(LoadResourceModule(u"TRVRES.DLL"), 1);
    printer_ = Open();
    uint32_t id = 0;
    instance_ = dynamic_cast<GUIDriverInstance*>(
        server_->GetUIInstance(new GPrinterIdentity(printer_, RWWString(uitest::kPrinter), nullptr), &id));
    ASSERT_NE(instance_, nullptr);
    host_ = instance_->CreateUIData();
    ASSERT_NE(host_, nullptr);
    data_.size = sizeof(GUIData);
    data_.driverObject = host_->driverObject;
    data_.settings = host_->settings;
    data_.configuration = host_->configuration;
    data_.hostBlock = host_;
    context_ = std::make_unique<GUIContext>(&data_);
  }
  void TearDown() override {
    EXPECT_EQ(UserHostPendingMessageBoxAnswers(), 0u) << "an expected message box was not shown";
    RoutedWrapper() = nullptr;
    UserHostOnUnexpectedMessageBox(nullptr);
    UserHostReset();
    context_.reset();
    if (host_) {
      host_->settings = data_.settings;
      instance_->DestroyUIData(host_);
    }
    FreeResourceModule();
    Win32HostClearProfile();
    uitest::InstanceTest::TearDown();
  }

  static void SetIntl(const std::u16string& measure, const std::u16string& decimal) {
    Win32HostSetProfileString(u"intl", u"iMeasure", measure);
    Win32HostSetProfileString(u"intl", u"sDecimal", decimal);
  }

  int16_t Value(int32_t key) {
    int16_t value = -1;
    context_->GetSettingsCursor().GetValue(key, &value);
    return value;
  }
  void Set(int32_t key, int16_t value) { ASSERT_EQ(context_->GetSettingsCursor().SetValue(key, value), 1) << key; }
  void SetUIState(uint16_t id, int16_t value) { context_->GetUIStateCursor().SetValue(UIStateKey(id), value); }
  std::u16string Text(int32_t key) {
    RWWString text;
    context_->GetSettingsCursor().GetString(key, &text);
    return text.std();
  }

  // The printer's forms, in database order.
  std::vector<FormRecord> Forms() {
    std::vector<FormRecord> forms;
    EXPECT_EQ(Spooler::EnumForms(printer_, forms), ERROR_SUCCESS);
    return forms;
  }
  // Adds a user form of the size (thousandths of a millimetre); answers its paper size code.
  int16_t AddUserForm(const std::u16string& name, LONG width, LONG height) {
    FormRecord record{FORM_USER, name, {width, height}, {0, 0, width, height}};
    EXPECT_EQ(Spooler::AddForm(printer_, record), ERROR_SUCCESS);
    return static_cast<int16_t>(0x3FFF + Forms().size());
  }
  // The saved sizes of setting 276 as (name, id).
  std::vector<std::pair<std::string, int16_t>> SavedSizes() {
    std::vector<std::pair<std::string, int16_t>> out;
    MPersistentObject* list = context_->GetSettings()->FindByKey(keys::settings::kCustomSizes);
    if (!list) return out;
    std::unique_ptr<MPersistentIterator> it(list->CreateIterator());
    while (it && it->Next()) {
      if (auto* size = DynCast<GCustomMediaSize>(it->Current())) out.emplace_back(size->GetName().std(), size->GetId());
    }
    return out;
  }

  // A dialog of the UI library's resources, over a plain owner window.
  HWND MakeDialog(uint16_t templateId) {
    if (!owner_) {
      owner_ = CreateWindowExW(0, u"#32770", u"Sheet", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr, nullptr,
                               nullptr);
    }
    HWND dialog = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(templateId), owner_, &QuietDialogProc, 0);
    if (dialog) ShowWindow(dialog, SW_SHOW);
    return dialog;
  }
  static std::u16string TextOf(HWND window) {
    char16_t text[256] = {0};
    GetWindowTextW(window, text, 256);
    return text;
  }
  static std::u16string ItemText(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }
  // Every combo box item's text and data.
  static std::vector<std::pair<std::u16string, LRESULT>> Items(HWND dialog, int id) {
    std::vector<std::pair<std::u16string, LRESULT>> items;
    LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char16_t text[128] = {0};
      SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text, SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(i), 0));
    }
    return items;
  }
  static std::u16string Box(const MessageBoxRecord& box) { return box.text + u" | " + box.caption; }

  HANDLE printer_ = nullptr;
  GUIDriverInstance* instance_ = nullptr;
  GUIHostData* host_ = nullptr;
  GUIData data_{};
  std::unique_ptr<GUIContext> context_;
  HWND owner_ = nullptr;
};

}  // namespace papertest
