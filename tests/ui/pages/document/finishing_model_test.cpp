// The Finishing tab over the shipped Corvane 9100 models: the PCL 5e model's presets, booklet
// choices and resolutions as its data file gives them, and the PCL XL model's Details dialog
// without edge smoothing.
#include "engine/core/peripheral.h"
#include "engine/devices/drvrsrvr.h"
#include "engine/services/identity.h"
#include "os/win32/modules.h"
#include "os/win32/user.h"
#include "os/win32k/utf.h"
#include "tests/ui/instance_fixture.h"
#include "ui/core/ui_driver_instance.h"
#include "ui/core/ui_module_interface.h"
#include "ui/pages/document/quality_details_dialog.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/property_page.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace uitest;

constexpr char16_t kXLPrinter[] = u"Corvane 9100 XL";

class ShippedFinishingTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    UserHostReset();
    std::string module = TRV_UI_RESOURCE_MODULE;
    Win32HostAddModuleFolder(module.substr(0, module.rfind('/')));
    ASSERT_EQ(LoadResourceModule(u"TRVRES.DLL"), 1);
    SpoolPrinterConfig config{kXLPrinter, kDriver, kPort, u"", Utf8ToUtf16(TRV_DRIVER_DATA_FILE_PCLXL), dir_.Path()};
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
  }
  void TearDown() override {
    UserHostReset();
    page_.reset();
    context_.reset();
    delete data_.settings;
    if (instance_) server_->ReleaseUIInstance(id_);
    FreeResourceModule();
    InstanceTest::TearDown();
  }
  // Binds the printer's instance and builds its Finishing tab over the job settings.
  // `fromConfiguration`: the tab gets the generator as the configuration's item; otherwise it
  // gets none, as with the shipped model's configuration, and finds the printer's own.
  void Build(const std::u16string& printer, bool fromConfiguration = true) {
    HANDLE handle = Open(printer);
    instance_ = dynamic_cast<GUIDriverInstance*>(
        server_->GetUIInstance(new GPrinterIdentity(handle, RWWString(printer), nullptr), &id_));
    ASSERT_NE(instance_, nullptr);
    data_.size = sizeof data_;
    data_.driverObject = instance_;
    data_.settings = instance_->CreateJobSettings();
    ASSERT_NE(data_.settings, nullptr);
    context_.reset(new GUIContext(&data_));
    record_.size = sizeof record_;
    entry_.dwSize = sizeof entry_;
    entry_.lParam = reinterpret_cast<LPARAM>(&record_);
    page_.reset(new GPropertyPage(&entry_, GetResourceModule(), 3000, context_.get(), 1, 300));
    BuildFinishingTab(*page_, *context_, fromConfiguration ? instance_->FindPdlGenerator() : nullptr);
    owner_ = CreateWindowExW(0, u"#32770", u"Sheet", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr, nullptr,
                             nullptr);
    window_ = CreateDialogParamW(GetResourceModule(), entry_.pszTemplate, owner_, entry_.pfnDlgProc,
                                 reinterpret_cast<LPARAM>(&entry_));
    ASSERT_NE(window_, nullptr);
  }
  GModalDialog* Details() {
    for (GWrapper* wrapper : page_->GetWrappers()) {
      if (auto* button = dynamic_cast<GQualityDetailsButtonWrapper*>(wrapper)) return button->GetDialog();
    }
    return nullptr;
  }
  std::u16string Text(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    std::u16string text(size_t(GetWindowTextLengthW(control)) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(control, &text[0], INT(text.size()))));
    return text;
  }
  std::vector<std::u16string> Items(HWND dialog, int id) {
    std::vector<std::u16string> items;
    LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      LRESULT length = SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, WPARAM(i), 0);
      std::u16string text(size_t(length) + 1, u'\0');
      SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, WPARAM(i), LPARAM(&text[0]));
      text.resize(size_t(length));
      items.push_back(text);
    }
    return items;
  }
  // Opens the Details dialog and hands it to the look, then cancels.
  void LookAtDetails(const std::function<void(HWND)>& look) {
    int calls = 0;
    UserHostOnModalIdle([&](HWND dialog) {
      if (calls++ == 0) {
        look(dialog);
        SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
      }
      return calls == 1;
    });
    SendMessageW(GetDlgItem(window_, 3034), BM_CLICK, 0, 0);
    UserHostOnModalIdle(nullptr);
    EXPECT_EQ(calls, 1);
  }

  GUIDriverInstance* instance_ = nullptr;
  uint32_t id_ = 0;
  GUIData data_{};
  std::unique_ptr<GUIContext> context_;
  GUIPageRecord record_{};
  PROPSHEETPAGEW entry_{};
  std::unique_ptr<GPropertyPage> page_;
  HWND owner_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(ShippedFinishingTest, PclModelShowsItsPresetsBookletsAndResolutions) {
  Build(kPrinter);
  ASSERT_NE(Details(), nullptr);
  EXPECT_EQ(Details()->GetDialogId(), 9000);
  // The model's second preset is "Faster Printing"; its defaults are Best Quality's settings.
  EXPECT_EQ(Text(window_, 3032), u"Faster Printing");
  EXPECT_EQ(IsDlgButtonChecked(window_, 3031), UINT(BST_CHECKED));
  // Letter's booklets in the model's order.  Its 11x17 and A3 media only print such pages on
  // Letter and A4: the printer feeds no sheet beyond 8.5 x 14 inches, so no large booklet.
  EXPECT_EQ(Items(window_, 3025),
            (std::vector<std::u16string>{u"Off", u"Letter (Left Binding)", u"Letter (Right Binding)",
                                         u"Legal (Left Binding)", u"Legal (Right Binding)"}));
  LookAtDetails([this](HWND dialog) {
    EXPECT_EQ(Text(dialog, 9002), u"This is the \"Best Quality\" setting.");
    EXPECT_EQ(Items(dialog, 9009), (std::vector<std::u16string>{u"300 dpi", u"600 dpi", u"Truedot 1200"}));
    EXPECT_NE(GetDlgItem(dialog, 9013), nullptr);
    // "Print Images Lighter" is hidden on the model, and its heading with it: no empty gap.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 9028)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 9027))) << "\"Halftone:\" over nothing";
  });
}

TEST_F(ShippedFinishingTest, PclXlModelHasNoEdgeSmoothing) {
  Build(kXLPrinter);
  ASSERT_NE(Details(), nullptr);
  EXPECT_EQ(Details()->GetDialogId(), 13000);
  LookAtDetails([this](HWND dialog) {
    EXPECT_EQ(GetDlgItem(dialog, 9013), nullptr);
    EXPECT_EQ(GetDlgItem(dialog, 9014), nullptr);
    EXPECT_EQ(GetDlgItem(dialog, 9018), nullptr);
    EXPECT_EQ(Items(dialog, 9009), (std::vector<std::u16string>{u"300 dpi", u"600 dpi", u"Truedot 1200"}));
  });
}

// The shipped configuration has no item for the page: each printer's generator still picks
// its Details dialog.
TEST_F(ShippedFinishingTest, WithoutAnItemThePclModelKeepsTheFullDetails) {
  Build(kPrinter, false);
  ASSERT_NE(Details(), nullptr);
  EXPECT_EQ(Details()->GetDialogId(), 9000);
}

TEST_F(ShippedFinishingTest, WithoutAnItemThePclXlModelGetsItsDetails) {
  Build(kXLPrinter, false);
  ASSERT_NE(Details(), nullptr);
  EXPECT_EQ(Details()->GetDialogId(), 13000);
}

}  // namespace
