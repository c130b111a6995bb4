// The fit-to-size filter: prints every page on a chosen target paper, either centred at its own
// size or scaled uniformly to fit the target's printable area.  Later stages see an ordinary page
// on the target paper with a page transform.
#pragma once

#include "engine/core/media.h"
#include "engine/core/peripheral.h"
#include "engine/graphics/transform.h"

class GPdlDevice;

constexpr RWClassID GFitToSizeFilterId = 1103;

class GFitToSizeFilter : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GFitToSizeFilter);
  GFitToSizeFilter();
  GFitToSizeFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  GFitToSizeFilter(const GFitToSizeFilter& other) = default;
  GFitToSizeFilter& operator=(const GFitToSizeFilter& other) = delete;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
  void ApplyAttributes(GAttributeComposite*) override {}
  [[nodiscard]] GStatus SendChangedAttributes(int32_t) override { return kStatusOk; }
  int QueryPageFlag() override { return 1; }
  GRealPoint GetPageScale(GAttributeComposite* jobSettings, GAttributeComposite* pageSettings, uint32_t pageNumber,
                          int32_t& queryState) override;
  uint32_t GetPageFlags() override { return scaleToFit_ ? 10 : 0; }

  // The transform that puts a page made for the source medium on the target medium.
  static GTransformAttribute ComputeFitTransform(const GMedia& target, const GMedia& source, int32_t scaleToFit);

  const GMedia& GetTargetMedium() const { return target_; }
  const GTransformAttribute& GetFilterTransform() const { return filterTransform_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  // The helpers below share the names of GPeripheral's command entries; those stay
  // reachable as they were, through the base.
  using GPeripheral::StartDocument;
  using GPeripheral::StartPage;
  void StartDocument(GCommand& command);
  void StartPage(GCommand& command);
  void OtherCommand(GCommand& command);
  GMedia TurnedTarget(const GMedia& target, int32_t orientation) const;

  GTransformAttribute filterTransform_;
  GMedia source_;
  GMedia target_;
  int32_t scaleToFit_ = 0;
  GPdlDevice* device_ = nullptr;
  // What shows of the page put on the target: its printable area within the target's, in the
  // page's own units and orientation; empty when the page prints as it is.  A drawing clipped
  // to the page is clipped to it.
  GRect fittedArea_{0, 0, 0, 0};
};
