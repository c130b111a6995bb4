// The add-on filters: they let the device's extension modules put bytes of their own beside each
// page start and page end.  The early filter asks at the page commands as they come from the
// device; the late one stands after the filters that hold pages back and reaches the page
// commands inside the composites and spooled pages they hand over, and ends the extensions'
// document.
#pragma once

#include "engine/core/peripheral.h"

class GExtensionTable;
class GPdlDevice;

constexpr RWClassID GAAFilter1Id = 1115;
constexpr RWClassID GAAFilter2Id = 1116;

// What both filters share: the device of the latest document start and its extension table,
// neither owned.
class GAddOnFilterBase : public GPeripheral {
 public:
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  void ApplyAttributes(GAttributeComposite*) override {}
  [[nodiscard]] GStatus SendChangedAttributes(int32_t) override { return kStatusOk; }
  uint32_t GetPageFlags() override { return 0; }
  // Also forgets the device.
  void Reset() override;

  GPdlDevice* GetDevice() const { return device_; }
  GExtensionTable* GetExtensionTable() const { return table_; }

 protected:
  GAddOnFilterBase(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  // The peripheral part; the copy knows no device yet.
  GAddOnFilterBase(const GAddOnFilterBase& other);
  GAddOnFilterBase& operator=(const GAddOnFilterBase&) = delete;

  // Takes the document start's device and that device's table (null without a device).
  void TakeDevice(GCommand& start);
  // The page command with the extensions' data beside it (asked with the late flag or not), or
  // the command itself.
  GCountedHandle AddPageData(GCountedHandle& handle, int late);

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);

  GPdlDevice* device_ = nullptr;
  GExtensionTable* table_ = nullptr;
};

// Works on the page commands as the device sends them; starts the extensions' document.
class GAAFilter1 : public GAddOnFilterBase {
 public:
  TRV_DECLARE_CLASS(GAAFilter1);
  GAAFilter1() : GAAFilter1(RWCString("GAAFilter1"), nullptr, nullptr, 0) {}
  GAAFilter1(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key)
      : GAddOnFilterBase(name, defaultState, configuration, key) {}
  GAAFilter1(const GAAFilter1& other) = default;

  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
};

// Asks with the late flag, ends the extensions' document, and reaches the page starts, page ends
// and document ends held inside command composites and spooled pages.
class GAAFilter2 : public GAddOnFilterBase {
 public:
  TRV_DECLARE_CLASS(GAAFilter2);
  GAAFilter2() : GAAFilter2(RWCString("GAAFilter2"), nullptr, nullptr, 0) {}
  GAAFilter2(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key)
      : GAddOnFilterBase(name, defaultState, configuration, key) {}
  GAAFilter2(const GAAFilter2& other) = default;

  // Composites are walked member by member; a spooled page has its stored page start, page end
  // and document end replaced by the results; the four job boundaries go to ExecuteCommand;
  // everything else passes without its attributes being applied.
  GCommand* ProcessCommand(GCommand* command) override;
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
};
