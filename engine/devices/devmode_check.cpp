// Validation of a DEVMODE an application passed, and the user's tray names.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/form_tray.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/devices/devmode.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/devices/devmode_owner.h"
#include "engine/devices/devmode_settings.h"
#include "engine/devices/installed_trays.h"

using namespace devmode;

namespace {

// Windows paper sizes (dmPaperSize) of the papers the large-paper rule pairs.
constexpr int16_t kLetterForm = 1;
constexpr int16_t kTabloidForm = 3;
constexpr int16_t kLedgerForm = 4;
constexpr int16_t kA3Form = 8;
constexpr int16_t kA4Form = 9;
constexpr int16_t kB4Form = 12;
constexpr int16_t k11x17Form = 17;
// FitLargePaper leaves this form alone, so a paper of the user's own size is never paired with a
// smaller sheet.
constexpr int16_t kUserForm = 256;

// The user's tray names, one string attribute per tray keyed by tray id.
const GAttributeComposite* TrayNames(const GAttributeComposite& settings) {
  return DynCast<GAttributeComposite>(FindSetting(&settings, keys::settings::kTrayNames));
}

// The form-to-tray database of the settings, or (in older settings) a plain list of
// assignments.
bool HasFormAssignments(const GAttribute* item) {
  // The database type is tried first and answers alone when it matches. Anything that is neither a
  // database nor a list counts as no assignments.
  if (const GFormToTrayDatabase* database = DynCast<GFormToTrayDatabase>(item)) return database->HasAssignments() != 0;
  const GAttributeComposite* list = DynCast<GAttributeComposite>(item);
  return list && list->GetCount() > 0;
}

// A missing range means no limit, so any value passes. Both ends belong to the range: with 1 to
// 99, the values 1 and 99 pass and 0 and 100 fail.
bool InRange(const GRangeAttribute* range, int32_t value) {
  return !range || (value >= range->GetMin() && value <= range->GetMax());
}

}  // namespace

// Sorts a DEVMODE source into the cases that Validate and LoadSettings treat differently. The
// order of the tests matters, because each relies on the earlier ones having ruled something out.
// The tray is filled in by TrayFromSource, so callers start it at 0 and use it only for the
// standings that come after that call succeeded.
GDevMode::SourceStanding GDevMode::StandingOfSource(int16_t source, int32_t& tray) const {
  const bool assigned = HasFormAssignments(FindSetting(settings_.get(), keys::settings::kFormToTrayDatabase));
  // Source 15 without any form assigned to a tray is answered before the owner is asked, so tray
  // keeps the caller's value here.
  if (source == kFormSource && !assigned) return SourceStanding::kFormUnassigned;
  if (!owner_ || !owner_->TrayFromSource(source, tray)) return SourceStanding::kUnknown;
  // The form source returns ahead of the accessory test, which therefore applies only to sources
  // that name a tray themselves.
  if (source == kFormSource) return SourceStanding::kInstalled;
  if (IsUninstalledTray(owner_->GetPrinterAttributes(), static_cast<int16_t>(tray)))
    return SourceStanding::kNotInstalled;
  // A tray named outright while forms are assigned to trays gets a standing of its own: Validate
  // refuses it, while LoadSettings takes the tray and warns.
  return assigned ? SourceStanding::kTrayBesideForms : SourceStanding::kInstalled;
}

// Goes from source to tray id through the owner, then looks up the string child whose key is that
// id. The name is written only on the path that returns 1.
int GDevMode::TrayNameFromSource(const GAttributeComposite& settings, int16_t source, RWCString& name) const {
  int32_t tray = 0;
  if (!owner_ || !owner_->TrayFromSource(source, tray)) return 0;
  const GAttributeComposite* names = TrayNames(settings);
  if (!names) return 0;
  const GStringAttribute* found = DynCast<GStringAttribute>(names->FindChild(GStringAttributeId, tray));
  if (!found) return 0;
  name = found->GetValue();
  return 1;
}

// The reverse lookup: finds the entry whose text equals the name and turns its key, the tray id,
// into a source. StoreSettings tries this before it falls back on the tray number.
int GDevMode::SourceFromTrayName(const GAttributeComposite& settings, const RWCString& name, int16_t& source) const {
  const GAttributeComposite* names = TrayNames(settings);
  if (!names || !owner_) return 0;
  const GChildVector& children = names->Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    const GStringAttribute* entry = DynCast<GStringAttribute>(children.ObjectAt(i));
    // The first entry with this name decides. If two trays share a name the later one is not
    // reached, and if the owner has no source for the first the search still ends.
    if (entry && entry->GetValue() == name) return owner_->SourceFromTray(entry->GetKey(), source);
  }
  return 0;
}

