// The watermark list in the settings, the choice of the current watermark and the shared
// working watermark of the Watermark Details dialog.
#include "ui/pages/document/watermark_features.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/services/os_version.h"
#include "engine/services/osfactry.h"
#include "os/win32/code_page.h"
#include "ui/core/default_watermarks.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <climits>
#include <cstdlib>
#include <utility>

namespace {

// Manages the watermarks stored in the settings and the editing of one of them. The stored list is
// searched by name, and the current watermark is a name and a page choice in the settings. Editing
// works on a separate copy in a block that several feature objects share through a handle and a
// reference count. BeginEdit fills the block, the setters change the copy, and Commit puts it into
// the list and makes it current. Small tables translate the dialog's string ids into stored
// shades, colours and styles and back.
constexpr int16_t kDefaultShade = 224;
// Size of the watermark that BeginEdit makes up when it has no item to copy.
constexpr int16_t kSizeWhenUnreadable = 100;
// The family the NT platform's kinds (workstation, server, kernel) belong to.
constexpr uint32_t kNTFamily = 4;

// Shading strings and the values they store, lightest first.
constexpr std::pair<uint16_t, int16_t> kShadings[kShadingCount] = {{11089, 255}, {11090, 224}, {11091, 192},
                                                                   {11092, 160}, {11093, 128}, {11094, 96},
                                                                   {11095, 64},  {11096, 32},  {11097, 0}};
constexpr uint16_t kVeryLightString = 11090;

// The three parts are what a watermark stores, while the swatch is what the dialog shows. They
// differ for gray, which is stored as 255, 255, 255 but shown as 127, 127, 127.
struct ColourEntry {
  uint16_t stringId;
  int16_t red, green, blue;
  COLORREF swatch;
};
// The first entry is also the fallback: ColourStringOf returns its string, and SwatchColourOf its
// swatch, for a colour or string not in the table.
constexpr ColourEntry kColours[kColourCount] = {{kGrayString, 255, 255, 255, RGB(127, 127, 127)},
                                                {11083, 255, 0, 0, RGB(255, 0, 0)},
                                                {11084, 255, 255, 0, RGB(255, 255, 0)},
                                                {11085, 0, 255, 0, RGB(0, 255, 0)},
                                                {11086, 0, 255, 255, RGB(0, 255, 255)},
                                                {11087, 0, 0, 255, RGB(0, 0, 255)},
                                                {11088, 255, 0, 255, RGB(255, 0, 255)}};

constexpr int16_t kStyleCount = 4;

// The working watermark's records carry this path, so that an undo never lands on a list item
// of the same key.
const GAttributePath kWorkingPath{UIStateKey(kUIStateWatermarkBlockLow)};

// Watermark names and messages are held as ANSI bytes, so a resource string is converted before it
// is compared or joined with them.
RWCString LoadAnsi(uint16_t id) {
  RWWString text;
  LoadResourceString(id, text);
  return watermarks::ToAnsi(text);
}

bool OnNTPlatform() {
  GOSFactory* factory = GOSFactory::Instance();
  // Without a factory the answer is no, which here affects only the typeface of a made-up working
  // watermark.
  if (!factory) return false;
  GOSVersionInfo version;
  factory->GetPlatformVersion(&version);
  return version.Family() == kNTFamily;
}

// Sets a UI-state value without recording it: the editing block's handle is bookkeeping of the
// context, which an undo of the user's changes must not take back.
void SetUnrecordedState(GUIContext* context, uint16_t id, int16_t value) {
  if (auto* found = DynCast<GValueAttribute>(context->FindUIStateItem(id))) {
    found->SetValue(value);
    return;
  }
  // A value not there yet is added, provided that the context has a UI-state composite; without
  // one it is dropped.
  if (context->GetUIStateComposite()) context->AddUIStateItem(new GValueAttribute(value, UIStateKey(id)));
}

// A missing value reads as 0, which the constructor of GWatermarkFeature takes as no handle.
int16_t UIStateValue(GUIContext* context, uint16_t id) {
  const auto* found = DynCast<GValueAttribute>(context->FindUIStateItem(id));
  return found ? found->GetValue() : 0;
}

}  // namespace

