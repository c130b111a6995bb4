// The paper source list of the Paper tab.
#include "ui/pages/document/paper_source_feature.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/tray.h"
#include "engine/devices/device_help.h"
#include "engine/services/string_convert.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

namespace {

// The installed input configuration and the selected optional input unit: a tray may come or go.
constexpr int32_t kSourceRelatedKeys[] = {keys::job::kSource,
                                          keys::job::kLaterSource,
                                          keys::job::kOwnFirstPageSource,
                                          keys::pages::kMirroredInputConfiguration,
                                          keys::pages::kBackCover,
                                          keys::options::kOptionalSource};
// This range also takes in kSourceWithNotice (18) and kSourceByPaperType (19), so SetValue handles
// both in its tray branch and leaves the paper type names as they are.
constexpr int16_t kFirstTrayId = 1;
constexpr int16_t kLastTrayId = 47;
// The two back cover modes that matter here: with 1 GetValue makes the back cover's source follow
// kSource, with 2 the user's own choice is stored.
constexpr int16_t kBackCoverFromFirstSource = 1;
constexpr int16_t kBackCoverFromAlternateSource = 2;

// Reads a setting without letting a failed read through: unless GetValue reports success the
// caller gets the fallback, whatever the local value holds by then.
int16_t ValueOr(GAttributeCursor& settings, int32_t key, int16_t fallback) {
  int16_t value = fallback;
  return settings.GetValue(key, &value) ? value : fallback;
}

}  // namespace

// Read from the UI state on each call and not cached, so the methods below act on the page
// selected at that moment: 0 for the first or all pages, 1 for the other pages, 2 for the back
// cover.
int16_t GPaperSourceFeature::Page() const { return GetUIStateValue(UIStateKey(kUIStatePageSelector)); }

// Not a pure read: on page 2 it can write kBackCoverSource before returning it. A missing setting
// reads as 0, and so does a page outside 0 to 2.
int16_t GPaperSourceFeature::GetValue() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  switch (Page()) {
    case 0:
      return ValueOr(settings, keys::job::kSource, 0);
    case 1:
      return ValueOr(settings, keys::job::kLaterSource, 0);
    case 2: {
      int16_t first = ValueOr(settings, keys::job::kSource, 0);
      // The write happens only when the two sources differ, so repeated reads leave the setting
      // alone. With mode 1, kSource 3 and a stored back cover source of 5, this stores 3; the next
      // call finds them equal.
      if (ValueOr(settings, keys::pages::kBackCover, 0) == kBackCoverFromFirstSource &&
          ValueOr(settings, keys::pages::kBackCoverSource, 0) != first)
        settings.SetValue(keys::pages::kBackCoverSource, first);
      return ValueOr(settings, keys::pages::kBackCoverSource, 0);
    }
    default:
      return 0;
  }
}

RWCString GPaperSourceFeature::TypeName() {
  const int32_t page = Page();
  // A page other than 1 or 2 falls back to the name of the first or all pages.
  const int32_t key = page == 1   ? keys::pages::kOtherPaperTypeName
                      : page == 2 ? keys::pages::kBackCoverPaperTypeName
                                  : keys::pages::kPaperTypeName;
  RWCString name;
  GetContext()->GetSettingsCursor().GetString(key, &name);
  return name;
}

// Pages 0 and 1 pass on the level kept in the UI state. The back cover has to pass three tests in
// turn: its level, its mode and the form-to-tray table.
int16_t GPaperSourceFeature::GetState() {
  switch (Page()) {
    case 0:
      return GetUIStateValue(UIStateKey(kUIStateFirstSourceLevel));
    case 1:
      return GetUIStateValue(UIStateKey(kUIStateOtherSourceLevel));
    case 2: {
      if (GetUIStateValue(UIStateKey(kUIStateBackCoverSourceLevel)) == kLevelDisabled) return kControlDisabled;
      GAttributeCursor settings = GetContext()->GetSettingsCursor();
      // A missing mode counts as the alternate source here, so it does not disable the list by
      // itself.
      if (ValueOr(settings, keys::pages::kBackCover, kBackCoverFromAlternateSource) != kBackCoverFromAlternateSource)
        return kControlDisabled;
      // Once forms are assigned to trays the assignments choose the source, so a choice in this
      // list would have no say.
      return IsFormToTrayTableEmpty(GetContext()) ? kControlShown : kControlDisabled;
    }
    default:
      return kControlShown;
  }
}

int GPaperSourceFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  for (int32_t key : kSourceRelatedKeys) {
    if (settings.IsChanged(key)) return 1;
  }
  // Moving to another page counts as a change even when no setting did, because the list then
  // shows a different page's source.
  return settings.IsChanged(UIStateKey(kUIStatePageSelector));
}

// The value's range decides its meaning. For a type string such as 11105 on page 0, the name goes
// to kPaperTypeName and kSource becomes 19; for tray 3, kSource becomes 3 and the names stay.
int GPaperSourceFeature::SetValue(int16_t value) {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  const int16_t page = Page();
  // While this is 0 the other pages have no source of their own, so a choice made on page 0 is
  // copied to them as well.
  const int16_t differentFirst = ValueOr(settings, keys::job::kOwnFirstPageSource, 0);
  if (value >= kFirstPaperTypeString && value <= kLastPaperTypeString) {
    RWWString name;
    LoadResourceString(static_cast<UINT>(value), name);
    if (page == 0) {
      // kChosenSource is updated only where the settings already hold it; the check keeps this
      // code from adding it.
      if (settings.Exists(keys::pages::kChosenSource)) settings.SetValue(keys::pages::kChosenSource, value);
      settings.SetString(keys::pages::kPaperTypeName, name);
      settings.SetValue(keys::job::kSource, kSourceByPaperType);
      if (differentFirst == 0) {
        settings.SetString(keys::pages::kOtherPaperTypeName, name);
        settings.SetValue(keys::job::kLaterSource, kSourceByPaperType);
      }
    } else {
      settings.SetString(keys::pages::kOtherPaperTypeName, name);
      settings.SetValue(page == 1 ? keys::job::kLaterSource : keys::pages::kBackCoverSource, kSourceByPaperType);
    }
  } else if (value >= kFirstTrayId && value <= kLastTrayId) {
    if (page == 0) {
      if (settings.Exists(keys::pages::kChosenSource)) settings.SetValue(keys::pages::kChosenSource, value);
      settings.SetValue(keys::job::kSource, value);
      // With a separate first page source, the early return leaves the other pages' and the back
      // cover's sources alone, but still records the value in kLastSource as the normal exit does.
      if (differentFirst == 1) return settings.SetValue(keys::pages::kLastSource, value);
      settings.SetValue(keys::job::kLaterSource, value);
      settings.SetValue(keys::pages::kBackCoverSource, value);
    } else if (page == 1) {
      settings.SetValue(keys::job::kLaterSource, value);
    } else if (page == 2) {
      int16_t mode = ValueOr(settings, keys::pages::kBackCover, 0);
      // Outside the alternate mode the passed tray is not used. With mode 1 and kSource 3, passing
      // 7 makes GetValue bring the back cover to 3, and 3 is written again.
      settings.SetValue(keys::pages::kBackCoverSource, mode == kBackCoverFromAlternateSource ? value : GetValue());
    }
  }
  // Records the value as passed, so a type choice leaves its string id here and not 19. A value
  // outside both ranges changes nothing but this setting.
  return settings.SetValue(keys::pages::kLastSource, value);
}

// Appends to both vectors in step, so names[i] belongs to ids[i]. Neither vector is cleared first;
// Fill passes empty ones.
void GPaperSourceFeature::FillSourceList(std::vector<int16_t>& ids, std::vector<RWWString>& names) {
  MPersistentObject* capabilities = GetContext()->GetCapabilities();
  // The device model keeps no hidden flag: every installed input device is offered.
  deviceutil::ForEachChild(capabilities ? capabilities->FindByKey(keys::printer::kPaperHandlingDevices) : nullptr,
                           [&](MPersistentObject* child) {
                             const auto* unit = DynCast<GPaperHandlingDevice>(child);
                             // Returning true skips this child and lets the walk go on to the next
                             // one.
                             if (!unit || !unit->IsInstalled() || unit->GetKind() != kInputUnit) return true;
                             deviceutil::ForEachChild(unit, [&](MPersistentObject* trayObject) {
                               const auto* tray = DynCast<GTray>(trayObject);
                               if (!tray) return true;
                               RWWString name;
                               LoadResourceString(tray->GetDisplayString().GetStringId(), name);
                               // A tray without a string of its own shows the text it carries.
                               if (name.std().empty()) NarrowToWide(tray->GetDisplayString().GetText(), name);
                               // Last resort for the name. The tray is added even if this is empty
                               // too, which keeps ids and names the same length.
                               if (name.std().empty()) NarrowToWide(tray->GetName(), name);
                               ids.push_back(tray->GetId());
                               names.push_back(name);
                               return true;
                             });
                             return true;
                           });
}

