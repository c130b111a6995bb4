// The PDL device's paper: the medium of a paper code at the job's resolution and orientation,
// the printer's margins, the medium that replaces the paper code in document and page
// settings, and the page scale the peripheral tree asks for.
#include "engine/devices/pdl_device.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/code_list.h"
#include "engine/core/custom_size.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/media_unit.h"
#include "engine/core/peripheral.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/graphics/print_area.h"
#include "engine/graphics/transform.h"
#include "engine/services/error_report.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

// Job settings of the paper step.
// The printer's margins, 1/10000 inch, across and down the unturned sheet.
// Tenths of a millimetre to the custom size's unit of 1/1000 mm.
constexpr uint32_t kTenthMillimetre = 100;
// The report of a paper the device has no medium for.
constexpr const char* kPaperSource = "pdlpaper";

void DeleteUnheld(MPersistentObject* object) {
  if (object && object->GetReferenceCount() < 0) delete object;
}

int32_t NonNegative(const MPersistentObject* parent, int32_t key) {
  const GValueAttribute* value = parent ? DynCast<GValueAttribute>(parent->FindByKey(key)) : nullptr;
  return value && value->GetValue() > 0 ? value->GetValue() : 0;
}

int16_t Inside(int16_t size, int32_t margin) {
  int32_t left = static_cast<int32_t>(size) - 2 * margin;
  return static_cast<int16_t>(left > 0 ? left : 0);
}

}  // namespace

MPersistentObject* GPdlDevice::JobSetting(int32_t key) const {
  // The document settings hold the job's paper, orientation and resolution; the rest of the job
  // settings are searched only when they lack the key.
  GAttribute* found = devmode::FindSetting(DynCast<GAttributeComposite>(JobItem(keys::settings::kDocument)), key);
  return found ? found : devmode::FindSetting(GetJobSettings(), key);
}

namespace {

// A plain, range or enumerated setting's number.
bool NumberAt(const MPersistentObject* object, int16_t& value) {
  if (const GEnumAttribute* choices = DynCast<GEnumAttribute>(object)) object = choices->GetCurrent();
  return devmode::NumberOf(object, value);
}

}  // namespace

GMedia* GPdlDevice::GetMediaInfo(int16_t id) {
  int16_t x = 0;
  int16_t y = 0;
  int16_t orientation = 0;
  if (!NumberAt(JobSetting(keys::resolution::kX), x) || !NumberAt(JobSetting(keys::resolution::kY), y)) return nullptr;
  NumberAt(JobSetting(keys::document::kOrientation), orientation);
  // No dots without a resolution.
  if (x <= 0 || y <= 0) return nullptr;
  return MediaFor(id, static_cast<uint16_t>(x), static_cast<uint16_t>(y), NormalizeAngle(orientation));
}

namespace {

// A paper as the user knows it: its name in the printer's papers (whatever its orientation and
// resolution there), else the number the job gave.
std::string PaperName(GMediaPool* pool, int16_t id) {
  if (id >= kFirstUserCustomPaperCode && id <= kLastUserCustomPaperCode) return "the saved custom size";
  std::unique_ptr<MPersistentIterator> it(pool ? pool->CreateIterator() : nullptr);
  while (it && it->Next()) {
    const GMedia* medium = DynCast<GMedia>(it->Current());
    if (medium && medium->GetPaperId() == id && medium->GetName().length() != 0) return medium->GetName().std();
  }
  return "paper number " + std::to_string(id);
}

}  // namespace

GMedia* GPdlDevice::GetJobMedia(int16_t id) {
  if (GMedia* media = GetMediaInfo(id)) return media;
  const int16_t fallback = static_cast<int16_t>(GetLocaleMediaClass());
  GMedia* replacement = fallback != id ? GetMediaInfo(fallback) : nullptr;
  // The device asks for the job's paper for the surface, the document and each page: the user
  // hears of it once a job.
  if (std::find(missingPapers_.begin(), missingPapers_.end(), id) != missingPapers_.end()) return replacement;
  missingPapers_.push_back(id);
  int16_t x = 0;
  int16_t orientation = 0;
  NumberAt(JobSetting(keys::resolution::kX), x);
  NumberAt(JobSetting(keys::document::kOrientation), orientation);
  const int32_t turned = NormalizeAngle(orientation);
  std::string text = id == kJobCustomPaperCode
                         ? std::string("the job asks for a custom paper size without its width and length")
                         : "the printer has no " + PaperName(GetMediaPool(), id) +
                               (x > 0 ? " at " + std::to_string(x) + " dpi" : std::string()) + " in " +
                               (turned == 90 || turned == 270 ? "landscape" : "portrait");
  text += replacement && replacement->GetName().length() != 0
              ? "; the page is laid out on " + replacement->GetName().std() + " instead"
              : "; the page is laid out on the printer's default paper instead";
  ReportError(kSeverityWarning, kErrorNoMediumForPaper, kPaperSource, __LINE__, text.c_str());
  return replacement;
}

