// The spooling base of the page filters that hold a whole document before they emit anything
// (page copies, manual duplex, reverse order, booklet).  Each page goes to its own page file, an
// on-disk command composite, and the fonts its text used go to a font file beside it; at the end
// the filter hands over one command composite of the document start, the listed pages in the
// order it chooses, and the closing command.
//
// Spool files live in a folder of their own that the filter makes inside the device's temporary
// directory, exclusively and open to the driver's user only: the spool names (the job id
// exclusive-or a page counter) are predictable and collide across jobs, so in a folder that
// every printer shares one job's stale-file removal could delete another's live page, and
// anyone could lay a link under a name a page is about to take.  Page files are made
// exclusively, never through a link, as the font database makes its font files.  The folder
// goes when the filter does, or at the next document when it is empty.
//
// The spooling lock is taken for the page start and the page end and given back before the
// call returns, on every path.  It belongs to a thread, so no filter holds it from one DDI call
// to the next: GDI calls a device from one thread at a time but not always the same one, and a
// page end on another thread could not release what the page start took, leaving the lock with
// a thread that every other job's spooling would then wait for.  The booklet filter, which
// keeps other jobs waiting from a page start to the page end, does so through a hold that
// belongs to the filter instead (HoldSpoolingLockFor).
#pragma once

#include "engine/core/counted.h"
#include "engine/core/peripheral.h"

#include <string>
#include <vector>

class GCommandCompositeOnDisk;
class GPdlDevice;

class GSpoolingFilter : public GPeripheral {
 public:
  // Cleans up and removes its spool folder when nothing is left in it.
  ~GSpoolingFilter() override;

  // An inactive filter, a no-op and an error pass untouched; composites go to ProcessComposite,
  // every other command to ExecuteCommand.  The filter never takes a command's attributes.
  GCommand* ProcessCommand(GCommand* command) override;
  // Spools graphics and null commands into the current page file, runs every other command's
  // device operation, and while active answers a GNoCommand for everything but the document end
  // and the first-half end, which the document composite replaces.
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
  // A command composite met while no document is collected is taken apart so that the pages
  // it carries (another spooling filter's) are listed as they are, not spooled again.
  GCountedHandle ProcessComposite(GCountedHandle& handle) override;
  void ApplyAttributes(GAttributeComposite*) override {}
  [[nodiscard]] GStatus SendChangedAttributes(int32_t) override { return kStatusOk; }
  // Also cleans up what an unfinished document left.
  void Reset() override;
  // 4 while a document is collected.
  uint32_t GetPageFlags() override;

  // The state the spooling keeps, for the filters and their tests.
  const std::vector<GCountedHandle>& GetPageList() const { return pageList_; }
  // The document composite being collected, or null.
  GCommand* GetDocumentComposite() const;
  GCommandCompositeOnDisk* GetCurrentPageFile() const;
  uint32_t GetPageCounter() const { return pageCounter_; }
  int32_t IsCollecting() const { return collecting_; }
  GPdlDevice* GetDevice() const { return device_; }
  // The filter's private folder inside the temporary directory; empty before the first spool.
  const std::string& GetSpoolFolder() const { return folder_; }
  const std::string& GetPageFilePath() const { return pageFilePath_; }
  const std::string& GetFontFilePath() const { return fontFilePath_; }

  // The spool name of a page: the job id exclusive-or the number, in lower-case hexadecimal
  // without leading zeros.
  static std::string SpoolName(uint32_t jobId, uint32_t number);

 protected:
  GSpoolingFilter(const RWCString& name, int32_t key, const char* pageExtension, const char* fontExtension);
  // The peripheral part only; the copy spools nothing yet.
  GSpoolingFilter(const GSpoolingFilter& other);
  GSpoolingFilter& operator=(const GSpoolingFilter&) = delete;

