// Booklet printing: index <-> (binding, paper), the choices per paper size, their names.
#include "ui/pages/document/booklet_feature.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/code_list.h"
#include "engine/devices/device_help.h"
#include "os/kit/rwwstring.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

namespace {

// Turns the stored binding edge and booklet paper into one list index and back through kChoices,
// and works out which indices the list offers. A stored binding of 0 means "Off" whatever the
// paper says. FillChoices takes the printer's own lists when the capabilities hold them, and
// otherwise builds the list from the paper size, the large media test and the layout count from
// the string table.
constexpr int16_t kLetter = 1;
constexpr int16_t kLegal = 6;
constexpr int16_t kTabloid = 21;  // 11x17
constexpr int16_t kA3 = 22;
constexpr int16_t kA4 = 23;
// Two further paper codes the booklet table knows; their names are not in the string table.
constexpr int16_t kBookletPaper39 = 39;
constexpr int16_t kBookletPaper40 = 40;

constexpr int16_t kLeftBinding = 1;
constexpr int16_t kRightBinding = 2;
// The resolution at which the large media are looked up.
constexpr uint16_t kLargeMediaResolution = 600;
constexpr uint16_t kLayoutCountStringId = 11051;

// Entry n of the table belongs to index n + 1, hence the kChoices[index - 1] below: index 6 is
// entry 5, right binding on 11x17. IsLargeChoice and FillChoices use the indices as plain numbers,
// so reordering the table would break both.
struct BookletChoice {
  int16_t binding;
  int16_t paper;
};

// Indices 1 to 14.
constexpr BookletChoice kChoices[kLastBookletIndex] = {
    {kLeftBinding, kLetter},
    {kLeftBinding, kTabloid},
    {kLeftBinding, kA4},
    {kLeftBinding, kA3},
    {kRightBinding, kLetter},
    {kRightBinding, kTabloid},
    {kRightBinding, kA4},
    {kRightBinding, kA3},
    {kLeftBinding, kLegal},
    {kRightBinding, kLegal},
    {kLeftBinding, kBookletPaper39},
    {kRightBinding, kBookletPaper39},
    {kLeftBinding, kBookletPaper40},
    {kRightBinding, kBookletPaper40},
};

// The 11x17 and A3 booklets.
bool IsLargeChoice(int16_t index) { return index == 2 || index == 4 || index == 6 || index == 8; }

}  // namespace

// Reads the leading digits only: "3 x" gives 3, and a text that starts with anything else gives 0.
// With 0, 1 or 2 the "layouts > 2" tests in FillChoices fail.
int16_t LocaleLayoutCount() {
  RWWString text;
  if (LoadResourceString(kLayoutCountStringId, text) <= 0) return 0;
  int32_t number = 0;
  for (char16_t c : text.std()) {
    if (c < u'0' || c > u'9') break;
    number = number * 10 + (c - u'0');
    // Only a small number makes sense here; a long run of digits must not overflow.
    if (number > 0x7FFF) return 0x7FFF;
  }
  return static_cast<int16_t>(number);
}

int16_t GBookletFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateBookletLevel)); }

int GBookletFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  return settings.IsChanged(keys::document::kBooklet) || settings.IsChanged(keys::pages::kBookletPaper) ? 1 : 0;
}

int16_t GBookletFeature::GetValue() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  int16_t binding = 0;
  int16_t paper = 0;
  settings.GetValue(keys::document::kBooklet, &binding);
  settings.GetValue(keys::pages::kBookletPaper, &paper);
  if (binding == 0) return kBookletOff;
  for (int16_t index = 1; index <= kLastBookletIndex; ++index) {
    const BookletChoice& choice = kChoices[index - 1];
    if (choice.binding == binding && choice.paper == paper) return index;
  }
  return kBookletOff;
}

