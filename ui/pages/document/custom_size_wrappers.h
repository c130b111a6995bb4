// The controls of the Custom Paper Size dialog (template 8000): the name with its
// Save/Rename/Delete button and Close, width and height with their up-down arrows and unit
// labels, and the button that switches between inches and millimetres.  Every wrapper edits
// the one size kept in UI-state 25 through a custom-size feature of its own.
#pragma once

#include "os/kit/rwcstring.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/wrapper.h"

#include <optional>

constexpr int32_t kCustomNameControl = 2050;
constexpr int32_t kCustomActionButton = 2051;
constexpr int32_t kCustomUnitsButton = 2052;
constexpr int32_t kCustomCloseButton = 8;  // IDCLOSE
constexpr int32_t kCustomWidthEdit = 11411;
constexpr int32_t kCustomWidthUpDown = 11412;
constexpr int32_t kCustomWidthInchesLabel = 11430;
constexpr int32_t kCustomWidthMillimetresLabel = 11432;
constexpr int32_t kCustomHeightEdit = 11421;
constexpr int32_t kCustomHeightUpDown = 11422;
constexpr int32_t kCustomHeightInchesLabel = 11431;
constexpr int32_t kCustomHeightMillimetresLabel = 11433;

// The states of the name's button, which are also the string ids of its text.
constexpr uint16_t kCustomStateSave = 11026;
constexpr uint16_t kCustomStateRename = 11027;
constexpr uint16_t kCustomStateDelete = 11028;

class GCustomSizeNameWrapper : public GWrapper {
 public:
  explicit GCustomSizeNameWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override {}
  void UpdateState() override {}
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  uint16_t GetButtonState() const { return state_; }

 private:
  GCustomPaperSizeFeature* Feature() const { return static_cast<GCustomPaperSizeFeature*>(GetFeature()); }
  void SetButtonState(uint16_t state);
  void FillList();
  // The field's text, "Untitled" when it is empty.
  RWCString FieldName();
  void SetUntitled();
  void OnButton();
  // Save, asking first when a saved size has the name; the button goes to Delete on success.
  bool SaveAction();
  void RenameAction();
  void DeleteAction();

  GComboBoxHelper list_;
  uint16_t state_ = kCustomStateSave;
  RWCString oldName_;
};

// Width or height: the edit shows the value in the current unit; leaving it or spinning the
// arrows stores the value within the printer's limits.
class GCustomDimensionWrapper : public GWrapper {
 public:
  struct Controls {
    int32_t edit;
    int32_t upDown;
    int32_t inchesLabel;
    int32_t millimetresLabel;
  };
  GCustomDimensionWrapper(GUIContext* context, const Controls& controls, bool height);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The number the text gives in the unit (hundredths of an inch or thousandths of a
  // millimetre), before clamping; none for text without a number or a negative number.
  static std::optional<uint32_t> ParseValue(const RWCString& text, int32_t unit, char decimalSeparator);
  // The text shown for the value in the unit.
  static RWCString FormatValue(uint32_t value, int32_t unit, char decimalSeparator);

 private:
  GCustomPaperSizeFeature* Feature() const { return static_cast<GCustomPaperSizeFeature*>(GetFeature()); }
  uint32_t Value();
  void Write(uint64_t value);
  std::optional<uint32_t> ParseField();
  void Spin(int delta);
  void Display();

  Controls controls_;
  bool height_;
};

class GCustomWidthWrapper : public GCustomDimensionWrapper {
 public:
  explicit GCustomWidthWrapper(GUIContext* context)
      : GCustomDimensionWrapper(
            context, {kCustomWidthEdit, kCustomWidthUpDown, kCustomWidthInchesLabel, kCustomWidthMillimetresLabel},
            false) {}
};

class GCustomHeightWrapper : public GCustomDimensionWrapper {
 public:
  explicit GCustomHeightWrapper(GUIContext* context)
      : GCustomDimensionWrapper(
            context, {kCustomHeightEdit, kCustomHeightUpDown, kCustomHeightInchesLabel, kCustomHeightMillimetresLabel},
            true) {}
};

class GCustomSizeUnitsWrapper : public GWrapper {
 public:
  explicit GCustomSizeUnitsWrapper(GUIContext* context);

  void Update(int force) override;
  void Store() override {}
  void UpdateState() override {}
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GCustomPaperSizeFeature* Feature() const { return static_cast<GCustomPaperSizeFeature*>(GetFeature()); }
};
