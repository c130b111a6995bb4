// The rendering side of a device: turns the job settings into the rendering parameters of a
// job, makes the document, page, no-op and pass-through commands and drives them through the
// peripheral tree, keeping the document and page state that the call-order check reads.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/counted.h"
#include "engine/core/real.h"
#include "engine/core/status.h"
#include "engine/devices/device.h"
#include "engine/devices/pdl_device_delegate.h"
#include "engine/graphics/grey_converters.h"
#include "engine/graphics/rect.h"
#include "os/kit/rwwstring.h"

#include <cstdint>
#include <memory>
#include <vector>

class GAttribute;
class GCommand;
class GGraphicBundle;
class GDocumentEnd;
class GDocumentStart;
class GFontDatabase;
class GFontInstanceCache;
class GMedia;
class GPageEnd;
class GPageStart;
class GPathGraphic;
class GState;
class GRGBColor;
struct GWatermarkDescription;

// Render modes of a job.
constexpr int16_t kRenderDirect = 1;
constexpr int16_t kRenderBandWhenNeeded = 2;
constexpr int16_t kRenderAlwaysBand = 3;

// Job states.
constexpr int32_t kJobNew = 0;
constexpr int32_t kJobHandedOver = 1;
constexpr int32_t kJobIdle = 2;
constexpr int32_t kJobFailed = 3;
constexpr int32_t kJobInDocument = 4;

// Application flags the set-up reads.
constexpr uint32_t kAppFlagAlwaysBand = 0x200000;
constexpr uint32_t kAppFlagBandWhenNeeded = 0x400000;
constexpr uint32_t kAppFlagNeedsCapability1 = 0x4000000;
constexpr uint32_t kAppFlagNeedsCapability2 = 0x8000000;
constexpr uint32_t kAppFlagFontDownloadOption = 0x20000;

// The drawing-state values a job starts from and that PushPageValues saves: a colour (four
// bytes, white), two words and a real (the miter limit).
struct GDrawingValues {
  uint8_t color[4] = {255, 255, 255, 255};
  int32_t word0 = 0;
  int32_t word1 = 1;
  GReal limit = GReal(10);
};

// Number of the device's cached attribute slots.
constexpr int kAttributeSlots = 11;

class GPdlDevice : public virtual GDevice {
 public:
  // Makes the device's font-instance cache through the OS-services factory.
  GPdlDevice();
  ~GPdlDevice() override;

  // Decides the render mode, pass-through and the other per-job parameters from the job
  // settings, the application flags and the printer's capabilities.
  virtual void SetUpJob();
  virtual uint32_t GetServerId() = 0;
  // Non-zero status when the job may not take commands now.
  virtual GStatus CheckStatus() = 0;
  virtual int IsAborted() { return aborted_; }
  virtual void SetAborted(int aborted) { aborted_ = aborted; }

  // New commands, owned by the caller.
  virtual GState* MakeDocumentSettings();
  virtual GDocumentStart* MakeDocumentStart(const RWWString& documentName, const RWWString& outputName);
  virtual GDocumentEnd* MakeDocumentEnd();
  virtual GPageStart* MakePageStart();
  virtual GPageEnd* MakePageEnd();
  // The job attributes the document carries under key 379: the extra peripheral's entry, or a
  // composite saying there is none.
  virtual MPersistentObject* MakeJobAttributes();
  // A copy of the entry of the stored peripheral list (item 365's item 384) that the job's
  // item 379 names, with the job's attributes 381 and 382; null when the job names none.
  virtual MPersistentObject* MakeExtraPeripheral();
  // Selects the colour-to-grey converter: 2 the weighted one and 1 the table one, loaded from
  // the printer's records; 0 (or a missing record) the plain weighted default.
  virtual void SelectGreyConverter(int32_t kind);

