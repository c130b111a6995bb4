// Custom paper sizes: the edited size, the limits, units, saving and deleting user forms.
#include "ui/pages/document/custom_paper_feature.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/custom_size.h"
#include "engine/core/media.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/tray.h"
#include "engine/devices/device_help.h"
#include "os/win32/profile.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_state.h"

#include <utility>

namespace {

// Lets one paper size be edited and kept as a named custom size. The size being edited lives in
// the UI state: it is loaded on first use from the current paper code, changed through the setters
// and copied into the settings' list by Save. The setters write through EditedSizeForWrite, which
// records the change first. The constructor reads the minimum and maximum from two limit media.
// SetUnits switches the edited size, both limits and the saved sizes together, so that their
// numbers stay comparable.
constexpr int16_t kDefaultResolution = 600;
constexpr int16_t kDefaultLimitTray = 6;
constexpr int16_t kFallbackPaperCode = 1;

// Dots at dots-per-inch to hundredths of an inch, halves rounded up.
uint32_t HundredthsOfDots(int16_t dots, int16_t resolution) {
  if (dots <= 0 || resolution <= 0) return 0;
  // Half the resolution is added before dividing: 5100 dots at 600 give 510300 / 600 = 850, and 3
  // dots give 600 / 600 = 1. The product of an int16_t and 100 fits in 32 bits.
  return (static_cast<uint32_t>(dots) * 100u + static_cast<uint32_t>(resolution) / 2u) /
         static_cast<uint32_t>(resolution);
}

bool LimitTrayInstalled(MPersistentObject* capabilities, int16_t trayId) {
  bool found = false;
  deviceutil::ForEachChild(capabilities ? capabilities->FindByKey(keys::printer::kPaperHandlingDevices) : nullptr,
                           [&](MPersistentObject* child) {
                             const auto* unit = DynCast<GPaperHandlingDevice>(child);
                             if (!unit || !unit->IsInstalled() || unit->GetKind() != kInputUnit) return true;
                             deviceutil::ForEachChild(unit, [&](MPersistentObject* trayObject) {
                               const auto* tray = DynCast<GTray>(trayObject);
                               // Each tray overwrites found, so both walks have to end at the
                               // first match; a later tray would reset it to false.
                               found = tray && tray->GetId() == trayId;
                               return !found;
                             });
                             return !found;
                           });
  return found;
}

}  // namespace

// Windows keeps 0 for metric and 1 for U.S. units in iMeasure; a missing entry counts as inches
// through the default.
bool LocaleMeasuresInInches() { return GetProfileIntA("intl", "iMeasure", 1) == 1; }

char LocaleDecimalSeparator() {
  char text[8] = {0};
  GetProfileStringA("intl", "sDecimal", ".", text, sizeof text);
  // Only the first character of the separator is used, and an empty entry gives a period.
  return text[0] ? text[0] : '.';
}

GCustomPaperSizeFeature::GCustomPaperSizeFeature(GUIContext* context)
    : GSettingFeature(context, keys::document::kPaperCode),
      minSize_(new GCustomMediaSize(kSmallestLimitCode, RWCString("MinSize"), kUnitsInches, 0, 0)),
      maxSize_(new GCustomMediaSize(kLargestLimitCode, RWCString("MaxSize"), kUnitsInches, 0, 0)) {
  GAttributeCursor settings = context->GetSettingsCursor();
  // The limits depend on a tray only when the settings name one. If that tray is in no installed
  // input unit, the alternative codes take over; they must be set before the media are looked up
  // below, because the lookup goes by the ids.
  if (settings.Exists(keys::pages::kLimitTray)) {
    int16_t tray = kDefaultLimitTray;
    settings.GetValue(keys::pages::kLimitTray, &tray);
    if (!LimitTrayInstalled(context->GetCapabilities(), tray)) {
      minSize_->SetId(kAlternativeSmallestLimitCode);
      maxSize_->SetId(kAlternativeLargestLimitCode);
    }
  }
  // A limit whose medium is not found keeps its 0 by 0.
  FillFromMedium(minSize_->GetId(), *minSize_);
  FillFromMedium(maxSize_->GetId(), *maxSize_);
}

GCustomPaperSizeFeature::~GCustomPaperSizeFeature() = default;

