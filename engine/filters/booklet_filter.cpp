// The booklet filter: activation, the blank pages that fill the last sheet and the pages listed
// sheet by sheet.
#include "engine/filters/booklet_filter.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/command_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/spooling_lock.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/filters/nup_filter.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/graphic.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/text_graphic.h"

TRV_DEFINE_CLASS(GBookletFilter, GPeripheral);

namespace {

constexpr int32_t kVersion = 1;
constexpr uint32_t kBookletEffects = 62;
// The sheet order (keys::document::kBookletSheetOrder) that prints the innermost sheet first.
constexpr int16_t kInnermostFirst = 1;
constexpr int16_t kFrontFirstBinding = 2;
constexpr int16_t kShortEdgeDuplex = 2;
// The query state after which the scaling filters answer (0, 0).
constexpr int32_t kScaleAnswered = 3;

// Puts an attribute in place of the settings' attribute of the same key.
void Put(MPersistentObject& settings, MPersistentObject* attribute) {
  DestroyIfUnreferenced(settings.RemoveDescendantByKey(attribute->GetKey()));
  settings.AddChild(attribute);
}

}  // namespace

GMedia GBookletFilter::SheetMedium(const GMedia& sheet, int32_t orientation) {
  if (orientation == sheet.GetOrientation()) return sheet;
  GPoint16 paper = sheet.GetPaperSize();
  GPoint16 printable = sheet.GetPrintableSize();
  GPoint16 origin = sheet.GetPrintableOrigin();
  if ((orientation - sheet.GetOrientation()) % 180 != 0) {
    std::swap(paper.x, paper.y);
    std::swap(printable.x, printable.y);
    std::swap(origin.x, origin.y);
  }
  return GMedia(RWCString(), paper, printable, origin, sheet.GetOrientation(), sheet.GetPaperId(),
                sheet.GetResolutionX(), sheet.GetResolutionY(), keys::printer::kMedia);
}

void GBookletFilter::ChangeDocumentSettings(MPersistentObject& settings) {
  GAttributeComposite* group = new GAttributeComposite(keys::document::kPagesPerSheetGroup);
  group->AddChild(new GValueAttribute(2, keys::document::kPagesPerSheet));
  group->AddChild(new GValueAttribute(0, keys::document::kPageOrder));
  group->AddChild(new GValueAttribute(0, keys::document::kPageBorders));
  Put(settings, group);
  Put(settings, new GValueAttribute(kShortEdgeDuplex, keys::document::kDuplex));
  const GMedia* page = DynCast<GMedia>(settings.FindByKey(keys::document::kMedium));
  const GMedia* sheet = DynCast<GMedia>(settings.FindByKey(keys::document::kBookletMedium));
  if (!page || !sheet) return;
  const GValueAttribute* orientation = SettingValue(&settings, keys::document::kOrientation);
  GMedia* medium = new GMedia(SheetMedium(*sheet, orientation ? orientation->GetValue() : 0));
  medium->SetMediaType(page->GetMediaType());
  medium->SetKey(keys::document::kMedium);
  Put(settings, medium);
}

GBookletFilter::GBookletFilter(const RWCString& name, int32_t key) : GSpoolingFilter(name, key, ".pg", ".fnt") {}

GBookletFilter::GBookletFilter(const GBookletFilter& other) : GSpoolingFilter(other) {}

GBookletFilter::~GBookletFilter() { LetGoOfLock(); }

GBookletFilter::PageSource GBookletFilter::SourceOf(GCommand& page) {
  PageSource source;
  GCountedHandle start = FindPageStart(page);
  const MPersistentObject* settings =
      start.IsNull() ? nullptr : static_cast<GCommand*>(start.Get())->GetAttributesPointer();
  if (const GValueAttribute* tray = SettingValue(settings, keys::job::kSource)) source.tray = tray->GetValue();
  if (const GMedia* medium = settings ? DynCast<GMedia>(settings->FindByKey(keys::document::kMedium)) : nullptr) {
    source.mediaType = medium->GetMediaType();
  }
  return source;
}

bool GBookletFilter::IsSpooledPage(const GCommand& page) {
  // The search stops at the page file: it finds itself without reading the file.
  return page.FindKindOf(GCommandCompositeOnDiskId) != nullptr;
}

