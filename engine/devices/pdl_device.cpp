// The PDL device: job set-up, the document, page, no-op and pass-through commands, and their
// way into the peripheral tree with the first error kept and the job aborted.
#include "engine/devices/pdl_device.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/class_ids.h"
#include "engine/core/counted.h"
#include "engine/core/document_channel.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/peripheral.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/installed_trays.h"
#include "engine/fonts/font_instance_cache.h"
#include "engine/fonts/ftdtabse.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/grey_selection.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/services/error_report.h"
#include "engine/services/osfactry.h"

#include <memory>
#include <new>
#include <string>

namespace {

// The document settings every page start carries.
constexpr int32_t kPageCopiedKeys[] = {keys::document::kOrientation, keys::document::kPaperCode,
                                       keys::document::kResolution, keys::document::kDuplex};
// The kind of the extra peripheral a job names (keys::job::kPeripheralKind) that stands for none.
constexpr int16_t kNoExtraPeripheral = 2;
// The grey conversion (keys::document::kGreyConversion) that takes the table converter.
constexpr int16_t kGreyConversionTables = 22;

// The back cover's mode (keys::document::kBackCover) that feeds it from the tray of
// keys::document::kBackCoverTray.
constexpr int16_t kCoverFromChosenTray = 2;

constexpr uint32_t kAppFlagNoSecondDownload = 0x800000;
constexpr uint32_t kAppFlagXlNoDownload = 0x8;

const GValueAttribute* ValueAt(const MPersistentObject* parent, int32_t key) {
  return parent ? DynCast<GValueAttribute>(parent->FindByKey(key)) : nullptr;
}

const GCapabilities* CapsAt(const MPersistentObject* parent, int32_t key) {
  return parent ? DynCast<GCapabilities>(parent->FindByKey(key)) : nullptr;
}

bool CapsLack(const GCapabilities* caps, uint32_t bit) { return caps && !caps->TestBit(bit); }

// Copies of the children of a settings item, in a state of the given key.
GState* StateFrom(const MPersistentObject* item, int32_t key) {
  GState* state = new GState(key);
  if (!item) return state;
  std::unique_ptr<MPersistentIterator> it(item->CreateIterator());
  while (it && it->Next()) {
    MPersistentObject* copy = it->Current()->DeepCopy();
    if (copy) state->AddChild(copy);
  }
  return state;
}

void SetValue(MPersistentObject* holder, int32_t key, int16_t value) {
  MPersistentObject* old = holder->RemoveDescendantByKey(key);
  if (old && old->GetReferenceCount() < 0) delete old;
  holder->AddChild(new GValueAttribute(value, key));
}

void AddCopy(MPersistentObject* state, const MPersistentObject* from, int32_t key) {
  MPersistentObject* found = from ? from->FindByKey(key) : nullptr;
  MPersistentObject* copy = found ? found->DeepCopy() : nullptr;
  if (!copy) return;
  MPersistentObject* old = state->RemoveDescendantByKey(key);
  if (old && old->GetReferenceCount() < 0) delete old;
  state->AddChild(copy);
}

void DeleteUnheld(MPersistentObject* object) {
  if (object && object->GetReferenceCount() < 0) delete object;
}

const GStringAttribute* TextAt(const MPersistentObject* parent, int32_t key) {
  return parent ? DynCast<GStringAttribute>(parent->FindByKey(key)) : nullptr;
}

// The code of the first error command in what the tree answered, depth first; 0 without one.
// The answer is looked at after every command, and mostly it is one command with no members
// (a drawing held answers a GNoCommand): no iterator is made for such a command.  A page file
// is asked through its index of records by class, opened only when it is not known to hold no
// error command: each held page would be opened again for every answer that carries it.
GStatus FirstError(MPersistentObject* object) {
  if (!object) return 0;
  if (const GErrorCommand* error = DynCast<GErrorCommand>(object)) {
    return error->GetCode() ? error->GetCode() : kStatusJobFailed;
  }
  if (GCommandCompositeOnDisk* page = DynCast<GCommandCompositeOnDisk>(object)) {
    if (page->HoldsNoErrorCommand()) return 0;
    const bool wasOpen = page->GetState() == 1;
    GCountedHandle error = page->HandleIfClassId(GErrorCommandId);
    if (!wasOpen) page->Close();
    return FirstError(error.Get());
  }
  // A command's members are those of a composite; any other command has none.
  if (IsA<GCommand>(object) && !object->IsComposite()) return 0;
  std::unique_ptr<MPersistentIterator> it(object->CreateIterator());
  while (it && it->Next()) {
    if (const GStatus status = FirstError(it->Current())) return status;
  }
  return 0;
}

GPlatformDevice* ResolvePdlDevice(GPdlDevice* device) { return device; }

struct ResolverInstaller {
  ResolverInstaller() { SetDocumentDeviceResolver(&ResolvePdlDevice); }
} resolverInstaller;

}  // namespace

