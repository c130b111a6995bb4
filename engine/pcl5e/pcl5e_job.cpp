// The PCL 5e generator's job and page commands: document start and end, page set-up and page
// end, the manual-duplex first half, abort and pass-through data.
#include "engine/pcl5e/pcl5e.h"

#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/display_string.h"
#include "engine/core/media_pool.h"
#include "engine/core/pass_through.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/transform.h"
#include "engine/services/output_channel.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kDefaultResolution = 600;
// Zeros that push the printer past the first half of a manual-duplex job.
constexpr int32_t kManualDuplexPadding = 200;
// ESC&a#W: the logical-page block, ten data bytes.
constexpr const char* kLogicalPageCommand = "&a";
constexpr int32_t kLogicalPageBytes = 10;

bool isLandscape(int code) { return code == 1 || code == 3; }

// The association of the list whose key object is a value attribute of the given value.
MPersistentAssociation* findByValue(const MPersistentObject* list, int32_t wanted) {
  const MPersistentComposite* composite = DynCast<MPersistentComposite>(list);
  if (!composite) return nullptr;
  for (uint32_t i = 0; i < composite->GetCount(); ++i) {
    MPersistentAssociation* association = DynCast<MPersistentAssociation>(composite->ChildAt(i));
    int32_t value = 0;
    if (association && NumberOfValueAttribute(association->GetKeyObject(), &value) && value == wanted)
      return association;
  }
  return nullptr;
}

// Dots at a resolution in decipoints (1/720 inch), truncated.
int32_t decipoints(int32_t dots, int32_t resolution) { return resolution ? dots * 720 / resolution : 0; }

}  // namespace

GStatus GPcl5e::StartDocument(GDocumentStart* command) {
  GStatus status = GPdlGenerator::StartDocument(command);
  if (status != kStatusOk) return status;
  if (!writer_.HasStream()) return kStatusNoStream;
  GState* document = GetStateFor(keys::peripheral::kDocumentState);

  resolutionX_ = kDefaultResolution;
  resolutionY_ = kDefaultResolution;
  const GAttributeComposite* resolution =
      document ? DynCast<GAttributeComposite>(document->FindByKey(keys::document::kResolution)) : nullptr;
  int32_t x = 0;
  int32_t y = 0;
  if (NumberSetting(resolution, keys::resolution::kX, &x) && NumberSetting(resolution, keys::resolution::kY, &y) &&
      x > 0 && y > 0) {
    resolutionX_ = uint16_t(x);
    resolutionY_ = uint16_t(y);
  }

  duplexSent_ = NumberSettingOr(document, keys::document::kDuplex, 0);
  int32_t flag = 0;
  if (NumberSetting(document, keys::document::kEdgeToEdge, &flag)) logicalPage_ = flag == 1;
  if (NumberSetting(document, keys::document::kScalePatterns, &flag)) rasterFlag_ = flag == 1;

  GDitherMatrix* matrix = nullptr;
  status = FindDitherMatrix(resolutionX_, resolutionY_, &matrix);
  if (status != kStatusOk) return status;
  ditherWidth_ = matrix->GetWidth();

  ReadCapabilities();
  // The job starts with a printer reset, so its soft fonts number from the first ID again.
  fontIds_->Restart();
  if (HasCapability(capabilities::pcl5e::kLogicalPageAlways)) logicalPage_ = 1;
  const char* jobStart = HasCapability(capabilities::pcl5e::kJobStartRasterReset)
                             ? "#1BE#1B*l1R#1B&u%fA%A0D#1B*t%fB%A0R"
                             : "#1BE#1B&u%fA%A0D#1B*t%fB%A0R";
  writer_.Template(jobStart, {resolutionY_, GetRasterResolution()});
  if (writer_.Failed()) return writer_.TakeError();
  // The reset put the printer in PCL with its GL/2 defaults, whatever an aborted job left; the
  // graphics attributes are sent again at the first page.
  gl2_ = GPcl5eGL2State();
  textPath_ = 0;
  int32_t value = 0;
  if (NumberSetting(document, keys::document::kPrintMode, &value)) writer_.Template("#1B*o%fA%A0M", {value});
  if (NumberSetting(document, keys::document::kBinding, &value)) writer_.Template("#1B&b%fA%A0F", {value});
  if (writer_.Failed()) return writer_.TakeError();
  if (NumberSetting(document, keys::document::kFontMemory, &value) && value > 0)
    GetPrinterMemory().Reset(uint32_t(value));

  ResetJobCaches();
  mediaTypeSent_ = RWCString();
  EnterDocument();
  writer_.Fail(WriteRawJobStrings());
  return writer_.TakeError();
}