void GBookletFilter::ListSpooledPage(const GCountedHandle& page) {
  GCommandComposite* listed = new GCommandComposite;
  GCountedHandle held(listed);
  if (!heldStart_.IsNull()) listed->AddChild(heldStart_.Get());
  listed->AddChild(page.Get());
  if (!heldEnd_.IsNull()) listed->AddChild(heldEnd_.Get());
  heldStart_.Reset();
  heldEnd_.Reset();
  ListPage(held);
}

void GBookletFilter::SetSource(GCommand& page, int16_t tray, const RWCString& mediaType) {
  const bool blank = !IsSpooledPage(page);
  GCountedHandle start = FindPageStart(page);
  MPersistentObject* settings = start.IsNull() ? nullptr : static_cast<GCommand*>(start.Get())->GetAttributesPointer();
  if (!settings) return;
  if (auto* own = DynCast<GValueAttribute>(settings->FindByKey(keys::job::kSource))) {
    own->SetValue(tray);
  } else if (blank) {
    settings->AddChild(new GValueAttribute(tray, keys::job::kSource));
  }
  if (auto* medium = DynCast<GMedia>(settings->FindByKey(keys::document::kMedium))) medium->SetMediaType(mediaType);
  PutPageStartBack(page, start);
}

void GBookletFilter::MatchCoverSheet() {
  const std::vector<GCountedHandle>& pages = GetPageList();
  const size_t n = pages.size();
  if (n < 4) return;
  auto command = [&pages](size_t position) -> GCommand& { return *static_cast<GCommand*>(pages[position - 1].Get()); };
  auto isFile = [&command](size_t position) { return IsSpooledPage(command(position)); };
  // Pages 1 and 2 share the outside of the cover sheet with n and n - 1.
  if (!isFile(1)) return;
  const PageSource cover = SourceOf(command(1));
  PageSource body = cover;
  SetSource(command(n), cover.tray, cover.mediaType);
  if (isFile(2)) body = SourceOf(command(2));
  const bool differs = body.tray != cover.tray || !(body.mediaType == cover.mediaType);
  if (differs) SetSource(command(2), cover.tray, cover.mediaType);
  SetSource(command(n - 1), cover.tray, cover.mediaType);
  // The next sheet's outside pages carry on with page 2's tray and paper.  Printed outermost
  // first, that sheet follows the cover at once and its page n - 2 always takes the body's
  // source; printed innermost first, it does so only where the cover's source differs.
  if (n < 8) return;
  const bool innermostFirst = sheetOrder_ == 1;
  if (innermostFirst && !differs) return;
  if (differs && isFile(3)) SetSource(command(3), body.tray, body.mediaType);
  SetSource(command(n - 2), body.tray, body.mediaType);
}

void GBookletFilter::Reset() {
  GSpoolingFilter::Reset();
  LetGoOfLock();
  innerFilter_.Reset();
}

GCountedHandle GBookletFilter::ExecuteCommand(GCountedHandle& handle) {
  // The filter's own spooling does not wait for the hold it keeps.
  SpoolingLockActor acting(this);
  const RWClassID id = handle.IsNull() ? 0 : handle->isA();
  if (id == GDocumentStartId) firstHalf_ = 0;
  if (id == GManualDuplexFirstHalfId) firstHalf_ = 1;
  // The booklet ended with the first half; the document end closes the job behind it.
  if (id == GDocumentEndId && firstHalf_) return handle;
  // A drawing goes into the page file placed in its cell already, as the imposition would
  // place it when it read the page back.
  if (placing_ && IsA<GCommand>(handle.Get()) && IsSpooled(*static_cast<GCommand*>(handle.Get())) &&
      !IsA<GDownloadFace>(handle.Get())) {
    Placer()->PlaceDrawing(handle);
  }
  return GSpoolingFilter::ExecuteCommand(handle);
}

bool GBookletFilter::IsSpooled(const GCommand& command) const {
  // Null commands are kept too: the N-up, fit and scale filters upstream hand each page's
  // placement over in them, and the inner filter composes it with the booklet's own, so that a
  // sheet of several pages lands whole in its half of the booklet sheet.
  return IsA<GGraphic>(&command) || IsA<GPassThroughCommand>(&command) || command.isA() == GNullCommandId ||
         command.isA() == GDownloadFaceId;
}

GNupFilter* GBookletFilter::MakeInnerFilter(GPdlDevice* device) {
  GNupFilter* filter = new GNupFilter(RWCString(InnerFilterName()), new GState(keys::peripheral::kDefaultState),
                                      new GConfiguration(keys::peripheral::kConfiguration), GNupFilterId, device);
  // The pages come placed by the stages before the booklet (in an N-up sheet's cell, scaled,
  // fitted); the booklet's cell takes each of them whole.
  filter->SetPlacementOutermost(true);
  return filter;
}

