// Between the DEVMODE's public fields and the settings attributes; validation of an incoming
// DEVMODE; quality presets and tray names.
#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/devices/devmode_owner.h"
#include "engine/devices/devmode_settings.h"
#include "engine/devices/installed_trays.h"
#include "engine/services/error_report.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace devmode;

namespace field = devmodesettings;
namespace printer = keys::printer;

namespace {

// Windows' automatic source (DMBIN_AUTO), the tray the printer chooses by paper type.
constexpr int16_t kAutomaticSource = 7;
// The warning of a DEVMODE whose paper is a form the printer has no paper for (a custom form
// saved on another machine): the printer's default paper stands in for it.
constexpr int kErrorFormNotOffered = 642;

// A half turn does not change the answer: 0 and 180 are portrait, 90 and 270 landscape.
bool IsLandscape(int16_t orientation) { return orientation == 90 || orientation == 270; }

int16_t ValueOf(const GAttributeComposite* composite, int32_t key, int16_t fallback) {
  int16_t value = fallback;
  GetSetting(composite, key, value);
  return value;
}

// A printer without a list has no value, so LoadSettings then leaves the orientation as it is.
bool ListHas(const GAttributeComposite* list, int16_t value) {
  if (!list) return false;
  const GChildVector& children = list->Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    const GValueAttribute* entry = DynCast<GValueAttribute>(children.ObjectAt(i));
    if (entry && entry->GetValue() == value) return true;
  }
  return false;
}

// The composites among the children of a list.
template <class Fn>
GAttributeComposite* FirstEntry(const GAttributeComposite* list, Fn fn) {
  if (!list) return nullptr;
  const GChildVector& children = list->Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    GAttributeComposite* entry = DynCast<GAttributeComposite>(children.ObjectAt(i));
    // The callback stops the walk by returning true. One that always returns false visits every
    // composite, which is how ResolutionFromQuality collects the entries.
    if (entry && fn(*entry)) return entry;
  }
  return nullptr;
}

// The document's resolution record holds the job's resolution; quality presets elsewhere in the
// tree carry resolutions of their own that must not be taken for it.
constexpr int32_t kResolutionRecord = field::kResolutionX.parent;

// The keys of a quality preset that name the preset itself; its other children are settings.
bool IsPresetOwnKey(int32_t key) {
  namespace record = keys::resolution;
  // These keys are passed over when a preset is copied or compared. X, Y and depth travel through
  // parameters instead, and the depth plays no part in deciding whether a preset matches.
  return key == record::kQuality || key == record::kX || key == record::kY || key == record::kDepth;
}

// Falls back to the whole tree when the settings hold no resolution record, so settings with the
// values directly in them still work.
const GAttributeComposite* ResolutionTree(const GAttributeComposite* settings) {
  const GAttributeComposite* page = DynCast<GAttributeComposite>(FindSetting(settings, kResolutionRecord));
  return page ? page : settings;
}

GAttributeComposite* ResolutionTree(GAttributeComposite* settings) {
  GAttributeComposite* page = DynCast<GAttributeComposite>(FindSetting(settings, kResolutionRecord));
  return page ? page : settings;
}

}  // namespace

// Null when the attribute is missing or is no composite; ListHas and FirstEntry take that as an
// empty list.
GAttributeComposite* GDevMode::PrinterList(int32_t key) const {
  return DynCast<GAttributeComposite>(PrinterAttribute(key));
}