GStatus GPcl5e::WriteRawJobBytes(const uint8_t* data, uint32_t length) {
  writer_.Raw(data, int32_t(length));
  return kStatusOk;
}

GStatus GPcl5e::FlushWriter() {
  writer_.Flush();
  return kStatusOk;
}

GMedia* GPcl5e::FindPageMedia(GState* page) {
  if (GMedia* media = page ? DynCast<GMedia>(page->FindByKey(keys::document::kMedium)) : nullptr) return media;
  // A page without a medium of its own prints on the job's.
  GState* document = GetStateFor(keys::peripheral::kDocumentState);
  return document ? DynCast<GMedia>(document->FindByKey(keys::document::kMedium)) : nullptr;
}

GStatus GPcl5e::StartPage(GPageStart* command) {
  GStatus status = GPdlGenerator::StartPage(command);
  if (status != kStatusOk) return status;
  if (!writer_.HasStream()) return kStatusNoStream;
  if (GOutputChannel* channel = GetOutputChannel()) {
    if (pageCounter_ != 0 && (status = channel->EndJob()) != kStatusOk) return status;
    if ((status = channel->StartJob()) != kStatusOk) return status;
  }
  LeaveGL2(0, 1);
  gl2_.StartPage();
  // A page that starts from a default graphics state merges and shares the states again; that
  // replaces them, so the page's sub-states are looked up only afterwards.
  GState* defaults = GetDefaultState();
  if (defaults && defaults->FindByKey(keys::peripheral::kGraphicsState)) ConfigurationChanged(this);
  GState* page = GetStateFor(keys::peripheral::kPageState);
  GState* document = GetStateFor(keys::peripheral::kDocumentState);
  StartPageGraphics(page);
  int32_t degrees = 0;
  if (!NumberSetting(page, keys::document::kOrientation, &degrees))
    degrees = NumberSettingOr(document, keys::document::kOrientation, 0);
  orientation_ = PageOrientationCode(degrees);
  orientationSent_ = -1;
  cursorXUnknown_ = 1;
  cursorYUnknown_ = 1;
  ResetRasterPageState();
  ResetTextState();
  ReadCapabilities();

  if ((status = SelectDuplex(page)) != kStatusOk) return status;
  if ((status = SelectPaperSource(page)) != kStatusOk) return status;
  currentMedia_ = nullptr;
  int custom = 0;
  if (GMedia* media = FindPageMedia(page)) {
    currentMedia_ = media;
    if ((status = SelectMedia(media, &custom)) != kStatusOk) return status;
  }

  writer_.Template("#1B&l0E");
  if (writer_.Failed()) return writer_.TakeError();
  int32_t left = currentMedia_ ? currentMedia_->GetPrintableOrigin().x : 0;
  if (ditherWidth_ > 0) {
    int32_t phase = (left - 1) % ditherWidth_;
    if (phase < 0) phase += ditherWidth_;
    SetCursor(int16_t(ditherWidth_ - phase), 14, 1, 1);
    writer_.Template("#1B*pR");
    if (writer_.Failed()) return writer_.TakeError();
  }
  if (currentMedia_) {
    const GMedia& media = *currentMedia_;
    if (logicalPage_) {
      // The logical page is the whole sheet: no offsets, the sheet's width and height as it is
      // fed (the axes of portrait), in decipoints.  Text and raster are then placed in sheet
      // coordinates, and the GL/2 frame is anchored at the printable area's corner below, so
      // that the model's margins hold whatever PCL's own logical page would have been.
      const GPoint16 sheet = SheetSize(media);
      const GPoint16 resolution = SheetResolution(media);
      writer_.Template("#1B&a10W%fF%I2%fG%I2%fA%I1#00%fB720*D/%I2%fC720*E/%I2#1B&l0E#1B&a0L",
                       {orientation_, sheet.x, sheet.y, resolution.x, resolution.y, 0, 0});
      if (writer_.Failed()) return writer_.TakeError();
    }
    bool halfInchFrame = HasCapability(capabilities::pcl5e::kCustomBySizeCode) && custom;
    int32_t frameX = halfInchFrame ? media.GetPaperSize().x - resolutionX_ / 2 : media.GetPrintableSize().x;
    int32_t frameY = halfInchFrame ? media.GetPaperSize().y - resolutionY_ / 2 : media.GetPrintableSize().y;
    writer_.Template("#1B*c%fA720*C+1-C/%A0x%fB720*D+1-D/%A0Y", {frameX, frameY, resolutionX_, resolutionY_});
    if (halfInchFrame && orientation_ == 1 && !writer_.Failed()) writer_.Template("#1B*c0T#1B&l1C#1B&l17E");
    if (writer_.Failed()) return writer_.TakeError();
  }
  // The GL/2 frame's corner is the printable area's: on the sheet-wide logical page that is
  // the printable origin, on the printer's own logical page its left edge.
  const int32_t anchorX = logicalPage_ && currentMedia_ ? currentMedia_->GetPrintableOrigin().x : 0;
  SetCursor(int16_t(anchorX), currentMedia_ ? currentMedia_->GetPrintableOrigin().y : 0, 1, 1);
  writer_.Template("#1B*c0T");
  if (writer_.Failed()) return writer_.TakeError();

  if (currentMedia_) {
    bool leftOffset = HasCapability(capabilities::pcl5e::kNegativeOffsetBoth) ||
                      HasCapability(capabilities::pcl5e::kNegativeOffsetLandscape);
    bool topOffset = HasCapability(capabilities::pcl5e::kNegativeOffsetBoth) ||
                     HasCapability(capabilities::pcl5e::kNegativeOffsetPortrait);
    const GMedia& media = *currentMedia_;
    if (leftOffset && isLandscape(orientation_)) {
      writer_.Template("#1B&l-%fA%A0Z", {decipoints(media.GetRightBottomMargins().x, media.GetResolutionX())});
    } else if (topOffset && !isLandscape(orientation_)) {
      writer_.Template("#1B&l-%fA%A0Z", {decipoints(media.GetPrintableOrigin().y, resolutionY_)});
    }
    if (writer_.Failed()) return writer_.TakeError();
  }
  EnterPage();
  return TakeWriteError();
}

