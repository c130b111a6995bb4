// The paper type list of the Paper tab.
#include "ui/pages/document/paper_type_feature.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/form_tray.h"
#include "engine/core/string_attribute.h"
#include "engine/services/string_convert.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

namespace {

// Has no row in kPaperTypes, so the list does not offer it; PaperTypeStringId can still return it
// for a stored "Auto Select", and GetValue then shows plain paper.
constexpr uint16_t kAutoSelectPaperType = 11101;
constexpr const char* kAutoSelectName = "Auto Select";
// The id of the last row of kPaperTypes. GetValue shows ids up to here by resource string, and
// higher ones, such as the user types from 11139, by their stored name.
constexpr uint16_t kLastShownPaperType = 11132;
constexpr int16_t kPlainMediaTypeCode = 1;

// The Cardstock warning: its caption and the two halves of its text.
constexpr UINT kCardstockCaption = 7095;
constexpr UINT kCardstockText = 7096;
constexpr UINT kCardstockAdvice = 7097;

// Gives null when the context, its settings or the database entry is missing, or when the entry is
// of another class; callers have to test for it.
const GFormToTrayDatabase* FormToTrayDatabase(GUIContext* context) {
  GAttributeComposite* settings = context ? context->GetSettings() : nullptr;
  return settings ? DynCast<GFormToTrayDatabase>(settings->FindByKey(keys::settings::kFormToTrayDatabase)) : nullptr;
}

}  // namespace

// User type ids from 11139 on have no row and give null, which SetValue relies on to tell them
// from the standard types.
const GPaperType* FindPaperType(uint16_t stringId) {
  for (const GPaperType& type : kPaperTypes) {
    if (type.stringId == stringId) return &type;
  }
  return nullptr;
}

uint16_t PaperTypeStringId(const RWCString& storedName) {
  if (storedName.std().empty()) return kPlainPaperType;
  if (storedName.std() == kAutoSelectName) return kAutoSelectPaperType;
  for (const GPaperType& type : kPaperTypes) {
    // The comparison is exact, including case and spaces: "Card Stock" gives 11111, while
    // "Cardstock" falls through to kFirstUserPaperType.
    if (storedName.std() == type.storedName) return type.stringId;
  }
  // All unknown names share this one id, so it does not say which user type is meant; GetValue
  // uses the stored name itself for that.
  return kFirstUserPaperType;
}

GPaperTypeFeature::GPaperTypeFeature(GUIContext* context) : GFeature(context) {}

// Defined here and not in the header, where MPersistentIterator is only forward declared:
// unique_ptr needs the complete type to delete it.
GPaperTypeFeature::~GPaperTypeFeature() = default;

int16_t GPaperTypeFeature::Page() const { return GetUIStateValue(UIStateKey(kUIStatePageSelector)); }

int GPaperTypeFeature::HasFormToTrayAssignments() const { return IsFormToTrayTableEmpty(GetContext()) ? 0 : 1; }

int GPaperTypeFeature::IsTypeAvailable(uint16_t stringId) const {
  const GFormToTrayDatabase* database = FormToTrayDatabase(GetContext());
  // Without a database no type counts as available.
  if (!database) return 0;
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  int16_t printOn = 0;
  int16_t size = 0;
  settings.GetValue(keys::document::kFitToSize, &printOn);
  // The size has to be the one the sheet really has, so an active "Print Document On" replaces the
  // document's own size in the lookup.
  settings.GetValue(printOn ? keys::document::kFitPaperCode : keys::document::kPaperCode, &size);
  return database->IsAssigned(size, static_cast<int16_t>(stringId));
}

// Starts a new walk and drops the previous iterator. Without a list the iterator is null and
// NextUserType returns 0 at once.
void GPaperTypeFeature::StartUserTypes() {
  MPersistentObject* list = GetContext()->FindMediaNames();
  userTypes_.reset(list ? list->CreateIterator() : nullptr);
}

int GPaperTypeFeature::NextUserType(RWCString& name) {
  name = RWCString();
  if (!userTypes_ || !userTypes_->Next()) return 0;
  // An entry that is not a string attribute still returns 1, with an empty name, so the caller can
  // count its position.
  if (const auto* entry = DynCast<GStringAttribute>(userTypes_->Current())) name = entry->GetValue();
  return 1;
}

void GPaperTypeFeature::GetValue(RWCString& text) const {
  RWCString stored;
  GetContext()->GetSettingsCursor().GetString(
      Page() != 0 ? keys::pages::kOtherPaperTypeName : keys::pages::kPaperTypeName, &stored);
  uint16_t id = PaperTypeStringId(stored);
  // The list has no "Auto Select" item, so the plain paper text stands in for it and Update can
  // find a match.
  if (id == kAutoSelectPaperType) id = kPlainPaperType;
  // Update selects by this text, so it has to equal the item's text. A stored "Bond" gives 11108
  // and its resource string; an unknown name gives 11139, above the limit, and is returned
  // unchanged.
  text = id >= kPlainPaperType && id <= kLastShownPaperType ? ResourceStringAnsi(id) : stored;
}