  // At an activating document start: takes the device, makes the spool folder when there is
  // none, forgets the previous document and starts the document composite with the start.
  void OpenSpool(GDocumentStart& start);
  // Opens the page's file under the name of the job id exclusive-or `number`, deleting a stale
  // file of that name and the stale font file, gives it the font-file and device attributes and
  // appends the page start (see FilesHoldBoundaries) and a null command.  On a file error it
  // cleans up and answers 2.
  [[nodiscard]] GStatus SpoolPageStart(GPageStart& command, uint32_t number);
  // Appends the page end (see FilesHoldBoundaries) and closes the page file, lists it
  // (ListSpooledPage), then saves the
  // device's fonts into the font file.  On a file error it cleans up and answers 2.
  [[nodiscard]] GStatus SpoolPageEnd(GPageEnd& command);
  // Lists the page file just closed; the base lists it once.
  virtual void ListSpooledPage(const GCountedHandle& page);
  // False for a filter that keeps each page's start and end itself instead of in the page
  // file (the booklet, which changes both before the page prints); the file then holds the
  // null command that follows the start, the page's commands, and no page end.
  virtual bool FilesHoldBoundaries() const { return true; }
  // The filter's own counters return to their defaults (clean-up and reset).
  virtual void ResetSpoolState() {}
  // True for a command that goes into the current page file: graphics, null commands and face
  // downloads.
  virtual bool IsSpooled(const GCommand& command) const;

  // Composite input.  The page work on the page start of a page that arrives whole in an
  // incoming composite; true when the page start was changed and must be put back.
  virtual bool WorkOnIncomingPage(GCommand& page, GPageStart& start);
  // Lists a whole page of an incoming composite; the base counts it and lists it once.
  virtual void ListIncomingPage(const GCountedHandle& page);
  // True when a command composite without a page start and without a pending page ends the
  // taking apart (the filter deactivates itself); otherwise it is dropped.
  virtual bool StopsAtStrayComposite() const { return false; }
  // True when a command composite member met before the collecting has started makes the
  // filter unfold the whole incoming composite as any stage does, instead of taking it apart.
  virtual bool UnfoldsCompositeBeforeCollecting() const { return false; }

  void ListPage(const GCountedHandle& page) { pageList_.push_back(page); }
  void ClearPageList() { pageList_.clear(); }
  void SetPageCounter(uint32_t counter) { pageCounter_ = counter; }
  void SetCollecting(int32_t collecting) { collecting_ = collecting; }
  void ForgetDevice() { device_ = nullptr; }
  // Appends a command to the document composite (made when there is none).
  void AddToDocument(MPersistentObject* command);
  // Puts a new, empty document composite in place of the one held.
  void RenewDocumentComposite();
  // Empties the page list, drops the document composite and the current page file, resets the
  // counters and deactivates the filter.
  void CleanUp();

  // A blank page: a command composite of a page start carrying a deep copy of the settings (or
  // none) and a page end.
  static GCountedHandle MakeBlankPage(const MPersistentObject* settings);
  // The page start of a page (a command composite or a page file), found by class id, or null.
  static GCountedHandle FindPageStart(GCommand& page);
  // Puts the changed page start back into a page file; an in-memory page holds it already.
  static void PutPageStartBack(GCommand& page, const GCountedHandle& start);

 private:
  GCountedHandle TakeApart(GCountedHandle& handle);
  GCountedHandle HandOver(GCountedHandle& handle);
  bool MakeFolder();
  void RemoveFolder();
  // The current page file's error, or 1 without one.
  int32_t PageFileError() const;

  std::string pageExtension_;
  std::string fontExtension_;
  std::string folder_;
  // The lock on the folder that tells other processes it is in use; -1 without one.
  int folderLock_ = -1;
  std::string pageFilePath_;
  std::string fontFilePath_;
  GCountedHandle currentPage_;
  std::vector<GCountedHandle> pageList_;
  GCountedHandle documentComposite_;
  uint32_t pageCounter_ = 0;
  int32_t collecting_ = 0;
  GPdlDevice* device_ = nullptr;
};