// Index 1 gives 11090, and an index outside the table gives 0.
uint16_t ShadingStringAt(int index) { return index >= 0 && index < kShadingCount ? kShadings[index].first : 0; }

int16_t ShadingOfString(uint16_t stringId) {
  for (const auto& entry : kShadings) {
    if (entry.first == stringId) return entry.second;
  }
  // Stored shades run from 0 to 255, so -1 cannot be mistaken for one.
  return -1;
}

uint16_t ShadingStringOf(int16_t shading) {
  // Values 1 to 31 lie between Darkest and Very Dark and were never offered: they read as the
  // default, like any other value no entry stores.
  for (const auto& entry : kShadings) {
    if (entry.second == shading) return entry.first;
  }
  return kVeryLightString;
}

uint16_t ColourStringAt(int index) { return index >= 0 && index < kColourCount ? kColours[index].stringId : 0; }

// The three outputs are written only on a match; for an unknown string they keep the caller's
// values.
bool ColourOfString(uint16_t stringId, int16_t* red, int16_t* green, int16_t* blue) {
  for (const auto& entry : kColours) {
    if (entry.stringId != stringId) continue;
    *red = entry.red;
    *green = entry.green;
    *blue = entry.blue;
    return true;
  }
  return false;
}

// All three parts must match exactly, so a mixture such as 255, 128, 0 reads as gray.
uint16_t ColourStringOf(int16_t red, int16_t green, int16_t blue) {
  for (const auto& entry : kColours) {
    if (entry.red == red && entry.green == green && entry.blue == blue) return entry.stringId;
  }
  return kGrayString;
}

COLORREF SwatchColourOf(uint16_t stringId) {
  for (const auto& entry : kColours) {
    if (entry.stringId == stringId) return entry.swatch;
  }
  return kColours[0].swatch;
}

// The style strings have consecutive ids, so the style is the distance from the first:
// kRegularString + 2 gives 2. Any id outside the four gives -1, which SetStyleString ignores.
int16_t StyleOfString(uint16_t stringId) {
  if (stringId < kRegularString || stringId >= kRegularString + kStyleCount) return -1;
  return static_cast<int16_t>(stringId - kRegularString);
}

uint16_t StyleStringOf(int16_t style) {
  // A stored style outside 0 to 3 reads as regular, so the dialog has a string to show for a
  // damaged value too.
  if (style < 0 || style >= kStyleCount) return kRegularString;
  return static_cast<uint16_t>(kRegularString + style);
}

namespace watermarks {

RWWString ToWide(const RWCString& text) {
  const std::string& bytes = text.std();
  // The conversion takes its length as an int, so a longer text gives an empty result instead of a
  // wrapped count.
  if (bytes.empty() || bytes.size() > INT_MAX) return RWWString();
  int count = static_cast<int>(bytes.size());
  // The first call only measures and the second one fills. Because the length is passed
  // explicitly, no closing zero is counted or written.
  int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, nullptr, 0);
  if (units <= 0) return RWWString();
  std::u16string out(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, &out[0], units);
  return RWWString(out);
}

RWCString ToAnsi(const RWWString& text) {
  const std::u16string& wide = text.std();
  if (wide.empty() || wide.size() > INT_MAX) return RWCString();
  int count = static_cast<int>(wide.size());
  // Characters that the ANSI code page lacks are replaced by a default one, so the result need not
  // convert back to the same text.
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), count, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return RWCString();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), count, &out[0], bytes, nullptr, nullptr);
  return RWCString(out);
}

bool FitsAnsi(const RWWString& text) { return FitsCodePage(text); }

MPersistentObject* FindList(GUIContext* context) { return context ? context->FindWatermarkList() : nullptr; }

// A null item, or one without a name string, gives the empty name. The no-watermark item is looked
// up by that same empty name.
RWCString ItemName(const MPersistentObject* item) {
  const auto* name = item ? DynCast<GStringAttribute>(item->FindByKey(keys::watermark::kName)) : nullptr;
  return name ? name->GetValue() : RWCString();
}

void ForEachItem(GUIContext* context, const std::function<void(GAttributeComposite& item)>& visit) {
  deviceutil::ForEachChild(FindList(context), [&](MPersistentObject* child) {
    // A restored list may hold foreign objects; only watermark items count.
    if (auto* item = DynCast<GAttributeComposite>(child)) visit(*item);
    return true;
  });
}