GStatus GPcl5e::SelectDuplex(GState* page) {
  if (duplexSent_ == 0 && (pageCounter_ & 1)) ++pageCounter_;
  int32_t duplex = 0;
  if (HasCapability(capabilities::pcl5e::kNoDuplexCommand) || !NumberSetting(page, keys::document::kDuplex, &duplex))
    return kStatusOk;
  // A page start carries the document's duplex as it stood when the page was made.  A page held
  // by a filter before the manual-duplex one (reverse order, letterhead, a booklet) was made
  // before that filter settled the job one-sided: the document start as it reached the
  // generator, which the job header announced, is what the printer is told.
  if (NumberSettingOr(GetStateFor(keys::peripheral::kDocumentState), keys::document::kDuplex, 0) == 0) duplex = 0;
  if (duplex == duplexSent_) return kStatusOk;
  if (duplex != 0 && (pageCounter_ & 1)) return kStatusOk;
  duplexSent_ = duplex;
  writer_.Template("#1B&l%fA%A0S", {duplex == 1 ? 1 : duplex == 2 ? 2 : 0});
  return writer_.TakeError();
}

GStatus GPcl5e::SelectPaperSource(GState* page) {
  int32_t tray = 0;
  if (!NumberSetting(page, keys::job::kSource, &tray) || tray == paperSourceSent_) return kStatusOk;
  paperSourceSent_ = tray;
  int32_t source = 7;
  MPersistentAssociation* entry = findByValue(FindInConfiguration(keys::generator::kSourceMap), tray);
  int32_t mapped = 0;
  if (entry && NumberOfValueAttribute(entry->GetValueObject(), &mapped)) source = mapped;
  writer_.Template("#1B&l%fA%A0H", {source});
  return writer_.TakeError();
}

