// The driver instance's DEVMODE side: attaching DEVMODEs, the default and the job settings, and
// the printer-wide settings items kept in printer data.
#include "engine/devices/driver_instance.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/peripheral.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "engine/services/osfactry.h"

#include <string>

namespace {

// Keeps one job's settings in step between three places: the DEVMODE object, the printer data and
// the device's defaults. AttachDevMode builds the DEVMODE object, StoreSettingsInDevMode writes
// settings into it, and CreateJobSettings copies them out again and puts the printer-wide items
// back. Those items never travel in the DEVMODE; they live in printer data under the decimal
// digits of their keys, with the defaults standing in when one is absent. Before the first attach
// there is no DEVMODE object, and job settings are then simply the defaults.
constexpr int32_t kPrinterWideKeys[] = {keys::settings::kPrinterOptions, keys::settings::kStreamOptions,
                                        keys::settings::kPrinterItem368};
constexpr const char16_t* kBaseQuickSetName = u"Base";
constexpr const char16_t* kNoQuickSet = u"<none>";

// Key 365 becomes the name "365"; loading and storing both go through here, so they agree on the
// name.
RWWString DecimalName(int32_t key) {
  std::string digits = std::to_string(key);
  return RWWString(std::u16string(digits.begin(), digits.end()));
}

// A negative reference count marks an object that nobody holds; one with a count of zero or more
// is left to its holders.
void DeleteUnheld(MPersistentObject* object) {
  if (object && object->GetReferenceCount() < 0) delete object;
}

// Answers 0 for a missing parent, a missing key or an item of another class, so callers cannot
// tell these from a stored 0.
int16_t ValueOf(const MPersistentObject* parent, int32_t key) {
  const GValueAttribute* value = parent ? DynCast<GValueAttribute>(parent->FindByKey(key)) : nullptr;
  return value ? value->GetValue() : 0;
}

// Replaces the item of the same key in the settings by the object (taken).
void PutItem(GAttributeComposite& settings, MPersistentObject* item) {
  // The old item goes first, so that the settings do not end up with two children of one key.
  DeleteUnheld(settings.RemoveDescendantByKey(item->GetKey()));
  settings.AddChild(item);
}

}  // namespace

GDriverInstance::GDriverInstance() : owner_(*this) {}

GDriverInstance::~GDriverInstance() = default;

GAttributeComposite* GDriverInstance::GetDevModeSettings() const {
  return devMode_ ? devMode_->GetSettings() : nullptr;
}

int GDriverInstance::AttachDevMode(const void* devmode, size_t size) {
  // Keeps the held object when nothing would change: an equal DEVMODE, or a second request in a
  // row for the defaults. A null request after a real DEVMODE finds defaultRequest_ at 0, sets it
  // to 1 and rebuilds.
  if (devMode_) {
    if (devmode) {
      if (devMode_->IsEqual(devmode, size)) return 1;
      defaultRequest_ = 0;
    } else {
      if (defaultRequest_) return 1;
      defaultRequest_ = 1;
    }
  } else {
    defaultRequest_ = devmode ? 0 : 1;
  }

  attachState_ = -1;
  // The old object goes before the new one is constructed, so GetDevModeSettings answers null to
  // anything the constructor asks of this instance through the owner.
  devMode_.reset();
  devMode_.reset(new GDriverDevMode(&owner_, GetDevicePrinterHandle()));
  if (devMode_->IsPrinterDefault()) {
    std::unique_ptr<GAttributeComposite> options(LoadObjectByKey(keys::settings::kPrinterOptions));
    if (options) {
      LoadStoredObjects(options.get());
      devMode_->FixCollate();
    }
  } else {
    // With no adopted printer default, the new object is filled from this device's defaults.
    // Passing 0 keeps the printer-wide items from being handed on for storing.
    std::unique_ptr<GAttributeComposite> defaults(CreateDefaultSettings());
    // A DEVMODE object whose store failed keeps the defaults it was made with.
    if (defaults) static_cast<void>(StoreSettingsInDevMode(defaults.get(), 0));
  }

  int result = 1;
  // The caller's DEVMODE is merged over the base prepared above, so this has to come last. If the
  // merge fails, the object stays attached and only the result tells.
  if (devmode) result = devMode_->LoadFromDevMode(devmode, size);
  TakeDevModeJobValues(devMode_->GetBuffer());
  return result;
}

