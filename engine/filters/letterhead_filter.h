// The letterhead filter: prepares two-sided printing on letterhead paper through the duplex
// unit.  It asks the reverse-order filter, which stands after it, for reverse order (710) and
// turns every page by 180 degrees, so that pre-printed paper loaded the usual way gets each
// page on its printed side and the right way up.
#pragma once

#include "engine/core/peripheral.h"

constexpr RWClassID GLetterheadFilterId = 1114;

// The media-type name of letterhead paper.
inline constexpr const char* kLetterheadMediaType = "Letterhead";

class GLetterheadFilter : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GLetterheadFilter);
  GLetterheadFilter();
  GLetterheadFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  GLetterheadFilter(const GLetterheadFilter& other) = default;
  GLetterheadFilter& operator=(const GLetterheadFilter& other) = delete;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
  void ApplyAttributes(GAttributeComposite*) override {}
  [[nodiscard]] GStatus SendChangedAttributes(int32_t) override { return kStatusOk; }
  uint32_t GetPageFlags() override { return 0; }

  // The orientation a page takes turned by half a turn: 0 and 180, 90 and 270 exchange; any
  // other angle stays.
  static int16_t TurnedOrientation(int16_t degrees);

 private:
  // The helpers below share the names of GPeripheral's command entries; those stay
  // reachable as they were, through the base.
  using GPeripheral::StartDocument;
  using GPeripheral::StartPage;
  void StartDocument(GCommand& command);
  void StartPage(GCommand& command);
};
