// The UI library's side of the driver instance.
#include "ui/core/user_driver_instance.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/devices/devmode_format.h"
#include "engine/services/osfactry.h"
#include "engine/services/string_convert.h"
#include "os/spooler/spool_forms.h"
#include "os/win32/code_page.h"
#include "os/win32/modules.h"
#include "os/win32/winspool.h"
#include "ui/core/devmode_switch.h"
#include "ui/core/os_factory_ui.h"
#include "ui/core/printer_forms.h"

#include <string>
#include <vector>

namespace {

// Fits the shared driver instance to the process and printer that the UI library works for.
// ClearAppFlags stores the flags that GetDevModeSize later tests, so the size answered depends on
// the flags set before. Printer data is copied into the settings' printer options through a map
// held in the printer's attributes. Custom sizes go to the spooler first, and the media list
// changes only after the spooler has accepted the form or its deletion.
constexpr uint32_t kNoPrinterDataInt = 0xFFFFFFFFu;
// Passed as the default when printer data is read, so getting it back means there is no value. A
// stored string of the same text is treated as absent too, as is a stored number equal to
// kNoPrinterDataInt.
constexpr const char16_t* kNoPrinterDataString = u"<none>";
constexpr DWORD kModulePathUnits = 260;
constexpr UINT kFarEastCodePages[] = {932, 936, 949, 950, 1361};

using deviceutil::DeleteUnheld;
using deviceutil::ForEachChild;

// Sets one attribute of the printer options from the printer-data value of that name.
void ApplyPrinterDataValue(GPlatformDevice* device, GOSFactory& factory, MPersistentObject* attribute,
                           const RWWString& valueName) {
  if (GStringAttribute* text = DynCast<GStringAttribute>(attribute)) {
    RWWString value = factory.GetPrinterDataString(device, valueName, RWWString(kNoPrinterDataString));
    RWCString narrow;
    if (value != RWWString(kNoPrinterDataString) && WideToNarrow(value, narrow)) text->SetValue(narrow);
    // Returns even when nothing was set, so a string attribute is never read as a number.
    return;
  }
  uint32_t stored = factory.GetPrinterDataInt(device, valueName, kNoPrinterDataInt);
  if (stored == kNoPrinterDataInt) return;
  const int32_t value = static_cast<int32_t>(stored);
  if (GRangeAttribute* range = DynCast<GRangeAttribute>(attribute)) {
    // Compared at 32 bits before narrowing: with a range of 0 to 100, a stored 65537 is refused,
    // whereas narrowed first it would become 1 and pass. A refused value leaves the attribute as
    // it was.
    if (value >= range->GetMin() && value <= range->GetMax()) range->SetValue(static_cast<int16_t>(value));
    return;
  }
  if (GValueAttribute* plain = DynCast<GValueAttribute>(attribute)) plain->SetValue(static_cast<int16_t>(value));
}

}  // namespace

size_t GUserDriverInstance::GetDevModeSize(int trim) {
  // Without the shortening bits `trim` has no effect, and the user's stored DEVMODE is left alone.
  if (!(GetAppFlags() & kDevModeShorteningFlags)) return devmode::kTotalSize;
  // Whether the copy was cut changes nothing of the size answered.
  if (trim) static_cast<void>(TrimPerUserDevMode(GetPrinterName()));
  return devmode::kPublicSize;
}

void GUserDriverInstance::ClearAppFlags() {
  // With no factory, or one that is not a GOSFactoryUI, the flags become 0.
  GOSFactoryUI* factory = dynamic_cast<GOSFactoryUI*>(GOSFactory::Instance());
  uint32_t flags = factory ? factory->GetApplicationFlags() : 0;
  // The switch is asked only when a shortening bit is set; the other flags pass through unchanged.
  if ((flags & kDevModeShorteningFlags) && !IsDevModeAppFlagEnabled()) flags &= ~kDevModeShorteningFlags;
  SetAppFlags(flags);
}

void GUserDriverInstance::TakeDevModeJobValues(const uint8_t*) {}

