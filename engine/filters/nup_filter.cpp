// The N-up filter: layout, cells, placement and the command stream of a sheet.
#include "engine/filters/nup_filter.h"
#include "engine/core/attribute_keys.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/command_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/media_unit.h"
#include "engine/core/page_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/rectangle_graphic.h"

#include <algorithm>
#include <cmath>
#include <string>

TRV_DEFINE_CLASS(GNupFilter, GPeripheral);

namespace {

constexpr int32_t kFrameFlags = 42;
// Every cell keeps this many units free on each side.
constexpr int16_t kCellInset = 2;
constexpr int32_t kPersistenceVersion = 3;

int16_t Truncate(GReal value) { return static_cast<int16_t>(value.ToLong()); }

int16_t Sum16(int32_t a, int32_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(a + b)));
}

// The placement `outer` applied to a drawing that `inner` placed already: a point p goes to
// outer.scale R(outer) (inner.scale R(inner) p + inner.offset) + outer.offset, where a placement
// turned by 90 degrees takes (x, y) to (y, -x), as the cells' placements are worked out.  Unlike
// the plain composition, which adds the offsets as they are, the inner offset is turned with
// the outer placement: a page turned into its cell carries its own cells turned with it.
// Placements turn by right angles only; another angle leaves the offset unturned.
GTransformAttribute PlacedInside(const GTransformAttribute& outer, const GTransformAttribute& inner) {
  const GPoint16 offset = inner.GetOffset();
  int32_t x = offset.x;
  int32_t y = offset.y;
  switch (NormalizeAngle(outer.GetRotation())) {
    case 90:
      x = offset.y;
      y = -offset.x;
      break;
    case 180:
      x = -offset.x;
      y = -offset.y;
      break;
    case 270:
      x = -offset.y;
      y = offset.x;
      break;
    default:
      break;
  }
  const GRealPoint scale = outer.GetScale();
  const GPoint16 placed{Sum16(outer.GetOffset().x, (scale.GetX() * GReal(x)).ToLong()),
                        Sum16(outer.GetOffset().y, (scale.GetY() * GReal(y)).ToLong())};
  const GRealPoint product(scale.GetX() * inner.GetScale().GetX(), scale.GetY() * inner.GetScale().GetY());
  const int16_t rotation = static_cast<int16_t>(static_cast<uint16_t>(outer.GetRotation() + inner.GetRotation()));
  return GTransformAttribute(rotation, placed, product);
}

}  // namespace

GNupFilter::GNupFilter() : GNupFilter(RWCString("GNupFilter"), nullptr, nullptr, 0, nullptr) {}

GNupFilter::GNupFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key,
                       GPdlDevice* device)
    : GPeripheral(name, defaultState, configuration, key), device_(device) {}

RWspace GNupFilter::binaryStoreSize() const {
  return GPeripheral::binaryStoreSize() + 4 + 4 * 2 + 2 * 4 + 4 * 2 + 4 + rwStoreSize(&pageMedium_) +
         rwStoreSize(&layoutMedium_);
}

template <class Stream>
void GNupFilter::SaveFields(Stream& stream) const {
  stream << kPersistenceVersion << leftMargin_ << rightMargin_ << topMargin_ << bottomMargin_ << verticalGutter_
         << horizontalGutter_ << pagesPerSheet_ << pageOrder_ << static_cast<int16_t>(jobOrientation_)
         << static_cast<int16_t>(pageOrientation_) << pageBorders_;
  rwSaveObject(stream, &pageMedium_);
  rwSaveObject(stream, &layoutMedium_);
}

