// The driver instance's Windows forms: form numbers to media ids and back, the media made for
// forms, the form media of the settings and the walks over the forms database.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/form_tray.h"
#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/driver_instance.h"
#include "engine/graphics/print_area.h"
#include "engine/services/string_convert.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// The job's custom paper size in tenths of a millimetre.
constexpr int32_t kMicrometresPerInch = 25400;
// A form's media id is its number plus kFormMediaOffset in an int16_t. Numbers up to this bound
// keep the sum at or below 0x7FFF; one more would overflow to a negative id.
constexpr size_t kLargestFormNumber = 0x7FFF - kFormMediaOffset;

// Reads 0 when the parent is null or no GValueAttribute is found under the key, so a caller cannot
// tell an absent value from a stored 0.
int16_t ValueOf(const MPersistentObject* parent, int32_t key) {
  const GValueAttribute* value = parent ? DynCast<GValueAttribute>(parent->FindByKey(key)) : nullptr;
  return value ? value->GetValue() : 0;
}

bool Crosswise(int32_t orientation) { return orientation == 90 || orientation == 270; }

// A length of dots at dotsPerInch (not 0) in micrometres, rounded half away from zero.  Any
// 16-bit length times 25400 fits in 32 bits, so the result always does.
int32_t DotsToMicrometres(int16_t dots, uint16_t dotsPerInch) {
  // 2550 dots at 300 dpi: 2550 x 25400 = 64770000, plus the half of 150, divided by 300 gives
  // 215900 micrometres.
  const int64_t product = static_cast<int64_t>(dots) * kMicrometresPerInch;
  // Integer division truncates towards zero, so the half takes the sign of the product: -1 dot at
  // 300 dpi is (-25400 - 150) / 300 = -85.
  const int64_t half = dotsPerInch / 2;
  return static_cast<int32_t>((product < 0 ? product - half : product + half) / dotsPerInch);
}

// A medium's paper size in micrometres; false without a usable resolution.
bool PaperMicrometres(const GMedia& media, int32_t& width, int32_t& height) {
  // The division in DotsToMicrometres needs a resolution other than 0. On false both outputs keep
  // their old values.
  if (media.GetResolutionX() == 0 || media.GetResolutionY() == 0) return false;
  width = DotsToMicrometres(media.GetPaperSize().x, media.GetResolutionX());
  height = DotsToMicrometres(media.GetPaperSize().y, media.GetResolutionY());
  return true;
}

// The caller owns the new size. The shorter side goes first, so a form stored wider than high
// gives the same size as its upright twin.
GCustomMediaSize* CustomSizeOf(const GFormRecord& form, int16_t id) {
  RWCString name;
  WideToNarrow(form.name, name);
  return new GCustomMediaSize(id, name, kMediaUnitMicrometre, static_cast<uint32_t>(form.ShorterSide()),
                              static_cast<uint32_t>(form.LongerSide()));
}

// The printer's smallest and largest paper at one resolution and orientation.  A walk over the
// forms reads them once: the pool look-ups cost more than the size test of every form.
struct SizeLimits {
  bool check = false;    // 0 asked for no test: every form fits.
  bool readable = true;  // A limit medium without a resolution lets no form fit.
  // These defaults leave both sides open: a limit medium the pool does not have leaves its pair as
  // it stands here.
  int32_t minWidth = 0, minHeight = 0, maxWidth = INT32_MAX, maxHeight = INT32_MAX;
};

// Without a check the pool is not touched. The limit media are looked up in the requested
// orientation, so WithinLimits has to turn the form to match them.
SizeLimits LimitsOf(GMediaPool* pool, int16_t x, int16_t y, int32_t orientation, int check) {
  SizeLimits limits;
  limits.check = check != 0;
  if (!limits.check) return limits;
  uint16_t rx = static_cast<uint16_t>(x), ry = static_cast<uint16_t>(y);
  GMedia* smallest = pool ? pool->FindByPaperId(kMinimumCustomPaperCode, orientation, rx, ry) : nullptr;
  GMedia* largest = pool ? pool->FindByPaperId(kMaximumCustomPaperCode, orientation, rx, ry) : nullptr;
  // A printer without a limit medium leaves that side open.
  if (smallest && !PaperMicrometres(*smallest, limits.minWidth, limits.minHeight)) limits.readable = false;
  // One unreadable limit already rejects every form, so the largest medium is not measured after
  // the smallest has failed.
  if (limits.readable && largest && !PaperMicrometres(*largest, limits.maxWidth, limits.maxHeight))
    limits.readable = false;
  return limits;
}