GMedia* GPdlDevice::GetPrintableArea(int16_t id, uint16_t resolutionX, uint16_t resolutionY, int32_t orientation) {
  if (resolutionX == 0 || resolutionY == 0) return nullptr;
  return MediaFor(id, resolutionX, resolutionY, NormalizeAngle(orientation));
}

GMedia* GPdlDevice::MediaFor(int16_t id, uint16_t resolutionX, uint16_t resolutionY, int32_t orientation) {
  MPersistentObject* printer = GetPrinterAttributes();
  if (id == kJobCustomPaperCode) {
    int16_t width = 0;
    int16_t height = 0;
    if (!NumberAt(JobSetting(keys::document::kCustomWidth), width) ||
        !NumberAt(JobSetting(keys::document::kCustomLength), height)) {
      return nullptr;
    }
    if (width <= 0 || height <= 0) return nullptr;
    GCustomMediaSize size(kJobCustomPaperCode, RWCString(), kMediaUnitMicrometre,
                          static_cast<uint32_t>(width) * kTenthMillimetre,
                          static_cast<uint32_t>(height) * kTenthMillimetre);
    return MakePrintableMedia(size, printer, resolutionX, resolutionY, orientation);
  }

  GMedia* media = nullptr;
  if (id >= kFirstUserCustomPaperCode && id <= kLastUserCustomPaperCode) {
    GAttributeComposite* settings = GetJobSettings();
    MPersistentObject* list = settings ? settings->FindByKey(keys::settings::kCustomSizes) : nullptr;
    const GCustomMediaSize* custom = nullptr;
    std::unique_ptr<MPersistentIterator> it(list ? list->CreateIterator() : nullptr);
    while (!custom && it && it->Next()) {
      const GCustomMediaSize* size = DynCast<GCustomMediaSize>(it->Current());
      if (size && size->GetId() == id) custom = size;
    }
    if (!custom) return nullptr;
    media = MakePrintableMedia(*custom, printer, resolutionX, resolutionY, orientation);
    if (media) media->SetPaperId(kJobCustomPaperCode);
  } else {
    GMediaPool* pool = GetMediaPool();
    GMedia* found = pool ? pool->FindByPaperId(id, orientation, resolutionX, resolutionY) : nullptr;
    if (found) media = new (std::nothrow) GMedia(*found);
  }
  int16_t margins = 0;
  if (media && NumberAt(JobSetting(keys::document::kEdgeToEdge), margins) && margins == 1)
    media = ApplyPrinterMargins(media);
  return media;
}

GMedia* GPdlDevice::ApplyPrinterMargins(GMedia* media) {
  if (!media) return nullptr;
  const MPersistentObject* printer = GetPrinterAttributes();
  int32_t across = NonNegative(printer, keys::printer::kMarginAcross);
  int32_t down = NonNegative(printer, keys::printer::kMarginDown);
  const int32_t orientation = media->GetOrientation();
  if (orientation != 0 && orientation != 180) std::swap(across, down);
  // Margins past the 16-bit range of a medium are held at its largest value.
  const int32_t left = std::min<int32_t>(static_cast<int32_t>(media->GetResolutionX()) * across / 10000, 0x7FFF);
  const int32_t top = std::min<int32_t>(static_cast<int32_t>(media->GetResolutionY()) * down / 10000, 0x7FFF);
  const GPoint16 paper = media->GetPaperSize();
  const GPoint16 origin{static_cast<int16_t>(left), static_cast<int16_t>(top)};
  const GPoint16 printable{Inside(paper.x, left), Inside(paper.y, top)};
  GMedia* fresh =
      new (std::nothrow) GMedia(media->GetName(), paper, printable, origin, orientation, media->GetPaperId(),
                                media->GetResolutionX(), media->GetResolutionY(), media->GetKey(), media->GetAuxId(),
                                media->GetAuxText().data(), media->GetMediaType().data());
  if (!fresh) return media;
  DeleteUnheld(media);
  return fresh;
}

