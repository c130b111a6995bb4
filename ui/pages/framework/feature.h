// The settings logic behind each control of the property pages: a feature reads and writes the
// composites only through the UI context's cursors and keeps no copy of any setting, so it
// always shows the current value after an undo or a Quick Set.
#pragma once

#include "engine/core/attribute_keys.h"

#include <cstdint>

class GBookletFeature;
class GUIContext;

// Control states a feature answers.
constexpr int16_t kControlShown = 0;
constexpr int16_t kControlDisabled = 1;
constexpr int16_t kControlHidden = 2;

class GFeature {
 public:
  explicit GFeature(GUIContext* context) : context_(context) {}
  virtual ~GFeature();
  GFeature(const GFeature&) = delete;
  GFeature& operator=(const GFeature&) = delete;

  virtual int16_t GetState() { return kControlShown; }
  // The sheet's access bits; bit 0 keeps every control read-only.
  virtual uint32_t GetAccess();

  // The 16-bit value of a settings or UI-state key; 0 when it is missing.
  int16_t GetUIStateValue(int32_t key) const;
  GUIContext* GetContext() const { return context_; }

 private:
  GUIContext* context_;
};

class GSettingFeature : public GFeature {
 public:
  GSettingFeature(GUIContext* context, int32_t key) : GFeature(context), key_(key) {}

  int16_t GetState() override { return kControlShown; }
  virtual int SetValue(int16_t value);
  virtual int IsChanged();
  virtual int16_t GetValue();

  int32_t GetKey() const { return key_; }

 private:
  int32_t key_;
};

// A value whose bounds come from a range in the capabilities (copies: 291 within 199).
class GRangeSettingFeature : public GSettingFeature {
 public:
  GRangeSettingFeature(GUIContext* context, int32_t key, int32_t rangeKey)
      : GSettingFeature(context, key), rangeKey_(rangeKey) {}

  // 0 when the capability is missing.
  int16_t GetRangeMax() const;
  int16_t GetRangeMin() const;
  int16_t GetRangeStep() const;
  int16_t GetRangeValue() const;

 private:
  int32_t rangeKey_;
};

// The duplex mode as the page shows it, relative to the orientation: the printer's binding
// edges 1 and 2 swap for an upright page.
class GDuplexBindingFeature : public GSettingFeature {
 public:
  explicit GDuplexBindingFeature(GUIContext* context);
  ~GDuplexBindingFeature() override;

  int16_t GetState() override;
  int SetValue(int16_t value) override;
  int IsChanged() override;
  int16_t GetValue() override;

 private:
  bool IsUpright() const;

  GBookletFeature* booklet_;
};

class GTraySizeSupport {
 public:
  explicit GTraySizeSupport(GUIContext* context) : context_(context) {}

  // Whether an installed input tray may take the paper size code, as the printer's per-tray
  // size lists say; 1 when the printer has no such lists.
  int IsPaperSizeAllowed(int16_t paperSizeCode) const;

 private:
  GUIContext* context_;
};

// Option numbers to string-table ids; kNoStringId for a number outside a table.
constexpr uint16_t kNoStringId = 0xFFFF;
uint16_t PrinterModelStringId(uint16_t number);
uint16_t OutputAccessoryStringId(uint16_t number);
uint16_t ResolutionStringId(uint16_t number);
uint16_t BookletBindingStringId(uint16_t number);
uint16_t PageOrderStringId(uint16_t number);

// The operating system's source number of an engine tray id; kNoOSTrayNumber when the tray
// has none.
constexpr uint16_t kNoOSTrayNumber = 0xFFFF;
uint16_t OSTrayNumber(GUIContext* context, int16_t trayId);
