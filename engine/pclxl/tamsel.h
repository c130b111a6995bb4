// The PCL XL generator: the printer's page-description child that writes a job as a PCL XL
// stream (header line, session, data source, pages), through the PCL XL stream library into an
// 8192-byte buffer that is emptied into the job's output channel.
#pragma once

#include "engine/core/class_ids.h"
#include "engine/graphics/grey_converters.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/graphics/rect.h"
#include "engine/pclxl/xl_encoding.h"
#include "engine/pclxl/xl_stream.h"
#include "engine/pclxl/xl_writer.h"

#include <cstdint>

class GClip;
class GDitherMatrix;
class GMedia;
class GPaletteTable;
class GRasterGraphic;
struct GRect;

// Pen and brush source kinds.
constexpr int32_t kXLSourceColour = 0;
constexpr int32_t kXLSourceRasterFlagged = 1;  // a raster paint whose value is not 0
constexpr int32_t kXLSourceRaster = 2;
constexpr int32_t kXLSourceNone = 3;

// Application flag that holds the stream to class 2, revision 0.
constexpr uint32_t kAppFlagXLBaseProtocol = 0x2000;

class GTamsel : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(GTamsel);
  GTamsel();
  GTamsel(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  GTamsel(const GTamsel& other);
  GTamsel& operator=(const GTamsel& other);
  ~GTamsel() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Offers the generator to the printer, which installs a copy of it.
  GStatus SendToHandler(GPeripheral* handler) override;
  // The peripheral state reset, then a fresh channel state.
  void Reset() override;

  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;
  // Bytes meant for this generator (target class 767) go out after what is buffered, as the
  // PassThrough operator and one embedded data block.
  [[nodiscard]] GStatus PassThrough(GPassThroughCommand* command) override;

  [[nodiscard]] GStatus RemoveFont(const RWCString& name) override;
  [[nodiscard]] GStatus SetPenRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetPenColorPaint(GColorPaint* paint) override;
  [[nodiscard]] GStatus SetBrushRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetBrushColorPaint(GColorPaint* paint) override;
  // Whether the text holds "!".
  int ContainsControlChar(const RWCString& text) override;
  // Entry (level - 1) & 15 of the generator's grey table, for the device's mix-to-ROP maps.
  uint16_t GetGrayLevel(uint16_t level) override;

  // ---- Figures and paths (tamsel_shape.cpp): NewPath first and PaintPath last when no path is
  // being built; the relative forms continue the current path from the current position.
  [[nodiscard]] GStatus DrawArc(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawChord(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawEllipse(GEllipseGraphic* command) override;
  [[nodiscard]] GStatus DrawPie(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawRectangle(GRectangleGraphic* command) override;
  [[nodiscard]] GStatus DrawRoundRectangle(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawPath(GPathGraphic* command) override;
  [[nodiscard]] GStatus DrawPolygon(GPolygonGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyLine(GPolyLineGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyLineTo(GPolyLineToGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyBezier(GPolyBezierGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyBezierTo(GPolyBezierToGraphic* command) override;
  [[nodiscard]] GStatus BeginScanLines(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawScanLine(GShapeGraphic* command) override;
  [[nodiscard]] GStatus EndScanLines(GShapeGraphic* command) override;

  // ---- Raster output (tamsel_raster.cpp)
  // The graphic cut to the printable area and the clip's bounds, then sent as an image.
  [[nodiscard]] GStatus DrawRaster(GRasterGraphic* command) override;
  // Writes the source part of the bitmap as one image on the destination (pattern flag 0) or
  // as raster pattern `patternId` of the destination's size (pattern flag 1).
  [[nodiscard]] GStatus DrawRaster(const GBitmap& bitmap, const GRect& source, const GRect& destination,
                                   int32_t patternFlag, int16_t patternId);
  // Defines the paint's image as a raster pattern; answers whether a pattern went out.
  virtual int DownloadPattern(GRasterPaint* paint, int16_t patternId);

  // ---- Graphics state (tamsel_state.cpp)
  [[nodiscard]] GStatus SetBrush(GBrush* attribute) override;
  [[nodiscard]] GStatus SetPen(GPen* attribute) override;
  [[nodiscard]] GStatus SetDashedPen(GDashedPen* attribute) override;
  [[nodiscard]] GStatus SetNoBrush(GNoBrush* attribute) override;
  [[nodiscard]] GStatus SetNoPen(GNoPen* attribute) override;
  [[nodiscard]] GStatus SetCap(GCap* attribute) override;
  [[nodiscard]] GStatus SetJoint(GJoint* attribute) override;
  [[nodiscard]] GStatus SetMiterJoint(GMiterJoint* attribute) override;
  [[nodiscard]] GStatus SetFillMode(GFillMode* attribute) override;
  [[nodiscard]] GStatus SetClipToPage(GClipToPage* attribute) override;
  [[nodiscard]] GStatus SetClipToPath(GClipToPath* attribute) override;
  [[nodiscard]] GStatus SetClipToRectangle(GClipToRectangle* attribute) override;
  [[nodiscard]] GStatus SetClipToSingleRectangle(GClipToSingleRectangle* attribute) override;
  [[nodiscard]] GStatus SetRasterOperation(GRasterOperation* attribute) override;
  [[nodiscard]] GStatus SetHalftone(GHalftone* attribute) override;
  [[nodiscard]] GStatus SetColorMap(GColorMap* attribute) override;
  [[nodiscard]] GStatus SetTransform(GTransformAttribute* attribute) override;

  // Where the relative forms continue from: the end of the last figure.
  GPoint16 CurrentPosition() const { return GPoint16{currentX_, currentY_}; }
  int32_t GetTransparency() const { return transparency_; }
  // The point of the ellipse inscribed in the box in the direction of the end point, seen from
  // the box's centre: where an arc leaves the current position.
  static GPoint16 ArcEndPosition(const GRect& box, const GPoint16& end);

  // The stream header line; its comment is the rights notice and the build's version unless
  // asked to be empty.
  void WriteStreamHeader(int emptyComment);
  // Class and revision of the configuration (561, 562) when both exist and the document's
  // device does not hold the stream to the base protocol; otherwise 2 and 0.
  void GetProtocolLevel(uint16_t* protocolClass, uint16_t* protocolRevision);
  bool IsProtocolAtLeast(uint16_t protocolClass, uint16_t protocolRevision);

  // The writer's sink: one write of a full buffer to the channel, then the abort check.
  [[nodiscard]] GStatus WriteToChannel(const uint8_t* data, int32_t length);
  // Hands what is buffered to the channel.
  void Flush() { writer_.Flush(); }
  // The writer's stream, null when it could not be made.
  XLStream* Stream() const { return writer_.Stream(); }
  // The writer's first failure since the last call, which clears it.
  [[nodiscard]] GStatus TakeWriteError() override { return writer_.TakeError(); }

  uint16_t GetResolutionX() const { return resolutionX_; }
  uint16_t GetResolutionY() const { return resolutionY_; }
  int32_t GetColourOutput() const { return colourOutput_; }
  int32_t GetPenSourceKind() const { return penSourceKind_; }
  int32_t GetBrushSourceKind() const { return brushSourceKind_; }
  // The device's colour-to-grey converter.
  GGreyConverter GetGreyConverter() const;
  // The job's dither matrix (the configuration keeps it); null when none matched.
  const GDitherMatrix* GetDitherMatrix() const { return ditherMatrix_; }

 private:
  class ChannelSink : public GXLSink {
   public:
    explicit ChannelSink(GTamsel* owner) : owner_(owner) {}
    [[nodiscard]] GStatus Write(const uint8_t* data, int32_t length) override;

   private:
    GTamsel* owner_;
  };

  template <class Archive>
  void SaveFields(Archive& stream) const;
  template <class Archive>
  void RestoreFields(Archive& stream);
  void CopyFields(const GTamsel& other);
  void ReadDocumentSettings(GState* document);
  // Both keep their failures in the writer and answer 0.
  [[nodiscard]] GStatus WriteRawJobBytes(const uint8_t* data, uint32_t length) override;
  [[nodiscard]] GStatus FlushWriter() override;
  void SelectHalftone();
  void WriteBeginPage(GState* page);
  void WriteHalftoneMethod();

  // Figures: NewPath unless a path is being built; PaintPath unless one is.
  void BeginFigure();
  void EndFigure();
  // PaintPath, between opaque transfer modes when the last raster operation made source and
  // pattern transparent and the brush (or, without one, the pen) paints opaquely.
  void PaintPath();
  bool IsTransparencySwitched(bool opaqueSource) const;
  void SetTransparencyModes(uint8_t mode);
  void SetCurrentPosition(const GPoint16& point) {
    currentX_ = point.x;
    currentY_ = point.y;
  }
  // The points as steps from `from` (each from the one before), sent as LineRelPath runs, or as
  // BezierRelPath runs of whole segments with a LinePath or BezierPath for points left over.
  void SendLineSteps(const GPoint16* points, uint32_t count, GPoint16 from);
  void SendBezierSteps(const GPoint16* points, uint32_t count, GPoint16 from);
  void SendPenWidth(GPen* attribute);
  void SendClipMode(const GClip& clip);
  // The image compression in force: values other than 0 and 1 need protocol 2.1 and fall back
  // to run-length below it.
  int16_t GetEffectiveImageCompression();
  // An image or pattern in the encoding chosen for it; false when nothing was written.
  bool SendRaster(const GBitmap& bitmap, const GRect& source, const GRect& destination, bool pattern,
                  int16_t patternId);
  bool SendImage(const GBitmap& bitmap, const GRect& source, const GRect& destination, bool pattern,
                 int16_t patternId, const XLImageEncoding& encoding);
  // SetColorSpace for the pipeline's output, with its palette when it indexes one; answers the
  // ColorMapping (1 with a palette, else 0).
  uint8_t SendColourSpace(GPaletteTable* palette, uint8_t bitsPerPixel);

  ChannelSink sink_{this};
  GXLWriter writer_{&sink_};
  // The last image ran short of rows and was completed with white ones; DrawRaster reports it.
  bool imageCut_ = false;
  int32_t transparency_ = 0;
  int32_t penSourceKind_ = kXLSourceNone;
  int32_t brushSourceKind_ = kXLSourceNone;
  int16_t storedFlag_ = 1;
  const GMedia* pageMedia_ = nullptr;
  uint16_t resolutionX_ = 0;
  uint16_t resolutionY_ = 0;
  int32_t colourOutput_ = 0;
  int32_t scalePatterns_ = 1;
  int32_t enhancement_ = 0;
  int16_t imageCompression_ = 1;
  int16_t compressionMode_ = 0;
  GDitherMatrix* ditherMatrix_ = nullptr;
  int32_t printableOrigin_ = 0;
  int16_t currentX_ = 0;
  int16_t currentY_ = 0;
  int32_t lastMediaSource_ = -1;
  RWCString lastMediaType_;
  bool scanTransparencySwitched_ = false;
};