GMedia* GPdlDevice::TurnedCustomMedium(const GMedia& medium, int32_t orientation) {
  const uint16_t resolutionX = medium.GetResolutionX();
  const uint16_t resolutionY = medium.GetResolutionY();
  int32_t across = medium.GetPaperSize().x;
  int32_t down = medium.GetPaperSize().y;
  const int32_t was = NormalizeAngle(medium.GetOrientation());
  if (was == 90 || was == 270) std::swap(across, down);
  if (resolutionX == 0 || resolutionY == 0 || across <= 0 || down <= 0) return nullptr;
  // In 1/10000 inch rounded up, which the printable-area builder scales back to the same dots
  // (it truncates).
  const auto inUnits = [](int32_t dots, uint16_t dpi) {
    return static_cast<uint32_t>((static_cast<int64_t>(dots) * 10000 + dpi - 1) / dpi);
  };
  const GCustomMediaSize size(kJobCustomPaperCode, medium.GetName(), kMediaUnitTenThousandthInch,
                              inUnits(across, resolutionX), inUnits(down, resolutionY));
  GMedia* turned = MakePrintableMedia(size, GetPrinterAttributes(), resolutionX, resolutionY, orientation);
  int16_t margins = 0;
  if (turned && NumberAt(JobSetting(keys::document::kEdgeToEdge), margins) && margins == 1) {
    turned = ApplyPrinterMargins(turned);
  }
  return turned;
}

int GPdlDevice::ReorientMedia(GMedia& medium, int32_t orientation) {
  orientation = NormalizeAngle(orientation);
  if (medium.GetOrientation() == orientation) return 1;
  std::unique_ptr<GMedia> turned(
      medium.GetPaperId() == kJobCustomPaperCode
          ? TurnedCustomMedium(medium, orientation)
          : GetPrintableArea(medium.GetPaperId(), medium.GetResolutionX(), medium.GetResolutionY(), orientation));
  if (!turned) return 0;
  const int32_t key = medium.GetKey();
  const RWCString name = medium.GetName();
  const RWCString type = medium.GetMediaType();
  const uint16_t auxId = medium.GetAuxId();
  const RWCString auxText = medium.GetAuxText();
  medium = GMedia(name, turned->GetPaperSize(), turned->GetPrintableSize(), turned->GetPrintableOrigin(), orientation,
                  medium.GetPaperId(), medium.GetResolutionX(), medium.GetResolutionY(), key, auxId, auxText.data(),
                  type.data());
  return 1;
}

void GPdlDevice::ApplyPaperStep(GState& state) {
  MPersistentObject* removed = state.RemoveDescendantByKey(keys::document::kPaperCode);
  if (!removed) return;
  const GValueAttribute* code = DynCast<GValueAttribute>(removed);
  GMedia* media = code ? GetJobMedia(code->GetValue()) : nullptr;
  if (!media) {
    state.AddChild(removed);
    return;
  }
  media->SetKey(keys::document::kMedium);
  const MPersistentObject* job = JobItem(keys::settings::kJobAttributes);
  const bool first = pageCount_ < 2 || firstPage_ == 1;
  // The paper type the Paper tab shows is the one printed: its name, where the settings hold
  // it, stands before the media-type name, so that settings whose two forms disagree print what
  // the user sees.
  const GStringAttribute* type = job ? DynCast<GStringAttribute>(job->FindByKey(
                                           first ? keys::pages::kPaperTypeName : keys::pages::kOtherPaperTypeName))
                                     : nullptr;
  if (!type && job) {
    type = DynCast<GStringAttribute>(
        job->FindByKey(first ? keys::document::kFirstMediaType : keys::document::kLaterMediaType));
  }
  if (type) media->SetMediaType(type->GetValue());
  // Pages are drawn relative to the printable area: the transform moves them by its origin.
  if (pageCount_ != 0) {
    state.AddChild(new GTransformAttribute(0, media->GetPrintableOrigin(), GRealPoint(GReal(1), GReal(1))));
  }
  DeleteUnheld(removed);
  state.AddChild(media);
}

