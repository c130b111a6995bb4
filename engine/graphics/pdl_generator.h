// The base of the page-description generators (PCL 5e, PCL XL, PostScript): it opens the job's
// output channel at document start, keeps the printer-memory budget that downloaded fonts are
// paid from, the job-wide flags every generator needs, and the operations that attributes,
// paints and fonts call on a generator.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/peripheral_composite.h"
#include "engine/core/printer.h"
#include "engine/core/printer_memory.h"
#include "engine/fonts/char_code_map.h"
#include "engine/graphics/downloaded_font_cache.h"
#include "engine/graphics/paint_receiver.h"

#include <memory>

class GDeviceFontDescription;
class GDeviceFontListComposite;
class GDitherMatrix;
class GFont;
class GFontInfo;
class GPdlDevice;

// The page-description languages' orientation code for a page turned by the given degrees: 1, 2
// and 3 for 90, 180 and 270; any other angle prints upright (0).
int PageOrientationCode(int32_t degrees);

// Bytes per unit of the printer memory range (keys::printer::kMemoryRange).
constexpr uint32_t kFontMemoryUnit = 10485;
constexpr uint32_t kDefaultPrinterMemory = 1048576;

class GPdlGenerator : public GPeripheralComposite, public GPaintReceiver {
 public:
  TRV_DECLARE_ABSTRACT(GPdlGenerator);
  GPdlGenerator() : GPdlGenerator(0) {}
  explicit GPdlGenerator(int32_t key);
  GPdlGenerator(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  // Keeps the document-started, document-option, path-depth and clip-path values; no job
  // objects, no document device, no device fonts and a fresh memory budget.
  GPdlGenerator(const GPdlGenerator& other);
  // Copies the same four values; deletes the job objects, clears the soft-font and use
  // counters and the document device.  The scan-line flag and the device fonts stay.
  GPdlGenerator& operator=(const GPdlGenerator& other);
  ~GPdlGenerator() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // A generator executes commands on itself (the peripheral base's protocol) and passes them
  // on to its children (add-on stages): page and document ends reach the children first, so
  // that they finish before the page leaves; every other command is executed first and, on
  // success, passed on.  A failed step ends the walk with its error command.
  GCommand* ProcessCommand(GCommand* command) override;
  // Takes the command's channel (borrowed), or makes, attaches and opens one of its own;
  // 601 when none usable can be had.  Then resets the font-memory budget from key 202.
  // Every generator calls it first from its own document start.
  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  // Nothing: the generators' own page starts do the page work.
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  // The document-started flag (set by StartDocument; the generators clear it).
  int IsInDocument() const override;
  // Deletes a channel of its own (detached from the start command first), then resets.
  void Reset() override;
  // The soft-font name counter and the use stamp back to 0, as a new generator has them: for a
  // device reused for another PDEV, whose jobs must not name their fonts after earlier ones.
  void RestartFontCounters() {
    softFontCounter_ = 0;
    useCounter_ = 0;
  }

  int IsBuildingPath() const { return pathDepth_ > 0; }
  int16_t GetPathDepth() const { return pathDepth_; }
  void SetPathDepth(int16_t depth) { pathDepth_ = depth; }
  void RaisePathDepth() { ++pathDepth_; }
  void LowerPathDepth() { --pathDepth_; }
  int32_t IsDefiningClipPath() const { return definingClipPath_; }
  int32_t SetDefiningClipPath(int32_t flag) { return definingClipPath_ = flag; }
  // The device-font lists (key 414) of the generator's configuration, else of a parent's (the
  // printer's); when none has them, an empty composite the generator keeps.  Null only when
  // memory ran out.
  GDeviceFontListComposite* GetDeviceFonts();
  // The device that started the current document (not owned), or null.
  GPdlDevice* GetDocumentDevice() const { return documentDevice_; }
  const GPrinterMemory& GetPrinterMemory() const { return printerMemory_; }
  GPrinterMemory& GetPrinterMemory() { return printerMemory_; }

  // The configuration's dither matrix (key 330) for the resolution, selected by the document
  // settings 325 (type), 910 (plane) and 911 (id), absent ones matching any.  The
  // configuration keeps the matrix.  kStatusNoDitherMatrix, with null, when there is none or
  // it has no thresholds.
  [[nodiscard]] GStatus FindDitherMatrix(uint16_t xResolution, uint16_t yResolution, GDitherMatrix** matrix);

  // One write to the output channel (a short write counts as kChannelWriteFailed), then the
  // abort check on the generators' schedule: after every write below 100,000 bytes in all, and
  // from there on once the count has grown by more than 100,000 since the last check.  The
  // generators' writers call it from their sinks; the writers keep the first failure.
  [[nodiscard]] GStatus WriteAndPoll(const uint8_t* data, uint32_t length);
  void PollOnSchedule();
  // The first failure the generator's writer kept since the last call, which clears it; the
  // base has no writer and answers 0.
  [[nodiscard]] virtual GStatus TakeWriteError();

  // State handlers for settings a generator does not write: the attribute is marked sent and
  // the handler answers StateStatus.  A generator overrides the ones it writes.
  [[nodiscard]] GStatus SetValueAttribute(GValueAttribute* attribute) override;
  [[nodiscard]] GStatus SetStringAttribute(GStringAttribute* attribute) override;
  [[nodiscard]] GStatus SetRangeAttribute(GRangeAttribute* attribute) override;
  [[nodiscard]] GStatus SetEnumAttribute(GEnumAttribute* attribute) override;
  [[nodiscard]] GStatus SetColorMap(GColorMap* attribute) override;
  [[nodiscard]] GStatus SetHalftone(GHalftone* attribute) override;

  // Font memory: answer the bytes available afterwards.
  virtual uint32_t ReleaseFontMemory(uint32_t bytes);
  virtual uint32_t ReserveFontMemory(uint32_t bytes);
  // Removes a downloaded font from the printer.
  [[nodiscard]] virtual GStatus RemoveFont(const RWCString& name) = 0;
  // The four paint operations of GPaintReceiver stay for each generator to provide.
  // How the generator can print a font (bits 4 graphics, 8 resident, 16 TrueType soft font,
  // 32 bitmap soft font, 0x40 in mass storage, 0x80 not printable); the base answers 1.
  virtual uint8_t QueryFontSupport(GFont* font);
  // The same for a font matched against the printer-resident lists; `value` receives the
  // matching list's string for the font (none in the base, which answers 1): a name, or in list
  // mode 1 the glyph set of the font's encoding, whose bytes are data that may hold zeros.
  virtual uint8_t QueryDeviceFontSupport(const GFontInfo* information, int32_t sourceKind, int32_t listMode,
                                         const RWCString** value, int32_t italic, int32_t weight,
                                         GDeviceFontDescription** description);
  // Whether printing text in the font may ask the font for its glyph images (or their boxes).
  // A page held in a page file keeps its text's images only then: the platform font that
  // renders them is gone when the page is played back.  `device` is the one whose document the
  // generator will print, asked now, before that document's start reaches the generator.  The
  // base answers true: a generator that cannot tell keeps every image.
  virtual bool MayDrawGlyphImages(const GFont& font, const GPdlDevice& device) const;
  // The grey value for a 16-bit level: entry (level - 1) & 15 of the generator's table.
  virtual uint16_t GetGrayLevel(uint16_t level);
  // Whether the text holds the generator's control character; the base has none.
  virtual int ContainsControlChar(const RWCString& text);
  // The name of the language's first procset, for a caller that must name it (the download
  // header escape); 1 on success, 0 for a language without procsets (the base).
  virtual int GetProcSetName(RWCString* name) const;

 protected:
  // The page's graphics state: the default bundle merged in, everything marked to be sent
  // again, and the page's transform added.
  void StartPageGraphics(GState* page);
  void SetDocumentStarted(int32_t flag) { documentStarted_ = flag; }
  int32_t GetDocumentOption() const { return documentOption_; }
  void SetDocumentOption(int32_t option) { documentOption_ = option; }
  void ClearDocumentDevice() { documentDevice_ = nullptr; }
  // Deletes a channel the generator made for itself, first detaching it from the start
  // command that carries it; a borrowed channel is only forgotten.
  void ReleaseOwnedChannel() { DropOutputChannel(); }

  // The two job slots: the downloaded-font cache and the character-code map, each of the
  // generator's own class.  The base owns them and deletes them when it is destroyed, assigned
  // to or restored.
  GDownloadedFontCache* GetFontCache() const { return fontCache_.get(); }
  void SetFontCache(GDownloadedFontCache* cache) { fontCache_.reset(cache); }
  GCharCodeMap* GetCodeMap() const { return codeMap_.get(); }
  void SetCodeMap(GCharCodeMap* map) { codeMap_.reset(map); }
  void DeleteJobObjects();

  // A configuration object by key: the generator's own configuration first, then the merged
  // one, then its parents' (under the printer, the printer's attributes).
  MPersistentObject* FindInConfiguration(int32_t key) const;
  // Nothing polled yet: the next write checks for an abort.
  void ResetPollSchedule() { lastPollCount_ = 0; }
  // What a state handler that wrote nothing answers: by default the writer's error, handed over.
  [[nodiscard]] virtual GStatus StateStatus() { return TakeWriteError(); }

  // The document's raw job strings (setting 986, a list of string attributes in either kind of
  // composite) through WriteRawJobBytes, in order, then FlushWriter, so that they reach the
  // channel at once.  Extensions add the list at document start and end.  Answers the first
  // failure the two answered (writers that keep their failures answer 0).
  [[nodiscard]] GStatus WriteRawJobStrings();
  [[nodiscard]] virtual GStatus WriteRawJobBytes(const uint8_t* data, uint32_t length);
  [[nodiscard]] virtual GStatus FlushWriter();

  // The three working values of a job.
  int32_t GetScanLineFlag() const { return scanLineFlag_; }
  void SetScanLineFlag(int32_t flag) { scanLineFlag_ = flag; }
  int32_t GetSoftFontCounter() const { return softFontCounter_; }
  void SetSoftFontCounter(int32_t count) { softFontCounter_ = count; }
  int32_t GetUseCounter() const { return useCounter_; }
  void SetUseCounter(int32_t count) { useCounter_ = count; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  // The channel of a document start; 0 or the status that stops the start.
  GStatus AcquireChannel(GDocumentStart* command);
  void ResetPrinterMemory();

  int32_t documentStarted_ = 0;
  int32_t documentOption_ = 0;
  std::unique_ptr<GDownloadedFontCache> fontCache_;
  std::unique_ptr<GCharCodeMap> codeMap_;
  int32_t scanLineFlag_ = 0;
  int32_t softFontCounter_ = 0;
  int32_t useCounter_ = 0;
  int16_t pathDepth_ = 0;
  int32_t definingClipPath_ = 0;
  GPdlDevice* documentDevice_ = nullptr;
  // Counted, so that a list the configuration lets go of never dangles here; ownDeviceFonts_
  // tells an empty composite of the generator's own from the configuration's.
  GCountedHandle deviceFonts_;
  int32_t ownDeviceFonts_ = 0;
  GPrinterMemory printerMemory_{kDefaultPrinterMemory};
  uint32_t lastPollCount_ = 0;
};
