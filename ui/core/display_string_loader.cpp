// The display-string loader.
#include "ui/core/display_string_loader.h"

#include "engine/services/string_convert.h"
#include "os/win32/modules.h"
#include "os/win32/resources.h"

namespace {

// The resource's text, or empty when the module has no such string.
RWWString LoadString(HMODULE module, uint16_t id) {
  // A longer resource is cut: LoadStringW stores at most 255 characters and a terminator here.
  WCHAR text[kDisplayStringUnits] = {0};
  int length = LoadStringW(module, id, text, kDisplayStringUnits);
  return length > 0 ? RWWString(std::u16string(text, static_cast<size_t>(length))) : RWWString();
}

}  // namespace

RWWString GDisplayStringLoader::GetText(const GDisplayString& string) const {
  RWWString text;
  // Converted before any module is touched, because the early return for id 0 and both fallbacks
  // below hand it back.
  if (!NarrowToWide(string.GetText(), text)) text = RWWString();
  if (string.GetStringId() == 0) return text;
  RWWString loaded;
  if (string.GetResourceModule().length() != 0) {
    HMODULE named = LoadLibraryA(string.GetResourceModule().data());
    if (!named) return text;
    loaded = LoadString(named, string.GetStringId());
    // LoadString has already copied the characters into its own string, so the module can go
    // before the result is used.
    FreeLibrary(named);
  } else if (module_) {
    loaded = LoadString(module_, string.GetStringId());
  }
  return loaded.isNull() ? text : loaded;
}