  // The medium of a paper code at the job's orientation and resolution (new, owned by the
  // caller), or null: 0x4000 is the job's custom size (attributes 1260 and 1261, tenths of a
  // millimetre), 16385-17383 a custom medium of the job (reported as 0x4000), anything else a
  // medium of the media pool.  Job attribute 442 set applies the printer's margins.
  virtual GMedia* GetMediaInfo(int16_t id);
  // The medium the job prints on for a paper code: GetMediaInfo of the code, or, when the
  // device has none for it at the job's orientation and resolution, the medium of the locale's
  // default paper after a report through ReportError (a page of no size cannot be printed).
  // Null only when neither exists.
  GMedia* GetJobMedia(int16_t id);
  // The same at the given resolution and orientation.
  virtual GMedia* GetPrintableArea(int16_t id, uint16_t resolutionX, uint16_t resolutionY, int32_t orientation);
  // Takes the medium and answers its replacement with the printer's margins (attributes 501
  // left and 502 top, 1/10000 inch, exchanged when the medium is turned by 90 or 270 degrees)
  // on both sides; the given medium is deleted.  Null stays null.
  virtual GMedia* ApplyPrinterMargins(GMedia* media);
  // Turns the medium to the orientation (degrees) with the sizes and origin of the device's
  // medium of the same paper code and resolution, keeping its key, names and ids; 0 when the
  // device has no such medium (the medium is left as it was).  A custom medium (code 0x4000)
  // is turned by its own size: the code is also that of every saved custom paper and form the
  // job prints on, while a look-up by it finds only the job's custom size fields, which may
  // hold another size.
  int ReorientMedia(GMedia& medium, int32_t orientation);
  // The job identifier of the print job; the base has none.
  virtual uint32_t GetJobId() { return 0; }
  // Lets go of the fonts and TrueType files that only the downloaded-font database still holds;
  // kStatusNoFontDatabase when the device has none.
  virtual GStatus FlushFonts();
  // Puts the copy count into the document or the page settings, whichever makes the copies.
  virtual void ApplyPageSettings(MPersistentObject* job, MPersistentObject* document, MPersistentObject* page,
                                 MPersistentObject* printerItem);
  // Limits the requested count (below 0 taken as 1) to the printer's maximum, answers it in out
  // and keeps it in the job attributes; answers the previous count (0 when there was none).
  virtual int16_t SetCopyCount(int16_t requested, int16_t* out);

  // Sends the page start when one is due.
  virtual GStatus EnsurePageStarted();
  // Takes the command: refused ones are deleted; otherwise the page is started first.
  virtual GStatus ExecuteCommand(GCommand* command);
  // Gives the command to the peripheral tree; an error that comes back aborts the job.
  virtual GStatus SendCommand(GCommand* command);
  virtual GStatus SendDocumentStart();
  virtual GStatus SendNoCommand();
  // Ends the document: the open page and the document are ended when the document start was
  // sent (a failed job was aborted already); a document without pages sends nothing.
  // Answers the first error of a failed job.
  virtual GStatus FinishDocument();
  // Sends printer data straight to the generator of class target.  With ownBundle the command
  // carries a graphic bundle of its own (marked with a value 1); with remember it becomes the
  // delegate holder's token.
  virtual GStatus MakePassThroughCommand(const uint8_t* data, uint16_t length, int32_t target, int ownBundle,
                                         int remember, int direct);

  // Path brackets: BeginPath opens a path (the open one is stacked when a bracket is already
  // open) and answers the new depth; EndPath closes the innermost bracket, adding its path to
  // the enclosing one, and answers the depth left.  The argument is the caller's, handed to
  // FinishOuterPath and IsClosingEndPath.
  virtual int16_t BeginPath();
  virtual int16_t EndPath(const void* argument);
  // Kind 0 saves the drawing values and clip, 1 restores them, 2 and 3 clip to the open path
  // (kind 3 exclusive; kind 2 with the rule chosen by mode) or to the page when none is open,
  // releasing the open path.  1 when the kind is known.
  virtual int SetClipPath(int32_t mode, int32_t kind);
  // When the outermost bracket closes; the base keeps the path open for a clip.
  virtual int16_t FinishOuterPath(const void* argument);
  // Whether an inner bracket's path is closed when it ends; the base closes none.
  virtual int IsClosingEndPath(const void* argument);
  virtual void PushPageValues();
  virtual void PopPageValues();

  // The watermark a page filter has drawn on a page: a font made from the description for the
  // paper (the device may answer a value with it, handed back with the font), a text graphic
  // in that font (new, owned by the caller), and the font released (the pointer cleared).  The
  // devices of this driver make neither: the user-interface library draws the watermark.
  virtual void* CreateWatermarkFont(const GWatermarkDescription& description, GPoint16 paperSize, int32_t* fontValue);
  virtual GCommand* MakeWatermarkGraphic(const RWWString& text, void* font, int32_t fontValue, const GRGBColor& color,
                                         const GMedia& media, int32_t characterSet);
  virtual void ReleaseWatermarkFont(void** font);

  // After a reset of the PDEV: the document, page and job items of the job settings are made
  // anew from the DEVMODE object's settings and the copy count is applied again.
  void AfterReset();

