// The PostScript generator's job and page commands: document start (the job values into the
// writer), page start (features, medium, snippets, the document header on the first page, the
// page set-up), page and document end, abort, pass-through data and the header download.
#include "engine/postscript/postscript.h"

#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/media_unit.h"
#include "engine/core/page_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/pjl_text.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/transform.h"
#include "engine/postscript/postscript_downloaded_font.h"
#include "engine/postscript/pslib_document.h"
#include "engine/postscript/pslib_page_device.h"
#include "engine/postscript/pslib_procset.h"
#include "engine/services/output_channel.h"

#include <string>
#include <utility>

namespace {

// Every attribute of the graphics state but the page's placement goes out again before the next
// mark, even one equal to what was sent last: the printer's procset state is no longer what was
// sent.
void ResendGraphicsState(GState* graphics) {
  if (!graphics) return;
  for (uint32_t i = 0; i < graphics->Children().Count(); ++i) {
    GAttribute* child = graphics->AttributeAt(i);
    if (child && child->isA() != GTransformAttributeId) child->SetChanged(1);
  }
}

using namespace keys;

constexpr int16_t kDefaultResolution = 600;
constexpr int32_t kLetterWidthPoints = 612;
constexpr int32_t kLetterHeightPoints = 792;
// Paper codes from here on are the user's own sizes, which the printer does not know.
constexpr int32_t kFirstCustomPaper = 0x4000;
// Item 304 values that take the per-kind settings from item 208 instead of 295.
constexpr int32_t kTintwiseFirstPageOverride = 10;
constexpr int32_t kTintwiseLaterPageOverride = 9;

const char kNegativeSetup1[] = "<< /CMYKInkSet 0 >> setpagedevice";
const char kNegativeSetup2[] = "<< /SpotColorMatching false >> setpagedevice";

// The value the association list gives the key value.
bool associated(const MPersistentObject* list, int32_t wanted, int32_t* value) {
  const MPersistentComposite* composite = DynCast<MPersistentComposite>(list);
  if (!composite) return false;
  for (uint32_t i = 0; i < composite->GetCount(); ++i) {
    const MPersistentAssociation* association = DynCast<MPersistentAssociation>(composite->ChildAt(i));
    int32_t key = 0;
    if (association && NumberOfValueAttribute(association->GetKeyObject(), &key) && key == wanted)
      return NumberOfValueAttribute(association->GetValueObject(), value);
  }
  return false;
}

// Whether the printer's paper list holds the paper: as the key of an association or as a plain
// value.
bool listsPaper(const MPersistentObject* list, int32_t paper) {
  const MPersistentComposite* composite = DynCast<MPersistentComposite>(list);
  if (!composite) return false;
  for (uint32_t i = 0; i < composite->GetCount(); ++i) {
    const MPersistentObject* entry = composite->ChildAt(i);
    if (const MPersistentAssociation* association = DynCast<MPersistentAssociation>(entry))
      entry = association->GetKeyObject();
    int32_t value = 0;
    if (NumberOfValueAttribute(entry, &value) && value == paper) return true;
  }
  return false;
}

uint16_t pointsOf(int32_t dots, uint16_t resolution) {
  if (resolution == 0 || dots <= 0) return 0;
  return uint16_t(double(dots) * 72 / resolution + 0.5);
}

}  // namespace

void GPostScript::WriteText(const PsText& text) {
  if (text.length != 0) PslibWriteBytes(*writer_, text.bytes, int32_t(text.length));
}