GPdlDevice::GPdlDevice() : fontDatabase_(new (std::nothrow) GFontDatabase(this)) {
  if (GOSFactory* factory = GOSFactory::Instance()) fontCache_.reset(factory->CreateFontInstanceCache(this));
}

GPdlDevice::~GPdlDevice() = default;

MPersistentObject* GPdlDevice::JobItem(int32_t key) const {
  GAttributeComposite* settings = GetJobSettings();
  return settings ? settings->FindByKey(key) : nullptr;
}

void GPdlDevice::SetUpJob() {
  jobState_ = kJobNew;
  jobWord1_ = 0;
  jobWord2_ = 0;
  documentPending_ = 0;
  documentSent_ = 0;
  drawing_ = defaultDrawing_;

  const MPersistentObject* job = JobItem(keys::settings::kJobAttributes);
  const GValueAttribute* value = ValueAt(job, keys::document::kTrueTypeAsBitmaps);
  textMode_ = value && value->GetValue() == 1;
  value = ValueAt(job, keys::document::kAllTextBlack);
  allTextBlack_ = value && value->GetValue() == 1;

  GPeripheral* generator = FindPdlGenerator();
  isXL_ = generator && generator->IsKindOf(GTamselId);
  generatorClass_ = generator ? static_cast<int32_t>(generator->isA()) : 765;
  isPostScript_ = generator && generator->IsKindOf(GPostScriptId);
  codePage_ = 0x8000;
  passThrough_ = 0;

  MPersistentObject* printer = GetPrinterAttributes();
  const MPersistentObject* caps = printer ? printer->FindByKey(keys::printer::kCapabilitySets) : nullptr;
  if (CapsLack(CapsAt(caps, capabilities::kPassThroughSet), capabilities::kPassThroughRefused)) {
    passThrough_ = 1;
    if (isXL_) {
      GOSFactory* factory = GOSFactory::Instance();
      passThrough_ = factory && factory->GetPrinterDataInt(this, RWWString(u"PassThrough"), 0) != 0;
    }
  }

  tumbleMode_ = -1;
  secondDuplexMode_ = 0;
  if (isPostScript_) {
    value = ValueAt(job, keys::job::kTumbleMode);
    if (value) {
      textMode_ = 0;
      tumbleMode_ = 2;
      switch (value->GetValue()) {
        case 0: {
          const GValueAttribute* duplexDefault = ValueAt(printer, keys::printer::kPrinterValue958);
          tumbleMode_ = duplexDefault && duplexDefault->GetValue() != 0 ? 1 : 0;
        } break;
        case 1:
          tumbleMode_ = 1;
          textMode_ = 1;
          break;
        default:
          break;
      }
    }
    value = ValueAt(job, keys::job::kSecondDuplex);
    int16_t second = value ? value->GetValue() : 0;
    secondDuplexMode_ = (second == 1 || second == 2) ? second : 0;
  }

  const uint32_t flags = GetAppFlags();
  value = ValueAt(job, keys::document::kRenderMode);
  int16_t mode = value ? value->GetValue() : 0;
  if (mode != kRenderDirect && mode != kRenderBandWhenNeeded && mode != kRenderAlwaysBand) {
    mode = (flags & kAppFlagAlwaysBand)       ? kRenderAlwaysBand
           : (flags & kAppFlagBandWhenNeeded) ? kRenderBandWhenNeeded
                                              : kRenderDirect;
  }
  if (mode != kRenderAlwaysBand) {
    const GCapabilities* renderCaps = CapsAt(caps, capabilities::kPcl5eSet);
    if ((flags & kAppFlagNeedsCapability1) && CapsLack(renderCaps, capabilities::render::kFirstFlaggedFeature))
      mode = kRenderAlwaysBand;
    if ((flags & kAppFlagNeedsCapability2) && CapsLack(renderCaps, capabilities::render::kSecondFlaggedFeature))
      mode = kRenderAlwaysBand;
  }
  renderMode_ = mode;

  const GCapabilities* pageCaps = CapsAt(caps, capabilities::kPageFlagSet);
  if (pageCaps && pageCaps->TestBit(renderMode_ == kRenderDirect ? capabilities::kNoPageFlagDirect
                                                                 : capabilities::kNoPageFlagBanded)) {
    pageFlag_ = 0;
  } else {
    pageFlag_ = generator ? generator->QueryPageFlag() : 0;
  }

  colorMode_ = 0;
  value = ValueAt(job, keys::document::kColorMode);
  if (value) colorMode_ = value->GetValue() == 0 ? 1 : value->GetValue() == 3 ? 2 : 0;

  download1_ = 0;
  download2_ = 0;
  if (caps) {
    const GCapabilities* downloadCaps = CapsAt(caps, capabilities::kDownloadSet);
    download2_ = downloadCaps && downloadCaps->TestBit(capabilities::kSecondDownload);
    const GCapabilities* allowed = CapsAt(caps, capabilities::kDownloadAllowedSet);
    if (!allowed || !allowed->TestBit(capabilities::kDownloadAllowed) || IsBanding(0) ||
        ((flags & kAppFlagNoSecondDownload) && !download2_)) {
      download2_ = 0;
    } else {
      download1_ = 1;
    }
  }
  if (isXL_ && (flags & kAppFlagXlNoDownload)) download1_ = download2_ = 0;

  fontDownloadOption_ = 0;
  if ((flags & kAppFlagFontDownloadOption) && isPostScript_) {
    value = ValueAt(JobItem(keys::settings::kDocument), keys::document::kBooklet);
    const GValueAttribute* layout =
        ValueAt(JobSetting(keys::document::kPagesPerSheetGroup), keys::document::kPagesPerSheet);
    fontDownloadOption_ = value && value->GetValue() != 0 ? 1 : layout ? layout->GetValue() : 0;
  }
  ClearDrawingState();
}

