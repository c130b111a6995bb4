// Spooler forms for custom and device paper sizes.
#include "ui/core/printer_forms.h"

#include "engine/core/custom_size.h"
#include "engine/core/media.h"
#include "engine/services/form_access.h"
#include "engine/services/osfactry.h"
#include "engine/services/string_convert.h"
#include "os/spooler/spool_forms.h"
#include "os/win32/basics.h"
#include "os/win32/winspool.h"

#include <memory>

namespace {

constexpr int kMicrometresPerInch = 25400;

// Adds or updates the form of that name and size (micrometres).
BOOL WriteForm(HANDLE printer, const RWWString& name, LONG width, LONG height, DWORD formFlags, int update) {
  GOSFactory* factory = GOSFactory::Instance();
  std::unique_ptr<GFormAccess> forms(factory ? factory->CreateFormAccess(printer) : nullptr);
  if (!forms) return FALSE;
  // The form record takes a mutable name pointer, so the name is copied into a local string that
  // outlives both spooler calls.
  std::u16string text = name.std();
  // The imageable area spans the whole sheet from 0,0, so the form carries no margins.
  FORM_INFO_1W form{formFlags, &text[0], {width, height}, {0, 0, width, height}};
  GFormRecord existing;
  if (forms->GetForm(name, existing)) {
    if (update != 1 || existing.flags == FORM_BUILTIN) return FALSE;
    // An update keeps the flags the existing form already has; the caller's formFlags count only
    // for a new form.
    form.Flags = existing.flags;
    return SetFormW(printer, text.c_str(), 1, reinterpret_cast<const BYTE*>(&form));
  }
  return AddFormW(printer, 1, reinterpret_cast<const BYTE*>(&form));
}

}  // namespace

BOOL WritePrinterForm(HANDLE printer, const GCustomMediaSize& media, DWORD formFlags, int update) {
  RWWString name;
  if (!NarrowToWide(media.GetName(), name) || name.isNull()) return FALSE;
  GUnitSize size = media.GetSizeInUnit(kMediaUnitMicrometre);
  return WriteForm(printer, name, static_cast<LONG>(size.width), static_cast<LONG>(size.height), formFlags, update);
}

int WriteMediaForm(HANDLE printer, const GMedia& media, const RWWString& formName, int update) {
  // MulDiv answers -1 for a zero divisor, which would otherwise go to the spooler as a paper size.
  if (formName.isNull() || media.GetResolutionX() == 0 || media.GetResolutionY() == 0) return 0;
  // MulDiv keeps the product in 64 bits and rounds the quotient: 2550 dots at 300 per inch give
  // 2550 * 25400 / 300 = 215900 micrometres.
  LONG width = MulDiv(media.GetPaperSize().x, kMicrometresPerInch, media.GetResolutionX());
  LONG height = MulDiv(media.GetPaperSize().y, kMicrometresPerInch, media.GetResolutionY());
  return WriteForm(printer, formName, width, height, FORM_PRINTER, update) ? 1 : 0;
}