GNupFilter* GBookletFilter::GetInnerFilter() const { return static_cast<GNupFilter*>(innerFilter_.Get()); }

GNupFilter* GBookletFilter::Placer() {
  if (placer_.IsNull()) {
    GAttributeComposite* job = DynCast<GAttributeComposite>(jobSettings_.Get());
    if (!job) return nullptr;
    GNupFilter* placer = MakeInnerFilter(GetDevice());
    placer_ = GCountedHandle(placer);
    // The same settings and device as the inner filter's: the same cells and placements.
    placer->Configure(job);
  }
  return static_cast<GNupFilter*>(placer_.Get());
}

GNupFilter& GBookletFilter::InnerFilter() {
  if (innerFilter_.IsNull()) innerFilter_ = GCountedHandle(MakeInnerFilter(GetDevice()));
  return *GetInnerFilter();
}

GRealPoint GBookletFilter::GetPageScale(GAttributeComposite*, GAttributeComposite* pageSettings, uint32_t pageNumber,
                                        int32_t& queryState) {
  GAttributeComposite* job = DynCast<GAttributeComposite>(jobSettings_.Get());
  if (queryState == kScaleAnswered || !job) return GRealPoint(GReal(0), GReal(0));
  const GRealPoint scale = InnerFilter().GetPageScale(job, pageSettings, pageNumber, queryState);
  queryState = kScaleAnswered;
  return scale;
}

void GBookletFilter::LetGoOfLock() {
  if (!holdsLock_) return;
  holdsLock_ = false;
  ReleaseSpoolingLockFor(this);
}

RWspace GBookletFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 4; }

template <class Stream>
void GBookletFilter::RestoreFields(Stream& stream) {
  // Nothing follows the version; another version has nothing to skip either.
  (void)ReadVersion(stream, kVersion);
}

void GBookletFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << kVersion;
}

void GBookletFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << kVersion;
}

void GBookletFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GBookletFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

size_t GBookletFilter::CellOf(uint32_t number, int16_t binding) {
  const bool odd = number % 2 == 1;
  return (binding == kFrontFirstBinding) == odd ? 0 : 1;
}

std::vector<uint32_t> GBookletFilter::SheetOrder(uint32_t pages, int16_t binding, int16_t sheetOrder) {
  std::vector<uint32_t> order;
  const uint32_t sheets = pages / 4;
  order.reserve(sheets * 4);
  for (uint32_t step = 0; step < sheets; ++step) {
    const uint32_t k = sheetOrder == kInnermostFirst ? sheets - 1 - step : step;
    const uint32_t front = 2 * k + 1;
    const uint32_t back = pages - 2 * k;
    if (binding == kFrontFirstBinding) {
      order.insert(order.end(), {front, back, back - 1, front + 1});
    } else {
      order.insert(order.end(), {back, front, front + 1, back - 1});
    }
  }
  return order;
}

GStatus GBookletFilter::StartDocument(GDocumentStart* command) {
  const MPersistentObject* settings = command ? command->GetAttributesPointer() : nullptr;
  if (!settings) return kStatusOk;
  GPdlDevice* device = command->GetDevice();
  const GValueAttribute* binding = SettingValue(settings, keys::document::kBooklet);
  if (!binding || binding->GetValue() == 0 || (device && device->GetTumbleFlip() != 0)) {
    Deactivate();
    return kStatusOk;
  }
  binding_ = binding->GetValue();
  if (binding_ > 0) effectFlags_ = kBookletEffects;
  const GValueAttribute* sheetOrder = SettingValue(settings, keys::document::kBookletSheetOrder);
  sheetOrder_ = sheetOrder ? sheetOrder->GetValue() : 0;
  Activate();
  SetCollecting(1);
  firstPageSettings_.Reset();
  // An inner filter a scale query made for an earlier document was laid out for that one.
  innerFilter_.Reset();
  placer_.Reset();
  placing_ = false;
  placedPages_.clear();
  ChangeDocumentSettings(*command->GetAttributesPointer());
  jobSettings_ = GCountedHandle(command->GetAttributesPointer()->DeepCopy());
  documentStart_ = GCountedHandle(command);
  OpenSpool(*command);
  return kStatusOk;
}