  // GDevice.
  GPdlDevice* AsPdlDevice() override { return this; }
  GUIInstance* AsUIInstance() override { return nullptr; }
  void Invalidate(const GPrinterIdentity& identity) override;
  // Also drops every font of the font-instance cache.
  void ResetJobState() override;

  // The fonts the device realised, or null when the platform keeps none.
  GFontInstanceCache* GetFontInstanceCache() const { return fontCache_.get(); }
  // The downloaded-font database of the job: made with the device and anew at every Invalidate,
  // deleted (its files with it) when the job state is reset; null in between.
  GFontDatabase* GetFontDatabase() const { return fontDatabase_.get(); }

  // True in render mode 3, and in render mode 2 unless strict.
  bool IsBanding(int strict) const;
  int16_t GetRenderMode() const { return renderMode_; }
  // A PDEV reset hands the job's render mode and all-text-black setting to the device that keeps
  // the document.
  void SetRenderMode(int16_t mode) { renderMode_ = mode; }
  void SetTextBlack(int value) { allTextBlack_ = value; }
  int GetPassThrough() const { return passThrough_; }
  int IsPostScript() const { return isPostScript_; }
  int IsXL() const { return isXL_; }
  int32_t GetGeneratorClass() const { return generatorClass_; }
  int IsTextMode() const { return textMode_; }
  int IsTextBlack() const { return allTextBlack_; }
  // Job values 570 and 571 as the device reads them for a PostScript printer.  The PostScript
  // generator reads its own copies of 570 and 571 from the document state, as the bitmap-font
  // mode and the text download mode; these two answers are the device's view of the same values.
  int16_t GetTumbleMode() const { return tumbleMode_; }
  int16_t GetSecondDuplexMode() const { return secondDuplexMode_; }
  int GetPageFlagAnswer() const { return pageFlag_; }
  int GetColorMode() const { return colorMode_; }
  int GetDownloadFlag(int which) const { return which ? download2_ : download1_; }
  int GetFirstPageWord() const { return firstPage_; }
  // The font-download option word (PostScript with application flag 0x20000 only), from the
  // booklet setting 279 or the pages per sheet 266: non-zero makes the PostScript generator invert
  // the /Tumble sense of its duplex requests, so the generator calls it the tumble flip.
  int32_t GetTumbleFlip() const { return fontDownloadOption_; }
  int GetComplexClipFlag() const { return 0; }
  GGreyConverter GetGreyConverter() const { return greyConverter_; }
  // The scale the tree gave the current page, (1, 1) until one was asked.
  GRealPoint GetPageScale() const { return pageScale_; }
  int IsPageScaled() const { return scaledPage_; }
  // The document settings of the current document (held by the device), or null.
  GState* GetDocumentSettings() const;
  GDelegateHolder& GetDelegateHolder() { return delegates_; }

  // The device's reusable graphic bundle, emptied for the next command when nobody else holds
  // it, else replaced by a new one; the answer holds a reference.
  GCountedHandle GetFreshGraphicBundle();
  GGraphicBundle* GetGraphicBundle() const;
  // The open bracket path (not owned by the caller) and the bracket depth.
  GPathGraphic* GetOpenPath() const;
  int16_t GetPathDepth() const { return pathDepth_; }
  // The clip SetClipPath set (held by the device), or null.
  GAttribute* GetClipAttribute() const;
  const GDrawingValues& GetDrawingValues() const { return drawing_; }
  void SetDrawingValues(const GDrawingValues& values) { drawing_ = values; }
  size_t GetSavedStateCount() const { return saved_.size(); }
  // The path escapes' state (bracket, clip, saved clips) kept and put back: GDI plays a banded
  // page once per band, its path escapes with its drawing, and each band starts from the state
  // the page started with.
  void KeepPathEscapeState();
  void RestorePathEscapeState();
  // A page end ends the path escapes' state: the printer's page starts with no open path, no
  // saved state and no clip, and so does the next page of every render mode.
  void ForgetPathEscapeState();
  // The line attributes for a join (style 0 is a miter with the limit) and a cap; null when the
  // answer would be the attribute handed out last.  The device keeps them.
  GAttribute* GetJointAttribute(int32_t join, GReal miterLimit);
  GAttribute* GetCapAttribute(int32_t cap);
  // The cached attribute slots, 0 to kAttributeSlots - 1; the device holds what they keep.
  GAttribute* GetCachedAttribute(int slot) const;
  void SetCachedAttribute(int slot, GAttribute* attribute);
  void SetFirstPageWord(int value) { firstPage_ = value; }
  int32_t GetSecondJobWord() const { return jobWord2_; }
  void SetSecondJobWord(int32_t value) { jobWord2_ = value; }
  uint32_t GetPageCount() const { return pageCount_; }
  GStatus GetFirstError() const { return firstError_; }