void GPostScript::ReadDocumentSettings(GDocumentStart* command, GState* document) {
  PslibWriter& writer = *writer_;
  const GPdlDevice* device = command->GetDevice();
  const uint32_t appFlags = device ? device->GetAppFlags() : 0;
  isolatePassThrough_ = (appFlags & kPsAppFlagIsolatePassThrough) != 0;
  alternateFontMode_ = UsesAlternateFonts(appFlags);

  applicationMode_ = NumberSettingOr(document, postscript::kApplicationMode, 0);
  if (applicationMode_ == 0) {
    writer.title = RWCString(PrintableJobName(command->GetDocumentName()));
    PslibSetDeferredMediaSelection(writer, 1);
  }

  int32_t value = 0;
  if (NumberSetting(document, postscript::kErrorHandler, &value)) {
    writer.errorHandler = value == 1;
    writer.levelCheckPending = true;
  }
  if (NumberSetting(document, document::kColorMode, &value)) {
    writer.cmyk = value == 0;
    colour_ = value == 0;
  }
  const GCountedHandle configuration(GetConfiguration());
  if (NumberSetting(document, document::kFirstMediaType, &value)) {
    writer.setupString1 = GetAttributeEntryString(generator::kPsSetupStrings1, configuration, value);
    writer.setupString1Pending = true;
  }
  if (NumberSetting(document, document::kLaterMediaType, &value)) {
    writer.setupString2 = GetAttributeEntryString(generator::kPsSetupStrings2, configuration, value);
    writer.setupString2Pending = true;
  }
  if (NumberSetting(document, postscript::kMirror, &value)) PslibSetMirror(writer, value == 1);
  writer.negative = NumberSettingOr(document, postscript::kNegative, 0) == 1;
  if (writer.negative) {
    writer.setupString1 = kNegativeSetup1;
    writer.setupString1Pending = true;
    writer.setupString2 = kNegativeSetup2;
    writer.setupString2Pending = true;
    writer.cmyk = false;
    colour_ = 0;
  }
  writer.eightBitMode = NumberSetting(document, postscript::kEightBit, &value) && value == 0 && applicationMode_ == 0;
  if (NumberSetting(document, postscript::kAscii85, &value)) writer.ascii85Mode = value == 1;
  if (NumberSettingOr(document, postscript::kHalftoneOff, 0) == 1) {
    PslibSetHalftone(writer, false);
  } else {
    PslibSetHalftone(writer, true);
    if (NumberSetting(document, postscript::kScreenAngle, &value)) PslibSetScreenAngle(writer, uint16_t(value));
    if (NumberSetting(document, postscript::kScreenFrequency, &value)) PslibSetScreenFrequency(writer, uint16_t(value));
  }
  if (alternateFontMode_) {
    bitmapFontMode_ = 1;
  } else if (NumberSetting(document, postscript::kBitmapFontMode, &value)) {
    int32_t printerValue = 0;
    if (!NumberOfValueAttribute(FindInConfiguration(printer::kPrinterValue958), &printerValue)) printerValue = 0;
    if (value == 0)
      bitmapFontMode_ = printerValue == 0 ? 8 : 1;
    else
      bitmapFontMode_ = value == 2 ? 2 : 1;
  }
  textStateFlag_ = 0;
  if (NumberSetting(document, postscript::kTextDownloadMode, &value)) textDownloadMode_ = uint16_t(value);

  resolutionX_ = kDefaultResolution;
  resolutionY_ = kDefaultResolution;
  const MPersistentObject* resolution = document ? document->FindByKey(document::kResolution) : nullptr;
  int32_t x = 0;
  int32_t y = 0;
  // A resolution of 0 or less would scale the page to nothing: the default stands.
  if (NumberSetting(resolution, resolution::kX, &x) && NumberSetting(resolution, resolution::kY, &y) && x > 0 &&
      y > 0) {
    resolutionX_ = uint16_t(x);
    resolutionY_ = uint16_t(y);
  }
  PslibSetResolution(writer, resolutionX_, resolutionY_);
  if (NumberSettingOr(document, document::kDitherType, 0) == 2) {
    PslibSetPreRenderingEnhance(writer, 2);
    preRenderingEnhance_ = 1;
  } else {
    PslibSetPreRenderingEnhance(writer, 1);
  }
  PslibSetTonerSaving(writer, uint16_t(NumberSettingOr(document, document::kTonerSaving, 0)));
  if (device && device->GetTumbleFlip()) PslibSetTumbleFlip(writer);
  PslibSetDuplex(writer, uint16_t(NumberSettingOr(document, document::kDuplex, 0)));
  // The job's value pair (248, and 213 of the current state) names no feature of its own and
  // nothing reads it; it still asks for a page-device request.
  writer.pageDevicePending = true;
  PslibSetPostRenderingEnhance(writer, uint16_t(NumberSettingOr(document, document::kEdgeSmoothing, 4)));
  const int32_t copies = NumberSettingOr(document, document::kPrinterCopies, 1);
  PslibSetCopies(writer, copies);
  PslibSetCollate(writer, copies > 1);
  if (NumberSetting(document, document::kScalePatterns, &value)) scalePatterns_ = value == 1;
  if (NumberSetting(document, postscript::kAscii85, &value)) compressImages_ = value != 0;
}