GStatus GBookletFilter::StartPage(GPageStart* command) {
  if (!command) return kStatusOk;
  const uint32_t number = GetPageCounter() + 1;
  if (number == 1) {
    const MPersistentObject* settings = command->GetAttributesPointer();
    if (settings) firstPageSettings_ = GCountedHandle(settings->DeepCopy());
  }
  SetPageCounter(number);
  // Held until the page end: no other job names or writes spool files while a booklet page
  // is drawn.  The hold is the filter's, not the thread's: the page end may come on another.
  if (!holdsLock_) {
    HoldSpoolingLockFor(this);
    holdsLock_ = true;
  }
  const GStatus status = SpoolPageStart(*command, number);
  if (status != kStatusOk) {
    LetGoOfLock();
    return status;
  }
  // Kept beyond this call, it holds nothing of the caller's.
  command->Prepare();
  heldStart_ = GCountedHandle(command);
  GNupFilter* placer = Placer();
  placing_ = placer && placer->BeginPlacing(command->GetAttributesPointer(), CellOf(number, binding_));
  return status;
}

GStatus GBookletFilter::EndPage(GPageEnd* command) {
  if (!command) return kStatusOk;
  GCountedHandle page(GetCurrentPageFile());
  const bool placed = placing_ && !page.IsNull();
  placing_ = false;
  if (auto* placer = static_cast<GNupFilter*>(placer_.Get())) placer->EndPlacing();
  command->Prepare();
  heldEnd_ = GCountedHandle(command);
  const GStatus status = SpoolPageEnd(*command);
  heldStart_.Reset();
  heldEnd_.Reset();
  if (status == kStatusOk && placed) placedPages_.push_back(page);
  LetGoOfLock();
  return status;
}

GStatus GBookletFilter::EndDocument(GDocumentEnd* command) { return Finish(command); }

GStatus GBookletFilter::EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) { return Finish(command); }

GStatus GBookletFilter::Finish(GCommand* closing) {
  // A page left open when the document ends is drawn no more.
  LetGoOfLock();
  if (!GetDocumentComposite()) return kStatusOk;
  while (GetPageCounter() % 4 != 0) {
    ListPage(MakeBlankPage(firstPageSettings_.Get()));
    SetPageCounter(GetPageCounter() + 1);
  }
  firstPageSettings_.Reset();
  MatchCoverSheet();
  const std::vector<GCountedHandle>& pages = GetPageList();
  for (uint32_t position : SheetOrder(static_cast<uint32_t>(pages.size()), binding_, sheetOrder_)) {
    AddToDocument(pages[position - 1].Get());
  }
  AddToDocument(closing);
  // The inner filter imposes the pages two by two in the order they stand; the composite stays
  // the same, its members replaced.  Of a page whose drawings were placed as they were
  // spooled it takes the page start and end only, which are in memory.
  GCountedHandle composite(GetDocumentComposite());
  GNupFilter& inner = InnerFilter();
  for (const GCountedHandle& page : placedPages_) inner.MarkPlaced(page.Get());
  GCountedHandle imposed(inner.ProcessCommand(static_cast<GCommand*>(composite.Get())));
  innerFilter_.Reset();
  placer_.Reset();
  placedPages_.clear();
  // The pages-per-sheet group was the booklet's own; no later stage may impose by it.
  GCommand* start = static_cast<GCommand*>(documentStart_.Get());
  if (MPersistentObject* settings = start ? start->GetAttributesPointer() : nullptr) {
    DestroyIfUnreferenced(settings->RemoveDescendantByKey(keys::document::kPagesPerSheetGroup));
  }
  documentStart_.Reset();
  if (const GErrorCommand* error = DynCast<GErrorCommand>(imposed.Get())) {
    // The document ends with the inner filter's error, and nothing of it is kept.
    const GStatus code = error->GetCode() != kStatusOk ? error->GetCode() : kStatusDiskFull;
    CleanUp();
    return code;
  }
  ForgetDevice();
  ClearPageList();
  SetCollecting(0);
  return kStatusOk;
}

GStatus GBookletFilter::AbortJob(GJobAbort*) {
  CleanUp();
  LetGoOfLock();
  return kStatusOk;
}

void GBookletFilter::ResetSpoolState() {
  firstPageSettings_.Reset();
  jobSettings_.Reset();
  documentStart_.Reset();
  innerFilter_.Reset();
  placer_.Reset();
  placing_ = false;
  placedPages_.clear();
  heldStart_.Reset();
  heldEnd_.Reset();
  LetGoOfLock();
  binding_ = 0;
  sheetOrder_ = 0;
}
