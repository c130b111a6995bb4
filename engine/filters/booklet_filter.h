// The booklet filter: prints a document as a folded booklet.  It spools every page, pads the
// document with blank pages to a multiple of four and, at the document end (or the end of a
// manual-duplex job's first half), hands over the document start, the pages sheet by sheet in
// the order that makes the folded stack read page by page, and the closing command.
//
// Each spooled page is listed as a command composite of its page start, its page file and its
// page end: the start and end stay in memory, where the cover sheet's trays and the two-up
// imposition change them, and the page file holds the page's drawings only.  Kept in the file,
// both were read back, rewritten and the file's index written again for every page at the
// document end, and the start read once more when the job was looked at for errors.
#pragma once

#include "engine/core/media.h"
#include "engine/filters/spooling_filter.h"

#include <cstddef>
#include <vector>

class GNupFilter;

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

  // Also gives back a held spooling lock and drops the inner N-up filter.
  void Reset() override;
  // Tracks the first-half marker; spools graphics, pass-through and null commands (those from
  // upstream carry the placements of the N-up, fit and scale filters), and lets a document end
  // that follows a first half pass.
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // 62 once a document with a binding above 0 started, else 0.
  uint32_t GetPageFlags() override { return effectFlags_; }
  int QueryPageFlag() override { return 1; }
  // The scale of the page two-up on the sheet, as the inner N-up filter answers it for the
  // booklet's document settings; then the query state becomes 3, so that the scaling filters
  // after this one answer (0, 0).  (0, 0) for query state 3 or before a booklet started.
  GRealPoint GetPageScale(GAttributeComposite* jobSettings, GAttributeComposite* pageSettings, uint32_t pageNumber,
                          int32_t& queryState) override;
  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  // Ends the booklet like a document end, with the marker closing the composite.
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;

  // True while a page start holds the spooling lock for its page end (for this filter, on
  // no particular thread).
  bool HoldsSpoolingLock() const { return holdsLock_; }
  int16_t GetBinding() const { return binding_; }
  int16_t GetSheetOrder() const { return sheetOrder_; }

  // The positions (1 to n, n a multiple of four) in the order the sheets carry them: binding 2
  // puts the front page of a pair first on the outermost sheet, any other binding the back
  // page; sheet order 1 starts with the innermost sheet, any other value the outermost.
  static std::vector<uint32_t> SheetOrder(uint32_t pages, int16_t binding, int16_t sheetOrder);
  // The cell (0 the first of a sheet side) that page `number`, from 1, takes on its sheet
  // side, whatever the number of pages and the sheet order: every side carries one page of
  // each parity, binding 2 the odd page first and any other binding the even one.
  static size_t CellOf(uint32_t number, int16_t binding);

  // The settings of the booklet document as the filter changed them, or null.
  MPersistentObject* GetJobSettings() const { return jobSettings_.Get(); }
  // The private N-up filter, while one exists (from a scale query or the document end until
  // the document end is done).
  GNupFilter* GetInnerFilter() const;
  // The name the inner N-up filter is made with.
  static const char* InnerFilterName() { return "Booklet::NupFilter"; }

  // The sheet medium turned to the job's orientation: a copy when they agree; rebuilt without
  // name, auxiliary id, texts and media type, with key 190, when they differ by a half turn;
  // the same with the sizes and origin exchanged otherwise.  The orientation stays the sheet's.
  static GMedia SheetMedium(const GMedia& sheet, int32_t orientation);

 protected:
  void ResetSpoolState() override;
  bool IsSpooled(const GCommand& command) const override;
  bool FilesHoldBoundaries() const override { return false; }
  // Lists the page as the composite of its start, its file and its end.
  void ListSpooledPage(const GCountedHandle& page) override;
  // Makes the private N-up filter that imposes the pages two by two.
  virtual GNupFilter* MakeInnerFilter(GPdlDevice* device);

 private:
  // The tray and media type a page prints from.
  struct PageSource {
    int16_t tray = 0;
    RWCString mediaType;
  };
  static PageSource SourceOf(GCommand& page);
  // True for a listed page that was spooled (it holds a page file), false for a blank page.
  static bool IsSpooledPage(const GCommand& page);

  template <class Stream>
  void RestoreFields(Stream& stream);
  // Pads, lists the pages by sheets and the closing command into the document composite.
  GStatus Finish(GCommand* closing);
  // Two pages per sheet, short-edge duplex, and the page medium from the sheet medium.
  static void ChangeDocumentSettings(MPersistentObject& settings);
  void LetGoOfLock();
  // The inner N-up filter, made when there is none.
  GNupFilter& InnerFilter();
  // The N-up filter that places each page's drawings as they are spooled, laid out as the
  // inner filter will be; null when the job settings give it nothing to lay out by.
  GNupFilter* Placer();
  // The cover sheet prints from page 1's tray and paper (pages 1, 2, n - 1 and n); when page
  // 2 came from elsewhere, pages 3 and n - 2 print from page 2's.
  void MatchCoverSheet();
  static void SetSource(GCommand& page, int16_t tray, const RWCString& mediaType);

  GCountedHandle firstPageSettings_;
  GCountedHandle jobSettings_;
  GCountedHandle documentStart_;
  GCountedHandle innerFilter_;
  GCountedHandle placer_;
  // The drawings of the page being spooled are placed in its cell as they come.
  bool placing_ = false;
  // The spooled pages whose drawings were placed so: imposing them at the document end takes
  // their page starts and ends only.
  std::vector<GCountedHandle> placedPages_;
  // The start and the end of the page being spooled, until it is listed.
  GCountedHandle heldStart_;
  GCountedHandle heldEnd_;
  int32_t firstHalf_ = 0;
  bool holdsLock_ = false;
  int16_t binding_ = 0;
  int16_t sheetOrder_ = 0;
  uint32_t effectFlags_ = 0;
};