template <class Stream>
void GNupFilter::RestoreFields(Stream& stream) {
  pageCounter_ = 0;
  rows_ = 0;
  columns_ = 0;
  sheetOrientation_ = 0;
  layoutScale_ = GRealPoint(GReal(0), GReal(0));
  pageTransform_ = GTransformAttribute();
  if (!ReadVersion(stream, kPersistenceVersion)) return;
  int16_t jobOrientation = 0;
  int16_t pageOrientation = 0;
  stream >> leftMargin_ >> rightMargin_ >> topMargin_ >> bottomMargin_ >> verticalGutter_ >> horizontalGutter_ >>
      pagesPerSheet_ >> pageOrder_ >> jobOrientation >> pageOrientation >> pageBorders_;
  jobOrientation_ = NormalizeAngle(jobOrientation);
  pageOrientation_ = NormalizeAngle(pageOrientation);
  if (pagesPerSheet_ < 1) pagesPerSheet_ = 1;
  for (GMedia* target : {&pageMedium_, &layoutMedium_}) {
    GMedia* restored = RestoreObjectAs<GMedia>(stream);
    if (!restored) return;
    GCountedHandle held(restored);
    *target = *restored;
  }
}

void GNupFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  SaveFields(stream);
}

void GNupFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  SaveFields(file);
}

void GNupFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GNupFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

void GNupFilter::Reset() {
  GPeripheral::Reset();
  ResetSettings();
}

void GNupFilter::ResetSettings() {
  leftMargin_ = rightMargin_ = topMargin_ = bottomMargin_ = 120;
  verticalGutter_ = horizontalGutter_ = 30;
  pageOrder_ = 0;
  pagesPerSheet_ = 1;
  layoutScale_ = GRealPoint(GReal(0), GReal(0));
  rows_ = columns_ = pageCounter_ = 0;
  sheetOrientation_ = 0;
  pageTransform_ = GTransformAttribute();
  jobOrientation_ = pageOrientation_ = pageBorders_ = 0;
  pageMedium_ = GMedia();
  layoutMedium_ = GMedia();
  outputMedium_ = GMedia();
  device_ = nullptr;
  cells_.clear();
  placedPages_.clear();
  sheetEndSettings_.Reset();
  configured_ = 0;
}

void GNupFilter::ReadPagesPerSheetSettings(GAttributeComposite* settings) {
  const MPersistentObject* group = settings ? settings->FindByKey(keys::document::kPagesPerSheetGroup) : nullptr;
  const bool tumbleFlip = device_ && device_->GetTumbleFlip() != 0;
  pagesPerSheet_ = 1;
  pageOrder_ = 0;
  pageBorders_ = 0;
  if (!group || tumbleFlip) return;
  const GValueAttribute* pages = SettingValue(group, keys::document::kPagesPerSheet);
  const GValueAttribute* order = SettingValue(group, keys::document::kPageOrder);
  const GValueAttribute* borders = SettingValue(group, keys::document::kPageBorders);
  // A DEVMODE can carry any number here; fewer than one page a sheet counts as one (the page
  // counter is taken modulo this number).
  if (pages) pagesPerSheet_ = std::max<int16_t>(1, pages->GetValue());
  if (order) pageOrder_ = order->GetValue();
  if (borders) pageBorders_ = borders->GetValue();
}

void GNupFilter::ReadMediaSettings(GAttributeComposite* settings) {
  const GMedia* medium = settings ? DynCast<GMedia>(settings->FindByKey(keys::document::kMedium)) : nullptr;
  if (!medium) return;
  outputMedium_ = *medium;
  const GValueAttribute* orientation = SettingValue(settings, keys::document::kOrientation);
  jobOrientation_ = NormalizeAngle(orientation ? orientation->GetValue() : 0);
  layoutMedium_ = *medium;
  TakeMargins();
}

void GNupFilter::TakeMargins() {
  leftMargin_ = layoutMedium_.GetPrintableOrigin().x;
  topMargin_ = layoutMedium_.GetPrintableOrigin().y;
  rightMargin_ = layoutMedium_.GetRightBottomMargins().x;
  bottomMargin_ = layoutMedium_.GetRightBottomMargins().y;
}

void GNupFilter::Configure(GAttributeComposite* settings) {
  configured_ = 1;
  ReadPagesPerSheetSettings(settings);
  if (pagesPerSheet_ == 1) {
    Deactivate();
    return;
  }
  Activate();
  ReadMediaSettings(settings);
  bool laidOut = ComputeLayout();
  if (laidOut) {
    if (layoutMedium_.GetOrientation() != sheetOrientation_ && device_) {
      static_cast<void>(device_->ReorientMedia(layoutMedium_, sheetOrientation_));
    }
    TakeMargins();
    laidOut = BuildCells();
  }
  if (laidOut) return;
  // A paper too small for its margins and gutters (a tiny custom size from a DEVMODE) has no
  // room for a grid: every page gets its own sheet.
  pagesPerSheet_ = 1;
  cells_.clear();
  layoutScale_ = GRealPoint(GReal(0), GReal(0));
  pageTransform_ = GTransformAttribute();
  Deactivate();
}

