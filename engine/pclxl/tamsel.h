// The PCL XL generator: the printer's page-description child that writes a job as a PCL XL
// stream (header line, session, data source, pages), through the PCL XL stream library into an
// 8192-byte buffer that is emptied into the job's output channel.
#pragma once

#include "engine/graphics/greyconv.h"
#include "engine/graphics/pdlgen.h"
#include "engine/pclxl/xlstream.h"

#include <cstdint>

class GDitherMatrix;
class GMedia;

constexpr RWClassID GTamselId = 767;

// No stream could be made for the generator (memory ran out): every writer then does nothing and
// a document start answers this status.  The same code as the PCL 5e generator's.
constexpr GStatus kStatusXLNoStream = 1320;

// Configuration keys the generator reads.
constexpr int32_t kXLMediaSourceMapKey = 85;   // tray id -> MediaSource code (associations)
constexpr int32_t kXLMediaSizeMapKey = 192;    // paper id -> media-size name (associations)
constexpr int32_t kXLProtocolClassKey = 561;
constexpr int32_t kXLProtocolRevisionKey = 562;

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
  // Bytes meant for this generator (target class 767) go out after what is buffered, framed as
  // 0xBA, a 16-bit little-endian length and the data.
  [[nodiscard]] GStatus PassThrough(GPassThroughCommand* command) override;

  [[nodiscard]] GStatus RemoveFont(const RWCString& name) override;
  [[nodiscard]] GStatus SetPenRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetPenColorPaint(GColorPaint* paint) override;
  [[nodiscard]] GStatus SetBrushRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetBrushColorPaint(GColorPaint* paint) override;
  // Whether the text holds "!".
  int ContainsControlChar(const RWCString& text) override;

  // The stream header line; its comment is the rights notice and the build's version unless
  // asked to be empty.
  void WriteStreamHeader(int emptyComment);
  // Class and revision of the configuration (561, 562) when both exist and the document's
  // device does not hold the stream to the base protocol; otherwise 2 and 0.
  void GetProtocolLevel(uint16_t* protocolClass, uint16_t* protocolRevision);
  bool IsProtocolAtLeast(uint16_t protocolClass, uint16_t protocolRevision);

  // The stream's flush callback: the buffer goes to the channel.
  void FlushToChannel(XLStream* stream, const uint8_t* data, int32_t length);
  // Hands what is buffered to the channel.
  void Flush();
  // The stream, null when it could not be made.
  XLStream* Stream() const { return stream_; }

  uint16_t GetResolutionX() const { return resolutionX_; }
  uint16_t GetResolutionY() const { return resolutionY_; }
  int32_t GetColourOutput() const { return colourOutput_; }
  int32_t GetPenSourceKind() const { return penSourceKind_; }
  int32_t GetBrushSourceKind() const { return brushSourceKind_; }
  // The device's colour-to-grey converter.
  GGreyConverter GetGreyConverter() const;
  // Defines the paint's image as pattern 1; answers whether a pattern went out.
  virtual int DownloadPattern(GRasterPaint* paint);
  // The job's dither matrix (the configuration keeps it); null when none matched.
  const GDitherMatrix* GetDitherMatrix() const { return ditherMatrix_; }

 private:
  class ChannelFlush : public XLFlushCallback {
   public:
    explicit ChannelFlush(GTamsel* owner) : owner_(owner) {}
    void Flush(PdlStream* stream, void* argument, const uint8_t* data, int32_t length) override;

   private:
    GTamsel* owner_;
  };

  template <class Archive>
  void SaveFields(Archive& stream) const;
  template <class Archive>
  void RestoreFields(Archive& stream);
  void MakeStream();
  void CopyFields(const GTamsel& other);
  void ReadDocumentSettings(GState* document);
  // Writes the strings of setting 986 straight to the channel after what is buffered.
  void WriteRawStrings();
  void StartPageGraphics(GState* page);
  void SelectHalftone();
  void WriteBeginPage(GState* page);
  void WriteHalftoneMethod();

  ChannelFlush flushCallback_{this};
  XLStream* stream_ = nullptr;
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
};
