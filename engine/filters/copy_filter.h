// The page-copies filter: makes a document's copies in the driver where the printer cannot make
// them for the chosen paper (a paper type the printer attributes mark "LOW").  It spools every
// page, lists each page as many times as copies are wanted, one copy after the other (1, 1, 1,
// 2, 2, 2), and tells the printer to print each page once.
#pragma once

#include "engine/filters/spooling_filter.h"

constexpr RWClassID GCopyPageFilterId = 1113;

class GCopyPageFilter : public GSpoolingFilter {
 public:
  TRV_DECLARE_CLASS(GCopyPageFilter);
  GCopyPageFilter() : GCopyPageFilter(RWCString("GCopyPageFilter"), 0) {}
  GCopyPageFilter(const RWCString& name, int32_t key);
  // The peripheral part only; the copy collects nothing.
  GCopyPageFilter(const GCopyPageFilter& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  // Hands over the pages listed so far, then the marker; the document end emits the second half.
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;

  int16_t GetCopyCount() const { return copyCount_; }
  int32_t GetExtraCopies() const { return extraCopies_; }
  int32_t IsFirstHalfDone() const { return firstHalfDone_; }
  int32_t IsFirstHalfInComposite() const { return firstHalfInComposite_; }

 protected:
  // The page end's copies of the page, in a row.
  void ListSpooledPage(const GCountedHandle& page) override;
  void ResetSpoolState() override;
  bool WorkOnIncomingPage(GCommand& page, GPageStart& start) override;
  void ListIncomingPage(const GCountedHandle& page) override;
  // Notes that a first-half end met now came inside a composite.
  GCountedHandle ProcessComposite(GCountedHandle& handle) override;

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);
  // The copies of a page whose start or end carries these settings: its own 257 (then set to
  // 1 when above 1) or else the copy count.
  int32_t CopiesOf(MPersistentObject* settings) const;
  // Lists a page `copies` times (at least once) and counts the copies beyond one.
  void ListCopies(const GCountedHandle& page, int32_t copies);
  // Adds the listed pages (after a first half only the second half) to the document composite.
  void EmitList();

  int32_t firstHalfInComposite_ = 0;
  int32_t extraCopies_ = 0;
  int32_t firstHalfDone_ = 0;
  int16_t copyCount_ = 1;
  // The copies of the page being spooled or taken from a composite.
  int32_t pageCopies_ = 1;
  bool takingApart_ = false;
};