// Names are compared byte for byte, so case matters, and the first match ends the walk. An empty
// name finds the first nameless item, which is how BeginEdit reaches the no-watermark item.
GAttributeComposite* FindItem(GUIContext* context, const RWCString& name) {
  GAttributeComposite* found = nullptr;
  deviceutil::ForEachChild(FindList(context), [&](MPersistentObject* child) {
    auto* item = DynCast<GAttributeComposite>(child);
    if (!item || ItemName(item).std() != name.std()) return true;
    found = item;
    return false;
  });
  return found;
}

RWCString CurrentName(GUIContext* context) {
  RWCString name;
  context->GetSettingsCursor().GetString(keys::job::kPeripheralName, &name);
  return name;
}

RWCString NoWatermarkText() { return LoadAnsi(kNoWatermarkString); }

// Keeps the name and the page choice in agreement. An empty name and the displayed no-watermark
// text both mean none: the name is cleared and the pages are set to no page.
void SetCurrent(GUIContext* context, const RWCString& name) {
  GAttributeCursor settings = context->GetSettingsCursor();
  if (name.isNull() || name.std() == NoWatermarkText().std()) {
    settings.SetValue(keys::job::kPeripheralSource, kWatermarkOnNoPage);
    settings.SetString(keys::job::kPeripheralName, RWCString());
    return;
  }
  // The starting value covers a missing setting. A page choice already made is kept; only no page
  // is raised to all pages, because the chosen watermark would otherwise be printed nowhere.
  int16_t pages = kWatermarkOnAllPages;
  settings.GetValue(keys::job::kPeripheralSource, &pages);
  if (pages == kWatermarkOnNoPage) settings.SetValue(keys::job::kPeripheralSource, kWatermarkOnAllPages);
  settings.SetString(keys::job::kPeripheralName, name);
}

}  // namespace watermarks

int GWatermarkSelectFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  return settings.IsChanged(keys::streamoptions::kWatermarks) || settings.IsChanged(keys::job::kPeripheralName) ||
                 settings.IsChanged(keys::job::kPeripheralSource)
             ? 1
             : 0;
}

// Reading can also write: when the current name is no longer in the list, the choice is reset to
// no watermark.
RWCString GWatermarkSelectFeature::GetCurrentName() {
  if (IsCurrentInList()) return watermarks::CurrentName(GetContext());
  watermarks::SetCurrent(GetContext(), RWCString());
  return RWCString();
}

int GWatermarkSelectFeature::IsCurrentInList() {
  RWCString name = watermarks::CurrentName(GetContext());
  // The empty name counts as present, since choosing no watermark needs no item.
  return name.isNull() || watermarks::FindItem(GetContext(), name) ? 1 : 0;
}

void GWatermarkSelectFeature::SetCurrent(const RWCString& name) { watermarks::SetCurrent(GetContext(), name); }

void GWatermarkSelectFeature::EnumerateNames(const std::function<void(const RWCString& name)>& visit) {
  watermarks::ForEachItem(GetContext(), [&](GAttributeComposite& item) {
    RWCString name = watermarks::ItemName(&item);
    // Nameless items are passed over, among them the no-watermark item.
    if (!name.isNull()) visit(name);
  });
}

GWatermarkEditBlock::GWatermarkEditBlock() = default;
GWatermarkEditBlock::~GWatermarkEditBlock() = default;

GWatermarkFeature::GWatermarkFeature(GUIContext* context) : GFeature(context), block_(nullptr) {
  // The handle id is kept as two 16-bit halves. Each goes through uint16_t because the stored
  // values are signed: id 40000 is stored as -25536 and must come back as 40000 without its sign
  // spreading into the high half.
  uint32_t id = (uint32_t(uint16_t(UIStateValue(context, kUIStateWatermarkBlockHigh))) << 16) |
                uint16_t(UIStateValue(context, kUIStateWatermarkBlockLow));
  // Ids are 16-bit; a larger pair is no id of the table.
  if (id != 0 && id <= 0xFFFF) block_ = static_cast<GWatermarkEditBlock*>(context->FindHandle(uint16_t(id)));
  if (!block_) {
    // The first feature makes the block and publishes its id in the UI state, where features made
    // later in the same context find it.
    block_ = new GWatermarkEditBlock;
    block_->handleId = context->AddHandle(block_);
    // Without a handle (a full table) the block stays this feature's own.
    if (block_->handleId != 0) {
      SetUnrecordedState(context, kUIStateWatermarkBlockHigh, 0);
      SetUnrecordedState(context, kUIStateWatermarkBlockLow, static_cast<int16_t>(block_->handleId));
    }
  }
  // The maker counts as well, so each constructor is matched by one decrement in the destructor.
  ++block_->references;
}