// LoadSettings runs this after the quality fields, so it judges the resolution that is about to
// stand. If 1000 x 1000 is not listed and the defaults name a listed 600 x 600, then 600 x 600 is
// stored and a warning reported. A listed resolution, or a printer that lists none, changes
// nothing.
void GDevMode::KeepListedResolution(GAttributeComposite& settings) const {
  // A blob that names a resolution the printer has none of (an application's, or one written
  // past the sheets) would lay out no page, and a sheet would keep it: the printer's default
  // resolution (that of its default settings) stands in for it, or the first it lists when the
  // defaults name none it has.
  GAttributeComposite* resolution = ResolutionTree(&settings);
  const int16_t x = ValueOf(resolution, field::kResolutionX.key, 0);
  const int16_t y = ValueOf(resolution, field::kResolutionY.key, 0);
  const GAttributeComposite* first =
      FirstEntry(PrinterList(printer::kResolutions), [](const GAttributeComposite&) { return true; });
  if (!resolution || !first || FindResolution(x, y)) return;
  // The default settings are freed on return. That is harmless to the result, because the entry
  // taken below belongs to the printer's own list and not to these defaults.
  std::unique_ptr<GAttributeComposite> defaults(owner_ ? owner_->CreateDefaultSettings() : nullptr);
  if (defaults) {
    // The cast selects the const overload of ResolutionTree, as these defaults are only read.
    const GAttributeComposite* standing = ResolutionTree(static_cast<const GAttributeComposite*>(defaults.get()));
    const GAttributeComposite* listed =
        FindResolution(ValueOf(standing, field::kResolutionX.key, 0), ValueOf(standing, field::kResolutionY.key, 0));
    if (listed) first = listed;
  }
  const int16_t listedX = ValueOf(first, field::kResolutionX.key, 0);
  const int16_t listedY = ValueOf(first, field::kResolutionY.key, 0);
  const std::string text = "the DEVMODE's resolution, " + std::to_string(x) + " x " + std::to_string(y) +
                           " dpi, is none this printer has; its " + std::to_string(listedX) + " x " +
                           std::to_string(listedY) + " dpi stands in for it";
  ReportError(kSeverityWarning, kErrorUnreadableSettings, "devmode", __LINE__, text.c_str());
  SetSetting(resolution, field::kResolutionX.key, listedX);
  SetSetting(resolution, field::kResolutionY.key, listedY);
  // The depth is replaced along with X and Y, since the old one belonged to the refused
  // resolution; an entry without a depth counts as 1.
  SetSetting(resolution, field::kDepth.key, ValueOf(first, field::kDepth.key, 1));
}

// Both directions must match the same entry. An entry lacking a value reads as -1, so it is not
// mistaken for 0 x 0. The result is an entry of the printer's list, not a copy, so callers must
// not free it.
GAttributeComposite* GDevMode::FindResolution(int16_t x, int16_t y) const {
  return FirstEntry(PrinterList(printer::kResolutions), [&](const GAttributeComposite& entry) {
    return ValueOf(&entry, field::kResolutionX.key, -1) == x && ValueOf(&entry, field::kResolutionY.key, -1) == y;
  });
}

// Gives 0 when the settings name no resolution.
int16_t GDevMode::GetResolutionX() const {
  return ValueOf(ResolutionTree(settings_.get()), field::kResolutionX.key, 0);
}
int16_t GDevMode::GetResolutionY() const {
  return ValueOf(ResolutionTree(settings_.get()), field::kResolutionY.key, 0);
}