void GPdlDevice::ReplaceByMedia(GState& state, int32_t codeKey, int32_t mediaKey, int32_t flagKey, bool refuse) {
  GValueAttribute* flag = DynCast<GValueAttribute>(state.FindByKey(flagKey));
  const GValueAttribute* code = DynCast<GValueAttribute>(state.FindByKey(codeKey));
  GMedia* media = !refuse && code ? GetMediaInfo(code->GetValue()) : nullptr;
  if (!media) {
    if (flag) flag->SetValue(0);
    return;
  }
  DeleteUnheld(state.RemoveDescendantByKey(codeKey));
  media->SetKey(mediaKey);
  state.AddChild(media);
}

bool GPdlDevice::FeedsSheet(int16_t paperCode) {
  std::unique_ptr<GMedia> sheet(GetMediaInfo(paperCode));
  if (!sheet) return false;
  const GPoint16 size = sheet->GetPaperSize();
  // The limits are media of the pool at the sheet's orientation and resolution (their codes are
  // not papers a job names); a model without one leaves that side open.
  GMediaPool* pool = GetMediaPool();
  const auto limit = [&](int16_t code) {
    return pool ? pool->FindByPaperId(code, sheet->GetOrientation(), sheet->GetResolutionX(), sheet->GetResolutionY())
                : nullptr;
  };
  const GMedia* largest = limit(kMaximumCustomPaperCode);
  if (largest && (size.x > largest->GetPaperSize().x || size.y > largest->GetPaperSize().y)) return false;
  const GMedia* smallest = limit(kMinimumCustomPaperCode);
  return !smallest || (size.x >= smallest->GetPaperSize().x && size.y >= smallest->GetPaperSize().y);
}

// A booklet's sheets are fed as they are, never scaled onto another paper: its sheet must be one
// the printer feeds.  The sheets offer no other, but a DEVMODE may name any paper (11x17 and A3,
// which an earlier build offered, among them): the booklet then goes on the largest sheet the
// model makes booklets on (the papers of its booklet lists) that the printer feeds, or, with
// none, or for a paper the model has no medium for, the pages print as plain pages.  The user
// is told either way.
void GPdlDevice::KeepBookletToFedSheet(GState& state) {
  GValueAttribute* flag = DynCast<GValueAttribute>(state.FindByKey(keys::document::kBooklet));
  GValueAttribute* paper = DynCast<GValueAttribute>(state.FindByKey(keys::document::kBookletPaper));
  if (!flag || !paper || FeedsSheet(paper->GetValue())) return;
  std::unique_ptr<GMedia> asked(GetMediaInfo(paper->GetValue()));
  int16_t best = 0;
  int32_t bestArea = 0;
  const MPersistentObject* printer = GetPrinterAttributes();
  const MPersistentObject* lists = printer ? printer->FindByKey(keys::ui::kBookletLists) : nullptr;
  std::unique_ptr<MPersistentIterator> it(asked && lists ? lists->CreateIterator() : nullptr);
  while (it && it->Next()) {
    const GBookletComposite* list = DynCast<GBookletComposite>(it->Current());
    if (!list || !FeedsSheet(list->GetKeyValue())) continue;
    std::unique_ptr<GMedia> sheet(GetMediaInfo(list->GetKeyValue()));
    const int32_t area = int32_t(sheet->GetPaperSize().x) * sheet->GetPaperSize().y;
    if (area > bestArea) {
      best = list->GetKeyValue();
      bestArea = area;
    }
  }
  std::string text = "the booklet's sheet, " + PaperName(GetMediaPool(), paper->GetValue()) +
                     (asked ? ", is not a paper the printer feeds" : ", is not a paper of the printer");
  if (best) {
    text += "; the booklet is printed on " + PaperName(GetMediaPool(), best);
    paper->SetValue(best);
  } else {
    text += "; the pages print as plain pages, not as a booklet";
    flag->SetValue(0);
  }
  ReportError(kSeverityWarning, kErrorBookletSheetNotFed, kPaperSource, __LINE__, text.c_str());
}

void GPdlDevice::TakePageScale(GState& pageState) {
  GPeripheral* tree = GetPeripheralTree();
  if (!tree) return;
  int32_t query = 0;
  pageScale_ = tree->GetPageScale(GetDocumentSettings(), &pageState, pageCount_, query);
  scalePage_ = pageCount_;
  const GRealPoint unscaled(GReal(1), GReal(1));
  const GRealPoint none(GReal(0), GReal(0));
  scaledPage_ = !(pageScale_ == unscaled || pageScale_ == none);
}
