// The PCL XL generator's job and page commands: document start (header, session, data source)
// and end, page start (halftone selection, BeginPage with its media attributes, halftone method,
// clip mode) and page end, abort, the manual-duplex break and pass-through data.
#include "engine/core/attribute_keys.h"
#include "engine/pclxl/tamsel.h"

#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/media.h"
#include "engine/core/pass_through.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/transform.h"
#include "engine/services/output_channel.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Stands in for a missing document resolution and also for a medium that gives its size without
// one.
constexpr uint16_t kDefaultResolution = 600;
constexpr uint32_t kHalftonePlane18Extension = 0x71782008;
constexpr uint32_t kHalftonePlane22Extension = 0x71782009;

// The manual-duplex break: a Comment whose text is 120 'H's.
constexpr uint8_t kDuplexBreakText = 120;

// The value object the association list gives the key value, or null.
MPersistentObject* associated(const MPersistentObject* list, int32_t wanted) {
  // Entries whose key is not a number are passed over, and the first equal key wins. The result is
  // untyped, so callers cast it or read it as a number themselves.
  const MPersistentComposite* composite = DynCast<MPersistentComposite>(list);
  if (!composite) return nullptr;
  for (uint32_t i = 0; i < composite->GetCount(); ++i) {
    MPersistentAssociation* association = DynCast<MPersistentAssociation>(composite->ChildAt(i));
    int32_t value = 0;
    if (association && NumberOfValueAttribute(association->GetKeyObject(), &value) && value == wanted)
      return association->GetValueObject();
  }
  return nullptr;
}

// In PCL XL a value comes first, then the attribute that names it, then the operator that consumes
// the list, so these three calls cannot be reordered.
void writeVendorExtension(GXLWriter& writer, uint32_t extension) {
  writer.UInt32(extension);
  writer.Attribute(kXLVUExtension);
  writer.Operator(kXLVendorUnique);
}

}  // namespace

// Must run before the session is opened, which states the resolution found here. Colour, origin,
// pattern and compression members keep their present value when the document has no such setting.
void GTamsel::ReadDocumentSettings(GState* document) {
  int32_t value = 0;
  if (NumberSetting(document, keys::document::kColorMode, &value)) colourOutput_ = value == 0;
  if (NumberSetting(document, keys::document::kEdgeToEdge, &value)) printableOrigin_ = value == 1;
  // Set back first, so a document without a resolution does not inherit the one of the job before.
  // Both axes must be usable: 1200 by 0 leaves 600 by 600.
  resolutionX_ = kDefaultResolution;
  resolutionY_ = kDefaultResolution;
  const GAttributeComposite* resolution =
      document ? DynCast<GAttributeComposite>(document->FindByKey(keys::document::kResolution)) : nullptr;
  int32_t x = 0;
  int32_t y = 0;
  // A resolution of 0 or less would be a session without units: the default stands.
  if (NumberSetting(resolution, keys::resolution::kX, &x) && NumberSetting(resolution, keys::resolution::kY, &y) &&
      x > 0 && y > 0) {
    resolutionX_ = uint16_t(x);
    resolutionY_ = uint16_t(y);
  }
  if (NumberSetting(document, keys::document::kScalePatterns, &value)) scalePatterns_ = value == 1;
  if (NumberSetting(document, keys::resolution::kDepth, &value) && value == 2) enhancement_ = 1;
  if (NumberSetting(document, keys::document::kImageCompression, &value)) imageCompression_ = int16_t(value);
  // Read after the image compression setting so that it overrides it: modes 0 and 2 give 512, mode
  // 1 gives 4, and other modes leave the value read above.
  if (NumberSetting(document, keys::document::kCompressionMode, &value)) {
    compressionMode_ = int16_t(value);
    if (value == 0 || value == 2)
      imageCompression_ = 512;
    else if (value == 1)
      imageCompression_ = 4;
  }
  // Without a matrix for the resolution the job goes on: only grey images need one, and they
  // then go out without halftoning.
  GDitherMatrix* matrix = nullptr;
  // Looked up last because the search goes by the resolution settled above. With a null matrix
  // both SelectHalftone and WriteHalftoneMethod write nothing.
  ditherMatrix_ = FindDitherMatrix(resolutionX_, resolutionY_, &matrix) == kStatusOk ? matrix : nullptr;
}