bool GNupFilter::ComputeLayout() {
  const int32_t n = pagesPerSheet_;
  int32_t r = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  int32_t c = n / r;
  if (r * c < n) ++c;
  const int32_t paperW = layoutMedium_.GetPaperSize().x;
  const int32_t paperH = layoutMedium_.GetPaperSize().y;
  const int16_t availW = static_cast<int16_t>(paperW - leftMargin_ - rightMargin_);
  const int16_t availH = static_cast<int16_t>(paperH - topMargin_ - bottomMargin_);
  const int64_t gH = horizontalGutter_;
  const int64_t gV = verticalGutter_;
  if (paperW <= 0 || paperH <= 0 || availW <= 0 || availH <= 0) return false;
  const int64_t target = int64_t(1000) * paperW / paperH;
  // Numerator extent, numerator count, denominator count, denominator extent of each candidate.
  struct Candidate {
    int64_t across;
    int64_t acrossCount;
    int64_t downCount;
    int64_t down;
  };
  const Candidate candidates[4] = {
      {availW - (r - 1) * gH, c, r, availH - (c - 1) * gV},
      {availW - (c - 1) * gH, r, c, availH - (r - 1) * gV},
      {availH - (r - 1) * gH, c, r, availW - (c - 1) * gV},
      {availH - (c - 1) * gH, r, c, availW - (r - 1) * gV},
  };
  int64_t aspect[4] = {};
  int chosen = 0;
  for (int i = 0; i < 4; ++i) {
    const Candidate& k = candidates[i];
    if (k.across <= 0 || k.down <= 0) return false;
    aspect[i] = 1000 * k.acrossCount * k.across / (k.downCount * k.down);
    if (std::llabs(aspect[i] - target) < std::llabs(aspect[chosen] - target)) chosen = i;
  }
  // The last two candidates lay the cells on the sheet turned a quarter from the job's: upright
  // for a landscape job, across for a portrait one.  A paper wider than long is wide upright, so
  // the turn follows the job's orientation, not the candidate.
  const bool unturned = chosen < 2;
  sheetOrientation_ = unturned ? jobOrientation_ % 180 : (jobOrientation_ + 90) % 180;
  rows_ = static_cast<int16_t>(chosen == 0 || chosen == 2 ? c : r);
  columns_ = static_cast<int16_t>(chosen == 0 || chosen == 2 ? r : c);
  int16_t a1 = unturned ? availH : availW;
  int16_t a2 = unturned ? availW : availH;
  a1 = static_cast<int16_t>(a1 - (rows_ - 1) * verticalGutter_);
  a2 = static_cast<int16_t>(a2 - (columns_ - 1) * horizontalGutter_);
  GReal s = target < aspect[chosen] ? (GReal(a1) / GReal(int32_t(rows_))) / GReal(paperH)
                                    : (GReal(a2) / GReal(int32_t(columns_))) / GReal(paperW);
  if (s < GReal(0)) s = GReal(0);
  layoutScale_ = GRealPoint(s, s);
  pageTransform_.SetScale(layoutScale_);
  return true;
}