GStatus GPcl5e::SelectMedia(GMedia* media, int* custom) {
  const MPersistentObject* sizeMap = FindInConfiguration(keys::generator::kPaperSizes);
  if (!DynCast<MPersistentComposite>(sizeMap)) {
    // The printer keeps the orientation of the previous job; every page with a medium states
    // its own.
    SetOrientation(orientation_);
    return kStatusOk;
  }
  MPersistentAssociation* entry = findByValue(sizeMap, media->GetPaperId());
  const GSelectionString* size = entry ? DynCast<GSelectionString>(entry->GetValueObject()) : nullptr;
  *custom = !size || size->GetIndex() >= kCustomSizeCode;
  if (HasCapability(capabilities::pcl5e::kCustomBySizeCode) && *custom && orientation_ == 3) orientation_ = 1;
  SetOrientation(orientation_);

  int32_t degrees = orientation_ * 90;
  if (media->GetOrientation() != degrees) {
    // The reoriented medium: a quarter turn exchanges the axes.
    const bool turn = ((media->GetOrientation() / 90) & 1) != (orientation_ & 1);
    auto axes = [turn](GPoint16 point) { return turn ? GPoint16{point.y, point.x} : point; };
    const GPoint16 resolution = axes(GPoint16{int16_t(media->GetResolutionX()), int16_t(media->GetResolutionY())});
    ownMedia_ = GMedia(media->GetName(), axes(media->GetPaperSize()), axes(media->GetPrintableSize()),
                       axes(media->GetPrintableOrigin()), degrees, media->GetPaperId(), uint16_t(resolution.x),
                       uint16_t(resolution.y), media->GetKey(), media->GetAuxId(), media->GetAuxText().data(),
                       media->GetMediaType().data());
    currentMedia_ = &ownMedia_;
  }
  GStatus status = SendMediaType(*currentMedia_);
  if (status != kStatusOk) return status;
  ++pageCounter_;
  writer_.Template("#1B&a0P");
  if (writer_.Failed()) return writer_.TakeError();
  if ((status = SendPaperSize(*currentMedia_, *custom, size ? &size->GetText() : nullptr)) != kStatusOk) return status;

  const GMedia& current = *currentMedia_;
  if (*custom && !HasCapability(capabilities::pcl5e::kCustomBySizeCode) &&
      HasCapability(capabilities::pcl5e::kCustomByExplicitSize)) {
    int32_t left = current.GetPrintableOrigin().x;
    int32_t right = current.GetPaperSize().x - current.GetPrintableSize().x - left;
    int32_t usual = isLandscape(orientation_) ? resolutionX_ / 5 : resolutionX_ / 4;
    if (left != usual || right != usual) SendLogicalPageBlock(current);
    return kStatusOk;
  }
  if (*custom && !HasCapability(capabilities::pcl5e::kCustomBySizeCode) &&
      !HasCapability(capabilities::pcl5e::kCustomByExplicitSize)) {
    ApplyCustomPaperOffsets(current);
    return kStatusOk;
  }
  if (!*custom && !HasCapability(capabilities::pcl5e::kCustomBySizeCode) &&
      !HasCapability(capabilities::pcl5e::kCustomByExplicitSize))
    writer_.Template("#1B&l0u0Z");
  return writer_.TakeError();
}

GStatus GPcl5e::SendMediaType(const GMedia& media) {
  const RWCString& name = media.GetMediaType();
  if (name.length() == 0) {
    SetUpColourMode();
    return kStatusOk;
  }
  if (name == mediaTypeSent_) return kStatusOk;
  SetUpColourMode();
  mediaTypeSent_ = name;
  if (const MPersistentComposite* types =
          DynCast<MPersistentComposite>(FindInConfiguration(keys::generator::kMediaTypes))) {
    for (uint32_t i = 0; i < types->GetCount(); ++i) {
      const MPersistentAssociation* association = DynCast<MPersistentAssociation>(types->ChildAt(i));
      const GStringAttribute* text = association ? DynCast<GStringAttribute>(association->GetValueObject()) : nullptr;
      int32_t code = 0;
      if (text && text->GetValue() == name && NumberOfValueAttribute(association->GetKeyObject(), &code)) {
        writer_.Template("#1B&l%fA%A0M", {code});
        return writer_.TakeError();
      }
    }
  }
  // A name without a number of its own is selected by name, so that no page loses its type.  The
  // name is the user's text (a DEVMODE carries it): it goes out as the command's data, byte for
  // byte, counted with the operation byte "d", never run as a template, whose "#HH" and "%"
  // would make other bytes than the count says.
  writer_.Template("#1B&n%fA%A0Wd", {int32_t(name.length()) + 1});
  if (!writer_.Failed()) writer_.Raw(reinterpret_cast<const uint8_t*>(name.data()), int32_t(name.length()));
  return writer_.TakeError();
}