// The stream header precedes the session, and the session precedes its data source; pages can
// follow only once both are open. EndDocument and AbortJob close the two in the opposite order.
GStatus GTamsel::StartDocument(GDocumentStart* command) {
  GStatus status = GPdlGenerator::StartDocument(command);
  if (status != kStatusOk) return status;
  if (!writer_.HasStream()) return kStatusNoStream;
  GState* document = GetStateFor(keys::peripheral::kDocumentState);
  WriteStreamHeader(0);
  ReadDocumentSettings(document);
  writer_.BeginSessionErrorReport(resolutionX_, resolutionY_, 0, 3);
  writer_.OpenDataSourceDataOrg(0, 1);
  // Media source and type are written only when they change, so the remembered values are dropped
  // here to make the new session's first page state its own.
  lastMediaSource_ = -1;
  lastMediaType_ = RWCString();
  int32_t value = 0;
  if (NumberSetting(document, keys::document::kDeviceHalftone, &value)) writer_.VendorUnique2002(uint8_t(value));
  if (NumberSetting(document, keys::document::kFontMemory, &value)) GetPrinterMemory().SetOverheadKB(uint16_t(value));
  if (document) document->ClearAllChanged();
  EnterDocument();
  const GStatus written = WriteRawJobStrings();
  // Taken after the raw strings so that it covers their bytes too; a writer error outranks the
  // status the strings returned.
  const GStatus error = TakeWriteError();
  return error != kStatusOk ? error : written;
}

// Success here does not mean the bytes arrived: a failed write is reported later, when the calling
// command asks TakeWriteError.
GStatus GTamsel::WriteRawJobBytes(const uint8_t* data, uint32_t length) {
  writer_.RawBytes(data, length);
  return kStatusOk;
}

GStatus GTamsel::FlushWriter() {
  writer_.Flush();
  return kStatusOk;
}

GStatus GTamsel::StartPage(GPageStart* command) {
  GStatus status = GPdlGenerator::StartPage(command);
  if (status != kStatusOk) return status;
  if (!writer_.HasStream()) return kStatusNoStream;
  if (GOutputChannel* channel = GetOutputChannel()) {
    // The manual-duplex break ends the channel's job while the document goes on, so the job is
    // started from here and before any byte of the page.
    if ((status = channel->StartJob()) != kStatusOk) return status;
  }
  GState* page = GetStateFor(keys::peripheral::kPageState);
  StartPageGraphics(page);
  ResetTextState();
  // The vendor extension goes out ahead of BeginPage, whereas the dither method and clip mode are
  // set inside the page, after it.
  SelectHalftone();
  WriteBeginPage(page);
  WriteHalftoneMethod();
  writer_.SetClipMode(0);
  if (page) page->ClearAllChanged();
  EnterPage();
  return TakeWriteError();
}

// Serves matrices whose flags are 0, by naming an extension instead of sending thresholds;
// WriteHalftoneMethod takes those with other flags. A matrix of another type, horizontal
// resolution or plane gets neither.
void GTamsel::SelectHalftone() {
  const GDitherMatrix* matrix = ditherMatrix_;
  if (!matrix || matrix->GetFlags() != 0 || matrix->GetType() != 2 || matrix->GetXResolution() != 600) return;
  if (matrix->GetPlane() == 18)
    writeVendorExtension(writer_, kHalftonePlane18Extension);
  else if (matrix->GetPlane() == 22)
    writeVendorExtension(writer_, kHalftonePlane22Extension);
}