// The first matrix for the job's horizontal resolution; else the one held; else the last.
void GPostScript::ChooseDitherMatrix() {
  const MPersistentComposite* list = DynCast<MPersistentComposite>(FindInConfiguration(printer::kDitherMatrices));
  if (!list) return;
  GDitherMatrix* last = nullptr;
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    GDitherMatrix* matrix = DynCast<GDitherMatrix>(list->ChildAt(i));
    if (!matrix) continue;
    if (matrix->GetXResolution() == resolutionX_) {
      ditherMatrix_ = matrix;
      return;
    }
    last = matrix;
  }
  if (!ditherMatrix_) ditherMatrix_ = last;
}

GStatus GPostScript::StartDocument(GDocumentStart* command) {
  GStatus status = GPdlGenerator::StartDocument(command);
  if (status != kStatusOk) return status;
  GState* document = GetStateFor(peripheral::kDocumentState);
  ReadDocumentSettings(command, document);
  ChooseDitherMatrix();
  currentMediaSource_ = -1;
  currentMediaType_ = RWCString();
  firstPagePending_ = 1;
  pageCount_ = 0;
  textStateValue_ = 0;
  ForgetKeptClipLayers();
  clipLevelOpen_ = false;
  if (document) document->ClearAllChanged();
  EnterDocument();
  return TakeOutputStatus();
}

void GPostScript::SetPageFeatures(GState* page, GState* document) {
  PslibWriter& writer = *writer_;
  int32_t value = 0;
  if (!applicationMode_) {
    if (NumberSetting(page, page::kCopies, &value) && value > 1) {
      PslibSetCopies(writer, value);
      PslibSetCollate(writer, 0);
    }
    PslibSetOrientation(writer,
                        static_cast<uint8_t>(PageOrientationCode(NumberSettingOr(page, document::kOrientation, 0))));
    if (NumberSetting(page, job::kSource, &value) && value != currentMediaSource_) {
      currentMediaSource_ = value;
      int32_t code = 0;
      if (associated(FindInConfiguration(generator::kSourceMap), value, &code)) {
        const uint8_t tray = uint8_t(code);
        if (tray == kPsManualFeedTray) {
          PslibSetManualFeed(writer, 1);
          PslibSetMediaPosition(writer, kPsManualFeedPosition);
        } else if (tray != kPslibNoTrayPositions[0] && tray != kPslibNoTrayPositions[1]) {
          PslibSetManualFeed(writer, 0);
          PslibSetMediaPosition(writer, tray);
        }
      }
    }
  }

  const GMedia* pageMedium = page ? DynCast<GMedia>(page->FindByKey(document::kMedium)) : nullptr;
  const GMedia* medium = pageMedium ? pageMedium
                         : document ? DynCast<GMedia>(document->FindByKey(document::kMedium))
                                    : nullptr;
  currentMedium_ = medium;
  uint16_t width = kLetterWidthPoints;
  uint16_t height = kLetterHeightPoints;
  if (medium) {
    width = pointsOf(medium->GetPaperSize().x, medium->GetResolutionX());
    height = pointsOf(medium->GetPaperSize().y, medium->GetResolutionY());
    const RWCString& type = medium->GetMediaType();
    if (type.length() != 0 && type != currentMediaType_) {
      if (!applicationMode_) PslibSetMediaType(writer, type);
      currentMediaType_ = type;
    }
  }
  if (applicationMode_) return;
  // A paper the printer does not know is fed as the job says (954); a known one, or a page
  // without a medium of its own, goes back to the printer's way rather than keeping the last
  // custom page's.
  int32_t feed = 0;
  if (NumberSetting(page, postscript::kPortraitFeed, &value) && value != 0 && pageMedium &&
      coordinateMode_ != kPsSpacePassThrough &&
      (pageMedium->GetPaperId() >= kFirstCustomPaper ||
       !listsPaper(FindInConfiguration(generator::kPaperSizes), pageMedium->GetPaperId()))) {
    feed = value;
  }
  PslibSetPortraitFeed(writer, feed);
  // A medium turned to the page's orientation is the paper as the page is drawn on it; the
  // writer takes the paper's sides upright, as it lies whatever its shape (a custom paper may be
  // wider than long), and turns them by the orientation itself.
  const int32_t turned = medium ? NormalizeAngle(medium->GetOrientation()) : 0;
  if (turned == 90 || turned == 270) std::swap(width, height);
  PslibSetPageSize(writer, width, height);
}