// Sets the size from the medium's dots as hundredths of an inch and then puts the caller's unit
// back. On a false answer the size is left as it was.
bool GCustomPaperSizeFeature::FillFromMedium(int16_t code, GCustomMediaSize& size) {
  GAttributeComposite* settings = GetContext()->GetSettings();
  MPersistentObject* resolution = settings ? settings->FindByKey(keys::document::kResolution) : nullptr;
  int16_t dpi = deviceutil::ValueOf(resolution, keys::resolution::kX, kDefaultResolution);
  // A resolution of zero or less cannot be used for the lookup, so 600 replaces it.
  if (dpi <= 0) dpi = kDefaultResolution;
  GMedia* media = GetContext()->GetCapabilitiesCursor().FindMedia(code, 0, static_cast<uint16_t>(dpi));
  if (!media) return false;
  int32_t unit = size.GetUnit();
  size.SetUnitAndSize(kUnitsInches,
                      HundredthsOfDots(media->GetPaperSize().x, static_cast<int16_t>(media->GetResolutionX())),
                      HundredthsOfDots(media->GetPaperSize().y, static_cast<int16_t>(media->GetResolutionY())));
  size.SetUnit(unit);
  return true;
}

int16_t GCustomPaperSizeFeature::GetState() {
  int16_t page = GetUIStateValue(UIStateKey(kUIStatePageSelector));
  return page == 1 || page == 2 ? kControlHidden : kControlShown;
}

int GCustomPaperSizeFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  for (int32_t key : {keys::document::kPaperCode, keys::settings::kCustomSizes, keys::job::kOwnFirstPageSource,
                      UIStateKey(kUIStateEditedCustomSize)}) {
    if (settings.IsChanged(key)) return 1;
  }
  return 0;
}

// More than a read: the unit found is applied through SetUnits, which also stores it. With neither
// 1 nor 2 stored, a metric locale gives millimetres and writes 2, and from then on the stored
// value decides, not the locale.
int32_t GCustomPaperSizeFeature::GetUnits() {
  int16_t chosen = 0;
  GetContext()->GetSettingsCursor().GetValue(keys::pages::kSizeUnits, &chosen);
  int32_t unit = kUnitsMillimetres;
  if (chosen == 1 || (chosen != 2 && LocaleMeasuresInInches())) unit = kUnitsInches;
  SetUnits(unit);
  return unit;
}

void GCustomPaperSizeFeature::SetUnits(int32_t unit) {
  GCustomMediaSize* edited = GetEditedSize();
  // The comparison keeps a change from being recorded when the unit is already right.
  if (edited && edited->GetUnit() != unit) EditedSizeForWrite()->SetUnit(unit);
  minSize_->SetUnit(unit);
  maxSize_->SetUnit(unit);
  deviceutil::ForEachChild(FindList(), [unit](MPersistentObject* child) {
    if (auto* size = DynCast<GCustomMediaSize>(child)) size->SetUnit(unit);
    return true;
  });
  GetContext()->GetSettingsCursor().SetValue(keys::pages::kSizeUnits, unit != kUnitsInches ? 2 : 1);
}

uint32_t GCustomPaperSizeFeature::GetWidth() {
  GCustomMediaSize* edited = GetEditedSize();
  return edited ? edited->GetSize().width : 0;
}

uint32_t GCustomPaperSizeFeature::GetHeight() {
  GCustomMediaSize* edited = GetEditedSize();
  return edited ? edited->GetSize().height : 0;
}

void GCustomPaperSizeFeature::SetWidth(uint32_t value) {
  GCustomMediaSize* edited = GetEditedSize();
  // An equal value returns before EditedSizeForWrite, so that writing the same width again records
  // no change.
  if (!edited || edited->GetSize().width == value) return;
  edited = EditedSizeForWrite();
  edited->SetSize(value, edited->GetSize().height);
}

void GCustomPaperSizeFeature::SetHeight(uint32_t value) {
  GCustomMediaSize* edited = GetEditedSize();
  if (!edited || edited->GetSize().height == value) return;
  edited = EditedSizeForWrite();
  edited->SetSize(edited->GetSize().width, value);
}

// The limits are in the unit SetUnits last applied, and in inches before its first call.
uint32_t GCustomPaperSizeFeature::GetMinWidth() const { return minSize_->GetSize().width; }
uint32_t GCustomPaperSizeFeature::GetMinHeight() const { return minSize_->GetSize().height; }
uint32_t GCustomPaperSizeFeature::GetMaxWidth() const { return maxSize_->GetSize().width; }
uint32_t GCustomPaperSizeFeature::GetMaxHeight() const { return maxSize_->GetSize().height; }

RWCString GCustomPaperSizeFeature::GetName() {
  GCustomMediaSize* edited = GetEditedSize();
  return edited ? edited->GetName() : RWCString();
}