GWatermarkFeature::~GWatermarkFeature() {
  // While another feature still uses the block it stays; the last one to go frees it together with
  // any working copy not committed.
  if (--block_->references > 0) return;
  GUIContext* context = GetContext();
  if (block_->handleId != 0) {
    // The handle goes before the block is deleted, so that no look-up can return a dead block.
    context->RemoveHandle(block_->handleId);
    // A freed id may name another object later: the pair must not lead there.
    if (uint16_t(UIStateValue(context, kUIStateWatermarkBlockLow)) == block_->handleId) {
      SetUnrecordedState(context, kUIStateWatermarkBlockHigh, 0);
      SetUnrecordedState(context, kUIStateWatermarkBlockLow, 0);
    }
  }
  delete block_;
}

int GWatermarkFeature::AnyChanged() {
  GUIContext* context = GetContext();
  if (context->GetSettingsCursor().IsChanged(keys::job::kPeripheralName)) return 1;
  // The message counts too, so that the preview follows what is typed.
  for (int32_t key :
       {keys::watermark::kItem, keys::watermark::kText, keys::watermark::kFaceName, keys::watermark::kStyle, 389,
        keys::watermark::kSize, keys::watermark::kAngleMode, keys::watermark::kCustomAngle, keys::watermark::kLevel,
        keys::watermark::kRed, keys::watermark::kGreen, keys::watermark::kBlue}) {
    // The path is the one that the working watermark's changes are recorded under, so the test and
    // the records refer to the same place.
    if (context->WasChanged(key, &kWorkingPath)) return 1;
  }
  return 0;
}

void GWatermarkFeature::EnsureDefaults() {
  MPersistentObject* list = watermarks::FindList(GetContext());
  // A list with even one item is left alone, so that defaults the user removed do not come back.
  // Only a missing or empty list is filled.
  if (list && list->GetCount() > 0) return;
  list = ListForWrite();
  if (!list) return;
  int16_t shade = kDefaultShade;
  // After a failed read the default is set again, so nothing that the call left in the variable is
  // used.
  if (!GetContext()->GetSettingsCursor().GetValue(keys::pages::kWatermarkShade, &shade)) shade = kDefaultShade;
  // The same list the printer's installation makes, so that a printer ends with the same
  // defaults whether its sheet or its installation came first.
  AppendDefaultWatermarks(*list, shade);
}

GAttributeComposite* GWatermarkFeature::Find(const RWCString& name) { return watermarks::FindItem(GetContext(), name); }

void GWatermarkFeature::SetCurrent(const RWCString& name) { watermarks::SetCurrent(GetContext(), name); }

RWCString GWatermarkFeature::GetCurrentName() { return watermarks::CurrentName(GetContext()); }

// Starts the editing over with a fresh copy of the current watermark; changes not committed are
// dropped.
void GWatermarkFeature::BeginEdit() {
  GUIContext* context = GetContext();
  // The old copy is recorded while it still exists, so this has to come before the reset.
  if (block_->working) context->RecordChange(block_->working.get(), &kWorkingPath);
  block_->working.reset();
  // The defaults must be there before the look-up, because the current name is searched in the
  // list.
  EnsureDefaults();
  RWCString current = GetCurrentName();
  GAttributeComposite* item = current.isNull() ? nullptr : Find(current);
  if (!item) {
    current = RWCString();
    // A current name without an item is cleared in the settings, and the search is repeated with
    // the empty name to get the no-watermark item.
    SetCurrent(current);
    item = Find(current);
  }
  MPersistentObject* copy = item ? item->DeepCopy() : nullptr;
  block_->working.reset(DynCast<GAttributeComposite>(copy));
  if (!block_->working) {
    // The copy was missing or no composite, so the working pointer did not take it over and it is
    // disposed of here.
    deviceutil::DeleteUnheld(copy);
    // A list without its no-watermark item still gets a working watermark to edit.
    block_->working.reset(NewWatermarkItem(RWCString(), watermarks::NoWatermarkText(), kSizeWhenUnreadable, 0,
                                           WatermarkFaceOfCodePage(GetACP(), OnNTPlatform()), kDefaultShade));
  }
  // In kEditNoWatermark the setters do not lead to a commit: MarkChanged moves on only from
  // kEditExisting, and Commit ignores this state.
  block_->state = current.isNull() ? kEditNoWatermark : kEditExisting;
}