void GPostScript::SetPageSnippets(GState* document) {
  const int32_t choice = NumberSettingOr(document, document::kTintSelector, 0);
  const bool overridden = pageCount_ == 0 ? choice == kTintwiseFirstPageOverride : choice == kTintwiseLaterPageOverride;
  const GTintwiseAttribute* settings =
      document ? DynCast<GTintwiseAttribute>(
                     document->FindByKey(overridden ? document::kFirstPageTint : keys::document::kTintwise))
               : nullptr;
  if (!settings) return;
  PslibWriter& writer = *writer_;
  const GCountedHandle configuration(GetConfiguration());
  for (int kind = 0; kind < GTintwiseAttribute::kKinds; ++kind) {
    uint8_t colourMap = 0;
    uint8_t halftone = 0;
    (void)settings->GetSetting(kind, 0, colourMap);  // kinds 0..2 and rows 0..1 always answer
    (void)settings->GetSetting(kind, 1, halftone);
    writer.pageSnippets[2 * kind] = GetAttributeEntryString(generator::kColorMapEntries, configuration, colourMap);
    writer.pageSnippets[2 * kind + 1] = GetAttributeEntryString(generator::kHalftoneEntries, configuration, halftone);
  }
  writer.pageSnippetsPending = true;
}

// The raw job strings of the document follow its header (there is none in the application's own
// PostScript), so that the job still begins with the header comments.
GStatus GPostScript::BeginDocumentOnFirstPage(GState* document) {
  if (!applicationMode_) {
    int32_t area = 0;
    if (NumberSetting(document, document::kEdgeToEdge, &area) && area >= 0)
      PslibSetExtendedPrintArea(*writer_, area != 0);
    PslibWriteDocumentHeader(*writer_, NumberSettingOr(document, postscript::kLeadingCtrlD, 0) == 1);
    coordinateMode_ = kPsSpaceDriver;
  } else {
    coordinateMode_ = kPsSpacePassThrough;
  }
  firstPagePending_ = 0;
  for (int32_t& flag : fontProcedureFlags_) flag = 0;
  blockTable_.reset();
  return WriteRawJobStrings();
}

// The writer keeps what fails: its caller reads it at the end of the page or document.
GStatus GPostScript::WriteRawJobBytes(const uint8_t* data, uint32_t length) {
  PslibWriteBytes(*writer_, data, int32_t(length));
  return kStatusOk;
}

GStatus GPostScript::FlushWriter() {
  PslibFlush(*writer_);
  return kStatusOk;
}

GStatus GPostScript::StartPage(GPageStart* command) {
  GStatus status = GPdlGenerator::StartPage(command);
  if (status != kStatusOk) return status;
  if (GOutputChannel* channel = GetOutputChannel()) {
    if (pageCount_ > 0 && (status = channel->EndJob()) != kStatusOk) return status;
    if ((status = channel->StartJob()) != kStatusOk) return status;
  }
  GState* page = GetStateFor(peripheral::kPageState);
  GState* document = GetStateFor(peripheral::kDocumentState);
  StartPageGraphics(page);
  // A page starts unclipped: the clip the last page ended under (the last band's rectangle, a
  // clip the application left set) is not this page's, whose first bytes may be a form's
  // placement or an application's own.
  GState* graphics = GetStateFor(peripheral::kGraphicsState);
  const MPersistentObject* clip = graphics ? graphics->FindByKey(keys::bundle::kClip) : nullptr;
  if (clip && !IsA<GClipToPage>(clip)) {
    auto* unclipped = new GClipToPage(keys::bundle::kClip);
    unclipped->SetChanged(1);
    graphics->AddChild(unclipped);
  }
  ResetFontState();
  SetPageFeatures(page, document);
  SetPageSnippets(document);
  ++pageCount_;
  if (firstPagePending_) status = BeginDocumentOnFirstPage(document);
  if (status == kStatusOk && !applicationMode_) PslibWritePageSetup(*writer_);
  if (page) page->ClearAllChanged();
  EnterPage();
  if (status == kStatusOk && !applicationMode_) {
    if (GTransformAttribute* transform =
            page ? DynCast<GTransformAttribute>(page->FindByClassId(GTransformAttributeId)) : nullptr) {
      status = SetTransform(transform);
      // The graphics state's copy of it has gone out with it: the page matrix once a page.
      GState* graphics = GetStateFor(peripheral::kGraphicsState);
      if (GAttribute* copy = graphics ? DynCast<GAttribute>(graphics->FindByClassId(GTransformAttributeId)) : nullptr)
        copy->SetChanged(0);
    }
  }
  return Answer(status);
}