// Both ends of the range are inclusive. Forms are held upright and the limits are in the requested
// orientation: at 90 degrees a form of 210000 x 297000 is tested as 297000 wide and 210000 high.
bool WithinLimits(const SizeLimits& limits, const GFormRecord& form, int32_t orientation) {
  if (!limits.check) return true;
  if (!limits.readable) return false;
  int32_t width = form.width, height = form.height;
  if (Crosswise(orientation)) std::swap(width, height);
  return limits.minWidth <= width && width <= limits.maxWidth && limits.minHeight <= height &&
         height <= limits.maxHeight;
}

// Travels through the void pointer of EnumMedia: the form goes in, the match comes out. The found
// medium is borrowed, so GetFormMedia copies it before handing it on.
struct FormMatchSought {
  const GFormRecord* form;
  GMedia* found;
};

// Items that are not media, or whose size differs from the form's, answer 0 and leave the result
// alone; a match is stored and answered with 1.
int MediaMatchesForm(MPersistentObject* item, GResourceMapping*, void* user) {
  FormMatchSought* sought = static_cast<FormMatchSought*>(user);
  GMedia* media = DynCast<GMedia>(item);
  if (!media || !GDriverInstance::FormMatchesMedia(*sought->form, *media)) return 0;
  sought->found = media;
  return 1;
}

}  // namespace

// A form's number is its index in this list plus 1, so cutting the tail leaves the other numbers
// unchanged. The list is cleared first: without form access it is empty, and callers that ignore
// the result fail their range test on it.
int GDriverInstance::GetForms(std::vector<GFormRecord>& forms) {
  forms.clear();
  std::unique_ptr<GFormAccess> access(CreateFormAccess());
  if (!access || !access->EnumForms(forms)) return 0;
  // Media ids are 16-bit: a form beyond number 0x4000 would have none, so the database ends there.
  if (forms.size() > kLargestFormNumber) forms.resize(kLargestFormNumber);
  return 1;
}

int GDriverInstance::GetForm(const RWWString& name, GFormRecord& form) {
  std::unique_ptr<GFormAccess> access(CreateFormAccess());
  return access ? access->GetForm(name, form) : 0;
}

// Compares upright sizes side by side, each within kFormMatchTolerance inclusive. A medium at 90
// or 270 degrees is turned back first: 297000 x 210000 becomes 210000 x 297000 and then matches a
// form of that size.
int GDriverInstance::FormMatchesMedia(const GFormRecord& form, const GMedia& media) {
  int32_t width = 0, height = 0;
  if (!PaperMicrometres(media, width, height)) return 0;
  if (Crosswise(media.GetOrientation())) std::swap(width, height);
  return std::abs(form.width - width) <= kFormMatchTolerance && std::abs(form.height - height) <= kFormMatchTolerance
             ? 1
             : 0;
}

// The custom form has a fixed id and needs no database. Other numbers must lie in the current
// database, else the answer is 0; built-in forms take their id from the device's own mapping, the
// rest from number plus offset.
int16_t GDriverInstance::MediaIdFromForm(int16_t form) {
  if (form == kCustomFormNumber) return kFormMediaBase;
  std::vector<GFormRecord> forms;
  GetForms(forms);
  if (form < 1 || static_cast<size_t>(form) > forms.size()) return 0;
  if (forms[form - 1].IsBuiltIn()) return GDevice::MediaIdFromForm(form);
  // Does not overflow, because GetForms cuts the list at kLargestFormNumber.
  return static_cast<int16_t>(form + kFormMediaOffset);
}

// Ids above the base are turned into a number by arithmetic alone, without asking whether the
// database still has that form. Callers that index the forms with the result must test its range
// themselves, as FormNameFromMedia does.
int16_t GDriverInstance::FormFromMediaId(int16_t id) {
  if (id == kFormMediaBase) return kCustomFormNumber;
  if (id > kFormMediaBase) return static_cast<int16_t>(id - kFormMediaOffset);
  if (id <= 0) return 0;
  // The device's own mapping has precedence; reading the database and comparing sizes is the
  // fallback for media it does not know.
  if (int16_t form = GDevice::FormFromMediaId(id)) return form;
  std::vector<GFormRecord> forms;
  GetForms(forms);
  return FormOfDeviceMedia(id, forms);
}