int GPaperTypeFeature::SetValue(const RWCString& text, uint16_t stringId) {
  const GPaperType* type = FindPaperType(stringId);
  // A user-defined type has no English name of its own in the table: it keeps the name the
  // user gave it, so that the list shows it selected again.
  RWCString name = type ? RWCString(type->storedName) : stringId >= kFirstUserPaperType ? text : RWCString("Plain");
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  // The job prints the media type of the first and of the later pages: each follows the name
  // the tab shows for those pages, so that a DEVMODE carries one answer in both forms.
  // They stand in the job attributes: the PostScript models use the same numbers in the document
  // settings for other values.
  GAttributeCursor job = settings;
  // If the job attributes cannot be entered, the copied cursor would still stand in the document
  // settings. Replacing it with an empty cursor keeps the media type names from being written
  // there.
  if (job.EnterComposite(keys::settings::kJobAttributes) != 1) job = GAttributeCursor(nullptr, nullptr, 1);
  auto setFirst = [&settings, &job, &name]() {
    settings.SetString(keys::pages::kPaperTypeName, name);
    job.SetString(keys::document::kFirstMediaType, name);
  };
  auto setOther = [&settings, &job, &name]() {
    settings.SetString(keys::pages::kOtherPaperTypeName, name);
    job.SetString(keys::document::kLaterMediaType, name);
  };
  if (Page() == 0) {
    setFirst();
    int16_t differentFirst = 0;
    settings.GetValue(keys::job::kOwnFirstPageSource, &differentFirst);
    // Without a separate first page source the other pages take the same type, as they do for the
    // tray in GPaperSourceFeature::SetValue.
    if (differentFirst == 0) setOther();
  } else {
    setOther();
  }
  if (stringId == kCardstockPaperType) {
    RWCString message = ResourceStringAnsi(kCardstockText) + ResourceStringAnsi(kCardstockAdvice);
    RWWString wideMessage;
    RWWString caption;
    NarrowToWide(message, wideMessage);
    LoadResourceString(kCardstockCaption, caption);
    // The names are already stored at this point, but kPaperType is written only after the user
    // closes the box.
    MessageBoxW(GetContext()->GetUpdateWindow(), wideMessage.std().c_str(), caption.std().c_str(),
                MB_ICONINFORMATION | MB_OK);
  }
  // Labels (11107) writes code 6; a user type such as 11140 has no table row and writes 1.
  return settings.SetValue(keys::document::kPaperType, type ? type->mediaTypeCode : kPlainMediaTypeCode);
}

int GPaperTypeFeature::IsChanged() const {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  for (int32_t key : {UIStateKey(kUIStatePageSelector), keys::pages::kPaperTypeName, keys::pages::kOtherPaperTypeName,
                      keys::job::kOwnFirstPageSource, keys::settings::kResourceMappings}) {
    if (settings.IsChanged(key)) return 1;
  }
  // The paper size matters only with form-to-tray assignments, because Fill then filters the types
  // by size.
  return HasFormToTrayAssignments() && settings.IsChanged(keys::document::kPaperCode) ? 1 : 0;
}

namespace {
const GControlEntry kPaperTypeControls[] = {{kPaperTypeListControl, 0}, {kPaperTypeLabelControl, 0}, {0, 0}};
}  // namespace

GPaperTypeWrapper::GPaperTypeWrapper(GUIContext* context)
    : GWrapper(new GPaperTypeFeature(context), kPaperTypeControls) {}

GPaperTypeFeature* GPaperTypeWrapper::Feature() const { return static_cast<GPaperTypeFeature*>(GetFeature()); }

void GPaperTypeWrapper::Fill() {
  list_.ResetContent();
  GPaperTypeFeature* feature = Feature();
  const int assigned = feature->HasFormToTrayAssignments();
  for (const GPaperType& type : kPaperTypes) {
    RWWString text;
    // Types without a resource string are left out, whether or not a tray is assigned to them.
    if (LoadResourceString(type.stringId, text) <= 0) continue;
    if (assigned && !feature->IsTypeAvailable(type.stringId)) continue;
    list_.AddStringWithData(text, type.stringId);
  }
  feature->StartUserTypes();
  RWCString name;
  uint16_t data = kFirstUserPaperType;
  // The item data advances with the position, even past skipped entries, so it stays tied to the
  // entry's place in the list: "A", an empty name and "B" give A 11139 and B 11141. With five
  // entries at most, the data ends at 11143.
  for (size_t i = 0; i < kMaxUserPaperTypes && feature->NextUserType(name); ++i, ++data) {
    if (name.std().empty()) continue;
    if (assigned && !feature->IsTypeAvailable(data)) continue;
    RWWString text;
    NarrowToWide(name, text);
    list_.AddStringWithData(text, data);
  }
}

void GPaperTypeWrapper::InitControls() {
  list_.Set(GetWindow(), kPaperTypeListControl);
  Fill();
}

void GPaperTypeWrapper::Update(int force) {
  // Without a change the list is left as it is, which saves a refill and keeps the selection.
  if (!force && !Feature()->IsChanged()) return;
  Fill();
  RWCString text;
  Feature()->GetValue(text);
  list_.SelectByText(text);
}

void GPaperTypeWrapper::Store() {
  LRESULT data = list_.GetSelectedData();
  RWCString text;
  // With no selection nothing is stored, so the previous type stays.
  if (data < 0 || !list_.GetSelectedText(text)) return;
  Feature()->SetValue(text, static_cast<uint16_t>(data));
}

void GPaperTypeWrapper::UpdateState() { SetState(Feature()->GetState()); }

int GPaperTypeWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != kPaperTypeListControl || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  Store();
  return 1;
}