GStatus GPostScript::EndPage(GPageEnd*) {
  // The page's own grestore ends the page's level, not a nested clip's.
  CloseClipLevel();
  EnterDocument();
  if (!applicationMode_) {
    PslibWritePageTrailer(*writer_);
    PslibFlush(*writer_);
  }
  SetPathDepth(0);
  SetDefiningClipPath(0);
  currentMedium_ = nullptr;
  return TakeOutputStatus();
}

GStatus GPostScript::EndDocument(GDocumentEnd*) {
  EnterIdle();
  GState* document = GetStateFor(peripheral::kDocumentState);
  // Every font goes with the job: its memory comes back and the next job sends it again.  The
  // printer drops the job's fonts itself, so a release's deletion failing says nothing about
  // what printed.
  if (GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache()) (void)cache->Clear();
  // A document without pages wrote no header, so it gets no raw strings and no trailer either:
  // the job is empty.
  GStatus status = kStatusOk;
  if (!firstPagePending_) status = WriteRawJobStrings();
  if (status == kStatusOk && !applicationMode_ && !firstPagePending_) {
    PslibWriteTrailer(*writer_, NumberSettingOr(document, postscript::kTrailingCtrlD, 0) == 1);
  }
  for (int32_t& flag : fontProcedureFlags_) flag = 0;
  ResetFontState();
  PslibFlush(*writer_);
  SetDocumentStarted(0);
  status = Answer(status);
  GOutputChannel* channel = GetOutputChannel();
  if (OwnsOutputChannel() && channel) {
    const GStatus closed = channel->Close();
    if (closed != kStatusOk) status = closed;
  }
  coordinateMode_ = kPsSpaceIdle;
  blockTable_.reset();
  return status;
}

GStatus GPostScript::AbortJob(GJobAbort* command) {
  EnterIdle();
  if (IsInDocument()) {
    if (GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache()) (void)cache->Clear();
    PslibFlush(*writer_);
    SetPathDepth(0);
    SetDocumentStarted(0);
    SetDefiningClipPath(0);
    SetScanLineFlag(0);
    SetSoftFontCounter(0);
    SetUseCounter(0);
  }
  ForgetKeptClipLayers();
  clipLevelOpen_ = false;
  // An owned channel is abandoned with the job; whether it took the abort changes nothing for a
  // job that is over, and what the writer met before is the answer.
  (void)GPeripheral::AbortJob(command);
  return TakeOutputStatus();
}

void GPostScript::WriteFontProcedures(bool withMappings) {
  PslibWriter& writer = *writer_;
  PslibWriteStringObject(writer, RWCString(PslibProcSetEntry(kPslibStandardProcSet).name) + RWCString(" begin\r\n"));
  WriteText(fontProcedures_->type3);
  WriteText(fontProcedures_->type42);
  for (int i = 0; withMappings && i < 6; ++i) WriteText(fontProcedures_->mappings[i]);
  PslibWriteString(writer, "\r\n end\r\n");
  fontProcedureFlags_[1] = 1;
  fontProcedureFlags_[2] = 1;
}

GStatus GPostScript::PassThrough(GPassThroughCommand* command) {
  if (!command || command->GetTargetClassId() != GPostScriptId) return kStatusOk;
  // The bytes may open or end a form's file, or place a form, each with its own gsave and
  // grestore: a nested clip's level is not left open across them.
  CloseClipLevel();
  GStatus status = kStatusOk;
  // Bytes before the first page: the job still begins with the document header.
  if (!applicationMode_ && firstPagePending_ && IsInDocument())
    status = BeginDocumentOnFirstPage(GetStateFor(peripheral::kDocumentState));
  if (status != kStatusOk) return Answer(status);
  if (!applicationMode_ && !(fontProcedureFlags_[1] && fontProcedureFlags_[2])) WriteFontProcedures(false);
  SelectCoordinateSpace(kPsSpacePassThrough);
  PslibFlush(*writer_);
  if (applicationMode_) {
    // The application's own PostScript goes out as it came, at once.
    PslibWritePassThrough(*writer_, command->GetData(), command->GetLength(), false);
    PslibFlush(*writer_);
    if (GState* graphics = GetStateFor(peripheral::kGraphicsState)) graphics->Clear();
    return TakeOutputStatus();
  }
  PslibWritePassThrough(*writer_, command->GetData(), command->GetLength(), true);
  if (!PslibFailed(*writer_)) FollowForm(*command);
  return TakeOutputStatus();
}