void GPdlDevice::ClearDrawingState() {
  documentSettings_.Reset();
  bundle_.Reset();
  clip_.Reset();
  pathDepth_ = 0;
  openPath_.Reset();
  pathStack_.clear();
  saved_.clear();
  keptPathEscapes_ = PathEscapeState{};
}

GState* GPdlDevice::GetDocumentSettings() const { return DynCast<GState>(documentSettings_.Get()); }

void GPdlDevice::SelectGreyConverter(int32_t kind) {
  greyConverter_ = ChooseGreyConverter(kind, GetPrinterAttributes());
}

void* GPdlDevice::CreateWatermarkFont(const GWatermarkDescription&, GPoint16, int32_t*) { return nullptr; }

GCommand* GPdlDevice::MakeWatermarkGraphic(const RWWString&, void*, int32_t, const GRGBColor&, const GMedia&, int32_t) {
  return nullptr;
}

void GPdlDevice::ReleaseWatermarkFont(void** font) {
  if (font) *font = nullptr;
}

GStatus GPdlDevice::FlushFonts() {
  if (!fontDatabase_) return kStatusNoFontDatabase;
  fontDatabase_->ReleaseAll();
  return 0;
}

bool GPdlDevice::IsBanding(int strict) const {
  return renderMode_ == kRenderAlwaysBand || (renderMode_ == kRenderBandWhenNeeded && !strict);
}