// Saves a new or changed watermark and does nothing in the other states, so calling it again
// without further changes has no effect.
void GWatermarkFeature::Commit() {
  int16_t state = block_->state;
  if (state != kEditNewStarted && state != kEditNewTyped && state != kEditExistingChanged) return;
  // A nameless working copy is not saved, so SetName has to run before this.
  if (!block_->working || GetName().isNull()) return;
  // The old item is found through the current name, so it must go before SetCurrent below puts the
  // new name there.
  if (state == kEditExistingChanged) RemoveCurrent();
  MPersistentObject* list = ListForWrite();
  if (!list) return;
  // The list takes the working object itself, and the copy becomes the next working watermark.
  // Later edits therefore do not reach the saved item.
  MPersistentObject* copy = block_->working->DeepCopy();
  auto* added = block_->working.release();
  list->AddChild(added);
  block_->working.reset(DynCast<GAttributeComposite>(copy));
  if (!block_->working) deviceutil::DeleteUnheld(copy);
  SetCurrent(watermarks::ItemName(added));
  // The working copy now equals the saved item, so the next real change starts again from the
  // existing state.
  block_->state = kEditExisting;
}

void GWatermarkFeature::RemoveCurrent() {
  // A new watermark has no saved item yet, and the no-watermark entry is not to be removed, so
  // only the two states of an existing one go on.
  if (block_->state != kEditExisting && block_->state != kEditExistingChanged) return;
  RWCString current = GetCurrentName();
  if (!current.isNull()) {
    if (GAttributeComposite* item = Find(current)) {
      // Asking for the list through ListForWrite records it before the item is taken out.
      MPersistentObject* list = ListForWrite();
      deviceutil::DeleteUnheld(list->RemoveDescendant(item));
    }
  }
  // Runs even when no item was found, so the settings are not left naming a watermark that is
  // gone.
  SetCurrent(RWCString());
}

// Derives the name from the message. If the message is taken as a name, numbers from 2 up are
// tried: with DRAFT and DRAFT 2 in the list and a blank as the separator, the result is DRAFT 3.
RWCString GWatermarkFeature::UniqueName() {
  RWCString message = GetMessage();
  // An edited watermark whose message is as saved keeps its name. Otherwise its own item, still in
  // the list, would make the name look taken and each edit would renumber it.
  if (block_->state == kEditExistingChanged) {
    RWCString current = GetCurrentName();
    const auto* saved = Find(current);
    const auto* savedMessage = saved ? DynCast<GStringAttribute>(saved->FindByKey(keys::watermark::kText)) : nullptr;
    if (savedMessage && savedMessage->GetValue().std() == message.std()) return current;
  }
  RWCString separator = LoadAnsi(kNumberSeparatorString);
  RWCString name = message;
  // The list holds at most a few dozen names, so counting up stays short.
  for (int number = 2; Find(name); ++number) name = RWCString(message.std() + separator.std() + std::to_string(number));
  return name;
}

// The name follows from the message, so this belongs after the last SetMessage and before Commit.
void GWatermarkFeature::SetName() { SetWorkingString(keys::watermark::kName, UniqueName()); }

// Unlike SetFace or SetSize, this leaves the edit state alone; a caller that needs another state
// sets it through SetEditState.
void GWatermarkFeature::SetMessage(const RWCString& text) { SetWorkingString(keys::watermark::kText, text); }