void GPostScript::FollowForm(const GPassThroughCommand& command) {
  // The texts the device's form escapes send: the begin starts with the STORE procedure, the end
  // is the end marker alone, a placement ends by running the form.
  static const std::string kBegin = "            /STORE % <pathname> store -";
  static const std::string kEnd = "%%VDP_ENDFORM\n";
  static const std::string kPlace = " nfexec\ngrestore\n";
  if (!command.GetData() || command.GetLength() == 0) return;
  const std::string text(reinterpret_cast<const char*>(command.GetData()), command.GetLength());
  GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache();
  if (text.compare(0, kBegin.size(), kBegin) == 0) {
    formMappings_ = cache ? cache->GetMappingsSent() : 0;
    formType1Procedures_ = fontProcedureFlags_[0];
    ForgetPrinterFonts();
  } else if (text == kEnd) {
    ForgetPrinterFonts();
    if (cache) cache->SetMappingsSent(formMappings_);
    fontProcedureFlags_[0] = formType1Procedures_;
    // What the form's drawing set went into its file, not into the page's state.
    ResendGraphicsState(GetStateFor(peripheral::kGraphicsState));
  } else if (text.size() >= kPlace.size() && text.compare(text.size() - kPlace.size(), kPlace.size(), kPlace) == 0) {
    ForgetPrinterFonts();
    // The form ran with the procset's state its file set (raster operation, brush, clip mode),
    // which save and restore do not undo.
    ResendGraphicsState(GetStateFor(peripheral::kGraphicsState));
  }
}

void GPostScript::ResendGraphicsStateToPrinter() { ResendGraphicsState(GetStateFor(peripheral::kGraphicsState)); }

GStatus GPostScript::SendChangedAttributes(int32_t key) {
  GState* state = clipLevelOpen_ && key == peripheral::kGraphicsState ? GetStateFor(key) : nullptr;
  if (!state) return GPdlGenerator::SendChangedAttributes(key);
  GStatus status = kStatusOk;
  bool placementChanged = false;
  for (uint32_t i = 0; i < state->Children().Count(); ++i) {
    const GAttribute* child = state->AttributeAt(i);
    placementChanged = placementChanged || (child && child->isA() == GTransformAttributeId && child->IsChanged());
  }
  // A new placement leaves the level itself and sends everything after it.
  auto* clip = placementChanged ? nullptr : DynCast<GAttribute>(state->FindKindOf(GClipId));
  if (clip && clip->IsChanged()) status = clip->SendToHandler(this);
  const GStatus rest = GPdlGenerator::SendChangedAttributes(key);
  return IsFailure(status) ? status : rest;
}

void GPostScript::ForgetPrinterFonts() {
  if (GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache()) cache->ForgetDownloads();
  if (blockTable_) {
    FreeBlockTable();
    (void)AllocateBlockTable();
  }
  textStateValue_ = 0;
}

GStatus GPostScript::DownloadHeader(GDownloadHeaderCommand* command) {
  if (!command) return TakeOutputStatus();
  CloseClipLevel();
  if (command->GetKind() == kPsPassThroughHeaderKind) {
    // The procset sent again starts its graphics state over: where it opens a form's file, the
    // form draws from that state wherever it is placed.  Every attribute but the page's
    // placement goes out again before the next mark, even one equal to what the page used.
    ResendGraphicsState(GetStateFor(keys::peripheral::kGraphicsState));
    return Answer(PslibWriteProcSet(*writer_, kPslibStandardProcSetAgain));
  }
  GStatus status = PslibWriteProcSet(*writer_, kPslibStandardProcSet);
  if (status == kStatusOk && applicationMode_ && !(fontProcedureFlags_[1] && fontProcedureFlags_[2]))
    WriteFontProcedures(true);
  return Answer(status);
}