bool GNupFilter::BuildCells() {
  cells_.clear();
  const int32_t paperW = layoutMedium_.GetPaperSize().x;
  const int32_t paperH = layoutMedium_.GetPaperSize().y;
  if (rows_ <= 0 || columns_ <= 0) return false;
  const int16_t width = static_cast<int16_t>(
      (paperW - (columns_ - 1) * horizontalGutter_ - leftMargin_ - rightMargin_) / columns_ - 2 * kCellInset);
  const int16_t height = static_cast<int16_t>(
      (paperH - (rows_ - 1) * verticalGutter_ - topMargin_ - bottomMargin_) / rows_ - 2 * kCellInset);
  if (width <= 0 || height <= 0) return false;
  auto cellAt = [&](int32_t row, int32_t column) {
    GNupCell cell;
    cell.x = Sum16(column * (width + horizontalGutter_), leftMargin_ + kCellInset);
    cell.y = Sum16(row * (height + verticalGutter_), topMargin_ + kCellInset);
    cell.width = width;
    cell.height = height;
    return cell;
  };
  const bool byColumns = pageOrder_ == 1 || pageOrder_ == 3;
  const bool fromRight = pageOrder_ == 2 || pageOrder_ == 3;
  // An order the settings do not define leaves no cell to place a page in.
  if (pageOrder_ < 0 || pageOrder_ > 3) return false;
  const int32_t outer = byColumns ? columns_ : rows_;
  const int32_t inner = byColumns ? rows_ : columns_;
  for (int32_t i = 0; i < outer; ++i) {
    for (int32_t j = 0; j < inner; ++j) {
      int32_t row = byColumns ? j : i;
      int32_t column = byColumns ? i : j;
      if (fromRight) column = columns_ - 1 - column;
      cells_.push_back(cellAt(row, column));
    }
  }
  return true;
}

GTransformAttribute GNupFilter::PlacePage(const GNupCell& cell, const GNupCell& page) {
  const int32_t a = NormalizeAngle(page.rotation);
  const bool quarter = a == 90 || a == 270;
  const GReal l(int32_t(quarter ? page.height : page.width));
  const GReal t(int32_t(quarter ? page.width : page.height));
  const GReal w(int32_t(cell.width));
  const GReal h(int32_t(cell.height));
  // A page of no size would scale without bound: it keeps its own size.
  GReal s(1);
  if (l > GReal(0) && t > GReal(0)) s = std::min(w / l, h / t);
  const GReal dx = (w - l * s) / GReal(2);
  const GReal dy = (h - t * s) / GReal(2);
  const GReal ox = GReal(int32_t(page.x)) * s;
  const GReal oy = GReal(int32_t(page.y)) * s;
  int32_t tx = cell.x + Truncate(dx + ox);
  int32_t ty = cell.y + Truncate(dy + oy);
  switch (a) {
    case 90:
      tx = cell.x + Truncate(dx + oy);
      ty = cell.y + cell.height - Truncate(dy + ox);
      break;
    case 180:
      tx = cell.x + cell.width - Truncate(dx + ox);
      ty = cell.y + cell.height - Truncate(dy + oy);
      break;
    case 270:
      tx = cell.x + cell.width - Truncate(dx + oy);
      ty = cell.y + Truncate(dy + ox);
      break;
    default:
      // Other angles do not come from the settings; they are placed as if unturned.
      break;
  }
  GPoint16 offset;
  offset.x = Sum16(tx, 0);
  offset.y = Sum16(ty, 0);
  return GTransformAttribute(static_cast<int16_t>(a), offset, GRealPoint(s, s));
}

GNupCell GNupFilter::PageRecord() const {
  GNupCell page;
  page.x = pageMedium_.GetPrintableOrigin().x;
  page.y = pageMedium_.GetPrintableOrigin().y;
  page.width = pageMedium_.GetPaperSize().x;
  page.height = pageMedium_.GetPaperSize().y;
  page.rotation = NormalizeAngle(pageOrientation_ - jobOrientation_ + 360);
  return page;
}