GState* GPdlDevice::MakeDocumentSettings() {
  ApplyJobPageSettings();
  // An application's DEVMODE may name a tray of an accessory this printer does not have: the
  // pages are fed from what the printer has, and the user is told.
  GAttributeComposite* jobSettings = GetJobSettings();
  MPersistentObject* sources = jobSettings ? jobSettings->FindByKey(keys::settings::kJobAttributes) : nullptr;
  for (int32_t key : {keys::job::kSource, keys::job::kLaterSource}) {
    GValueAttribute* source = sources ? DynCast<GValueAttribute>(sources->FindByKey(key)) : nullptr;
    static_cast<void>(MoveFromUninstalledTray(GetPrinterAttributes(), source,
                                              key == keys::job::kSource ? "paper source" : "other pages' source",
                                              "pdldevice"));
  }
  // The back cover from a chosen tray is fed like a page: from a tray the printer has.
  MPersistentObject* document = jobSettings ? jobSettings->FindByKey(keys::settings::kDocument) : nullptr;
  const GValueAttribute* cover = ValueAt(document, keys::document::kBackCover);
  if (cover && cover->GetValue() == kCoverFromChosenTray) {
    static_cast<void>(MoveFromUninstalledTray(
        GetPrinterAttributes(),
        document ? DynCast<GValueAttribute>(document->FindByKey(keys::document::kBackCoverTray)) : nullptr,
        "back cover's tray", "pdldevice"));
  }
  GState* state = StateFrom(JobItem(keys::settings::kDocument), keys::peripheral::kDocumentState);
  // The extra PJL lines and the bytes written unchanged into the job are the installed
  // extensions' own, which add them to the document start; a DEVMODE comes with documents from
  // anywhere, and what it carries under these keys would go to the printer as commands.
  for (int32_t key : {keys::document::kPjlLines, keys::document::kRawJobStrings}) {
    while (MPersistentObject* carried = state->RemoveDescendantByKey(key)) DeleteUnheld(carried);
  }
  const MPersistentObject* job = JobItem(keys::settings::kJobAttributes);
  AddCopy(state, GetJobSettings(), keys::document::kEdgeToEdge);
  ApplyPaperStep(*state);
  const GValueAttribute* flag = ValueAt(state, keys::document::kFitToSize);
  if (flag && flag->GetValue() == 1)
    ReplaceByMedia(*state, keys::document::kFitPaperCode, keys::document::kFitTargetMedium, keys::document::kFitToSize,
                   false);
  flag = ValueAt(state, keys::document::kBooklet);
  if (flag && (flag->GetValue() == 1 || flag->GetValue() == 2)) KeepBookletToFedSheet(*state);
  if (flag && (flag->GetValue() == 1 || flag->GetValue() == 2)) {
    ReplaceByMedia(*state, keys::document::kBookletPaper, keys::document::kBookletMedium, keys::document::kBooklet,
                   fontDownloadOption_ != 0);
  }
  for (int32_t key : {keys::document::kTrueTypeAsBitmaps, keys::document::kColorMode, keys::document::kImageCompression,
                      keys::document::kCompressionMode})
    AddCopy(state, job, key);
  if (job && job->FindByKey(keys::document::kTintwise)) {
    for (int32_t key : {keys::document::kTintSelector, keys::document::kTintwise, keys::document::kRaisedTintwise,
                        keys::document::kPrinterCopies})
      AddCopy(state, job, key);
  }
  AddCopy(state, job, keys::document::kGreyConversion);
  const GValueAttribute* grey = ValueAt(job, keys::document::kGreyConversion);
  SelectGreyConverter(grey && grey->GetValue() == kGreyConversionTables ? kGrayConverterTables : kGrayConverterPlain);
  AddCopy(state, job, keys::document::kDitherId);
  if (isPostScript_) {
    namespace postscript = keys::postscript;
    for (int32_t key :
         {postscript::kHalftoneOff, postscript::kScreenAngle, postscript::kScreenFrequency, postscript::kBitmapFontMode,
          postscript::kTextDownloadMode, keys::document::kFirstMediaType, keys::document::kLaterMediaType})
      AddCopy(state, job, key);
  }
  DeleteUnheld(state->RemoveDescendantByKey(keys::job::kPeripheralSet));
  if (MPersistentObject* attributes = MakeJobAttributes()) state->AddChild(attributes);
  DeleteUnheld(state->RemoveDescendantByKey(keys::job::kSecondJobWord));
  state->AddChild(new GValueAttribute(static_cast<int16_t>(jobWord2_), keys::job::kSecondJobWord));
  return state;
}

MPersistentObject* GPdlDevice::MakeJobAttributes() {
  if (MPersistentObject* extra = MakeExtraPeripheral()) {
    extra->SetKey(keys::job::kPeripheralSet);
    return extra;
  }
  GAttributeComposite* attributes = new GAttributeComposite(keys::job::kPeripheralSet);
  attributes->AddChild(new GValueAttribute(kNoExtraPeripheral, keys::job::kPeripheralKind));
  return attributes;
}

