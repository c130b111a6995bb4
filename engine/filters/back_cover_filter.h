// The back-cover filter: ends a document with one more, empty page fed from the first page's
// tray or from a tray chosen for the cover; in two-sided printing a blank page first when the
// last page would otherwise share its sheet with the cover.
#pragma once

#include "engine/core/counted.h"
#include "engine/core/peripheral.h"

constexpr RWClassID GBackCoverFilterId = 1111;

// Cover modes (setting 920).
constexpr int16_t kNoBackCover = 0;
constexpr int16_t kBackCoverFromFirstTray = 1;
constexpr int16_t kBackCoverFromChosenTray = 2;

class GBackCoverFilter : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GBackCoverFilter);
  GBackCoverFilter();
  GBackCoverFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  // The copy holds no page settings.
  GBackCoverFilter(const GBackCoverFilter& other);
  GBackCoverFilter& operator=(const GBackCoverFilter& other) = delete;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
  void ApplyAttributes(GAttributeComposite*) override {}
  [[nodiscard]] GStatus SendChangedAttributes(int32_t) override { return kStatusOk; }
  uint32_t GetPageFlags() override { return 0; }
  // Reads the cover choice; the filter works only while a cover is chosen.  Always 0.
  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;

  int16_t GetCoverMode() const { return coverMode_; }
  int16_t GetCoverTray() const { return coverTray_; }
  uint32_t GetPageCount() const { return pageCount_; }

 private:
  // The helpers below share the names of GPeripheral's command entries; those stay
  // reachable as they were, through the base.
  using GPeripheral::EndDocument;
  using GPeripheral::StartPage;
  void StartPage(GCommand& command);
  GCountedHandle EndDocument(GCountedHandle& handle);

  GCountedHandle lastPageSettings_;
  uint32_t pageCount_ = 0;
  int16_t coverMode_ = kNoBackCover;
  int16_t coverTray_ = 0;
  int16_t twoSided_ = 0;
  int16_t paperId_ = 0;
};