// Collects the attributes of BeginPage; the operator at the end consumes them, so no other
// operator may be written in between.
void GTamsel::WriteBeginPage(GState* page) {
  int32_t degrees = 0;
  const int orientation =
      NumberSetting(page, keys::document::kOrientation, &degrees) ? PageOrientationCode(degrees) : 0;
  writer_.UByte(uint8_t(orientation));
  writer_.Attribute(kXLOrientation);

  int32_t source = 0;
  // Repeating the previous page's source writes nothing, and the printer stays with the tray it
  // was given.
  if (NumberSetting(page, keys::job::kSource, &source) && source != lastMediaSource_) {
    lastMediaSource_ = source;
    int32_t code = 0;
    // A source that the map lacks, or whose entry is no number, goes out as code 0.
    if (!NumberOfValueAttribute(associated(FindInConfiguration(keys::generator::kSourceMap), source), &code)) code = 0;
    writer_.UByte(uint8_t(code));
    writer_.Attribute(kXLMediaSource);
  }

  // A page without a medium of its own states no size: the printer keeps the one it has.
  const GMedia* media = page ? DynCast<GMedia>(page->FindByKey(keys::document::kMedium)) : nullptr;
  // A borrowed pointer into the page's state, cleared by EndPage and AbortJob so that it does not
  // outlast the page.
  pageMedia_ = media;
  const MPersistentObject* sizeNames = FindInConfiguration(keys::generator::kPaperSizes);
  // Without a table of paper names neither type nor size is written, even if the page has a
  // medium.
  if (media && sizeNames) {
    const RWCString& type = media->GetMediaType();
    // An empty type is not sent and leaves the remembered one alone, so a later page of that same
    // type still writes nothing.
    if (type.length() != 0 && type != lastMediaType_) {
      lastMediaType_ = type;
      writer_.UByteArray(reinterpret_cast<const uint8_t*>(type.data()), uint16_t(type.length()));
      writer_.Attribute(kXLMediaType);
    }
    const GStringAttribute* name = DynCast<GStringAttribute>(associated(sizeNames, media->GetPaperId()));
    if (name) {
      writer_.UByteArray(reinterpret_cast<const uint8_t*>(name->GetValue().data()),
                         uint16_t(name->GetValue().length()));
      writer_.Attribute(kXLMediaSize);
    } else {
      // Paper size is in dots and is sent in inches, unit code 0: 5100 by 6600 at 600 gives 8.5 by
      // 11. A zero resolution is replaced before it can divide.
      const double rx = media->GetResolutionX() ? media->GetResolutionX() : kDefaultResolution;
      const double ry = media->GetResolutionY() ? media->GetResolutionY() : kDefaultResolution;
      double width = media->GetPaperSize().x / rx;
      double height = media->GetPaperSize().y / ry;
      // Orientations 1 and 3 lie on their side, so 8.5 by 11 is sent as 11 by 8.5.
      if (orientation == 1 || orientation == 3) std::swap(width, height);
      writer_.Real32XY(GReal(width), GReal(height));
      writer_.Attribute(kXLCustomMediaSize);
      writer_.UByte(0);
      writer_.Attribute(kXLCustomMediaSizeUnits);
    }
  }
  writer_.Operator(kXLBeginPage);
}

void GTamsel::WriteHalftoneMethod() {
  const GDitherMatrix* matrix = ditherMatrix_;
  if (!matrix || matrix->GetFlags() == 0) return;
  const uint16_t width = uint16_t(matrix->GetWidth());
  const uint16_t height = uint16_t(matrix->GetHeight());
  writer_.SetHalftoneMethodDither(width, height, 2, 0);
  std::vector<uint8_t> thresholds(size_t(width) * height);
  const uint32_t copied = matrix->CopyThresholds(thresholds.data(), width, height);
  // Announces the full width times height, so exactly that many bytes must follow; with fewer, the
  // printer would read the next operators as thresholds.
  writer_.EmbeddedData(uint32_t(thresholds.size()));
  // Cutting to the copied count and growing again zeroes whatever the matrix did not fill: for 16
  // by 16 with 200 copied, the last 56 of 256 bytes are 0.
  thresholds.resize(copied, 0);
  thresholds.resize(size_t(width) * height, 0);
  writer_.RawBytes(thresholds.data(), uint32_t(thresholds.size()));
}