MPersistentObject* GPdlDevice::MakeExtraPeripheral() {
  const MPersistentObject* job = JobItem(keys::settings::kJobAttributes);
  const MPersistentObject* request = job ? job->FindByKey(keys::job::kPeripheralSet) : nullptr;
  const GValueAttribute* kind = ValueAt(request, keys::job::kPeripheralKind);
  const GValueAttribute* source = ValueAt(request, keys::job::kPeripheralSource);
  const GStringAttribute* name = TextAt(request, keys::job::kPeripheralName);
  if (!kind || kind->GetValue() == kNoExtraPeripheral || !source || !name || name->GetValue().length() == 0) {
    return nullptr;
  }
  if (source->GetValue() != 0) return nullptr;
  const MPersistentObject* printerItem = JobItem(keys::settings::kPrinterOptions);
  const MPersistentObject* list = printerItem ? printerItem->FindByKey(keys::job::kStoredPeripherals) : nullptr;
  std::unique_ptr<MPersistentIterator> it(list ? list->CreateIterator() : nullptr);
  while (it && it->Next()) {
    MPersistentObject* entry = it->Current();
    const GStringAttribute* entryName =
        entry ? DynCast<GStringAttribute>(entry->FindByKey(keys::job::kStoredPeripheralName)) : nullptr;
    if (!entryName || entryName->GetValue() != name->GetValue()) continue;
    MPersistentObject* copy = entry->DeepCopy();
    if (!copy) return nullptr;
    AddCopy(copy, request, keys::job::kPeripheralKind);
    AddCopy(copy, request, keys::job::kPeripheralSource);
    return copy;
  }
  return nullptr;
}

void GPdlDevice::ApplyPageSettings(MPersistentObject* job, MPersistentObject* document, MPersistentObject* page,
                                   MPersistentObject* printerItem) {
  const GValueAttribute* copies = ValueAt(job, keys::job::kCopies);
  if (!copies || !document || !page) return;
  const int16_t count = copies->GetValue();
  AddCopy(document, job, keys::job::kCopies);
  const GValueAttribute* collate = ValueAt(printerItem, keys::options::kCollation);
  const GValueAttribute* requested = ValueAt(job, keys::job::kCollate);
  const GValueAttribute* forced = ValueAt(printerItem, keys::options::kForceDocumentCopies);
  const bool documentCopies = collate && collate->GetValue() == 1 &&
                              ((requested && requested->GetValue() == 1) || (forced && forced->GetValue() == 1));
  SetValue(document, keys::document::kPrinterCopies, documentCopies ? count : 1);
  SetValue(page, keys::page::kCopies, documentCopies ? 1 : count);
}

void GPdlDevice::ApplyJobPageSettings() {
  ApplyPageSettings(JobItem(keys::settings::kJobAttributes), JobItem(keys::settings::kDocument),
                    JobItem(keys::settings::kPage), JobItem(keys::settings::kPrinterOptions));
}

int16_t GPdlDevice::SetCopyCount(int16_t requested, int16_t* out) {
  int16_t count = requested < 0 ? 1 : requested;
  // The model stores the copy limit as a range (its maximum is the largest count); a plain
  // value under the same key is read as the limit too.
  MPersistentObject* printer = GetPrinterAttributes();
  MPersistentObject* limit = printer ? printer->FindByKey(keys::printer::kMaxCopies) : nullptr;
  if (const GRangeAttribute* range = DynCast<GRangeAttribute>(limit)) {
    if (count > range->GetMax()) count = range->GetMax();
  } else if (const GValueAttribute* maximum = DynCast<GValueAttribute>(limit)) {
    if (count > maximum->GetValue()) count = maximum->GetValue();
  }
  if (out) *out = count;
  MPersistentObject* job = JobItem(keys::settings::kJobAttributes);
  // The count is the job's copy count: kept under the collate key it would be read as a
  // request for printer-made copies, and the count itself would be lost.
  const GValueAttribute* previous = ValueAt(job, keys::job::kCopies);
  const int16_t answer = previous ? previous->GetValue() : 0;
  if (job) SetValue(job, keys::job::kCopies, count);
  ApplyJobPageSettings();
  return answer;
}

