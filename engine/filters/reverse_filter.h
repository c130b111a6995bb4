// The reverse-order filter: prints a document last page first.  It spools every page and at the
// document end (or the end of a manual-duplex job's first half) hands over the document start,
// the pages from the last to the first and the closing command.  On letterhead printed on both
// sides it lists blank pages so that every letterhead page keeps its printed side: a back page
// on another paper or from another tray starts a new sheet, and an odd count gets a blank last
// page.
#pragma once

#include "engine/filters/spooling_filter.h"

constexpr RWClassID GReverseFilterId = 1109;

class GReverseFilter : public GSpoolingFilter {
 public:
  TRV_DECLARE_CLASS(GReverseFilter);
  GReverseFilter() : GReverseFilter(RWCString("GReverseFilter"), 0) {}
  GReverseFilter(const RWCString& name, int32_t key);
  // The peripheral part only; the copy collects nothing.
  GReverseFilter(const GReverseFilter& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  // Ends the collection like a document end, with the marker closing the composite.
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;

  int32_t IsLetterheadDuplex() const { return letterheadDuplex_; }

 protected:
  // A blank page first when the page must start a new sheet.
  void ListSpooledPage(const GCountedHandle& page) override;
  void ResetSpoolState() override;
  bool WorkOnIncomingPage(GCommand& page, GPageStart& start) override;
  bool StopsAtStrayComposite() const override { return true; }

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);
  // Lists the collected pages last first and the closing command into the document composite.
  GStatus Finish(GCommand* closing);
  void ListBlankPage();

  int32_t letterheadDuplex_ = 0;
  GCountedHandle firstPageSettings_;
  int16_t lastTray_ = 0;
  int32_t insertBlank_ = 0;
  RWCString lastMediaType_;
};