GRealPoint GNupFilter::GetPageScale(GAttributeComposite* jobSettings, GAttributeComposite* pageSettings,
                                    uint32_t pageNumber, int32_t& queryState) {
  if (queryState == 3) return GRealPoint(GReal(0), GReal(0));
  if (!configured_) Configure(jobSettings);
  if (pagesPerSheet_ == 1 || cells_.empty()) return GRealPoint(GReal(1), GReal(1));
  const GValueAttribute* orientation = SettingValue(pageSettings, keys::document::kOrientation);
  const int32_t degrees = orientation ? NormalizeAngle(orientation->GetValue()) : pageOrientation_;
  const GMedia* medium = pageSettings ? DynCast<GMedia>(pageSettings->FindByKey(keys::document::kMedium)) : nullptr;
  GMedia turned = medium ? *medium : pageMedium_;
  if (device_) static_cast<void>(device_->ReorientMedia(turned, degrees));
  GNupCell page;
  page.x = turned.GetPrintableOrigin().x;
  page.y = turned.GetPrintableOrigin().y;
  page.width = turned.GetPaperSize().x;
  page.height = turned.GetPaperSize().y;
  page.rotation = NormalizeAngle(degrees - jobOrientation_ + 360);
  // The device counts pages from 1 and page starts from 0; the cells are equal, so either
  // index gives the same scale.
  const GNupCell& cell = cells_[pageNumber % static_cast<uint32_t>(pagesPerSheet_) % cells_.size()];
  return PlacePage(cell, page).GetScale();
}

uint32_t GNupFilter::GetPageFlags() { return configured_ && pagesPerSheet_ != 1 ? kFrameFlags : 0; }

GCountedHandle GNupFilter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  switch (command->isA()) {
    case GDocumentStartId:
      StartDocument(*command);
      return OtherCommand(handle);
    case GPageStartId:
      return StartPage(*command);
    case GPageEndId:
      return EndPage(*command);
    case GDocumentEndId:
    case GManualDuplexFirstHalfId:
      if (pageCounter_ != 0) return CloseSheet(handle);
      return OtherCommand(handle);
    default:
      return OtherCommand(handle);
  }
}

void GNupFilter::StartDocument(GCommand& command) {
  device_ = static_cast<GDocumentStart&>(command).GetDevice();
  pageOpen_ = false;
  GAttributeComposite* settings = DynCast<GAttributeComposite>(command.GetAttributesPointer());
  if (!configured_) Configure(settings);
  if (!IsActive() || sheetOrientation_ == jobOrientation_ || !settings) return;
  // The binding edge swaps with the sheet.
  const GValueAttribute* duplex = SettingValue(settings, keys::document::kDuplex);
  if (!duplex || duplex->GetValue() == 0) return;
  const int16_t swapped = duplex->GetValue() == 1 ? 2 : 1;
  DestroyIfUnreferenced(settings->RemoveDescendantByKey(keys::document::kDuplex));
  settings->AddChild(new GValueAttribute(swapped, keys::document::kDuplex));
}

void GNupFilter::TakePageGeometry(const MPersistentObject* orientation, const MPersistentObject* medium) {
  if (const GValueAttribute* value = DynCast<GValueAttribute>(orientation)) {
    pageOrientation_ = NormalizeAngle(value->GetValue());
  }
  if (const GMedia* media = DynCast<GMedia>(medium)) {
    pageMedium_ = *media;
    if (device_) static_cast<void>(device_->ReorientMedia(pageMedium_, pageOrientation_));
  }
}

bool GNupFilter::BeginPlacing(const MPersistentObject* settings, size_t cell) {
  pageOpen_ = false;
  if (!IsActive() || cell >= cells_.size() || !settings) return false;
  const MPersistentObject* orientation = settings->FindByKey(keys::document::kOrientation);
  const MPersistentObject* medium = settings->FindByKey(keys::document::kMedium);
  if (!DynCast<GValueAttribute>(orientation) || !DynCast<GMedia>(medium)) return false;
  TakePageGeometry(orientation, medium);
  pageTransform_ = PlacePage(cells_[cell], PageRecord());
  pageOpen_ = true;
  return true;
}