void GDriverInstance::TakeDevModeJobValues(const uint8_t* buffer) {
  SetAppFlags(devmode::GetLittle32(buffer, devmode::kAppFlags));
  if (GOSFactory* factory = GOSFactory::Instance())
    factory->SetTimeZoneBias(devmode::GetLittleS16(buffer, devmode::kTimeZoneBias));
}

int GDriverInstance::StorePrinterWideItems(MPersistentObject* const (&)[3]) { return 1; }

void GDriverInstance::ApplyPrinterDataSettings(GAttributeComposite*) {}

int GDriverInstance::StoreSettingsInDevMode(GAttributeComposite* settings, int storePrinterWide) {
  // This empties the list in the caller's own settings, and it is not refilled here; AddFormMedia
  // builds it anew.
  if (!settings || !devMode_) return 0;
  // The form media come from the printer's forms database each time; they are not stored.
  if (MPersistentObject* media = settings->FindByKey(keys::settings::kCustomSizes)) media->Clear();
  LoadStoredObjects(settings);

  // The set-aside item and the printer-wide items are taken out so that StoreToDevMode does not
  // write them, and are added back afterwards. An absent printer-wide item gets an empty
  // composite, so the array holds no null and the caller's settings gain that empty item.
  MPersistentObject* setAside = settings->RemoveDescendantByKey(keys::settings::kSetAside);
  MPersistentObject* printerWide[3];
  for (int i = 0; i < 3; ++i) {
    printerWide[i] = settings->RemoveDescendantByKey(kPrinterWideKeys[i]);
    if (!printerWide[i]) printerWide[i] = new GAttributeComposite(kPrinterWideKeys[i]);
  }
  // Printer data takes them 368 first, 365 last.
  int stored = storePrinterWide ? StorePrinterWideItems({printerWide[2], printerWide[1], printerWide[0]}) : 1;
  settings->ClearSerials();
  int written = devMode_->StoreToDevMode(settings);
  if (setAside) settings->AddChild(setAside);
  for (MPersistentObject* item : printerWide) settings->AddChild(item);
  // A failed printer-data store does not stop the DEVMODE from being written; the result is 1 only
  // when both succeeded.
  return written && stored ? 1 : 0;
}

GAttributeComposite* GDriverInstance::LoadObjectByKey(int32_t key) {
  MPersistentObject* object = LoadPersistentObject(DecimalName(key));
  if (object && object->IsKindOf(GAttributeCompositeId)) return static_cast<GAttributeComposite*>(object);
  // An object of another class is freed here because the caller only sees null; deleting null does
  // nothing.
  delete object;
  return nullptr;
}

int GDriverInstance::StoreObjectByKey(const MPersistentObject* object) {
  if (!object) return 0;
  return StorePersistentObject(DecimalName(object->GetKey()), object);
}

GFormAccess* GDriverInstance::CreateFormAccess() {
  GOSFactory* factory = GOSFactory::Instance();
  return factory ? factory->CreateFormAccess(GetDevicePrinterHandle()) : nullptr;
}

void GDriverInstance::ClearAppFlags() { SetAppFlags(0); }

GAttributeComposite* GDriverInstance::CreateDefaultSettings() {
  MPersistentObject* attributes = GetPrinterAttributes();
  const GAttributeComposite* printerDefaults =
      attributes ? DynCast<GAttributeComposite>(attributes->FindByKey(keys::settings::kPrinterDefaults)) : nullptr;
  GAttributeComposite* result =
      printerDefaults ? DynCast<GAttributeComposite>(printerDefaults->DeepCopy()) : new GAttributeComposite;
  if (!result) return nullptr;
  result->SetKey(keys::settings::kJob);

  GPeripheral* printer = GetPrinter();
  const GState* state = printer ? printer->GetDefaultState() : nullptr;
  const MPersistentObject* document = state ? state->FindByKey(keys::peripheral::kDocumentState) : nullptr;
  if (document) {
    // Works on a deep copy because the state belongs to the printer. The medium is dropped and the
    // paper code set from the locale, then the copy is rekeyed from the peripheral's document
    // state to the settings' document.
    MPersistentObject* copy = document->DeepCopy();
    DeleteUnheld(copy->RemoveDescendantByKey(keys::document::kMedium));
    copy->AddChild(new GValueAttribute(static_cast<int16_t>(GetLocaleMediaClass()), keys::document::kPaperCode));
    copy->SetKey(keys::settings::kDocument);
    result->AddChild(copy);
  }
  if (const MPersistentObject* page = state ? state->FindByKey(keys::peripheral::kPageState) : nullptr) {
    MPersistentObject* copy = page->DeepCopy();
    copy->SetKey(keys::settings::kPage);
    result->AddChild(copy);
  }

  GOSFactory* factory = GOSFactory::Instance();
  RWWString quickSet = factory
                           ? factory->GetPrinterDataString(this, RWWString(kBaseQuickSetName), RWWString(kNoQuickSet))
                           : RWWString(kNoQuickSet);
  // The marker text means no quick set, whether it came back from printer data or there is no
  // factory. The quick set is applied once the document and page copies are in the result, so it
  // can reach them.
  if (quickSet != RWWString(kNoQuickSet)) ApplyQuickSet(quickSet, result);
  AddFormMedia(result);
  ApplyPrinterDataSettings(result);
  return result;
}