void GCustomPaperSizeFeature::SetName(const RWCString& name) {
  GCustomMediaSize* edited = GetEditedSize();
  if (!edited || edited->GetName() == name) return;
  EditedSizeForWrite()->SetName(name);
}

// 0 means that there is no edited size, or that it was loaded from a medium and not from a saved
// custom size.
int16_t GCustomPaperSizeFeature::GetId() {
  GCustomMediaSize* edited = GetEditedSize();
  return edited ? edited->GetId() : 0;
}

MPersistentObject* GCustomPaperSizeFeature::FindList() const {
  GAttributeComposite* settings = GetContext()->GetSettings();
  return settings ? settings->FindByKey(keys::settings::kCustomSizes) : nullptr;
}

// Creates the list when it is missing, which only Save needs; the lookups use FindList and so
// leave the settings as they are. The second search answers the child as the settings now hold it.
MPersistentObject* GCustomPaperSizeFeature::List() {
  if (MPersistentObject* list = FindList()) return list;
  GAttributeComposite* settings = GetContext()->GetSettings();
  if (!settings) return nullptr;
  settings->AddChild(new GAttributeComposite(keys::settings::kCustomSizes));
  return FindList();
}

// The first match wins when two sizes share a name.
GCustomMediaSize* GCustomPaperSizeFeature::FindByName(const RWCString& name) const {
  GCustomMediaSize* found = nullptr;
  deviceutil::ForEachChild(FindList(), [&](MPersistentObject* child) {
    GCustomMediaSize* size = DynCast<GCustomMediaSize>(child);
    if (size && size->GetName() == name) found = size;
    return found == nullptr;
  });
  return found;
}

GCustomMediaSize* GCustomPaperSizeFeature::FindById(int16_t id) const {
  GCustomMediaSize* found = nullptr;
  deviceutil::ForEachChild(FindList(), [&](MPersistentObject* child) {
    GCustomMediaSize* size = DynCast<GCustomMediaSize>(child);
    if (size && size->GetId() == id) found = size;
    return found == nullptr;
  });
  return found;
}

void GCustomPaperSizeFeature::EnumerateSaved(const std::function<void(const RWCString&, int16_t)>& visit) const {
  deviceutil::ForEachChild(FindList(), [&](MPersistentObject* child) {
    if (const GCustomMediaSize* size = DynCast<GCustomMediaSize>(child)) visit(size->GetName(), size->GetId());
    return true;
  });
}

// The name alone is not enough: the id and the measurements must agree too. The saved size is
// compared in the edited size's unit, so a difference of units does not count as an edit.
int GCustomPaperSizeFeature::IsSaved() {
  GCustomMediaSize* edited = GetEditedSize();
  const GCustomMediaSize* saved = edited ? FindByName(edited->GetName()) : nullptr;
  if (!saved || saved->GetId() != edited->GetId()) return 0;
  return saved->GetSizeInUnit(edited->GetUnit()) == edited->GetSize() ? 1 : 0;
}

// Loads the size on first use, so even a getter may add an item to the UI state. Null when there
// is no UI state to hold it.
GCustomMediaSize* GCustomPaperSizeFeature::GetEditedSize() {
  if (auto* edited = DynCast<GCustomMediaSize>(GetContext()->FindUIStateItem(kUIStateEditedCustomSize))) return edited;
  if (!GetContext()->GetUIStateComposite()) return nullptr;
  LoadEditedSize(GetValue());
  return DynCast<GCustomMediaSize>(GetContext()->FindUIStateItem(kUIStateEditedCustomSize));
}

// Call this before altering the edited size, not after: the change is recorded while the old
// values are still in place.
GCustomMediaSize* GCustomPaperSizeFeature::EditedSizeForWrite() {
  GCustomMediaSize* edited = GetEditedSize();
  if (edited) GetContext()->RecordChange(edited, nullptr);
  return edited;
}

// Hands the size over to the UI state, so the caller must not delete it. Its key is set before it
// is added, because the edited size is looked up under that key.
void GCustomPaperSizeFeature::ReplaceEditedSize(GCustomMediaSize* size) {
  size->SetKey(UIStateKey(kUIStateEditedCustomSize));
  GUIContext* context = GetContext();
  if (MPersistentObject* old = context->FindUIStateItem(kUIStateEditedCustomSize)) {
    // Recorded while the old size is still in the UI state; the next line takes it out.
    context->RecordChange(old, nullptr);
    deviceutil::DeleteUnheld(context->RemoveUIStateItem(kUIStateEditedCustomSize));
  }
  context->AddUIStateItem(size);
}