// Takes the form, and the orientation if its bit is set, from the staged buffer, but the
// resolution from the settings this object holds. A form the owner has no media for fails at once;
// the media code itself is not needed further.
int GDevMode::PaperSizeUsable(const uint8_t* b, uint32_t fields) const {
  int16_t form = GetLittleS16(b, kPaperSize);
  int32_t media = 0;
  if (!owner_ || !owner_->MediaFromForm(form, media)) return 0;
  int16_t orientation = 0;
  if (fields & kOrientationBit) {
    // The DEVMODE counts orientation as 1 or 2 while the owner is asked in degrees, so 2 becomes
    // 90 and anything else 0.
    orientation = GetLittleS16(b, kOrientation) == 2 ? 90 : 0;
  } else if (settings_) {
    // The held settings are already in degrees. With neither the bit nor settings, orientation
    // stays 0.
    GetSetting(settings_.get(), 265, orientation);
  }
  int16_t x = GetResolutionX();
  int16_t y = GetResolutionY();
  if (owner_->IsPaperUsable(form, orientation, x, y, 1)) return 1;
  // A printer that takes paper beyond its limits (printer attribute 915) gets a second try
  // without them.
  int16_t largePaper = 0;
  return PrinterValue(keys::options::kLargePaperScaling, largePaper) && largePaper != 0 &&
                 owner_->IsPaperUsable(form, orientation, x, y, 0)
             ? 1
             : 0;
}

// Turns a paper that is usable only without the limits into a job scaled onto a smaller sheet. It
// acts only when the paper differs from previousPaper, so a later call with the same paper does
// not overwrite the fit settings. For example, form 8 leads to form 9, whose media code is stored
// as the paper to fit.
void GDevMode::FitLargePaper(GAttributeComposite& settings, int16_t previousPaper) const {
  int16_t paper = 0;
  if (!owner_ || !GetSetting(&settings, keys::document::kPaperCode, paper) || paper == previousPaper) return;
  int16_t form = 0;
  if (!owner_->FormFromMedia(paper, form) || form == kUserForm) return;
  int16_t orientation = 0;
  GetSetting(&settings, keys::document::kOrientation, orientation);
  int16_t x = 0, y = 0;
  const GAttributeComposite* resolution =
      DynCast<GAttributeComposite>(FindSetting(&settings, devmodesettings::kResolutionX.parent));
  GetSetting(resolution ? resolution : &settings, devmodesettings::kResolutionX.key, x);
  GetSetting(resolution ? resolution : &settings, devmodesettings::kResolutionY.key, y);
  // Usability is judged at a resolution, so without a positive one in both directions nothing is
  // changed.
  if (x <= 0 || y <= 0) return;
  // Fitting is only for the case in between: a paper usable within the limits needs none, and one
  // refused even without them gets none.
  if (owner_->IsPaperUsable(form, orientation, x, y, 1) || !owner_->IsPaperUsable(form, orientation, x, y, 0)) return;
  // The sheet's pairs: the American large paper goes on Letter, A3 and B4 on A4, any other on
  // the locale's paper.
  int16_t targetForm = 0;
  switch (form) {
    case kTabloidForm:
    case kLedgerForm:
    case k11x17Form:
      targetForm = kLetterForm;
      break;
    case kA3Form:
    case kB4Form:
      targetForm = kA4Form;
      break;
    default:
      break;
  }
  int32_t target = 0;
  if (!targetForm || !owner_->MediaFromForm(targetForm, target)) target = owner_->GetLocaleDefaultMedia();
  // Fitting a paper onto itself would change nothing, which can happen when the locale's default
  // is the chosen paper.
  if (target <= 0 || target == paper) return;
  SetSetting(&settings, keys::document::kFitToSize, 1, true);
  SetSetting(&settings, keys::document::kFitPaperCode, static_cast<int16_t>(target), true);
  SetSetting(&settings, keys::document::kScaleToFit, 1, true);
}