GDocumentStart* GPdlDevice::MakeDocumentStart(const RWWString& documentName, const RWWString& outputName) {
  scalePage_ = 0;
  pageCount_ = 0;
  GState* settings = MakeDocumentSettings();
  documentSettings_ = GCountedHandle(settings);
  return new GDocumentStart(documentName, outputName, this, settings);
}

GDocumentEnd* GPdlDevice::MakeDocumentEnd() { return new GDocumentEnd; }

GPageStart* GPdlDevice::MakePageStart() {
  ++pageCount_;
  GState* state = StateFrom(JobItem(keys::settings::kPage), keys::peripheral::kPageState);
  const MPersistentObject* documentItem = JobItem(keys::settings::kDocument);
  for (int32_t key : kPageCopiedKeys) AddCopy(state, documentItem, key);
  // The printer duplexes as the document start went out: a page filter may have changed the
  // binding edge there (manual duplex turns it off, N-up swaps it), and a page start carrying
  // the job's own edge would have the printer turn sheets it must not.
  AddCopy(state, GetDocumentSettings(), keys::document::kDuplex);
  const MPersistentObject* job = JobItem(keys::settings::kJobAttributes);
  // When the first page has a source of its own, the later pages take the other pages' source.
  const GValueAttribute* ownPaper = ValueAt(job, keys::job::kOwnFirstPageSource);
  if (pageCount_ < 2 || !ownPaper || ownPaper->GetValue() != 1 || firstPage_ != 0) {
    AddCopy(state, job, keys::job::kSource);
  } else if (MPersistentObject* firstPaper = job->FindByKey(keys::job::kLaterSource)) {
    MPersistentObject* copy = firstPaper->DeepCopy();
    if (copy) {
      copy->SetKey(keys::job::kSource);
      MPersistentObject* old = state->RemoveDescendantByKey(keys::job::kSource);
      if (old && old->GetReferenceCount() < 0) delete old;
      state->AddChild(copy);
    }
  }
  ApplyPaperStep(*state);
  scaledPage_ = 0;
  if (pageFlag_) TakePageScale(*state);
  return new GPageStart(state, 0);
}

GPageEnd* GPdlDevice::MakePageEnd() {
  GState* state = new GState(keys::peripheral::kPageState);
  AddCopy(state, JobItem(keys::settings::kPage), keys::page::kCopies);
  if (pageFlag_) scalePage_ = 0;
  codePage_ = 0x8000;
  return new GPageEnd(state, 0);
}

GStatus GPdlDevice::EnsurePageStarted() {
  if (pageReady_ != 1) return 0;
  GStatus status = SendCommand(MakePageStart());
  pageReady_ = 0;
  inPage_ = 1;
  return status;
}

GStatus GPdlDevice::ExecuteCommand(GCommand* command) {
  GStatus status = CheckStatus();
  if (status == 0) status = EnsurePageStarted();
  if (status != 0) {
    if (command && command->GetReferenceCount() < 0) delete command;
    return status;
  }
  return SendCommand(command);
}

void GPdlDevice::AbortJob(GStatus code) {
  if (firstError_ == 0) firstError_ = code;
  // The abort goes straight to the tree; raw bytes still held would otherwise come out at the
  // start of the next job.
  delegates_.Discard();
  GPeripheral* tree = GetPeripheralTree();
  if (tree) {
    GJobAbort* abort = new GJobAbort;
    GCountedHandle held(abort);
    GCountedHandle answer(tree->ProcessCommand(abort));
  }
  jobState_ = kJobFailed;
}

GStatus GPdlDevice::SendCommand(GCommand* command) {
  if (!command) return kStatusJobFailed;
  GCountedHandle held(command);
  // Every command first lets the held raw bytes out ahead of it, except an abort: the job is
  // given up, and its bytes with it.
  GStatus status = 0;
  if (IsA<GJobAbort>(command)) {
    delegates_.Discard();
  } else {
    status = delegates_.PreSend(command);
  }
  if (status != 0) return status;
  GPeripheral* tree = GetPeripheralTree();
  if (!tree) {
    AbortJob(kStatusJobFailed);
    return kStatusJobFailed;
  }
  treeUsed_ = 1;
  GCountedHandle answer(tree->ProcessCommand(command));
  status = FirstError(answer.Get());
  if (status == 0) return 0;
  AbortJob(status);
  return status;
}