namespace {
const GControlEntry kSourceControls[] = {{kSourceListControl, 0}, {kSourceLabelControl, 0}, {0, 0}};
}  // namespace

GPaperSourceWrapper::GPaperSourceWrapper(GUIContext* context)
    : GWrapper(new GPaperSourceFeature(context), kSourceControls), context_(context) {}

// The cast holds because the constructor hands the base class a GPaperSourceFeature.
GPaperSourceFeature* GPaperSourceWrapper::Feature() const { return static_cast<GPaperSourceFeature*>(GetFeature()); }

// Each item's data is the value Store later gives to SetValue: a tray id, or a type string id from
// 11102 to 11112. The two ranges do not overlap, so one list can carry both.
void GPaperSourceWrapper::Fill() {
  list_.ResetContent();
  std::vector<int16_t> ids;
  std::vector<RWWString> names;
  Feature()->FillSourceList(ids, names);
  for (size_t i = 0; i < ids.size(); ++i) list_.AddStringWithData(names[i], ids[i]);
  int16_t listTypes = 0;
  context_->GetSettingsCursor().GetValue(keys::pages::kListPaperTypes, &listTypes);
  // The default of 0 means that a missing setting leaves the list with trays alone.
  if (listTypes != 1) return;
  for (uint16_t id = kFirstListedPaperType; id <= kLastListedPaperType; ++id) {
    RWWString name;
    // A type without a resource string gets no item.
    if (LoadResourceString(id, name) > 0) list_.AddStringWithData(name, id);
  }
}

void GPaperSourceWrapper::InitControls() {
  // The helper has to be bound to the control before Fill adds items through it.
  list_.Set(GetWindow(), kSourceListControl);
  Fill();
}

// Refills on each call, whatever the force argument, so newly installed or removed trays show up.
void GPaperSourceWrapper::Update(int) {
  Fill();
  // Cleared first so that the GetCurSel test below tells whether this source was found, not what
  // was selected before.
  list_.SetCurSel(-1);
  const int16_t source = Feature()->GetValue();
  list_.SelectByData(source);
  // "By paper type" has no item of its own: where the list offers the types it shows the type
  // that picks the tray (none named is plain paper), which is also what choosing it writes.
  if (source != kSourceByPaperType || list_.GetCurSel() >= 0) return;
  const RWCString type = Feature()->TypeName();
  if (type.length() == 0) {
    list_.SelectByData(kFirstListedPaperType);
  } else {
    list_.SelectByText(type);
  }
}

void GPaperSourceWrapper::Store() {
  LRESULT selected = list_.GetSelectedData();
  // Negative data means that no item is selected; the choice then falls back to source 19.
  Feature()->SetValue(selected < 0 ? kSourceByPaperType : static_cast<int16_t>(selected));
}

void GPaperSourceWrapper::UpdateState() { SetState(Feature()->GetState()); }

int GPaperSourceWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != kSourceListControl || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  // The choice is stored before the notice opens, so the settings are already up to date while the
  // modal dialog runs.
  Store();
  int16_t showNotice = 0;
  context_->GetSettingsCursor().GetValue(keys::pages::kShowSourceNotice, &showNotice);
  if (list_.GetSelectedData() == kSourceWithNotice && showNotice == 1) ShowSourceNotice();
  return 1;
}

void GPaperSourceWrapper::ShowSourceNotice() {
  GTimedModalDialog notice(context_, kSourceNoticeDialogId, keys::pages::kShowSourceNotice, kSourceNoticeSeconds);
  notice.DoModal(GetWindow(), 0);
}
