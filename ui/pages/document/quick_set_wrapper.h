// The Quick Sets box at the top of every document tab: a combo box of the saved sets and a
// button whose text says what it does (Save, Rename or Delete).  The boxes of all tabs share
// one block, so that each tab shows the same mode.
#pragma once

#include "os/kit/rwcstring.h"
#include "ui/pages/document/quick_set_feature.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/wrapper.h"

class GUIContext;

constexpr int32_t kQuickSetComboId = 1011;
constexpr int32_t kQuickSetButtonId = 1012;
// The longest Quick Set name, in characters, that the combo box's edit field (and the name
// dialog) takes: the name is shown in the box and kept in the printer's data with every set, so
// a name of any length would only make the stored pool grow.
constexpr size_t kQuickSetNameLimit = 64;

// Modes of the box; the button's text follows the mode and setting 377 mirrors it.
constexpr int16_t kQuickSetModeFactory = 0;   // " Factory Defaults" shown, unchanged: Delete, disabled
constexpr int16_t kQuickSetModeSelected = 1;  // a saved set shown, unchanged: Delete
constexpr int16_t kQuickSetModeUntitled = 2;  // the settings match no set: "Untitled", Save
constexpr int16_t kQuickSetModeRename = 3;    // the name of a shown set is being edited: Rename
constexpr int16_t kQuickSetModeSave = 4;      // a name for new settings is being typed: Save

// One per UI context, shared by the boxes of all tabs.
struct GQuickSetWrapperBlock {
  uint16_t shareCount = 0;
  int16_t mode = kQuickSetModeUntitled;
  uint16_t buttonTextId = kQuickSetDeleteString;
  int firstUse = 1;
  RWCString editText;
  RWCString factoryName;
  RWCString untitledName;
};

class GQuickSetWrapper : public GWrapper {
 public:
  explicit GQuickSetWrapper(GUIContext* context);
  ~GQuickSetWrapper() override;

  void InitControls() override;
  void Update(int force) override;
  void Store() override {}
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The button's actions.
  virtual void SaveQuickSet();
  virtual void DeleteQuickSet();
  virtual void RenameQuickSet();
  virtual void FillList();
  virtual void SetButtonText(uint16_t stringId);
  virtual void SetModeSaved();
  virtual void SetModeSelected();
  virtual void SetModeRename();
  virtual void SetModeSave();
  virtual void SetModeUntitled();

  GQuickSetFeature* Feature() const { return static_cast<GQuickSetFeature*>(GetFeature()); }
  const GQuickSetWrapperBlock& Block() const { return *block_; }

 private:
  // The name in the combo box's edit field, cut at kQuickSetNameLimit characters; false (with the
  // message, the focus back in the combo box) when the code page cannot hold it.
  bool ReadEditName(RWCString& name);
  void SetMode(int16_t mode, uint16_t textId);
  // Enabled while access is allowed, outside the factory mode, with the box shown.
  void EnableButton();
  // The button loses the default look and OK is the default button again.
  void MakeOkDefault();
  // A name from the name dialog; false when the user did not press OK or the code page cannot
  // hold the name (refused with the message).
  bool AskName(RWCString& name);
  // False, with the message and the focus back in the combo box, when the code page cannot
  // hold the name: it would be saved and shown as '?'.
  bool AcceptName(const RWWString& name);
  // Asks whether the existing set of the name may be replaced; false (focus back in the combo
  // box) for No.
  bool ConfirmReplace();
  void RefuseName();
  void FocusCombo();
  void ShowInCombo();
  int OnComboCommand(WORD code);

  GQuickSetWrapperBlock* block_ = nullptr;
  GComboBoxHelper combo_;
};

// The Quick Sets box of a document tab.
GWrapper* NewQuickSetWrapper(GUIContext& context);