GStatus GPdlDevice::SendDocumentStart() {
  if (!documentPending_) {
    jobState_ = kJobFailed;
    return kStatusJobFailed;
  }
  GPeripheral* tree = GetPeripheralTree();
  if (treeUsed_ && tree) tree->Reset();
  // Bytes left held by an earlier job belong to no document of this one.
  delegates_.Discard();
  GStatus status = SendCommand(MakeDocumentStart(documentName_, outputName_));
  if (status != 0) jobState_ = kJobFailed;
  documentPending_ = 0;
  documentSent_ = 1;
  return status;
}

GStatus GPdlDevice::SendNoCommand() {
  if (!pageFlag_ || scalePage_ == pageCount_) return 0;
  return ExecuteCommand(new GNoCommand);
}

GStatus GPdlDevice::MakePassThroughCommand(const uint8_t* data, uint16_t length, int32_t target, int ownBundle,
                                           int remember, int direct) {
  GPassThroughCommand* command = new GPassThroughCommand(data, length, static_cast<RWClassID>(target));
  if (ownBundle) {
    GGraphicBundle* bundle = new GGraphicBundle;
    bundle->AddChild(new GValueAttribute(1, 0));
    command->SetAttributes(bundle);
  }
  if (remember) delegates_.SetToken(command);
  if (isPostScript_ && !direct) return SendCommand(command);
  return ExecuteCommand(command);
}

GStatus GPdlDevice::FinishDocument() {
  GStatus status = 0;
  if (documentSent_) {
    if (jobState_ == kJobFailed) {
      status = firstError_;
    } else {
      if (inPage_) status = SendCommand(MakePageEnd());
      if (status == 0) status = SendCommand(MakeDocumentEnd());
    }
  }
  inPage_ = 0;
  pageReady_ = 0;
  documentPending_ = 0;
  documentSent_ = 0;
  if (jobState_ != kJobFailed) jobState_ = kJobIdle;
  return status;
}

void GPdlDevice::AfterReset() {
  GAttributeComposite* settings = GetJobSettings();
  GAttributeComposite* devmode = GetDevModeSettings();
  if (!settings || !devmode) return;
  for (int32_t key : {keys::settings::kDocument, keys::settings::kPage, keys::settings::kJobAttributes}) {
    DeleteUnheld(settings->RemoveDescendantByKey(key));
    const MPersistentObject* item = devmode->FindByKey(key);
    if (MPersistentObject* copy = item ? item->DeepCopy() : nullptr) settings->AddChild(copy);
  }
  ApplyJobPageSettings();
}

void GPdlDevice::Invalidate(const GPrinterIdentity& identity) {
  GDevice::Invalidate(identity);
  aborted_ = 0;
  firstPage_ = 0;
  GPeripheral* tree = GetPeripheralTree();
  if (treeUsed_ && tree) tree->Reset();
  treeUsed_ = 0;
  // The reused device prints its next job as a new device would: its fonts numbered from 1 and
  // its soft fonts named from 0.  Numbers that ran on from the device's last job would make a
  // job's bytes depend on which printer, on which thread, had the device before it.
  if (fontCache_) {
    fontCache_->Clear();
    fontCache_->ResetFontNumber();
  }
  if (GPdlGenerator* generator = DynCast<GPdlGenerator>(FindPdlGenerator())) generator->RestartFontCounters();
  SetUpJob();
  documentPending_ = 0;
  documentSent_ = 0;
  documentName_ = RWWString();
  outputName_ = RWWString();
  pageFlag_ = 0;
  colorMode_ = 0;
  firstError_ = 0;
  scaledPage_ = 0;
  pageScale_ = GRealPoint(GReal(1), GReal(1));
  documentSettings_.Reset();
  // The old database is reset (its files deleted) while the device can still name its id.
  if (fontDatabase_) fontDatabase_->Reset();
  fontDatabase_.reset(new (std::nothrow) GFontDatabase(this));
}

void GPdlDevice::ResetJobState() {
  jobState_ = kJobNew;
  jobWord1_ = 0;
  jobWord2_ = 0;
  firstError_ = 0;
  for (GCountedHandle& slot : slots_) slot.Reset();
  if (fontCache_) fontCache_->Clear();
  if (fontDatabase_) fontDatabase_->Reset();
  fontDatabase_.reset();
  documentSettings_.Reset();
  missingPapers_.clear();
}