int GWatermarkFeature::IsListFull() {
  MPersistentObject* list = watermarks::FindList(GetContext());
  uint32_t count = list ? list->GetCount() : 0;
  // A new watermark not yet committed already takes its place: with a capacity of 10 and 9 saved,
  // the list counts as full.
  if (block_->state == kEditNewStarted || block_->state == kEditNewTyped) ++count;
  GAttributeCursor state = GetContext()->GetUIStateCursor();
  // The answer also goes into the UI state: the level is hidden while there is room, and otherwise
  // it is disabled, with the list-full text as its message.
  if (count < block_->capacity) {
    state.SetValue(UIStateKey(kUIStateNewWatermarkLevel), kLevelHidden);
    return 0;
  }
  state.SetValue(UIStateKey(kUIStateNewWatermarkMessage), static_cast<int16_t>(kListFullString));
  state.SetValue(UIStateKey(kUIStateNewWatermarkLevel), kLevelDisabled);
  return 1;
}

// Only a capability of exactly 1 counts as colour; a missing one reads as 0.
int GWatermarkFeature::HasColour() {
  int16_t colour = 0;
  GetContext()->GetCapabilitiesCursor().GetValue(keys::printer::kColorCapability, &colour);
  return colour == 1 ? 1 : 0;
}

// Without a size range in the capabilities the limit reads as 0, and so does the maximum.
int16_t GWatermarkFeature::GetSizeMin() {
  int16_t value = 0;
  GetContext()->GetCapabilitiesCursor().GetRangeMin(keys::ui::kWatermarkSizeRange, &value);
  return value;
}

int16_t GWatermarkFeature::GetSizeMax() {
  int16_t value = 0;
  GetContext()->GetCapabilitiesCursor().GetRangeMax(keys::ui::kWatermarkSizeRange, &value);
  return value;
}

int16_t GWatermarkFeature::GetEditState() const { return block_->state; }

void GWatermarkFeature::SetEditState(int16_t state) { block_->state = state; }

const GAttributeComposite* GWatermarkFeature::GetWorking() const { return block_->working.get(); }

RWCString GWatermarkFeature::GetName() const { return watermarks::ItemName(block_->working.get()); }

RWCString GWatermarkFeature::GetMessage() const {
  const auto* found =
      block_->working ? DynCast<GStringAttribute>(block_->working->FindByKey(keys::watermark::kText)) : nullptr;
  return found ? found->GetValue() : RWCString();
}

RWCString GWatermarkFeature::GetFace() const {
  const auto* found =
      block_->working ? DynCast<GStringAttribute>(block_->working->FindByKey(keys::watermark::kFaceName)) : nullptr;
  return found ? found->GetValue() : RWCString();
}

int16_t GWatermarkFeature::WorkingValue(int32_t key) const {
  return deviceutil::ValueOf(block_->working.get(), key, 0);
}

int16_t GWatermarkFeature::GetCharacterSet() const { return WorkingValue(keys::watermark::kCharacterSet); }
int16_t GWatermarkFeature::GetStyle() const { return WorkingValue(keys::watermark::kStyle); }
int16_t GWatermarkFeature::GetSize() const { return WorkingValue(keys::watermark::kSize); }
int16_t GWatermarkFeature::GetAngleMode() const { return WorkingValue(keys::watermark::kAngleMode); }
int16_t GWatermarkFeature::GetAngle() const { return WorkingValue(keys::watermark::kCustomAngle); }
int16_t GWatermarkFeature::GetShading() const { return WorkingValue(keys::watermark::kLevel); }
int16_t GWatermarkFeature::GetRed() const { return WorkingValue(keys::watermark::kRed); }
int16_t GWatermarkFeature::GetGreen() const { return WorkingValue(keys::watermark::kGreen); }
int16_t GWatermarkFeature::GetBlue() const { return WorkingValue(keys::watermark::kBlue); }

// The result tells whether the working copy really changed, which MarkChanged depends on. A value
// not present yet is added and counts as a change.
bool GWatermarkFeature::SetWorkingValue(int32_t key, int16_t value) {
  if (!block_->working) return false;
  auto* found = DynCast<GValueAttribute>(block_->working->FindByKey(key));
  if (!found) {
    block_->working->AddChild(new GValueAttribute(value, key));
    return true;
  }
  if (found->GetValue() == value) return false;
  // Recorded before the new value is set, since the record has to capture the old one.
  GetContext()->RecordChange(found, &kWorkingPath);
  found->SetValue(value);
  return true;
}

