// The scale-page filter: prints every page of a document at a chosen percentage, and shrinks and
// centres two-sided pages so that their printable areas have equal opposite margins.  It changes
// no medium; later stages get a page transform.
#pragma once

#include "engine/core/media.h"
#include "engine/core/peripheral.h"
#include "engine/graphics/transform.h"

class GPdlDevice;

constexpr RWClassID GScalePageFilterId = 1104;

class GScalePageFilter : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GScalePageFilter);
  GScalePageFilter();
  GScalePageFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  GScalePageFilter(const GScalePageFilter& other) = default;
  GScalePageFilter& operator=(const GScalePageFilter& other) = delete;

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
  uint32_t GetPageFlags() override { return effect_ ? 10 : 0; }

  // Shrinks and centres the transform for two-sided printing when the job asks for it; 1 when
  // the transform changed.
  static int ComputeDuplexFit(GTransformAttribute& transform, const MPersistentObject* jobSettings);

  GReal GetScale() const { return scale_; }
  GPoint16 GetOffset() const { return offset_; }

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);
  // The percentage of the job settings as a transform, with the two-sided fit applied.
  static GTransformAttribute DocumentTransform(const MPersistentObject* jobSettings);
  // The helpers below share the names of GPeripheral's command entries; those stay
  // reachable as they were, through the base.
  using GPeripheral::StartDocument;
  using GPeripheral::StartPage;
  void StartDocument(GCommand& command);
  GCountedHandle StartPage(GCountedHandle& handle);
  void OtherCommand(GCommand& command);
  // The page's orientation and medium from a document's or a page's settings, where they hold
  // them; the page keeps the last ones given.
  void TakePageGeometry(const MPersistentObject* settings);

  GTransformAttribute filterTransform_;
  GReal scale_ = GReal(0);
  int32_t effect_ = 0;
  GPoint16 offset_;
  // The document's device (it turns a medium to the page's orientation) and the page's medium,
  // so turned: a drawing clipped to the page is clipped to its printable area.
  GPdlDevice* device_ = nullptr;
  GMedia pageMedium_;
  int32_t pageOrientation_ = 0;
  bool pageMediumKnown_ = false;
};