void GCustomPaperSizeFeature::LoadEditedSize(int16_t code) {
  const auto* current = DynCast<GCustomMediaSize>(GetContext()->FindUIStateItem(kUIStateEditedCustomSize));
  // The unit is read now because ReplaceEditedSize removes the current size. A newly loaded size
  // thus keeps the unit in use.
  int32_t unit = current ? current->GetUnit() : kUnitsInches;
  if (IsCustomSizeCode(code)) {
    if (const GCustomMediaSize* saved = FindById(code)) {
      // A copy is edited, so the saved size keeps its values until Save.
      auto* copy = new GCustomMediaSize(*saved);
      copy->SetUnit(unit);
      ReplaceEditedSize(copy);
      return;
    }
    // The job's own size, which no saved paper holds, is edited from its width and length.
    if (code != kJobCustomPaperCode || !GetContext()->GetJobCustomSize()) code = kFallbackPaperCode;
  }
  auto* size = new GCustomMediaSize(0, RWCString(), unit, 0, 0);
  // A code the printer has no medium for leaves an empty size, which the limits then correct.
  FillFromMedium(code, *size);
  ReplaceEditedSize(size);
}

int GCustomPaperSizeFeature::Save() {
  GCustomMediaSize* edited = GetEditedSize();
  MPersistentObject* list = List();
  if (!edited || !list) return 0;
  GUnitSize size = edited->GetSize();
  // A custom size is always stored upright.
  if (size.height < size.width) {
    // The sides trade places: 1100 wide by 850 high is stored as 850 by 1100.
    edited = EditedSizeForWrite();
    edited->SetSize(size.height, size.width);
  }
  auto* saved = new GCustomMediaSize(*edited);
  // The list's copy must not carry the key that marks the edited size in the UI state.
  saved->SetKey(0);
  // The list mirrors the forms database: recorded so that pages see the change, never undone.
  GetContext()->RecordChange(list, nullptr);
  if (GetContext()->AddCustomMedia(saved, list) != 1) {
    // A size that was not added still belongs to this method.
    delete saved;
    return 0;
  }
  // The edited size is renewed from the saved one, so it has the id the saved size holds after the
  // add; IsSaved compares the two ids.
  auto* copy = new GCustomMediaSize(*saved);
  ReplaceEditedSize(copy);
  return 1;
}

void GCustomPaperSizeFeature::SetPaperCode(int32_t key, int16_t code) {
  GetContext()->GetSettingsCursor().SetValue(key, code);
}

void GCustomPaperSizeFeature::DeleteSaved() {
  GCustomMediaSize* edited = GetEditedSize();
  GCustomMediaSize* saved = edited ? FindByName(edited->GetName()) : nullptr;
  if (!saved) return;
  // Taken before the removal, after which the saved object is not used again.
  const int16_t id = saved->GetId();
  GUIData* data = GetContext()->GetData();
  // The paper size that replaces the deleted one comes from the configuration, or is code 1 when
  // that holds none.
  const int16_t fallback =
      deviceutil::ValueOf(data ? data->configuration : nullptr, keys::document::kPaperCode, kFallbackPaperCode);
  // Codes are positions in the form list: a size after the deleted one moves up, so a paper
  // size that names another custom size is found again by name afterwards.  Nothing changes
  // when the form cannot be deleted.
  const int32_t keys[2] = {keys::document::kPaperCode, keys::document::kFitPaperCode};
  int16_t codes[2] = {0, 0};
  RWCString followed[2];
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  for (int i = 0; i < 2; ++i) {
    settings.GetValue(keys[i], &codes[i]);
    // Names are noted while the codes still match the list. The deleted size and ordinary paper
    // codes get no name here.
    const GCustomMediaSize* named = codes[i] != id && IsCustomSizeCode(codes[i]) ? FindById(codes[i]) : nullptr;
    if (named) followed[i] = named->GetName();
  }
  // The list exists at this point, since the saved size was found in it.
  MPersistentObject* list = FindList();
  GetContext()->RecordChange(list, nullptr);
  if (GetContext()->RemoveCustomMedia(saved, list) != 1) return;
  for (int i = 0; i < 2; ++i) {
    // If code n is deleted while the paper size is n + 1 and the fit size is n, the paper size
    // follows its name to the new code and the fit size gets the fallback.
    if (codes[i] == id) {
      SetPaperCode(keys[i], fallback);
      continue;
    }
    // No name was noted for an ordinary paper code, so that setting stays as it is.
    if (followed[i].isNull()) continue;
    if (const GCustomMediaSize* moved = FindByName(followed[i])) SetPaperCode(keys[i], moved->GetId());
  }
}