// Writes the settings into the public fields of a buffer that already holds a DEVMODE. It starts
// from the buffer's own dmFields, so bits it does not mark survive, and a field it has no value
// for keeps its old bytes with, in most cases, its bit cleared. LoadSettings is the way back,
// though several values are coarser here than in the settings.
void GDevMode::StoreSettings(const GAttributeComposite& settings, uint8_t* b) const {
  uint32_t fields = GetLittle32(b, kFields);
  auto mark = [&](uint32_t bit, bool on) { fields = on ? fields | bit : fields & ~bit; };
  int16_t v = 0;

  // Kept apart from v, which is reused for each setting, because the duplex edge further down
  // depends on it.
  int16_t orientation = ValueOf(&settings, field::kOrientation.key, 0);
  // 0 and 180 both go out as 1, 90 and 270 as 2. The half turn is lost here, and LoadSettings
  // recovers it from the orientation its settings already hold.
  if (GetSetting(&settings, field::kOrientation.key, v)) PutLittle16(b, kOrientation, IsLandscape(v) ? 2 : 1);
  mark(kOrientationBit, GetSetting(&settings, field::kOrientation.key, v));

  int16_t form = 0;
  // From here to the custom size test v holds the paper code, so nothing in between may reuse it;
  // the size is read into its own variable for that reason.
  bool haveMedia = GetSetting(&settings, field::kPaperSize.key, v);
  bool formKnown = haveMedia && owner_ && owner_->FormFromMedia(v, form);
  if (formKnown) PutLittle16(b, kPaperSize, form);
  mark(kPaperSizeBit, formKnown);
  // An application that reads the form name must read the paper that prints: the name follows
  // the paper, and a paper without a form (a custom size) leaves the name unset.  It follows
  // whatever the buffer held before, so that a paper chosen after a custom size is named again.
  {
    RWWString formName;
    const bool named = haveMedia && owner_ && owner_->FormNameFromMedia(v, formName) && !formName.isNull();
    // The whole field is cleared first, so a short name leaves no tail of a longer one behind it.
    std::fill(b + kFormName, b + kFormName + 2 * kNameUnits, 0);
    // At most 31 units are copied, which keeps the last one zero: a name of 40 characters goes out
    // as its first 31 and a terminator.
    const size_t units = named ? std::min(formName.length(), kNameUnits - 1) : 0;
    for (size_t i = 0; i < units; ++i) PutLittle16(b, kFormName + 2 * i, formName.data()[i]);
    mark(kFormNameBit, named);
  }
  if (haveMedia && v == kCustomMedia) {
    int16_t size = 0;
    if (GetSetting(&settings, field::kPaperWidth.key, size)) PutLittle16(b, kPaperWidth, size);
    mark(kPaperWidthBit, GetSetting(&settings, field::kPaperWidth.key, size));
    if (GetSetting(&settings, field::kPaperLength.key, size)) PutLittle16(b, kPaperLength, size);
    mark(kPaperLengthBit, GetSetting(&settings, field::kPaperLength.key, size));
  } else {
    // A width and length left from an earlier custom size would override the paper for an
    // application that reads them.
    mark(kPaperWidthBit | kPaperLengthBit, false);
  }

  if (GetSetting(&settings, field::kCopies.key, v)) PutLittle16(b, kCopies, v);
  mark(kCopiesBit, GetSetting(&settings, field::kCopies.key, v));

  int16_t source = 0;
  bool sourceKnown = false;
  // The tray's name is preferred over its number. The number is used only when there is no name or
  // the name leads to no source.
  if (const GStringAttribute* name = DynCast<GStringAttribute>(FindSetting(&settings, field::kSourceName.key))) {
    sourceKnown = SourceFromTrayName(settings, name->GetValue(), source);
  }
  if (!sourceKnown && GetSetting(&settings, field::kDefaultSource.key, v) && owner_) {
    sourceKnown = owner_->SourceFromTray(v, source);
  }
  if (sourceKnown) PutLittle16(b, kDefaultSource, source);
  mark(kDefaultSourceBit, sourceKnown);

  int16_t x = 0;
  int16_t y = 0;
  const GAttributeComposite* resolution = ResolutionTree(&settings);
  // Both directions must be present; otherwise the quality fields and their bits stay as the
  // buffer had them.
  if (GetSetting(resolution, field::kResolutionX.key, x) && GetSetting(resolution, field::kResolutionY.key, y)) {
    int16_t quality = 0;
    // A job set to a preset quality goes out as the preset's number with the vertical bit off, so
    // that it is not read as a dpi pair. Any other job goes out as dpi: 600 x 1200 gives a print
    // quality of 600 and a vertical resolution of 1200, with both bits set.
    if (GetSetting(&settings, keys::resolution::kQuality, v) && v < 1 &&
        QualityFromResolution(&settings, x, y, quality)) {
      PutLittle16(b, kPrintQuality, quality);
      PutLittle16(b, kYResolution, y);
      mark(kPrintQualityBit, true);
      mark(kYResolutionBit, false);
    } else {
      PutLittle16(b, kPrintQuality, x);
      PutLittle16(b, kYResolution, y);
      mark(kPrintQualityBit | kYResolutionBit, true);
    }
  }

  int16_t follows = 0;
  if (PrinterValue(printer::kColorFollowsCapability, follows) && follows != 0) {
    int16_t mode = ValueOf(&settings, field::kColor.key, 0);
    // Modes 1 and 3 go out as monochrome, 1, and the others as colour, 2.
    PutLittle16(b, kColor, mode == 1 || mode == 3 ? 1 : 2);
    int capability = owner_ ? owner_->GetColorCapability() : 0;
    // With any other capability the value is still written, but the cleared bit tells a reader not
    // to use it.
    mark(kColorBit, capability == 0 || capability == 1);
  } else {
    PutLittle16(b, kColor, 2);
    mark(kColorBit, true);
  }

  // Without colour management a caller's DM_ICMMETHOD must not stay set: nothing here stands
  // behind it.
  int16_t icm = 0;
  if (!PrinterValue(printer::kIcm, icm)) {
    mark(kICMMethodBit, false);
  } else if (icm != 1) {
    // Colour management with a value other than 1 goes out as method 1, no colour matching by the
    // system.
    mark(kICMMethodBit, true);
    PutLittle32(b, kICMMethod, 1);
  } else {
    mark(kICMMethodBit, true);
    int16_t method = ValueOf(&settings, field::kIcmMethod.key, 0);
    if (method == 0) {
      PutLittle32(b, kICMMethod, 1);
    } else if (method >= 1 && method <= 3) {
      // Settings 1 to 3 all go out as method 2, and LoadSettings turns that into 1, so the
      // difference between them does not survive the round trip. The intent written next is
      // replaced below when the settings hold a valid one.
      PutLittle32(b, kICMMethod, 2);
      PutLittle32(b, kICMIntent, 2);
    } else {
      mark(kICMMethodBit, false);
    }
    int16_t intent = 0;
    if (!GetSetting(&settings, field::kIcmIntent.key, intent)) {
      // Without an intent the method is withdrawn too, even if it was valid above.
      mark(kICMMethodBit, false);
    } else {
      // Indexed by the setting: 0 gives 2, 1 gives 1, 2 gives 3 and 3 gives 4. LoadSettings spells
      // out the inverse, so the two must change together.
      static constexpr uint32_t kIntents[] = {2, 1, 3, 4};
      mark(kICMIntentBit, true);
      if (intent >= 0 && intent <= 3) {
        PutLittle32(b, kICMIntent, kIntents[intent]);
      } else {
        mark(kICMMethodBit, false);
      }
    }
  }

  // The DEVMODE names the edge relative to the page as turned, the setting does not. Setting 1
  // becomes 3 in portrait and 2 in landscape, setting 2 the other way round, and 0 becomes 1,
  // single-sided. Without a duplex setting the field and its bit stay as they were.
  if (GetSetting(&settings, field::kDuplex.key, v)) {
    bool landscape = IsLandscape(orientation);
    int16_t duplex = 1;
    if (v == 1) duplex = landscape ? 2 : 3;
    if (v == 2) duplex = landscape ? 3 : 2;
    PutLittle16(b, kDuplex, duplex);
    mark(kDuplexBit, true);
  }

  int16_t collation = 0;
  // A printer without collation leaves the caller's field and bit untouched.
  if (PrinterValue(printer::kCollationSupported, collation) && collation != 0) {
    mark(kCollateBit, true);
    PutLittle16(b, kCollate, ValueOf(&settings, field::kCollate.key, 0) == 1 ? 1 : 0);
  }
  // The bits marked above reach the buffer only here, so an early return added before this line
  // would leave the old bits beside new values.
  PutLittle32(b, kFields, fields);
}

