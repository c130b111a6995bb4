// Small helpers through which wrappers talk to the combo boxes and list boxes of a dialog:
// each names one control by {dialog, control id} and sends it the control's messages.
#pragma once

#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"
#include "os/win32/user.h"

#include <cstdint>
#include <vector>

class GComboBoxHelper {
 public:
  GComboBoxHelper() = default;
  GComboBoxHelper(HWND dialog, int32_t control) : dialog_(dialog), control_(control) {}
  void Set(HWND dialog, int32_t control) {
    dialog_ = dialog;
    control_ = control;
  }

  void ResetContent();
  int16_t GetCurSel();
  int16_t SetCurSel(int16_t index);
  LRESULT GetItemData(int16_t index);
  LRESULT SetItemData(int16_t index, LPARAM data);
  int16_t GetCount();
  // The new item's index, -1 when it could not be added.
  int16_t AddString(const RWWString& text);
  int16_t AddStringWithData(const RWWString& text, LPARAM data);
  void SetText(const RWWString& text);
  // Selects the first item carrying the data; the selection stays when none does.
  void SelectByData(LPARAM data);
  // Selects the first item whose text is equal (in the ANSI code page); stops at an item whose
  // text cannot be read.
  void SelectByText(const RWCString& text);
  // The selected item's data, -1 without a selection.
  LRESULT GetSelectedData();
  // 1 and the selected item's text, or 0 without a selection or when it cannot be read.
  int GetSelectedText(RWCString& text);
  // 1 and the control's text, or 0 when it is empty.
  int GetEditText(RWCString& text);

  HWND GetDialog() const { return dialog_; }
  int32_t GetControl() const { return control_; }

 private:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);
  // 1 and the item's text, 0 when it cannot be read.
  int ItemText(int16_t index, std::u16string& text);

  HWND dialog_ = nullptr;
  int32_t control_ = 0;
};

class GListBoxHelper {
 public:
  GListBoxHelper() = default;
  GListBoxHelper(HWND dialog, int32_t control) : dialog_(dialog), control_(control) {}
  virtual ~GListBoxHelper() = default;
  void Set(HWND dialog, int32_t control) {
    dialog_ = dialog;
    control_ = control;
  }

  void ResetContent();
  int16_t DeleteString(int16_t index);
  void SetHorizontalExtent(int32_t width);
  int16_t GetCurSel();
  int16_t SetCurSel(int16_t index);
  LRESULT GetItemData(int16_t index);
  LRESULT SetItemData(int16_t index, LPARAM data);
  int16_t GetCount();
  int16_t AddString(const RWWString& text);
  int16_t AddStringWithData(const RWWString& text, LPARAM data);
  // Deletes the first item whose text is equal, and no other.
  void RemoveByText(const RWWString& text);
  void SelectByText(const RWWString& text);
  // 1 and the selected item's text, or 0 without a selection.
  int GetSelectedText(RWWString& text);

  HWND GetDialog() const { return dialog_; }
  int32_t GetControl() const { return control_; }

 protected:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);
  // 1 and the item's text, 0 when it cannot be read.
  int ItemText(int16_t index, std::u16string& text);

 private:
  HWND dialog_ = nullptr;
  int32_t control_ = 0;
};

// A list box of several selected items.
class GMultiSelectListHelper : public GListBoxHelper {
 public:
  using GListBoxHelper::GListBoxHelper;

  // Reads the selected items' indices; answers their count.
  int16_t GetSelection();
  // Entry i of the indices read last, -1 past them.
  int32_t GetSelectedIndex(int16_t i) const;
  // 1 and the item's text, 0 when it cannot be read.
  int GetItemText(int16_t index, RWWString& text);

 private:
  int16_t count_ = 0;
  std::vector<int32_t> selection_;
};