GAttributeComposite* GDriverInstance::CreateJobSettings() {
  std::unique_ptr<GAttributeComposite> items[3];
  // Any item loaded here is freed by its unique_ptr if the function returns early with plain
  // defaults.
  for (int i = 0; i < 3; ++i) items[i].reset(LoadObjectByKey(kPrinterWideKeys[i]));
  if (items[0]) LoadStoredObjects(items[0].get());
  // Clears bit 0 only: the -1 set by AttachDevMode becomes -2.
  attachState_ &= ~1;

  const GAttributeComposite* held = GetDevModeSettings();
  GAttributeComposite* result = held ? DynCast<GAttributeComposite>(held->DeepCopy()) : nullptr;
  if (!result) return CreateDefaultSettings();
  // A printer whose printer-wide items were never stored takes them from its defaults: the
  // document's own settings must not be dropped for their lack.
  std::unique_ptr<GAttributeComposite> defaults;
  for (int i = 0; i < 3; ++i) {
    MPersistentObject* item = items[i].release();
    if (!item) {
      // The defaults are built at most once, and only when an item is missing. They are destroyed
      // on return, so the fallback has to be a deep copy; if they lack the key too, an empty
      // composite takes its place.
      if (!defaults) defaults.reset(CreateDefaultSettings());
      const MPersistentObject* fallback = defaults ? defaults->FindByKey(kPrinterWideKeys[i]) : nullptr;
      item = fallback ? fallback->DeepCopy() : new GAttributeComposite(kPrinterWideKeys[i]);
    }
    // PutItem finds the item to replace by key, so the key must be right before the call.
    item->SetKey(kPrinterWideKeys[i]);
    PutItem(*result, item);
  }
  AddFormMedia(result);
  return result;
}

int GDriverInstance::IsRemotePrinter() {
  GOSFactory* factory = GOSFactory::Instance();
  GPrinterInfo info;
  if (!factory || !factory->GetPrinterInfo(GetDevicePrinterHandle(), info)) return 0;
  // A printer counts as remote when its information carries a server name; if the information
  // cannot be read, it counts as local.
  return info.serverName.isNull() ? 0 : 1;
}

RWWString GDriverInstance::GetFileNameAttribute() { return GDevice::GetFileNameAttribute(); }

int GDriverInstance::AddCustomMedia(GCustomMediaSize*, MPersistentObject*) { return 0; }

int GDriverInstance::RemoveCustomMedia(GCustomMediaSize*, MPersistentObject*) { return 0; }

void GDriverInstance::GetRequestGeometry(int16_t& x, int16_t& y, int32_t& orientation) const {
  if (devMode_) {
    x = devMode_->GetResolutionX();
    y = devMode_->GetResolutionY();
    // Windows orientation 1 is portrait and gives 0; every other value gives 90. The fallback
    // below passes on the degrees held in the job settings unchanged, so it can also answer values
    // such as 180 or 270.
    orientation = devmode::GetLittleS16(devMode_->GetBuffer(), devmode::kOrientation) == 1 ? 0 : 90;
    return;
  }
  const GAttributeComposite* settings = GetJobSettings();
  const MPersistentObject* page = settings ? settings->FindByKey(keys::document::kResolution) : nullptr;
  x = ValueOf(page, keys::resolution::kX);
  y = ValueOf(page, keys::resolution::kY);
  orientation = ValueOf(settings, keys::document::kOrientation);
}