// Applies the public fields whose bits are set over settings that already hold values, and
// replaces what the printer cannot do instead of failing. The order counts: the orientation is
// settled before duplex, which depends on it, and the quality fields are applied before the
// resolution is checked. Collation is the exception to the bits, as a clear bit turns it off.
void GDevMode::LoadSettings(const uint8_t* b, GAttributeComposite& settings) const {
  uint32_t fields = GetLittle32(b, kFields);
  int16_t v = 0;

  if (fields & kOrientationBit) {
    int16_t wanted = GetLittleS16(b, kOrientation);
    // The DEVMODE cannot express a half turn, so the current one is kept: portrait asked for while
    // the settings hold 270 gives 180, and landscape asked for at 180 gives 270. With
    // kTurnedLandscape set, 90 also turns to 180 and 0 to 270.
    int16_t current = ValueOf(&settings, field::kOrientation.key, 0);
    int16_t turned = 0;
    PrinterValue(printer::kTurnedLandscape, turned);
    int16_t target = -1;
    int16_t plain = -1;
    if (wanted == 1) {
      target = current == 180 || current == 270 || (turned && current == 90) ? 180 : 0;
      plain = 0;
    } else if (wanted == 2) {
      target = current == 180 || current == 270 || (turned && current == 0) ? 270 : 90;
      plain = 90;
    }
    const GAttributeComposite* list = PrinterList(printer::kOrientations);
    // The half-turned angle is used only if the printer lists it, then the plain 0 or 90. If
    // neither is listed, or the field was not 1 or 2, the settings keep their orientation.
    if (target >= 0 && ListHas(list, target)) {
      SetSetting(&settings, field::kOrientation.key, target);
    } else if (plain >= 0 && ListHas(list, plain)) {
      SetSetting(&settings, field::kOrientation.key, plain);
    }
  }
  // Read again, because the duplex edge must follow the orientation that was really stored and not
  // the one asked for.
  int16_t orientation = ValueOf(&settings, field::kOrientation.key, 0);

  if (fields & kDefaultSourceBit) {
    int32_t tray = 0;
    const int16_t source = GetLittleS16(b, kDefaultSource);
    const SourceStanding standing = StandingOfSource(source, tray);
    const MPersistentObject* printer = owner_ ? owner_->GetPrinterAttributes() : nullptr;
    // Filled in only when the owner has a tray for the automatic source; the branch that uses it
    // tests that first.
    int32_t automatic = 0;
    if (standing == SourceStanding::kInstalled) {
      SetSetting(&settings, field::kDefaultSource.key, static_cast<int16_t>(tray));
    } else if (standing == SourceStanding::kTrayBesideForms) {
      // The print query holds such a job (the form source is the one asked for while forms
      // are assigned to trays); printed all the same, it comes from the tray it names, and
      // the user is told.
      const std::string name = TrayName(printer, static_cast<int16_t>(tray));
      const std::string text = "the DEVMODE's paper source " + std::to_string(source) + " is " + name +
                               ", while the printer takes each form from the tray assigned to it; the job prints "
                               "from " +
                               name;
      ReportError(kSeverityWarning, kErrorSourceNotInstalled, "devmode", __LINE__, text.c_str());
      SetSetting(&settings, field::kDefaultSource.key, static_cast<int16_t>(tray));
    } else if (owner_ && owner_->TrayFromSource(kAutomaticSource, automatic)) {
      // A tray of an accessory the printer lacks, a number that names none of its trays, or the
      // form's tray where no form has one: the printer chooses one by paper type, and the
      // settings say so at once, so that the sheets show and keep what the job prints.  The
      // print query refuses the same DEVMODE.
      const std::string why =
          standing == SourceStanding::kNotInstalled
              ? " is " + TrayName(printer, static_cast<int16_t>(tray)) + ", which is not installed in the printer"
          : standing == SourceStanding::kFormUnassigned
              ? " asks for the tray the job's form is assigned to, and the printer assigns no form to a tray"
              : " names no tray of the printer";
      const std::string text =
          "the DEVMODE's paper source " + std::to_string(source) + why + "; the printer chooses the tray by paper type";
      ReportError(kSeverityWarning, kErrorSourceNotInstalled, "devmode", __LINE__, text.c_str());
      SetSetting(&settings, field::kDefaultSource.key, static_cast<int16_t>(automatic));
    } else if (standing == SourceStanding::kNotInstalled) {
      // Reached when there is no automatic tray to fall back on: the named tray is kept although
      // it is not installed. The standings without a usable tray id leave the setting alone.
      SetSetting(&settings, field::kDefaultSource.key, static_cast<int16_t>(tray));
    }
  }

  int16_t quality = GetLittleS16(b, kPrintQuality);
  // A negative quality needs no vertical resolution. A positive one without the vertical bit is
  // ignored, as half of a pair.
  if ((fields & kPrintQualityBit) && ((fields & kYResolutionBit) || quality < 0)) {
    GAttributeComposite* resolution = ResolutionTree(&settings);
    // Seeded with the current resolution, so a dpi pair the printer does not list leaves X and Y
    // as they were.
    int16_t x = ValueOf(resolution, field::kResolutionX.key, 0);
    int16_t y = ValueOf(resolution, field::kResolutionY.key, 0);
    bool found = true;
    if (quality < 0) {
      int16_t third = 0;
      // Passing the settings also copies the preset's other values into them, so this must come
      // before the preset comparison below.
      found = ResolutionFromQuality(&settings, quality, x, y, third);
    } else if (FindResolution(quality, GetLittleS16(b, kYResolution))) {
      x = quality;
      y = GetLittleS16(b, kYResolution);
    }
    if (found) {
      int16_t preset = 0;
      // The preset number is updated only in settings that have one. It is looked up for the new
      // pair and then for the pair still stored, which is why this has to precede the two writes
      // that replace it.
      if (GetSetting(&settings, keys::resolution::kQuality, v) &&
          (QualityFromResolution(&settings, x, y, preset) ||
           QualityFromResolution(&settings, ValueOf(resolution, field::kResolutionX.key, 0),
                                 ValueOf(resolution, field::kResolutionY.key, 0), preset))) {
        SetSetting(&settings, keys::resolution::kQuality, preset);
      }
      SetSetting(resolution, field::kResolutionX.key, x);
      SetSetting(resolution, field::kResolutionY.key, y);
      const GAttributeComposite* entry = FindResolution(x, y);
      int16_t depth = entry ? ValueOf(entry, field::kDepth.key, 1) : 1;
      // The wanted depth doubles as the fallback, so settings without a depth compare as equal and
      // do not gain one. The dither value below works the same way.
      if (ValueOf(resolution, field::kDepth.key, depth) != depth) SetSetting(resolution, field::kDepth.key, depth);
      if (entry && GetSetting(entry, keys::document::kDitherId, v) &&
          ValueOf(&settings, keys::document::kDitherId, v) != v)
        SetSetting(&settings, keys::document::kDitherId, v);
    }
  }

  // Runs whether or not the quality bits were set, since the resolution already in the settings
  // may be one the printer lacks.
  KeepListedResolution(settings);

  if (fields & kPaperSizeBit) {
    int32_t media = 0;
    if (!owner_ || !owner_->MediaFromForm(GetLittleS16(b, kPaperSize), media)) {
      // An unknown form does not fail: the locale's default paper is stored, with a warning when
      // there is an owner.
      media = owner_ ? owner_->GetLocaleDefaultMedia() : 0;
      if (owner_) {
        const std::string text = "the DEVMODE's paper, form " + std::to_string(GetLittleS16(b, kPaperSize)) +
                                 ", is none this printer has; its default paper stands in for it";
        ReportError(kSeverityWarning, kErrorFormNotOffered, "devmode", __LINE__, text.c_str());
      }
    }
    SetSetting(&settings, field::kPaperSize.key, static_cast<int16_t>(media));
    // A custom size is taken only when both measures are marked; one alone would be combined with
    // an unrelated older value.
    if (media == kCustomMedia && (fields & kPaperWidthBit) && (fields & kPaperLengthBit) && owner_) {
      int16_t minWidth = 0, minLength = 0, maxWidth = 0x7FFF, maxLength = 0x7FFF;
      owner_->GetCustomSizeLimits(minWidth, minLength, maxWidth, maxLength);
      // Sizes are brought to the nearest limit, not refused as in Validate: with a minimum of
      // 1000, a width of 500 becomes 1000.
      int16_t width = std::min(std::max(GetLittleS16(b, kPaperWidth), minWidth), maxWidth);
      int16_t length = std::min(std::max(GetLittleS16(b, kPaperLength), minLength), maxLength);
      SetSetting(&settings, field::kPaperWidth.key, width, true);
      SetSetting(&settings, field::kPaperLength.key, length, true);
    }
  }

  if (fields & kCopiesBit) {
    // The printer's copy range bounds what an application may ask for, as it bounds what the
    // sheet lets a user type: a count beyond it must not reach the job.
    int16_t copies = GetLittleS16(b, kCopies);
    if (const GRangeAttribute* range = DynCast<GRangeAttribute>(PrinterAttribute(printer::kMaxCopies))) {
      // With a range of 1 to 999, a request for 5000 becomes 999 and one for 0 becomes 1. Without
      // a range the count is stored as it came.
      copies = static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(copies, range->GetMin()), range->GetMax()));
    }
    SetSetting(&settings, field::kCopies.key, copies);
  }

  int capability = owner_ ? owner_->GetColorCapability() : 0;
  int16_t follows = 0;
  if ((fields & kColorBit) && PrinterValue(printer::kColorFollowsCapability, follows) && follows == 1) {
    int16_t color = GetLittleS16(b, kColor);
    // The stored mode depends on the capability. Monochrome gives 3 at capability 2 and 1
    // otherwise. Colour gives 0 at capability 1, 1 at capability 0 and 3 at any other, so at
    // capability 2 both requests end as 3.
    if (color == 1) SetSetting(&settings, field::kColor.key, capability == 2 ? 3 : 1);
    if (color == 2) SetSetting(&settings, field::kColor.key, capability == 1 ? 0 : capability != 0 ? 3 : 1);
  }

  int16_t icm = 0;
  if (PrinterValue(printer::kIcm, icm) && icm == 1) {
    if (fields & kICMMethodBit) {
      uint32_t method = GetLittle32(b, kICMMethod);
      // Methods 2 to 4 ask for some colour matching and all become 1; 1 and unknown values become
      // 0.
      SetSetting(&settings, field::kIcmMethod.key, method >= 2 && method <= 4 ? 1 : 0);
    }
    if (fields & kICMIntentBit) {
      uint32_t intent = GetLittle32(b, kICMIntent);
      // The inverse of kIntents in StoreSettings. A 2 and any unknown value both become 0.
      SetSetting(&settings, field::kIcmIntent.key, intent == 1 ? 1 : intent == 3 ? 2 : intent == 4 ? 3 : 0);
    }
  }

  if (fields & kDuplexBit) {
    int16_t duplex = GetLittleS16(b, kDuplex);
    // In portrait 2 becomes setting 2 and 3 becomes 1; in landscape they swap. Values outside 1 to
    // 3 leave the setting as it was.
    bool landscape = IsLandscape(orientation);
    // The inverse of StoreSettings: the binding edge turns with the page.
    if (duplex == 2)
      SetSetting(&settings, field::kDuplex.key, landscape ? 1 : 2);
    else if (duplex == 3)
      SetSetting(&settings, field::kDuplex.key, landscape ? 2 : 1);
    else if (duplex == 1)
      SetSetting(&settings, field::kDuplex.key, 0);
  }

  int16_t collation = 0;
  PrinterValue(printer::kCollationSupported, collation);
  int16_t collate = GetLittleS16(b, kCollate);
  // A clear bit counts as a request not to collate. A request to collate on a printer without
  // collation changes nothing.
  if (!(fields & kCollateBit) || collate == 0) {
    SetSetting(&settings, field::kCollate.key, 0);
  } else if (collate == 1 && collation != 0) {
    SetSetting(&settings, field::kCollate.key, 1);
  }
}