// Judges a staged copy and changes no settings. With checkAll equal to 1 the bits of the failing
// fields are gathered in failing; with any other value the first failure ends the run. A return of
// 0 with failing still 0 means the buffer as a whole was refused, by Stage or by the version and
// size test.
int GDevMode::Validate(const void* incoming, size_t size, int checkAll, uint32_t& failing) const {
  failing = 0;
  uint8_t b[kTotalSize];
  size_t privateBytes = 0;
  if (!Stage(incoming, size, b, privateBytes)) return 0;
  uint16_t spec = GetLittle16(b, kSpecVersion);
  uint16_t declared = GetLittle16(b, kSize);
  if (spec < kOldestSpecVersion || declared < 68) return 0;
  uint32_t fields = GetLittle32(b, kFields);
  // Each check answers whether the field passes; stops at the first failure unless checkAll.
  auto check = [&](uint32_t bit, uint32_t failBits, bool passes) {
    // A field whose bit is clear passes whatever it holds. The verdict is computed before this
    // test, so each caller's expression must cope with a meaningless value.
    if (!(fields & bit) || passes) return true;
    failing |= failBits;
    return checkAll == 1;
  };

  int16_t orientation = GetLittleS16(b, kOrientation);
  if (!check(kOrientationBit, kOrientationBit, orientation == 1 || orientation == 2)) return 0;

  int16_t quality = GetLittleS16(b, kPrintQuality);
  bool qualityOk = true;
  // A positive quality is a horizontal dpi and must be listed together with its vertical one.
  // Without the vertical bit, a positive quality is accepted as it stands.
  if (quality > 0 && (fields & kYResolutionBit)) {
    qualityOk = FindResolution(quality, GetLittleS16(b, kYResolution)) != nullptr;
  }
  if (!qualityOk || quality <= 0) {
    int16_t x = 0, y = 0, third = 0;
    // The null settings keep this a pure question: no preset values are copied, and x, y and third
    // are dropped.
    qualityOk = ResolutionFromQuality(nullptr, quality, x, y, third) == 1;
  }
  if (!check(kPrintQualityBit, kPrintQualityBit | kYResolutionBit, qualityOk)) return 0;

  // Without an owner these starting limits stay, and only negative sizes fail.
  int16_t minWidth = 0, minLength = 0, maxWidth = 0x7FFF, maxLength = 0x7FFF;
  if (owner_) owner_->GetCustomSizeLimits(minWidth, minLength, maxWidth, maxLength);
  int16_t width = GetLittleS16(b, kPaperWidth);
  int16_t length = GetLittleS16(b, kPaperLength);
  if (!check(kPaperWidthBit, kPaperWidthBit, width >= minWidth && width <= maxWidth)) return 0;
  if (!check(kPaperLengthBit, kPaperLengthBit, length >= minLength && length <= maxLength)) return 0;

  if (!check(kPaperSizeBit, kPaperSizeBit, PaperSizeUsable(b, fields))) return 0;

  int32_t tray = 0;
  // A tray of an accessory the printer lacks fails as a number it has no tray for: the job
  // would not come from the tray it asks for.
  const bool sourceOk = StandingOfSource(GetLittleS16(b, kDefaultSource), tray) == SourceStanding::kInstalled;
  // Only kInstalled passes, so a DEVMODE that LoadSettings would accept with a warning is still
  // refused here.
  if (!check(kDefaultSourceBit, kDefaultSourceBit, sourceOk)) return 0;

  const GRangeAttribute* copies = DynCast<GRangeAttribute>(PrinterAttribute(keys::printer::kMaxCopies));
  if (!check(kCopiesBit, kCopiesBit, InRange(copies, GetLittleS16(b, kCopies)))) return 0;

  int16_t color = GetLittleS16(b, kColor);
  if (!check(kColorBit, kColorBit, color == 1 || color == 2)) return 0;

  // The printer's range 203 holds DEVMODE duplex values (1 simplex, 2 and 3 the two edges).
  int16_t duplex = GetLittleS16(b, kDuplex);
  const GRangeAttribute* duplexRange = DynCast<GRangeAttribute>(PrinterAttribute(keys::printer::kDuplexValues));
  // Both tests are needed: a missing printer range passes everything, and 1 to 3 then still bounds
  // the value.
  if (!check(kDuplexBit, kDuplexBit, duplex >= 1 && duplex <= 3 && InRange(duplexRange, duplex))) return 0;

  // The last public byte is at 219, so a larger declared size covers the whole public part,
  // including the collate and form name fields.
  if (declared > 219 && (spec == 0x400 || spec == 0x401)) {
    int16_t collation = 0;
    PrinterValue(keys::printer::kCollationSupported, collation);
    // Only a request to collate can fail. Collation stays 0 when the printer has no such value,
    // which counts as unsupported.
    if (!check(kCollateBit, kCollateBit, GetLittleS16(b, kCollate) != 1 || collation != 0)) return 0;
    if (fields & kFormNameBit) {
      std::u16string name;
      // The loop ends at the first zero or after 32 units, so a name without a terminator is read
      // only to the end of its field.
      for (size_t i = 0; i < kNameUnits; ++i) {
        char16_t unit = GetLittle16(b, kFormName + 2 * i);
        if (!unit) break;
        name += unit;
      }
      int32_t formMedia = 0;
      if (!owner_ || !owner_->MediaFromFormName(RWWString(name), GetLittleS16(b, kOrientation) == 2, formMedia)) {
        // This returns even with checkAll set, but it is the last check, so no other field goes
        // unreported.
        failing |= kFormNameBit;
        return 0;
      }
    }
  }
  return failing == 0 ? 1 : 0;
}