int GBookletFeature::SetValue(int16_t index) {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  if (index == kBookletOff) return settings.SetValue(keys::document::kBooklet, 0);
  if (index < 1 || index > kLastBookletIndex) return 0;
  const BookletChoice& choice = kChoices[index - 1];
  // The first result is kept in a variable so that the paper is written even when writing the
  // binding failed; the answer is 1 only when both succeed. Index 7 stores binding 2 and paper 23.
  int written = settings.SetValue(keys::document::kBooklet, choice.binding);
  return settings.SetValue(keys::pages::kBookletPaper, choice.paper) && written ? 1 : 0;
}

bool GBookletFeature::HasLargeMedia() {
  GAttributeCursor capabilities = GetContext()->GetCapabilitiesCursor();
  if (capabilities.FindMedia(kTabloid, 0, kLargeMediaResolution) == nullptr ||
      capabilities.FindMedia(kA3, 0, kLargeMediaResolution) == nullptr) {
    return false;
  }
  // A model may hold these media only to print such pages on a smaller sheet: a booklet's
  // sheets are fed as they are, so a size past the printer's largest makes no booklet.
  GPaperSizeFeature size(GetContext());
  return !size.IsOutOfRange(kTabloid) && !size.IsOutOfRange(kA3);
}

// Either pointer may be null when the caller wants just one half; on a false answer neither target
// is touched.
bool GBookletFeature::GetChoice(int16_t index, int16_t* binding, int16_t* paper) {
  if (index < 1 || index > kLastBookletIndex) return false;
  if (binding) *binding = kChoices[index - 1].binding;
  if (paper) *paper = kChoices[index - 1].paper;
  return true;
}

void GBookletFeature::FillChoices(std::vector<int16_t>& choices) {
  choices.assign(1, kBookletOff);
  bool large = HasLargeMedia();
  int16_t paper = 0;
  GetContext()->GetSettingsCursor().GetValue(keys::document::kPaperCode, &paper);
  MPersistentObject* capabilities = GetContext()->GetCapabilities();
  MPersistentObject* lists = capabilities ? capabilities->FindByKey(keys::ui::kBookletLists) : nullptr;
  // Once the capabilities hold booklet lists, they alone decide: a paper size without a list of
  // its own is left with "Off" and does not reach the fixed choices below.
  if (lists) {
    const GBookletComposite* found = nullptr;
    deviceutil::ForEachChild(lists, [&](MPersistentObject* child) {
      const GBookletComposite* list = DynCast<GBookletComposite>(child);
      if (list && list->GetKeyValue() == paper) found = list;
      return found == nullptr;
    });
    if (!found) return;
    uint32_t count = found->GetCount();
    for (uint32_t i = 0; i < count; ++i) {
      int16_t index = found->GetEntry(static_cast<int32_t>(i));
      // An entry of -1 ends the list early, even when the count says that more entries follow.
      if (index == -1) break;
      if (IsLargeChoice(index) && !large) continue;
      choices.push_back(index);
    }
    return;
  }
  // The fixed choices follow. Letter with a layout count of 3 and large media gives 0, 1, 5, 9,
  // 10, 2, 6; with neither it gives 0, 1.
  int16_t layouts = LocaleLayoutCount();
  if (paper == kLetter) {
    choices.push_back(1);
    if (layouts > 2) {
      choices.push_back(5);
      choices.push_back(9);
      if (large) choices.push_back(10);
    }
    if (large) {
      choices.push_back(2);
      choices.push_back(6);
    }
    return;
  }
  if (paper == kLegal) {
    choices.push_back(9);
    if (large) choices.push_back(10);
    return;
  }
  // Any paper other than Letter and Legal is treated like A4: a layout count of 3 and large media
  // give 0, 3, 7, 4, 8.
  choices.push_back(3);
  if (layouts > 2) choices.push_back(7);
  if (large) {
    choices.push_back(4);
    choices.push_back(8);
  }
}

uint16_t GBookletFeature::GetChoiceName(int16_t index) {
  // The sign is tested before the cast, which would turn -1 into 65535.
  return index < 0 ? kNoStringId : BookletBindingStringId(static_cast<uint16_t>(index));
}