int GUserDriverInstance::StorePrinterWideItems(MPersistentObject* const (&items)[3]) {
  int stored = 1;
  for (MPersistentObject* item : items) {
    // A failure does not end the loop: the remaining items are still stored, and 0 then means that
    // at least one was not.
    if (!StoreObjectByKey(item)) stored = 0;
  }
  return stored;
}

void GUserDriverInstance::ApplyPrinterDataSettings(GAttributeComposite* settings) {
  GOSFactory* factory = GOSFactory::Instance();
  MPersistentObject* attributes = GetPrinterAttributes();
  if (!factory || !settings || !attributes) return;
  if (MPersistentObject* options = settings->FindByKey(keys::settings::kPrinterOptions)) {
    // Each map entry ties two names together: its key is the attribute's key within the printer
    // options, and its text is the name of the printer-data value. Entries that are empty, not
    // convertible or without a matching attribute are passed over, and returning true goes on to
    // the next.
    ForEachChild(attributes->FindByKey(keys::printer::kPrinterDataSettingMap), [&](MPersistentObject* entry) {
      const GStringAttribute* named = DynCast<GStringAttribute>(entry);
      RWWString valueName;
      if (!named || named->GetValue().isNull() || !NarrowToWide(named->GetValue(), valueName)) return true;
      if (MPersistentObject* attribute = options->FindByKey(named->GetKey())) {
        ApplyPrinterDataValue(this, *factory, attribute, valueName);
      }
      return true;
    });
  }
  // Done even when the settings have no printer options. An OEM code page of 932 stores 1, and 437
  // stores 0.
  if (GValueAttribute* farEast = DynCast<GValueAttribute>(attributes->FindByKey(keys::printer::kPrinterValue958))) {
    UINT codePage = GetOEMCP();
    int16_t isFarEast = 0;
    for (UINT page : kFarEastCodePages) isFarEast |= page == codePage ? 1 : 0;
    farEast->SetValue(isFarEast);
  }
}

int GUserDriverInstance::AddCustomMedia(GCustomMediaSize* media, MPersistentObject* list) {
  if (!media || !list) return 0;
  if (WritePrinterForm(GetDevicePrinterHandle(), *media, FORM_USER, 1) != TRUE) return 0;
  RWWString name;
  if (!NarrowToWide(media->GetName(), name)) return 0;
  std::vector<GFormRecord> forms;
  // Read after the form was written, so that the new form is among them and its position can be
  // found.
  GetForms(forms);
  size_t index = 0;
  while (index < forms.size() && !(forms[index].name == name)) ++index;
  if (index == forms.size()) return 0;
  // The id is the form's position counted from 1 plus the offset 0x3FFF: the third form, index 2,
  // gets 3 + 16383 = 16386.
  media->SetId(static_cast<int16_t>(index + 1 + kFormMediaOffset));
  return PutCustomMedia(media, list);
}

int GUserDriverInstance::RemoveCustomMedia(GCustomMediaSize* media, MPersistentObject* list) {
  if (!media || !list) return 0;
  RWWString name;
  // The name is copied out and the form deleted while the media is still alive, since clearing the
  // list below deletes it.
  if (!NarrowToWide(media->GetName(), name) || !DeleteFormW(GetDevicePrinterHandle(), name.data())) return 0;
  // The whole list is rebuilt rather than one entry removed, because ids follow form positions and
  // a deletion can move the forms after it.
  list->Clear();
  AppendFormMedia(list);
  return 1;
}

RWWString GUserDriverInstance::GetFileNameAttribute() {
  RWWString fileName = GDriverInstance::GetFileNameAttribute();
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory || fileName.isNull()) return fileName;
  WCHAR path[kModulePathUnits + 1] = {0};
  DWORD length = GetModuleFileNameW(static_cast<HMODULE>(factory->GetModuleHandle()), path, kModulePathUnits);
  // When the library's path is unavailable or cut short, the caller gets the bare file name
  // instead of an empty one.
  if (length == 0 || length >= kModulePathUnits) return fileName;
  std::u16string text(path, length);
  size_t cut = text.rfind(factory->GetPathSeparator());
  if (cut == std::u16string::npos) return fileName;
  return RWWString(text.substr(0, cut + 1) + fileName.std());
}