// Finds the medium at the geometry of the current request and returns the number of the first form
// that is not built in and has its size. With two forms of equal size the lower number wins.
int16_t GDriverInstance::FormOfDeviceMedia(int16_t id, const std::vector<GFormRecord>& forms) {
  int16_t x = 0, y = 0;
  int32_t orientation = 0;
  GetRequestGeometry(x, y, orientation);
  GMediaPool* pool = GetMediaPool();
  GMedia* media =
      pool ? pool->FindByPaperId(id, orientation, static_cast<uint16_t>(x), static_cast<uint16_t>(y)) : nullptr;
  if (!media) return 0;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (!forms[i].IsBuiltIn() && FormMatchesMedia(forms[i], *media)) return static_cast<int16_t>(i + 1);
  }
  return 0;
}

// Reads the limits anew for this one form. A loop over many forms should hold one SizeLimits
// instead, as EnumForms does.
int GDriverInstance::FormFitsLimits(const GFormRecord& form, int16_t x, int16_t y, int32_t orientation, int check) {
  return WithinLimits(LimitsOf(GetMediaPool(), x, y, orientation, check), form, orientation) ? 1 : 0;
}

// A number outside the database answers 0 even when check is 0. Tray assignments play no part
// here.
int GDriverInstance::FormFitsDevice(int16_t form, int16_t x, int16_t y, int32_t orientation, int check) {
  std::vector<GFormRecord> forms;
  GetForms(forms);
  if (form < 1 || static_cast<size_t>(form) > forms.size()) return 0;
  return FormFitsLimits(forms[form - 1], x, y, orientation, check);
}

int GDriverInstance::IsMediaUsable(int32_t orientation, uint16_t resolution, int checkLimits, int16_t form) {
  // One resolution serves both axes. A value above 32767 turns negative here, but LimitsOf casts
  // it back to unsigned: 40000 becomes -25536 and then 40000 again.
  int16_t dpi = static_cast<int16_t>(resolution);
  return FormFitsDevice(form, dpi, dpi, orientation, checkLimits);
}

// The options in the job settings come first; the stored ones are loaded only when the job has
// none. In that case the result points into the tree that loaded owns, so the caller must keep
// loaded alive while using it.
GFormToTrayDatabase* GDriverInstance::PrinterFormTrays(std::unique_ptr<GAttributeComposite>& loaded) {
  const GAttributeComposite* settings = GetJobSettings();
  MPersistentObject* options = settings ? settings->FindByKey(keys::settings::kPrinterOptions) : nullptr;
  if (!options) {
    loaded.reset(LoadObjectByKey(keys::settings::kPrinterOptions));
    options = loaded.get();
  }
  return options ? DynCast<GFormToTrayDatabase>(options->FindByKey(keys::settings::kFormToTrayDatabase)) : nullptr;
}

// The index counts from 0, unlike form numbers. The size test comes first, so a form that does not
// fit costs no loading of printer options.
int GDriverInstance::IsFormUsable(const GFormRecord& form, int32_t index, int16_t x, int16_t y, int32_t orientation,
                                  int check) {
  if (!FormFitsLimits(form, x, y, orientation, check)) return 0;
  std::unique_ptr<GAttributeComposite> loaded;
  const GFormToTrayDatabase* trays = PrinterFormTrays(loaded);
  // A tray database without assignments filters nothing, otherwise every form would be refused.
  bool filtered = trays && trays->HasAssignments();
  if (form.IsBuiltIn()) {
    GResourceMappingList* map = GetFormMediaMap();
    GResourceMapping* mapping = map ? map->FindBySourceId(static_cast<int16_t>(index + 1)) : nullptr;
    // A built-in form without a map entry has no media id to look for in the trays, and is refused
    // even when no tray filter applies.
    if (!mapping) return 0;
    return !filtered || trays->IsFormAssigned(mapping->GetTargetId()) ? 1 : 0;
  }
  // Index plus base equals number plus offset only while kFormMediaBase is one above
  // kFormMediaOffset. Changing one constant alone would make this id differ from that of
  // MediaIdFromForm.
  return !filtered || trays->IsFormAssigned(static_cast<int16_t>(index + kFormMediaBase)) ? 1 : 0;
}

