// The UI library's own UI module: the pages of a request, their constraints, and the
// manual-duplex instructions.
#include "ui/pages/module/built_in_module.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/peripheral.h"
#include "engine/devices/device.h"
#include "ui/core/ui_device.h"
#include "ui/pages/constraints/option_constraints.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/property_page.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/module/duplex_instructions.h"

namespace {

constexpr int16_t kDocumentPageCount = 4;

constexpr GControlEntry kDuplexInstructionsControls[] = {
    {kTakeSheetsPictureId, -1}, {kLoadTrayPictureId, -1}, {kPressKeyPictureId, -1}, {IDOK, -1}, {0, 0}};

int16_t PageCount(uint32_t sheetKind) {
  int16_t count = (sheetKind & kUISheetDocument) != 0 ? kDocumentPageCount : 0;
  if ((sheetKind & kUISheetDevice) != 0) ++count;
  return count;
}

GAttribute* FindFinishingItem(const GUIData& data) {
  auto* tree = DynCast<GPeripheral>(data.configuration);
  MPersistentObject* attributes = tree != nullptr ? static_cast<MPersistentObject*>(tree->GetConfiguration()) : nullptr;
  MPersistentObject* group = attributes != nullptr ? attributes->FindByKey(keys::printer::kFinishingGroup) : nullptr;
  return group != nullptr ? DynCast<GAttribute>(group->FindByKey(keys::printer::kFinishingItem)) : nullptr;
}

// Takes one reference of the resource module, named by the driver object's resource file.
bool PrepareResources(const GUIData& data) {
  if (GetModuleInstance() == nullptr) SetModuleInstance(data.moduleHandle);
  auto* device = static_cast<GDevice*>(data.driverObject);
  if (device == nullptr) return false;
  RWWString path = device->GetFileNameAttribute();
  if (path.isNull()) return false;
  return LoadResourceModule(path.data()) == 1;
}

GUIContext* MakeContext(GUIData& data) {
  auto* context = new GUIContext(&data);
  context->SetConfigToSettings(&UI_CONFIGTOSETTINGS);
  data.moduleContext = context;
  return context;
}

GPropertyPage* MakePage(GUIData& data, GUIContext& context, uint16_t index, uint16_t dialogId, uint16_t helpBase) {
  return new GPropertyPage(&data.pages[index], GetResourceModule(), dialogId, &context, 1, helpBase);
}

int16_t ShowDuplexInstructions(GUIData& data) {
  if (!PrepareResources(data)) return 0;
  GUIContext* context = MakeContext(data);
  GModalDialog instructions(context, kDuplexInstructionsDialogId);
  instructions.AddWrapper(
      new GDuplexInstructionsWrapper(new GDuplexInstructionsFeature(context), kDuplexInstructionsControls));
  HWND owner = GetFocus();
  if (owner == nullptr) owner = GetTopWindow(GetDesktopWindow());
  // Message boxes of the dialog's constraints take the owner as theirs.
  context->BeginUpdate(owner);
  static_cast<void>(instructions.DoModal(owner, 1));  // the instructions change nothing worth an answer
  context->EndUpdate();
  return 1;
}

}  // namespace

extern "C" {

uint32_t UI_INTERFACEVERSION() { return kUIInterfaceVersion; }

int16_t UI_INITIALIZE(GUIData* data, uint32_t argument) {
  if (data == nullptr) return 0;
  if (UIFirstPageIndex(argument) == kUIDuplexInstructions) return ShowDuplexInstructions(*data);
  GAttribute* finishingItem = FindFinishingItem(*data);
  int16_t count = PageCount(data->sheetKind);
  if (data->pages == nullptr) return count;
  uint16_t index = UIFirstPageIndex(argument);
  // Entries past the array are not there to fill: the host takes the pages back.
  if (index + count > data->pageCount) return count;
  if (!PrepareResources(*data)) return 0;
  GUIContext* context = MakeContext(*data);
  if ((data->sheetKind & kUISheetDocument) != 0) {
    // Finishing is built first: its layout constraint goes in before the other tabs' features.
    GPropertyPage* finishing = MakePage(*data, *context, index, kFinishingTemplate, kFinishingHelpBase);
    BuildFinishingTab(*finishing, *context, finishingItem);
    AddFinishingLayoutConstraint(*context, *finishing);
    BuildEffectsTab(*MakePage(*data, *context, index + 1, kEffectsTemplate, kEffectsHelpBase), *context);
    BuildPaperTab(*MakePage(*data, *context, index + 2, kPaperTemplate, kPaperHelpBase), *context);
    BuildBasicsTab(*MakePage(*data, *context, index + 3, kBasicsTemplate, kBasicsHelpBase), *context);
    index += kDocumentPageCount;
  }
  if ((data->sheetKind & kUISheetDevice) != 0) {
    BuildConfigureTab(*MakePage(*data, *context, index, kConfigureTemplate, kConfigureHelpBase), *context);
  }
  if (count > 0) AddOptionConstraints(*context);
  return count;
}

uint16_t UI_DESTROY(GUIData* data) {
  if (data == nullptr) return 0;
  HMODULE resources = GetResourceModule();
  for (uint16_t i = 0; resources != nullptr && data->pages != nullptr && i < data->pageCount; ++i) {
    PROPSHEETPAGEW& entry = data->pages[i];
    auto* record = reinterpret_cast<GUIPageRecord*>(entry.lParam);
    if (entry.hInstance != resources || record == nullptr) continue;
    delete static_cast<GPropertyPage*>(record->pageObject);
    record->pageObject = nullptr;
  }
  // Only a block this module made a context for holds a reference of the resources.
  auto* context = static_cast<GUIContext*>(data->moduleContext);
  if (context == nullptr) return 0;
  delete context;
  data->moduleContext = nullptr;
  static_cast<void>(FreeResourceModule());  // whether the library went is nobody's concern here
  return 0;
}

uint16_t UI_SETTINGSTOCONFIG(GUIData*) { return 0; }

}  // extern "C"