// Turns a quality number into a resolution and depth. A printer with presets is answered from them
// alone; otherwise the standard qualities -4 to -1 pick from its resolution list. Given settings,
// it also applies the preset's other values to them. On a return of 0 the outputs and settings are
// untouched.
int GDevMode::ResolutionFromQuality(GAttributeComposite* settings, int16_t quality, int16_t& x, int16_t& y,
                                    int16_t& third) const {
  if (const GAttributeComposite* presets = PrinterList(keys::streamoptions::kQualityPresets)) {
    const GAttributeComposite* preset = FirstEntry(presets, [&](const GAttributeComposite& entry) {
      int16_t value = 0;
      return GetSetting(&entry, keys::resolution::kQuality, value) && value == quality;
    });
    if (!preset) return 0;
    x = ValueOf(preset, field::kResolutionX.key, 0);
    y = ValueOf(preset, field::kResolutionY.key, 0);
    third = ValueOf(preset, field::kDepth.key, 0);
    if (settings) {
      const GChildVector& children = preset->Children();
      for (uint32_t i = 0; i < children.Count(); ++i) {
        const MPersistentObject* child = children.ObjectAt(i);
        int32_t key = child->GetKey();
        // The resolution is left to the caller, which writes it into the resolution record and not
        // wherever the key is first found.
        if (IsPresetOwnKey(key)) continue;
        if (const GValueAttribute* value = DynCast<GValueAttribute>(child)) {
          SetSetting(settings, key, value->GetValue());
        } else if (const GStringAttribute* text = DynCast<GStringAttribute>(child)) {
          // A text is replaced only where the settings already hold one under that key; none is
          // added.
          if (GStringAttribute* target = DynCast<GStringAttribute>(FindSetting(settings, key)))
            target->SetValue(text->GetValue());
        }
      }
    }
    return 1;
  }
  // The standard qualities run from -4, high, to -1, draft, and this range also keeps the index
  // below from going negative.
  if (quality < -4 || quality > -1) return 0;
  const GAttributeComposite* list = PrinterList(printer::kResolutions);
  if (!list) return 0;
  std::vector<GAttributeComposite*> entries;
  // Returns false for each entry on purpose, so the walk covers the whole list in its order.
  FirstEntry(list, [&](GAttributeComposite& entry) {
    entries.push_back(&entry);
    return false;
  });
  if (entries.empty()) return 0;
  // Quality -4 takes the first entry and -1 the fourth, with a short list ending at its last: with
  // two entries, -4 gives the first and -3 to -1 the second. The list must not be empty, or the
  // size minus one would wrap around.
  size_t index = std::min<size_t>(static_cast<size_t>(quality + 4), entries.size() - 1);
  x = ValueOf(entries[index], field::kResolutionX.key, 0);
  y = ValueOf(entries[index], field::kResolutionY.key, 0);
  third = ValueOf(entries[index], field::kDepth.key, 0);
  return 1;
}