GMedia* GDriverInstance::MakeFormMedia(const GFormRecord& form, int16_t x, int16_t y, int32_t orientation) {
  std::unique_ptr<GCustomMediaSize> size(CustomSizeOf(form, kFormMediaBase));
  return MakePrintableMedia(*size, GetPrinterAttributes(), static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                            orientation);
}

// The caller owns the result, which is null when there is no such medium. The id's range picks the
// source: the base is the custom size of the job settings, above it lie the database forms, and
// below it the printer's media in the pool.
GMedia* GDriverInstance::GetFormMedia(int16_t id, int16_t x, int16_t y, int32_t orientation) {
  if (id == kFormMediaBase) {
    const GAttributeComposite* settings = GetJobSettings();
    const GValueAttribute* width =
        settings ? DynCast<GValueAttribute>(settings->FindByKey(keys::document::kCustomWidth)) : nullptr;
    const GValueAttribute* length =
        settings ? DynCast<GValueAttribute>(settings->FindByKey(keys::document::kCustomLength)) : nullptr;
    // A negative value would wrap in the unsigned product below: -1 x 100u is 4294967196. A stored
    // 2100 becomes 210000 micrometres.
    if (!width || !length || width->GetValue() < 0 || length->GetValue() < 0) return nullptr;
    // The settings hold tenths of a millimetre.
    GCustomMediaSize size(kFormMediaBase, RWCString(), kMediaUnitMicrometre, width->GetValue() * 100u,
                          length->GetValue() * 100u);
    return MakePrintableMedia(size, GetPrinterAttributes(), static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                              orientation);
  }
  if (id > kFormMediaBase) {
    std::vector<GFormRecord> forms;
    GetForms(forms);
    size_t number = static_cast<size_t>(id - kFormMediaOffset);
    // Only the upper end needs a test: an id above the base gives a number of at least 1 as long
    // as the base is not below the offset.
    if (number > forms.size()) return nullptr;
    const GFormRecord& form = forms[number - 1];
    FormMatchSought sought{&form, nullptr};
    // A medium the printer already has in the form's size is preferred; one is built from the form
    // only when none matches.
    EnumMedia(&MediaMatchesForm, &sought, orientation, static_cast<uint16_t>(x), 1, 0, nullptr);
    if (sought.found) return new GMedia(*sought.found);
    return MakeFormMedia(form, x, y, orientation);
  }
  GMediaPool* pool = GetMediaPool();
  GMedia* media =
      pool ? pool->FindByPaperId(id, orientation, static_cast<uint16_t>(x), static_cast<uint16_t>(y)) : nullptr;
  return media ? new GMedia(*media) : nullptr;
}

// Goes from id to form, to the form's media id, to a medium, and returns that medium's paper code.
// A step that yields nothing leaves the id as it was, so the caller gets its own id back rather
// than 0.
int16_t GDriverInstance::MatchDeviceMedia(GAttributeComposite* settings, int16_t id) {
  int16_t form = FormFromMediaId(id);
  if (!form) return id;
  int16_t formMedia = MediaIdFromForm(form);
  if (!formMedia) return id;
  const MPersistentObject* page = settings ? settings->FindByKey(keys::document::kResolution) : nullptr;
  // A missing resolution or orientation goes in as 0. The medium is a copy owned here and is freed
  // on return.
  std::unique_ptr<GMedia> media(GetFormMedia(formMedia, ValueOf(page, keys::resolution::kX),
                                             ValueOf(page, keys::resolution::kY),
                                             ValueOf(settings, keys::document::kOrientation)));
  // Only a medium of the printer's own paper codes replaces the id.
  if (media && media->GetPaperId() > 0 && media->GetPaperId() < kFormMediaBase) return media->GetPaperId();
  return id;
}

int16_t GDriverInstance::MatchDeviceMedia(int16_t id) { return MatchDeviceMedia(GetJobSettings(), id); }

// An id that stands for a form is first resolved to a medium, and the base class checks that
// medium's paper code. If no medium results it is asked about id 0; an id without a form goes
// through unchanged.
int GDriverInstance::CheckMedia(GAttributeComposite* settings, int16_t id, int32_t orientation, int16_t x, int16_t y) {
  int16_t form = FormFromMediaId(id);
  if (!form) return GDevice::CheckMedia(settings, id, orientation, x, y);
  int16_t formMedia = MediaIdFromForm(form);
  std::unique_ptr<GMedia> media(formMedia ? GetFormMedia(formMedia, x, y, orientation) : nullptr);
  return GDevice::CheckMedia(settings, media ? media->GetPaperId() : 0, orientation, x, y);
}

