// The watermark filter: has the rendering device draw a text watermark over the first page or
// every page of a document, as the job's watermark choice (item 379 of the document start)
// asks.  The device builds the graphic; the filter passes it on just before the page end.
#pragma once

#include "engine/core/counted.h"
#include "engine/core/peripheral.h"
#include "engine/devices/watermark_description.h"

class GPdlDevice;

constexpr RWClassID GWatermarkFilterId = 1102;

// Which pages get the watermark.
constexpr int32_t kWatermarkNone = 0;
constexpr int32_t kWatermarkFirstPage = 1;
constexpr int32_t kWatermarkEveryPage = 2;

class GWatermarkFilter : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GWatermarkFilter);
  GWatermarkFilter();
  GWatermarkFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  // The copy starts with the cleared job state of a new filter.
  GWatermarkFilter(const GWatermarkFilter& other);
  GWatermarkFilter& operator=(const GWatermarkFilter& other) = delete;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
  void ApplyAttributes(GAttributeComposite*) override {}
  [[nodiscard]] GStatus SendChangedAttributes(int32_t) override { return kStatusOk; }
  uint32_t GetPageFlags() override { return 0; }
  // Reads the watermark choice; deactivates the filter when it asks for none.  Always 0.
  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf*) override { return 0; }
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;

  // The watermark's tint of the colour at the level, on the three channels in place.
  virtual void TintColor(uint16_t level, uint16_t& red, uint16_t& green, uint16_t& blue) const;
  // Decides the mode and whether the description may be drawn, from item 379 (may be null);
  // 1 when the description was read.
  virtual int ReadSettings(const MPersistentObject* settings);
  // Has the device build the graphic for the page media; none when the device makes no font.
  virtual void BuildGraphic();
  // Drops a built graphic and lets the device release its font.
  virtual void ReleaseGraphic();
  // ReleaseGraphic, then both media copies go.  Always 0.
  virtual GStatus EndJob();
  // Fills the description from item 379 and tints its colour; 1.
  virtual int ReadDescription(const MPersistentObject* settings);

  int32_t GetMode() const { return mode_; }
  int32_t IsEnabled() const { return enabled_; }
  const GWatermarkDescription& GetDescription() const { return description_; }

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);
  void ClearJobState();
  // Whether the page with the counter's number gets the watermark.
  bool MarksCurrentPage() const;
  // The helpers below share the names of GPeripheral's command entries; those stay
  // reachable as they were, through the base.
  using GPeripheral::EndPage;
  using GPeripheral::StartPage;
  void StartPage(GCommand& command);
  GCountedHandle EndPage(GCountedHandle& handle);

  GPdlDevice* device_ = nullptr;
  int32_t pageCounter_ = 0;
  int32_t mode_ = kWatermarkNone;
  int32_t enabled_ = 0;
  GCountedHandle graphic_;
  GCountedHandle pageMedia_;
  GCountedHandle nextMedia_;
  GWatermarkDescription description_;
  void* deviceFont_ = nullptr;
  int32_t fontValue_ = 0;
};
