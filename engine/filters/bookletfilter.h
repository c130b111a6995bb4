// The booklet filter: prints a document as a folded booklet.  It spools every page, pads the
// document with blank pages to a multiple of four and, at the document end (or the end of a
// manual-duplex job's first half), hands over the document start, the pages sheet by sheet in
// the order that makes the folded stack read page by page, and the closing command.
#pragma once

#include "engine/core/media.h"
#include "engine/filters/spoolingfilter.h"

constexpr RWClassID GBookletFilterId = 1105;

class GBookletFilter : public GSpoolingFilter {
 public:
  TRV_DECLARE_CLASS(GBookletFilter);
  GBookletFilter() : GBookletFilter(RWCString("GBookletFilter"), 0) {}
  GBookletFilter(const RWCString& name, int32_t key);
  // The peripheral part only; the copy collects nothing.
  GBookletFilter(const GBookletFilter& other);
  // Gives back the spooling lock when a dropped job left it held mid-page.
  ~GBookletFilter() override;

  // Also gives back a held spooling lock.
  void Reset() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // 62 once a document with a binding above 0 started, else 0.
  uint32_t GetPageFlags() override { return effectFlags_; }
  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  // Ends the booklet like a document end, with the marker closing the composite.
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;

  // True while a page start holds the spooling lock for its page end.
  bool HoldsSpoolingLock() const { return holdsLock_; }
  int16_t GetBinding() const { return binding_; }
  int16_t GetSheetOrder() const { return sheetOrder_; }

  // The positions (1 to n, n a multiple of four) in the order the sheets carry them: binding 2
  // puts the front page of a pair first on the outermost sheet, any other binding the back
  // page; sheet order 1 starts with the innermost sheet, any other value the outermost.
  static std::vector<uint32_t> SheetOrder(uint32_t pages, int16_t binding, int16_t sheetOrder);

  // The settings of the booklet document as the filter changed them, or null.
  MPersistentObject* GetJobSettings() const { return jobSettings_.Get(); }

  // The sheet medium turned to the job's orientation: a copy when they agree; rebuilt without
  // name, auxiliary id, texts and media type, with key 190, when they differ by a half turn;
  // the same with the sizes and origin exchanged otherwise.  The orientation stays the sheet's.
  static GMedia SheetMedium(const GMedia& sheet, int32_t orientation);

 protected:
  void ResetSpoolState() override;

 private:
  // The tray and media type a page prints from.
  struct PageSource {
    int16_t tray = 0;
    RWCString mediaType;
  };
  static PageSource SourceOf(GCommand& page);

  template <class Stream>
  void RestoreFields(Stream& stream);
  // Pads, lists the pages by sheets and the closing command into the document composite.
  GStatus Finish(GCommand* closing);
  // Two pages per sheet, short-edge duplex, and the page medium from the sheet medium.
  static void ChangeDocumentSettings(MPersistentObject& settings);
  void LetGoOfLock();
  // The cover sheet prints from page 1's tray and paper (pages 1, 2, n - 1 and n); when page
  // 2 came from elsewhere, pages 3 and n - 2 print from page 2's.
  void MatchCoverSheet();
  static void SetSource(GCommand& page, int16_t tray, const RWCString& mediaType);

  GCountedHandle firstPageSettings_;
  GCountedHandle jobSettings_;
  GCountedHandle documentStart_;
  bool holdsLock_ = false;
  int16_t binding_ = 0;
  int16_t sheetOrder_ = 0;
  uint32_t effectFlags_ = 0;
};