// Refills the existing list instead of adding a second one. Clearing it first keeps repeated calls
// from piling up duplicates. Returns the number of sizes added.
int GDriverInstance::AddFormMedia(GAttributeComposite* settings) {
  if (!settings) return 0;
  MPersistentObject* list = settings->FindByKey(keys::settings::kCustomSizes);
  if (!list) {
    list = new GAttributeComposite(keys::settings::kCustomSizes);
    settings->AddChild(list);
  }
  list->Clear();
  return AppendFormMedia(list);
}

int GDriverInstance::AppendFormMedia(MPersistentObject* list) {
  if (!list) return 0;
  std::vector<GFormRecord> forms;
  GetForms(forms);
  int added = 0;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (forms[i].IsBuiltIn()) continue;
    // The id follows the database index, not the count of added sizes, so skipped built-in forms
    // leave gaps. If indexes 0 and 1 are built in, the form at index 2 gets base + 2.
    list->AddChild(CustomSizeOf(forms[i], static_cast<int16_t>(kFormMediaBase + i)));
    ++added;
  }
  return added;
}

// Applies the tray assignments and tests built-in forms against the size limits too.
int GDriverInstance::EnumUsableForms(GFormEnumCallback callback, void* user, int check, GAttributeComposite* settings) {
  return EnumForms(callback, user, check, settings, true);
}

// Ignores the trays and skips the size test for built-in forms; the other forms must still fit
// when check is set.
int GDriverInstance::EnumAllForms(GFormEnumCallback callback, void* user, int check, GAttributeComposite* settings) {
  return EnumForms(callback, user, check, settings, false);
}

// Returns how many forms were reported, including the one whose callback ended the walk. Null
// settings give resolution and orientation 0 and no tray filter.
int GDriverInstance::EnumForms(GFormEnumCallback callback, void* user, int check, GAttributeComposite* settings,
                               bool trayFilter) {
  const MPersistentObject* page = settings ? settings->FindByKey(keys::document::kResolution) : nullptr;
  int16_t x = ValueOf(page, keys::resolution::kX);
  int16_t y = ValueOf(page, keys::resolution::kY);
  int32_t orientation = ValueOf(settings, keys::document::kOrientation);
  const GFormToTrayDatabase* trays =
      trayFilter && settings ? DynCast<GFormToTrayDatabase>(settings->FindByKey(keys::settings::kFormToTrayDatabase))
                             : nullptr;
  bool filtered = trays && trays->HasAssignments();
  GResourceMappingList* map = GetFormMediaMap();
  // Read when the first form needs them, as the walk read them before.
  SizeLimits limits;
  bool limitsRead = false;
  auto fits = [&](const GFormRecord& form) {
    if (!limitsRead) limits = LimitsOf(GetMediaPool(), x, y, orientation, check);
    limitsRead = true;
    return WithinLimits(limits, form, orientation);
  };

  std::vector<GFormRecord> forms;
  GetForms(forms);
  int reported = 0;
  for (size_t i = 0; i < forms.size(); ++i) {
    const GFormRecord& form = forms[i];
    // Counts skipped forms as well, since the number is a position in the database; the callback's
    // running position is the separate count in reported.
    int16_t number = static_cast<int16_t>(i + 1);
    GResourceMapping* mapping = nullptr;
    int16_t id = 0;
    if (form.IsBuiltIn()) {
      mapping = map ? map->FindBySourceId(number) : nullptr;
      // A map entry without a media id stands for a form the printer does not take.
      if (!mapping || mapping->GetTargetId() == 0) continue;
      if (trayFilter && !fits(form)) continue;
      id = mapping->GetTargetId();
    } else {
      if (!fits(form)) continue;
      id = static_cast<int16_t>(number + kFormMediaOffset);
    }
    if (filtered && !trays->IsFormAssigned(id)) continue;
    // The mapping is null for forms that are not built in, so a callback must allow for that.
    // Without a callback the walk just counts; an answer other than 1 stops it.
    int answer = callback ? callback(mapping, reported, id, form.name, user) : 1;
    ++reported;
    if (answer != 1) break;
  }
  return reported;
}