GCountedHandle GNupFilter::StartPage(GCommand& command) {
  GCountedHandle held(command.DetachAttributes());
  GAttributeComposite* settings = DynCast<GAttributeComposite>(held.Get());
  if (settings) {
    MPersistentObject* orientation = settings->RemoveDescendantByKey(keys::document::kOrientation);
    MPersistentObject* medium = settings->RemoveDescendantByKey(keys::document::kMedium);
    TakePageGeometry(orientation, medium);
    DestroyIfUnreferenced(orientation);
    DestroyIfUnreferenced(medium);
  }
  const size_t index = static_cast<size_t>(pageCounter_ % pagesPerSheet_);
  const GNupCell cell = index < cells_.size() ? cells_[index] : GNupCell();
  pageTransform_ = PlacePage(cell, PageRecord());
  pageOpen_ = true;

  GCountedHandle kept(&command);
  if (index == 0) {
    if (settings) {
      settings->AddChild(new GValueAttribute(static_cast<int16_t>(sheetOrientation_), keys::document::kOrientation));
      if (!(pageMedium_.GetMediaType() == outputMedium_.GetMediaType())) {
        outputMedium_.SetMediaType(pageMedium_.GetMediaType());
      }
      // The sheet's medium goes down turned to the sheet: handed at the job's orientation, it
      // would give the printer a picture frame across the sheet's grain and cut off the cells
      // beyond it.
      GMedia* sheet = new GMedia(outputMedium_);
      sheet->SetKey(keys::document::kMedium);
      if (device_) static_cast<void>(device_->ReorientMedia(*sheet, sheetOrientation_));
      settings->AddChild(sheet);
    }
  } else {
    kept = GCountedHandle(new GNullCommand(0));
  }
  if (settings) {
    DestroyIfUnreferenced(settings->RemoveDescendantByClassId(GTransformAttributeId));
    static_cast<GCommand*>(kept.Get())->SetAttributes(settings);
  }
  GGraphicBundle* bundle = new GGraphicBundle;
  GTransformAttribute* placement = new GTransformAttribute(pageTransform_);
  placement->SetKey(keys::bundle::kTransform);
  bundle->AddChild(placement);
  GCommandComposite* result = new GCommandComposite;
  GCountedHandle answer(result);
  result->AddChild(kept.Get());
  result->AddChild(new GNullCommand(bundle, 0));
  return answer;
}

GCommand* GNupFilter::CellFrame(const GNupCell& cell) const {
  const int16_t ox = layoutMedium_.GetPrintableOrigin().x;
  const int16_t oy = layoutMedium_.GetPrintableOrigin().y;
  const int16_t paperW = layoutMedium_.GetPaperSize().x;
  const int16_t paperH = layoutMedium_.GetPaperSize().y;
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->AddChild(new GTransformAttribute(0, layoutMedium_.GetPrintableOrigin(), GRealPoint(GReal(1), GReal(1))));
  bundle->SetClip(new GClipToSingleRectangle(
      GRect{Sum16(-ox, 0), Sum16(-oy, 0), Sum16(paperW, -ox), Sum16(paperH, -oy)}, kClipInside, kClipFillWinding));
  bundle->SetFillMode(new GFillMode(0, 0));
  bundle->SetRasterOperation(new GRasterOperation(0xF0, 0, 0));
  bundle->SetBrush(new GNoBrush);
  GCommand* frame = nullptr;
  if (pageBorders_) {
    const GRect rectangle{Sum16(cell.x - 1, -ox), Sum16(cell.y - 1, -oy), Sum16(cell.x + cell.width + 1, -ox),
                          Sum16(cell.y + cell.height + 1, -oy)};
    frame = new GRectangleGraphic(rectangle);
    bundle->SetPen(new GPen(2, new GColorPaint(new GRGBColor(0, 0, 0, 255)), 0));
  } else {
    frame = new GNullCommand(0);
    bundle->SetPen(new GNoPen);
  }
  frame->SetAttributes(bundle);
  return frame;
}

GCountedHandle GNupFilter::EndPage(GCommand& command) {
  pageOpen_ = false;
  const size_t index = static_cast<size_t>(pageCounter_ % pagesPerSheet_);
  GCommandComposite* result = new GCommandComposite;
  GCountedHandle answer(result);
  result->AddChild(CellFrame(index < cells_.size() ? cells_[index] : GNupCell()));
  ++pageCounter_;
  if (pageCounter_ >= pagesPerSheet_) {
    pageCounter_ = 0;
    sheetEndSettings_.Reset();
    result->AddChild(&command);
    return answer;
  }
  GCountedHandle settings(command.DetachAttributes());
  sheetEndSettings_ = GCountedHandle(settings.IsNull() ? nullptr : settings.Get()->DeepCopy());
  result->AddChild(new GNullCommand(settings.Get(), 0));
  return answer;
}