GStatus GTamsel::EndPage(GPageEnd*) {
  if (!writer_.HasStream()) return kStatusNoStream;
  EnterDocument();
  int32_t copies = 1;
  // Reset on failure, so a page without a copies setting prints once.
  if (!NumberSetting(GetStateFor(keys::peripheral::kPageState), keys::page::kCopies, &copies)) copies = 1;
  writer_.EndPageCopies(uint16_t(copies));
  Flush();
  SetPathDepth(0);
  SetDefiningClipPath(0);
  pageMedia_ = nullptr;
  return TakeWriteError();
}

GStatus GTamsel::EndDocument(GDocumentEnd*) {
  if (!writer_.HasStream()) return kStatusNoStream;
  // The raw strings need the session still open, so they come before the data source and session
  // are closed.
  const GStatus written = WriteRawJobStrings();
  EnterIdle();
  ResetFontCache();
  writer_.CloseDataSource();
  writer_.EndSession();
  ResetTextState();
  Flush();
  SetDocumentStarted(0);
  // Read after the flush, which may be the first moment buffered bytes fail. The writer's error
  // goes before the strings' status, but a failed close below replaces both.
  GStatus error = TakeWriteError();
  if (error == kStatusOk) error = written;
  GOutputChannel* channel = GetOutputChannel();
  // A channel the generator does not own stays open for its owner.
  if (OwnsOutputChannel() && channel) {
    GStatus closed = channel->Close();
    if (closed != kStatusOk) return closed;
  }
  return error;
}

// Closes the session if one was begun, so the printer is not left inside it, but skips the raw job
// strings that EndDocument writes. It also works with no document open, when just the idle state
// and the base class's abort apply.
GStatus GTamsel::AbortJob(GJobAbort* command) {
  EnterIdle();
  if (IsInDocument() && writer_.HasStream()) {
    writer_.CloseDataSource();
    writer_.EndSession();
    Flush();
  }
  if (IsInDocument()) {
    // The session and its fonts are gone: names and stamps start again with the next job.
    ResetFontCache();
    SetSoftFontCounter(0);
    SetUseCounter(0);
    SetDocumentStarted(0);
    SetPathDepth(0);
    SetDefiningClipPath(0);
    pageMedia_ = nullptr;
  }
  // An owned channel is abandoned with the job; whether it took the abort changes nothing for a
  // job that is over, and what the writer met before is the answer.
  (void)GPeripheral::AbortJob(command);
  return TakeWriteError();
}

GStatus GTamsel::EndManualDuplexFirstHalf(GManualDuplexFirstHalf*) {
  if (!writer_.HasStream()) return kStatusNoStream;
  uint8_t text[kDuplexBreakText];
  std::fill(std::begin(text), std::end(text), uint8_t('H'));
  writer_.ByteCountedComment(text, kDuplexBreakText);
  Flush();
  // The channel's job is ended only after the first half has been flushed without error; otherwise
  // the error is returned and the job stays open.
  GStatus error = TakeWriteError();
  if (error != kStatusOk) return error;
  GOutputChannel* channel = GetOutputChannel();
  return channel ? channel->EndJob() : kStatusOk;
}

// The frame reaches the channel at once, after what was buffered before it; nothing once the
// channel failed, and the first failure ends the operation with its status.
GStatus GTamsel::PassThrough(GPassThroughCommand* command) {
  // A command addressed to another class is no error: it is ignored and nothing is written.
  if (!command || command->GetTargetClassId() != GTamselId) return kStatusOk;
  writer_.PassThroughFrame(command->GetData(), command->GetLength());
  Flush();
  return TakeWriteError();
}
