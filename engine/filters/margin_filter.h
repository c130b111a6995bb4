// The margin-emulation filter: for jobs laid out on media whose printable areas are not the
// device's (the alternative media pool of setting 711, or the symmetric margins of setting 713),
// every page gets the device's real medium and, under 711, a transform that shrinks and moves the
// page so that what the application put in its printable area lands in the device's.
#pragma once

#include "engine/core/media.h"
#include "engine/core/peripheral.h"
#include "engine/graphics/transform.h"

class GPdlDevice;

constexpr RWClassID GEmulateMarginsFilterId = 1108;

// The filter's answer to GetPageFlags before its first document and after each end.
constexpr uint32_t kMarginsUndecidedFlags = 0x8000;

class GEmulateMarginsFilter : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GEmulateMarginsFilter);
  GEmulateMarginsFilter();
  GEmulateMarginsFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  GEmulateMarginsFilter(const GEmulateMarginsFilter& other) = default;
  GEmulateMarginsFilter& operator=(const GEmulateMarginsFilter& other) = delete;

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
  uint32_t GetPageFlags() override { return effectFlags_; }

  // Makes the emulation for a page medium (nothing when it is the last one's).
  void ComputeEmulation(const GMedia& medium);

  int32_t GetMode() const { return mode_; }
  const GTransformAttribute& GetEmulation() const { return emulation_; }
  const GMedia& GetDeviceMedium() const { return deviceMedium_; }
  // How many emulations were computed since the document started.
  int32_t GetComputations() const { return computations_; }

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);
  // The helpers below share the names of GPeripheral's command entries; those stay
  // reachable as they were, through the base.
  using GPeripheral::StartDocument;
  using GPeripheral::StartPage;
  void StartDocument(GCommand& command);
  void StartPage(GCommand& command);
  void OtherCommand(GCommand& command);
  // The medium the printer really has for the page medium, or null.
  GMedia* FindDeviceMedium(const GMedia& medium) const;

  uint32_t effectFlags_ = kMarginsUndecidedFlags;
  int32_t mode_ = 0;
  GTransformAttribute emulation_;
  GMedia pageMedium_;
  GMedia deviceMedium_;
  int32_t symmetricMargins_ = 0;
  int32_t computations_ = 0;
  GPdlDevice* device_ = nullptr;
};