GStatus GPcl5e::SendPaperSize(const GMedia& media, int custom, const RWCString* sizeCommand) {
  if (media.GetPaperId() == paperIdSent_) {
    if (custom && HasCapability(capabilities::pcl5e::kCustomBySizeCode)) writer_.Template("#1B&l101A");
    return writer_.TakeError();
  }
  paperIdSent_ = media.GetPaperId();
  if (custom && !HasCapability(capabilities::pcl5e::kCustomBySizeCode) &&
      HasCapability(capabilities::pcl5e::kCustomByExplicitSize)) {
    int32_t width = isLandscape(orientation_) ? media.GetPaperSize().y : media.GetPaperSize().x;
    int32_t height = isLandscape(orientation_) ? media.GetPaperSize().x : media.GetPaperSize().y;
    writer_.Template("#1B&f%fA720*C+1-C/%A0i%fB720*D+1-D/%A0J", {width, height, resolutionX_, resolutionY_});
    if (writer_.Failed()) return writer_.TakeError();
  }
  // The printer's data gives the size command: a template like any other.
  writer_.Template(sizeCommand ? sizeCommand->data() : "#1B&l101A");
  if (writer_.Failed()) return writer_.TakeError();
  if (duplexSent_ != 0 && !(pageCounter_ & 1)) ++pageCounter_;
  return kStatusOk;
}

GPoint16 GPcl5e::SheetSize(const GMedia& media) const {
  const GPoint16 size = media.GetPaperSize();
  return isLandscape(orientation_) ? GPoint16{size.y, size.x} : size;
}

GPoint16 GPcl5e::SheetResolution(const GMedia& media) const {
  const GPoint16 resolution{int16_t(media.GetResolutionX()), int16_t(media.GetResolutionY())};
  return isLandscape(orientation_) ? GPoint16{resolution.y, resolution.x} : resolution;
}

void GPcl5e::SendLogicalPageBlock(const GMedia& media) {
  // The printer takes every length of the block in decipoints, and its size as the sheet's as it
  // is fed: lengths in dots would make a 5 x 7 inch sheet at 600 dpi a 3.9 x 5.8 inch one.
  const int32_t left = decipoints(media.GetPrintableOrigin().x, media.GetResolutionX());
  const GPoint16 sheet = SheetSize(media);
  const GPoint16 resolution = SheetResolution(media);
  // Left offset; then the offset the printer uses in landscape, which is the same left margin
  // there and 0 (the top) in portrait; orientation, a reserved byte, width and height.
  writer_.Command(kLogicalPageCommand, kLogicalPageBytes, 'W');
  writer_.BigEndian16(uint16_t(left));
  writer_.BigEndian16(uint16_t(isLandscape(orientation_) ? left : 0));
  writer_.Byte(uint8_t(orientation_));
  writer_.Byte(0);
  writer_.BigEndian16(uint16_t(decipoints(sheet.x, resolution.x)));
  writer_.BigEndian16(uint16_t(decipoints(sheet.y, resolution.y)));
}

