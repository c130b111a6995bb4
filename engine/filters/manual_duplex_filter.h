// The manual-duplex filter: prints a two-sided document on a printer that cannot turn the
// sheets itself, or on paper its duplex unit does not take.  It spools every page; when the
// user interface declares the first half printed it emits one parity of the pages (the fronts),
// a blank page when the count is odd, and the first-half marker; at the document end it emits
// the other parity (the backs), fed from the tray the user puts the printed stack back into.
// At each document start it also decides whether the printer duplexes by itself, the job is
// printed one-sided, or the filter does the work.
#pragma once

#include "engine/filters/spooling_filter.h"

constexpr RWClassID GManualDuplexFilterId = 1110;

// Orders in which a pass takes the listed pages (positions counted from 1).
constexpr int32_t kOddAscending = 0;
constexpr int32_t kOddDescending = 1;
constexpr int32_t kEvenAscending = 2;
constexpr int32_t kEvenDescending = 3;

class GManualDuplexFilter : public GSpoolingFilter {
 public:
  TRV_DECLARE_CLASS(GManualDuplexFilter);
  GManualDuplexFilter() : GManualDuplexFilter(0, 0) {}
  // The tray the second pass is fed from; 0 takes the tray of the document's first page.
  GManualDuplexFilter(int16_t reinsertionTray, int32_t key);
  GManualDuplexFilter(const RWCString& name, int16_t reinsertionTray, int32_t key);
  // The peripheral part and the reinsertion tray; the copy collects nothing.
  GManualDuplexFilter(const GManualDuplexFilter& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // Activation by the two-sided setting, the printer's duplexing and the paper; also sets the
  // two-sided setting to 0 whenever the printer must not turn the sheets.
  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  // The second pass, then the document end.
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  // The first pass (with a blank page for an odd count), then the marker.
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;

  int16_t GetReinsertionTray() const { return reinsertionTray_; }
  int16_t GetSecondPassTray() const { return secondPassTray_; }
  int32_t GetFirstPassOrder() const { return firstPassOrder_; }
  int32_t GetSecondPassOrder() const { return secondPassOrder_; }
  int32_t GetTrayCapacity() const { return trayCapacity_; }

 protected:
  void ResetSpoolState() override;
  bool WorkOnIncomingPage(GCommand& page, GPageStart& start) override;
  bool UnfoldsCompositeBeforeCollecting() const override { return true; }

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);
  // The first pass (with a blank page for an odd count) and the marker, into the document.
  void EmitFirstHalf(GManualDuplexFirstHalf* command);
  // The page-start work: on the first page the first-page settings, the second-pass tray and
  // the pass orders; on every page its tray (second pass) or its turn (first pass).  True when
  // the settings changed.
  bool WorkOnPageStart(MPersistentObject* settings);
  void ChoosePassOrders(const MPersistentObject* printer);
  // Adds the listed pages of the order to the document composite.
  void EmitPass(int32_t order);

  int16_t reinsertionTray_ = 0;
  GCountedHandle firstPageSettings_;
  int16_t outputBin_ = 0;
  int16_t secondPassTray_ = 0;
  int16_t binding_ = 0;
  int32_t mode_ = 0;
  int32_t firstPassOrder_ = kOddAscending;
  int32_t secondPassOrder_ = kOddAscending;
  int32_t trayCapacity_ = -1;
  int16_t firstPageTray_ = 0;
  // Whether the first pass went out: at the first-half marker, or at document end without one.
  bool firstHalfEnded_ = false;
};