  // The state the call-order check reads and the document events write.
  int32_t GetJobState() const { return jobState_; }
  void SetJobState(int32_t state) { jobState_ = state; }
  int GetInPage() const { return inPage_; }
  void SetInPage(int value) { inPage_ = value; }
  int GetPageReady() const { return pageReady_; }
  void SetPageReady(int value) { pageReady_ = value; }
  int GetDocumentPending() const { return documentPending_; }
  void SetDocumentPending(int value) { documentPending_ = value; }
  int GetDocumentSent() const { return documentSent_; }
  void SetDocumentNames(const RWWString& document, const RWWString& output) {
    documentName_ = document;
    outputName_ = output;
  }

 private:
  struct SavedState {
    GDrawingValues values;
    GCountedHandle clip;
  };

  MPersistentObject* JobItem(int32_t key) const;
  MPersistentObject* JobSetting(int32_t key) const;
  void AbortJob(GStatus code);
  void ApplyJobPageSettings();
  void ApplyPaperStep(GState& state);
  void ReplaceByMedia(GState& state, int32_t codeKey, int32_t mediaKey, int32_t flagKey, bool refuse);
  // Keeps the booklet of the document settings to a sheet the printer feeds (see pdl_paper.cpp).
  void KeepBookletToFedSheet(GState& state);
  // Whether the printer feeds the paper as it is: a medium at the job's resolution within the
  // printer's largest and smallest paper.
  bool FeedsSheet(int16_t paperCode);
  void TakePageScale(GState& pageState);
  GMedia* MediaFor(int16_t id, uint16_t resolutionX, uint16_t resolutionY, int32_t orientation);
  // The custom medium's own paper at the orientation, with the printer's margins; null for a
  // medium of no size or resolution.
  GMedia* TurnedCustomMedium(const GMedia& medium, int32_t orientation);
  void ClearDrawingState();

  std::unique_ptr<GFontInstanceCache> fontCache_;
  std::unique_ptr<GFontDatabase> fontDatabase_;
  int32_t jobWord1_ = 0;
  int32_t jobWord2_ = 0;
  int documentPending_ = 0;
  int documentSent_ = 0;
  RWWString documentName_;
  RWWString outputName_;
  int32_t jobState_ = kJobNew;
  int inPage_ = 0;
  int pageReady_ = 0;
  uint32_t pageCount_ = 0;
  int textMode_ = 0;
  int allTextBlack_ = 0;
  int16_t renderMode_ = kRenderDirect;
  int16_t tumbleMode_ = -1;
  int16_t secondDuplexMode_ = 0;
  int download1_ = 0;
  int download2_ = 0;
  int firstPage_ = 0;
  int pageFlag_ = 0;
  uint32_t scalePage_ = 0;
  int32_t generatorClass_ = 765;
  uint16_t codePage_ = 0x8000;
  int passThrough_ = 0;
  int isXL_ = 0;
  int isPostScript_ = 0;
  int colorMode_ = 0;
  int aborted_ = 0;
  // The papers of this job the device had no medium for and has said so: each is said once.
  std::vector<int16_t> missingPapers_;
  int treeUsed_ = 0;
  GStatus firstError_ = 0;
  int32_t fontDownloadOption_ = 0;
  GDelegateHolder delegates_;
  GGreyConverter greyConverter_ = &GrayFromRGB;
  GDrawingValues defaultDrawing_;
  GDrawingValues drawing_;
  int16_t pathDepth_ = 0;
  GCountedHandle openPath_;
  std::vector<GCountedHandle> pathStack_;
  std::vector<SavedState> saved_;
  GCountedHandle clip_;
  struct PathEscapeState {
    int16_t depth = 0;
    GCountedHandle openPath;
    std::vector<GCountedHandle> stack;
    std::vector<SavedState> saved;
    GCountedHandle clip;
  };
  PathEscapeState keptPathEscapes_;
  GCountedHandle bundle_;
  GCountedHandle lastJoint_;
  GCountedHandle lastMiterJoint_;
  GCountedHandle lastCap_;
  // Held, so that a new attribute never takes the address of the one handed out last.
  GCountedHandle handedJoint_;
  GCountedHandle handedCap_;
  GCountedHandle slots_[kAttributeSlots];
  GRealPoint pageScale_{GReal(1), GReal(1)};
  int scaledPage_ = 0;
  GCountedHandle documentSettings_;
};
