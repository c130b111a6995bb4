// The rendering side of a device: turns the job settings into the rendering parameters of a
// job, makes the document, page, no-op and pass-through commands and drives them through the
// peripheral tree, keeping the document and page state that the call-order check reads.
#pragma once

#include "engine/core/status.h"
#include "engine/platform/device.h"
#include "os/kit/rwwstring.h"

#include <cstdint>

class GCommand;
class GDocumentEnd;
class GDocumentStart;
class GPageEnd;
class GPageStart;
class GState;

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

// SendDocumentStart with no document start pending.
constexpr GStatus kStatusNoDocumentPending = 403;

// Keys of the job settings the set-up reads.
constexpr int32_t kJobDocumentSettingsKey = 362;
constexpr int32_t kJobPageSettingsKey = 363;
constexpr int32_t kJobAttributesKey = 364;
constexpr int32_t kJobPrinterItemKey = 365;
constexpr int32_t kPrinterCapabilitiesKey = 112;

// Application flags the set-up reads.
constexpr uint32_t kAppFlagAlwaysBand = 0x200000;
constexpr uint32_t kAppFlagBandWhenNeeded = 0x400000;
constexpr uint32_t kAppFlagNeedsCapability1 = 0x4000000;
constexpr uint32_t kAppFlagNeedsCapability2 = 0x8000000;

class GPdlDevice : public virtual GDevice {
 public:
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
  // The job attributes the document carries under key 379.
  virtual GAttributeComposite* MakeJobAttributes();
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
  // Sends printer data straight to the generator of class target.
  virtual GStatus MakePassThroughCommand(const uint8_t* data, uint16_t length, int32_t target,
                                         int ownBundle, int remember, int direct);

  // GDevice.
  GPdlDevice* AsPdlDevice() override { return this; }
  GUIInstance* AsUIInstance() override { return nullptr; }
  void Invalidate(const GPrinterIdentity& identity) override;
  void ResetJobState() override;

  // True in render mode 3, and in render mode 2 unless strict.
  bool IsBanding(int strict) const;
  int16_t GetRenderMode() const { return renderMode_; }
  int GetPassThrough() const { return passThrough_; }
  int IsPostScript() const { return isPostScript_; }
  int IsXL() const { return isXL_; }
  int32_t GetGeneratorClass() const { return generatorClass_; }
  int IsTextMode() const { return textMode_; }
  int IsTextBlack() const { return allTextBlack_; }
  int16_t GetTumbleMode() const { return tumbleMode_; }
  int16_t GetSecondDuplexMode() const { return secondDuplexMode_; }
  int GetPageFlagAnswer() const { return pageFlag_; }
  int GetColorMode() const { return colorMode_; }
  int GetDownloadFlag(int which) const { return which ? download2_ : download1_; }
  int GetFirstPageWord() const { return firstPage_; }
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
  MPersistentObject* JobItem(int32_t key) const;
  void AbortJob(GStatus code);
  void ApplyJobPageSettings();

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
  int treeUsed_ = 0;
  GStatus firstError_ = 0;
};