GCountedHandle GNupFilter::ProcessComposite(GCountedHandle& handle) {
  // A placed page's file holds its drawings only, placed already: there is nothing to read.
  if (placedPages_.count(handle.Get()) != 0) return handle;
  return GPeripheral::ProcessComposite(handle);
}

GCountedHandle GNupFilter::CloseSheet(GCountedHandle& handle) {
  pageCounter_ = 0;
  GCommandComposite* result = new GCommandComposite;
  GCountedHandle answer(result);
  // Without the last page's settings the sheet's end would say nothing of its copies: a copies
  // filter downstream would list it the job's number of times while the printer, told by the
  // last page's settings, printed each of those again.
  GState* settings = DynCast<GState>(sheetEndSettings_.Get());
  result->AddChild(new GPageEnd(settings ? static_cast<GState*>(settings->DeepCopy()) : nullptr, 0));
  sheetEndSettings_.Reset();
  result->AddChild(handle.Get());
  return answer;
}

namespace {

// A picture on a reduced page needs no more pixels than its cell holds at the printer's
// resolution: sent at full size, four pictures a sheet cost four sheets of data and the
// printer throws most of it away.
bool ShrinkToCell(GRasterGraphic& raster, const GTransformAttribute& placement) {
  // A band of the page was drawn at the page's scale: it holds the cell's pixels already.
  if (raster.IsPreScaled()) return false;
  const float x = std::fabs(placement.GetScale().GetX().ToFloat());
  const float y = std::fabs(placement.GetScale().GetY().ToFloat());
  // (0, 0) is an unscaled page.
  if (x == 0.0f || y == 0.0f || (x >= 1.0f && y >= 1.0f)) return false;
  // Turned a quarter, the page's width lies along the sheet's height.
  const bool turned = placement.GetRotation() % 180 != 0;
  const GRealPoint scale = turned ? GRealPoint(GReal(std::max(x, y)), GReal(std::max(x, y))) : GRealPoint(x, y);
  return ShrinkToDevice(raster, scale);
}

}  // namespace

GCountedHandle GNupFilter::OtherCommand(GCountedHandle& handle) {
  GCommand* command = static_cast<GCommand*>(handle.Get());
  GCountedHandle held(command->DetachAttributes());
  MPersistentObject* attributes = held.Get();
  // Data passed through is drawn in the cell's placement like the page's own drawing, but it
  // brings no clip: without one it paints past its page into the neighbouring cells and the
  // sheet's margins.  It is clipped to its page as the device clips every drawing.
  const bool passedThrough = pageOpen_ && IsA<GPassThroughCommand>(command);
  if (passedThrough && !attributes) {
    attributes = new GGraphicBundle;
    held = GCountedHandle(attributes);
  }
  if (!attributes) return handle;
  if (passedThrough && !attributes->FindKindOf(GClipId)) attributes->AddChild(new GClipToPage(keys::bundle::kClip));
  MPersistentObject* own = attributes->RemoveDescendantByClassId(GTransformAttributeId);
  bool changed = false;
  GTransformAttribute placed = pageTransform_;
  if (const GTransformAttribute* transform = DynCast<GTransformAttribute>(own)) {
    GTransformAttribute* composed = new GTransformAttribute;
    if (placementOutermost_) {
      *composed = PlacedInside(pageTransform_, *transform);
    } else {
      GTransformAttribute::Compose(*composed, *transform, pageTransform_);
    }
    composed->SetKey(transform->GetKey());
    attributes->AddChild(composed);
    placed = *composed;
    changed = true;
  }
  DestroyIfUnreferenced(own);
  if (auto* raster = DynCast<GRasterGraphic>(command)) changed = ShrinkToCell(*raster, placed) || changed;
  const GPoint16 size = pageMedium_.GetPrintableSize();
  changed = ClipToPageArea(*attributes, GRect{0, 0, size.x, size.y}) || changed;
  command->SetAttributes(attributes);
  // Changed in place, the command says so: read from a page file (the booklet's pages), it is
  // a copy that only goes back into the file when it is marked.
  if (changed) command->SetModified(1);
  return handle;
}