// The reverse of ResolutionFromQuality. With presets, one matches only if X and Y agree and the
// settings hold each of its other number and text values, so two presets of equal resolution can
// be told apart. The first match wins.
int GDevMode::QualityFromResolution(const GAttributeComposite* settings, int16_t x, int16_t y, int16_t& quality) const {
  if (const GAttributeComposite* presets = PrinterList(keys::streamoptions::kQualityPresets)) {
    const GAttributeComposite* preset = FirstEntry(presets, [&](const GAttributeComposite& entry) {
      if (ValueOf(&entry, field::kResolutionX.key, -1) != x || ValueOf(&entry, field::kResolutionY.key, -1) != y)
        return false;
      const GChildVector& children = entry.Children();
      for (uint32_t i = 0; i < children.Count(); ++i) {
        const MPersistentObject* child = children.ObjectAt(i);
        int32_t key = child->GetKey();
        if (IsPresetOwnKey(key)) continue;
        if (const GValueAttribute* value = DynCast<GValueAttribute>(child)) {
          int16_t held = 0;
          // A setting that is missing counts as a mismatch, just as a different value does.
          if (!GetSetting(settings, key, held) || held != value->GetValue()) return false;
        } else if (const GStringAttribute* text = DynCast<GStringAttribute>(child)) {
          const GStringAttribute* held = DynCast<GStringAttribute>(FindSetting(settings, key));
          if (!held || !(held->GetValue() == text->GetValue())) return false;
        }
      }
      return true;
    });
    return preset && GetSetting(preset, keys::resolution::kQuality, quality) ? 1 : 0;
  }
  // Without presets the quality is the one written in the resolution entry itself, and the
  // settings are not consulted. An entry that carries no quality gives 0.
  const GAttributeComposite* entry = FindResolution(x, y);
  return entry && GetSetting(entry, keys::resolution::kQuality, quality) ? 1 : 0;
}
