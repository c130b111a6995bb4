// The PCL 5e generator: the printer's page-description child that frames a job in PCL 5e (reset,
// units, resolution), sets each page up (duplex, source, media type, paper size, frame, cursor)
// and ends pages and the job.  Every command comes from a template run through the formatter
// into an 8192-byte stream that is emptied into the job's output channel.
#pragma once

#include "engine/core/media.h"
#include "engine/graphics/pdlgen.h"
#include "engine/pcl5e/pclfmt.h"
#include "engine/pcl5e/pclstrm.h"

constexpr RWClassID GPcl5eId = 788;

// Configuration keys the generator reads.
constexpr int32_t kCapabilitySetsKey = 112;     // composite of GCapabilities sets
constexpr int32_t kPcl5eCapabilitiesKey = 136;  // the generator's set inside it
constexpr int32_t kPaperSourceMapKey = 85;      // tray id -> PCL paper source (associations)
constexpr int32_t kPaperSizeMapKey = 192;       // paper id -> GSelectionString (size code, command)
constexpr int32_t kMediaTypeListKey = 196;      // media-type code -> name (associations)
constexpr int32_t kMediaPoolKey = 189;

// Settings keys the generator reads.
constexpr int32_t kResolutionSettingKey = 249;  // holds 323 (x) and 324 (y)
constexpr int32_t kResolutionXKey = 323;
constexpr int32_t kResolutionYKey = 324;
constexpr int32_t kDuplexKey = 253;
constexpr int32_t kCopiesPerPageKey = 257;
constexpr int32_t kInputTrayKey = 258;
constexpr int32_t kPageMediaKey = 259;
constexpr int32_t kOrientationKey = 265;
constexpr int32_t kRasterFlagKey = 277;
constexpr int32_t kLogicalPageKey = 442;
constexpr int32_t kPrintModeKey = 901;          // ESC*o#M
constexpr int32_t kBindingKey = 900;            // ESC&b#F
constexpr int32_t kPrinterMemoryKey = 932;
constexpr int32_t kRawJobStringsKey = 986;      // strings written unchanged at job start and end

// The largest custom paper: the reference of the custom-paper offsets.
constexpr int16_t kLargestCustomPaperId = 17384;
// Paper ids from here on, and size codes from here on, are custom papers.
constexpr int16_t kCustomSizeCode = 0x4000;

// No stream could be made for the generator (memory ran out).
constexpr GStatus kStatusPclNoStream = 1320;

class GPcl5e : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(GPcl5e);
  GPcl5e();
  GPcl5e(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  // Copies the settings and caches; the copy makes its own stream.
  GPcl5e(const GPcl5e& other);
  GPcl5e& operator=(const GPcl5e& other);
  ~GPcl5e() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Runs the command on the generator and passes it through the children (add-on stages); page
  // and document ends reach the children first, so that they finish before the page leaves.
  GCommand* ProcessCommand(GCommand* command) override;
  // Offers the generator to the printer, which installs a copy of it.
  GStatus SendToHandler(GPeripheral* handler) override;
  void Reset() override;

  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;
  // Bytes meant for this generator (target class 788) go out unchanged after what is buffered.
  [[nodiscard]] GStatus PassThrough(GPassThroughCommand* command) override;

  [[nodiscard]] GStatus RemoveFont(const RWCString& name) override;
  [[nodiscard]] GStatus SetPenRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetPenColorPaint(GColorPaint* paint) override;
  [[nodiscard]] GStatus SetBrushRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetBrushColorPaint(GColorPaint* paint) override;
  // Whether the text holds ESC.
  int ContainsControlChar(const RWCString& text) override;

  // Rereads the capability bits from the configuration.
  void ReadCapabilities();
  int HasCapability(int bit) const { return (capabilities_ >> bit) & 1u; }

  // Moves the PCL cursor; a coordinate goes out only when it changed, is unknown or forced.
  void SetCursor(int16_t x, int16_t y, int forceX, int forceY);
  // The same decision printed into a caller's buffer at *position (which advances); the buffer
  // must have room for 17 bytes there.  No terminating null is written.
  void FormatCursor(int16_t x, int16_t y, int forceX, int forceY, char* buffer, int32_t* position);
  // Sends the orientation (0 to 3) when it differs from the one sent.
  void SetOrientation(int code);
  // The first write error since the last call, which clears it.
  GStatus TakeWriteError();

  // Runs a template into the stream with the variables A, B, ... set from the list.
  GStatus Emit(const char* text, std::initializer_list<int32_t> variables = {});
  // Writes bytes into the stream unchanged.
  void EmitRaw(const uint8_t* bytes, int32_t length);
  void Flush();

  uint16_t GetResolutionX() const { return resolutionX_; }
  uint16_t GetResolutionY() const { return resolutionY_; }
  int16_t GetPageCounter() const { return pageCounter_; }
  // The stream's flush callback.
  void FlushToChannel(PclStream* stream, const uint8_t* data, int32_t length);

 private:
  class ChannelFlush : public PclFlushCallback {
   public:
    explicit ChannelFlush(GPcl5e* owner) : owner_(owner) {}
    void Flush(PclStream* stream, void* argument, const uint8_t* data, int32_t length) override;

   private:
    GPcl5e* owner_;
  };

  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void MakeStream();
  void ResetJobCaches();
  // A configuration object by key: the generator's own configuration first, then the merged
  // one, then its parents' (the printer attributes).
  MPersistentObject* FindInConfiguration(int32_t key) const;
  GStatus WriteRawStrings();
  GStatus SelectDuplex(GState* page);
  GStatus SelectPaperSource(GState* page);
  GStatus SelectMedia(GMedia* media, int* custom);
  GStatus SendMediaType(const GMedia& media);
  GStatus SendPaperSize(const GMedia& media, int custom, const RWCString* sizeCommand);
  void SendLogicalPageBlock(const GMedia& media);
  void ApplyCustomPaperOffsets(const GMedia& media);
  // The page's medium: the page state's, else the job's; null when neither has one.
  GMedia* FindPageMedia(GState* page);

  ChannelFlush flushCallback_{this};
  PclStream* stream_ = nullptr;
  GPclFormatter formatter_;
  uint32_t capabilities_ = 0;

  uint16_t resolutionX_ = 0;
  uint16_t resolutionY_ = 0;
  int32_t logicalPage_ = 0;
  int32_t rasterFlag_ = 1;
  int16_t ditherWidth_ = 0;

  int16_t pageCounter_ = 0;
  int32_t duplexSent_ = 0;
  int32_t paperIdSent_ = -1;
  int32_t paperSourceSent_ = -1;
  int32_t orientation_ = 0;
  int32_t orientationSent_ = -1;
  RWCString mediaTypeSent_;
  GMedia ownMedia_;
  const GMedia* currentMedia_ = nullptr;
  int16_t cursorX_ = 0;
  int16_t cursorY_ = 0;
  int32_t cursorXUnknown_ = 1;
  int32_t cursorYUnknown_ = 1;

  GStatus firstWriteError_ = kStatusOk;
  int32_t writingEnabled_ = 1;
  uint32_t lastPollCount_ = 0;

  int16_t userPatternId_ = 1;
  int32_t colourMode_ = 2;
  int32_t colourCapability_ = 2;
};