void GPcl5e::ApplyCustomPaperOffsets(const GMedia& media) {
  int32_t angle = media.GetOrientation();
  if (HasCapability(capabilities::pcl5e::kCustomOffsetsTurned) && (angle == 90 || angle == 270)) angle = 360 - angle;
  const int32_t rx = media.GetResolutionX();
  const int32_t ry = media.GetResolutionY();
  const GMedia* reference = &media;
  if (GMediaPool* pool = DynCast<GMediaPool>(FindInConfiguration(keys::printer::kMediaPool))) {
    if (const GMedia* largest =
            pool->FindByPaperId(kLargestCustomPaperId, media.GetOrientation(), uint16_t(rx), uint16_t(ry)))
      reference = largest;
  }
  const int32_t RX = reference->GetResolutionX();
  const int32_t RY = reference->GetResolutionY();
  const int32_t w = decipoints(media.GetPaperSize().x, rx);
  const int32_t h = decipoints(media.GetPaperSize().y, ry);
  const int32_t pw = decipoints(media.GetPrintableSize().x, rx);
  const int32_t ph = decipoints(media.GetPrintableSize().y, ry);
  const int32_t W = decipoints(reference->GetPaperSize().x, RX);
  const int32_t H = decipoints(reference->GetPaperSize().y, RY);
  const int32_t sixth = decipoints(rx / 6, rx);
  const bool odd = pageCounter_ & 1;
  const bool full = HasCapability(capabilities::pcl5e::kCustomOffsetsFull);
  auto half = [](int32_t value) { return int32_t(int16_t(value)) / 2; };
  int32_t F = 0;
  int32_t E = media.GetPrintableSize().x;
  int32_t D = E;
  int32_t T = E;
  switch (angle) {
    case 0:
      F = w;
      E = ph;
      D = odd ? (full ? 0 : half(W - w - sixth)) : (full ? w + sixth - W : half(w + sixth - W));
      T = odd ? 0 : H - h;
      break;
    case 90:
      F = h;
      E = pw;
      D = odd ? (full ? h - H : half(h - H)) : (full ? 0 : half(H - h));
      T = odd ? 0 : W - w;
      break;
    case 180:
      F = w;
      E = ph;
      D = odd ? (full ? W - w - sixth : half(w + sixth - W)) : (full ? 0 : half(W - w - sixth));
      T = odd ? h - H : 0;
      break;
    case 270:
      F = h;
      E = pw;
      D = odd ? (full ? 0 : half(H - h)) : (full ? h - H : half(h - H));
      T = odd ? w - W : 0;
      break;
    default:
      break;
  }
  writer_.Template("#1B&f%fB%A0f%fA%A0G#1B&l%fC%A0u%fD%A0Z", {F, E, D, T});
}

GStatus GPcl5e::EndPage(GPageEnd*) {
  if (!writer_.HasStream()) return kStatusNoStream;
  LeaveGL2(0);
  EnterDocument();
  int32_t copies = NumberSettingOr(GetStateFor(keys::peripheral::kPageState), keys::page::kCopies, 1);
  writer_.Template("#1B&l%fA%A0X#0C", {copies});
  writer_.Flush();
  SetPathDepth(0);
  SetDefiningClipPath(0);
  currentMedia_ = nullptr;
  return writer_.TakeError();
}

GStatus GPcl5e::EndDocument(GDocumentEnd*) {
  if (!writer_.HasStream()) return kStatusNoStream;
  writer_.Fail(WriteRawJobStrings());
  EnterIdle();
  SetDocumentStarted(0);
  // Every soft font leaves the printer and its memory comes back.
  GStatus released = ReleaseDownloadedFonts();
  mediaTypeSent_ = RWCString();
  writer_.Flush();
  GStatus error = writer_.TakeError();
  if (error == kStatusOk) error = released;
  GOutputChannel* channel = GetOutputChannel();
  if (OwnsOutputChannel() && channel) {
    GStatus closed = channel->Close();
    if (closed != kStatusOk) return closed;
  }
  return error;
}

GStatus GPcl5e::EndManualDuplexFirstHalf(GManualDuplexFirstHalf*) {
  if (!writer_.HasStream()) return kStatusNoStream;
  const uint8_t zeros[kManualDuplexPadding] = {};
  writer_.Raw(zeros, kManualDuplexPadding);
  writer_.Flush();
  GStatus error = writer_.TakeError();
  if (error != kStatusOk) return error;
  GOutputChannel* channel = GetOutputChannel();
  return channel ? channel->EndJob() : kStatusOk;
}

GStatus GPcl5e::AbortJob(GJobAbort* command) {
  EnterIdle();
  GStatus released = kStatusOk;
  if (IsInDocument()) {
    released = ReleaseDownloadedFonts();
    writer_.Flush();
    SetDocumentStarted(0);
    SetPathDepth(0);
    SetDefiningClipPath(0);
    currentMedia_ = nullptr;
  }
  GStatus status = GPeripheral::AbortJob(command);
  GStatus error = writer_.TakeError();
  if (error != kStatusOk) return error;
  return status != kStatusOk ? status : released;
}

GStatus GPcl5e::PassThrough(GPassThroughCommand* command) {
  if (!command || command->GetTargetClassId() != GPcl5eId) return kStatusOk;
  // After what is buffered, the bytes as they are, handed on at once.
  const uint8_t* data = command->GetData();
  uint32_t left = command->GetLength();
  while (left > 0) {
    const int32_t piece = int32_t(std::min<uint32_t>(left, 0x40000000u));
    writer_.Raw(data, piece);
    data += piece;
    left -= uint32_t(piece);
  }
  writer_.Flush();
  return writer_.TakeError();
}