bool GWatermarkFeature::SetWorkingString(int32_t key, const RWCString& text) {
  if (!block_->working) return false;
  auto* found = DynCast<GStringAttribute>(block_->working->FindByKey(key));
  if (!found) {
    block_->working->AddChild(new GStringAttribute(text, key));
    return true;
  }
  // An equal text is neither recorded nor reported as a change, as with the values above.
  if (found->GetValue().std() == text.std()) return false;
  GetContext()->RecordChange(found, &kWorkingPath);
  found->SetValue(text);
  return true;
}

// Only an untouched existing watermark moves on. A new one keeps its state, and the no-watermark
// entry stays in a state that Commit ignores.
void GWatermarkFeature::MarkChanged(bool changed) {
  // Storing what the watermark already holds (the dialog does so when it shows a watermark)
  // is no change: OK would otherwise move an untouched watermark to the end of the list.
  if (changed && block_->state == kEditExisting) block_->state = kEditExistingChanged;
}

void GWatermarkFeature::SetSize(int16_t points) {
  // The size is changed only where the watermark already has one; unlike the other setters, this
  // one does not add it.
  if (!block_->working || !block_->working->FindByKey(keys::watermark::kSize)) return;
  MarkChanged(SetWorkingValue(keys::watermark::kSize, points));
}

void GWatermarkFeature::SetFace(const RWCString& face) {
  MarkChanged(SetWorkingString(keys::watermark::kFaceName, face));
}

// Stored without marking the watermark as changed, so a character set alone does not cause a
// commit.
void GWatermarkFeature::SetCharacterSet(int16_t characterSet) {
  SetWorkingValue(keys::watermark::kCharacterSet, characterSet);
}

void GWatermarkFeature::SetStyleString(uint16_t stringId) {
  int16_t style = StyleOfString(stringId);
  // A string that names no style leaves the watermark as it is.
  if (style < 0) return;
  MarkChanged(SetWorkingValue(keys::watermark::kStyle, style));
}

void GWatermarkFeature::SetShading(int16_t shading) { MarkChanged(SetWorkingValue(keys::watermark::kLevel, shading)); }

void GWatermarkFeature::SetColourString(uint16_t stringId) {
  int16_t red = 0, green = 0, blue = 0;
  // A printer without colour keeps the stored colour whatever is chosen.
  if (!HasColour() || !ColourOfString(stringId, &red, &green, &blue)) return;
  bool changed = SetWorkingValue(keys::watermark::kRed, red);
  // The call stands left of the || so that green and blue are written even when an earlier part
  // has already changed.
  changed = SetWorkingValue(keys::watermark::kGreen, green) || changed;
  changed = SetWorkingValue(keys::watermark::kBlue, blue) || changed;
  MarkChanged(changed);
}

void GWatermarkFeature::SetAngleMode(int16_t mode) { MarkChanged(SetWorkingValue(keys::watermark::kAngleMode, mode)); }

void GWatermarkFeature::SetAngle(int16_t degrees) {
  MarkChanged(SetWorkingValue(keys::watermark::kCustomAngle, degrees));
}

// Gives the list to a caller that is about to change it, recording an existing one first and
// creating a missing one. The result can be null, for example when the context has no settings.
MPersistentObject* GWatermarkFeature::ListForWrite() {
  GUIContext* context = GetContext();
  MPersistentObject* list = watermarks::FindList(context);
  if (list) {
    context->RecordChange(list, nullptr);
    return list;
  }
  GAttributeComposite* settings = context->GetSettings();
  if (!settings) return nullptr;
  // The printer-wide part holds the list; settings without one take it at their top.
  MPersistentObject* holder = settings->FindByKey(keys::settings::kStreamOptions);
  // A missing stream options entry, or one that cannot hold children, makes the settings
  // themselves the holder.
  if (!DynCast<GAttributeComposite>(holder)) holder = settings;
  holder->AddChild(new GAttributeComposite(keys::streamoptions::kWatermarks));
  // Looked up again instead of returning the new object, so that the caller gets the list that
  // later searches find.
  return watermarks::FindList(context);
}
