// Combo-box and list-box helpers of the wrappers.
#include "ui/pages/framework/list_helpers.h"

#include "os/win32/code_page.h"

#include <string>

namespace {

// Wraps the window messages of combo boxes and list boxes, addressed by dialog and control id,
// behind calls with 16-bit indexes. Item texts are read as UTF-16; the combo helper converts to
// and from the ANSI code page where its callers use narrow strings, while the list box helper
// stays wide. Lookups walk the items in order and act on the first match. The multi-select helper
// takes a snapshot of the selected indexes, so GetSelection has to run before GetSelectedIndex can
// answer.
std::u16string Widen(const RWCString& text) {
  if (text.length() == 0) return std::u16string();
  INT count = MultiByteToWideChar(CP_ACP, 0, text.data(), INT(text.length()), nullptr, 0);
  if (count <= 0) return std::u16string();
  std::u16string wide(size_t(count), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), INT(text.length()), &wide[0], count);
  return wide;
}

// The first call measures and the second converts. The length is passed explicitly, so the count
// covers no terminator and the string needs no trimming. Characters the code page lacks become its
// default character; empty text or a failed measurement gives an empty string.
RWCString Narrow(const std::u16string& text) {
  if (text.empty()) return RWCString();
  INT count = WideCharToMultiByte(CP_ACP, 0, text.data(), INT(text.size()), nullptr, 0, nullptr, nullptr);
  if (count <= 0) return RWCString();
  std::string narrow(size_t(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), INT(text.size()), &narrow[0], count, nullptr, nullptr);
  return RWCString(narrow);
}

// Reads an item's text through its length message first, so that no text is cut short.
int ReadItemText(HWND dialog, int32_t control, UINT lengthMessage, UINT textMessage, int16_t index,
                 std::u16string& text) {
  LRESULT length = SendDlgItemMessageW(dialog, control, lengthMessage, WPARAM(index), 0);
  // Both control kinds answer -1 for an index that does not exist; text is then left untouched.
  if (length < 0) return 0;
  std::u16string buffer(size_t(length) + 1, u'\0');
  LRESULT copied = SendDlgItemMessageW(dialog, control, textMessage, WPARAM(index), LPARAM(&buffer[0]));
  if (copied < 0) return 0;
  // The length message may answer more than the text really has, so the number copied decides: a
  // length of 8 makes a buffer of 9, and if 5 characters are copied the text ends at 5.
  buffer.resize(size_t(copied) < buffer.size() ? size_t(copied) : size_t(length));
  text = buffer;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GComboBoxHelper

LRESULT GComboBoxHelper::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageW(dialog_, control_, message, wParam, lParam);
}

int GComboBoxHelper::ItemText(int16_t index, std::u16string& text) {
  return ReadItemText(dialog_, control_, CB_GETLBTEXTLEN, CB_GETLBTEXT, index, text);
}

void GComboBoxHelper::ResetContent() { Send(CB_RESETCONTENT, 0, 0); }
int16_t GComboBoxHelper::GetCurSel() { return int16_t(Send(CB_GETCURSEL, 0, 0)); }
// An index of -1 stays -1 when widened to WPARAM, which clears the selection; the control then
// answers -1 although nothing failed.
int16_t GComboBoxHelper::SetCurSel(int16_t index) { return int16_t(Send(CB_SETCURSEL, WPARAM(index), 0)); }
LRESULT GComboBoxHelper::GetItemData(int16_t index) { return Send(CB_GETITEMDATA, WPARAM(index), 0); }
LRESULT GComboBoxHelper::SetItemData(int16_t index, LPARAM data) { return Send(CB_SETITEMDATA, WPARAM(index), data); }
int16_t GComboBoxHelper::GetCount() { return int16_t(Send(CB_GETCOUNT, 0, 0)); }

int16_t GComboBoxHelper::AddString(const RWWString& text) {
  return int16_t(Send(CB_ADDSTRING, 0, LPARAM(text.data())));
}

int16_t GComboBoxHelper::AddStringWithData(const RWWString& text, LPARAM data) {
  int16_t index = AddString(text);
  // The data goes to the index the box answered, not to the last one, because a sorted box may
  // insert the text anywhere.
  if (index != -1) SetItemData(index, data);
  return index;
}

void GComboBoxHelper::SetText(const RWWString& text) { SetDlgItemTextW(dialog_, control_, text.data()); }

// When no item carries the data, the current selection stays as it was.
void GComboBoxHelper::SelectByData(LPARAM data) {
  int16_t count = GetCount();
  for (int16_t index = 0; index < count; ++index) {
    if (GetItemData(index) != data) continue;
    SetCurSel(index);
    return;
  }
}

// The narrow text is widened once and compared whole and case-sensitively, unlike the control's
// own search messages, which ignore case. An item that cannot be read ends the search, and without
// a match the selection stays.
void GComboBoxHelper::SelectByText(const RWCString& text) {
  std::u16string wanted = Widen(text);
  int16_t count = GetCount();
  for (int16_t index = 0; index < count; ++index) {
    std::u16string item;
    if (!ItemText(index, item)) return;
    if (item != wanted) continue;
    SetCurSel(index);
    return;
  }
}

// An answer of -1 means no selection, so an item whose own data is -1 cannot be told apart from
// it.
LRESULT GComboBoxHelper::GetSelectedData() {
  int16_t index = GetCurSel();
  if (index == -1) return -1;
  return GetItemData(index);
}

int GComboBoxHelper::GetSelectedText(RWCString& text) {
  int16_t index = GetCurSel();
  if (index == -1) return 0;
  std::u16string item;
  if (!ItemText(index, item)) return 0;
  text = Narrow(item);
  return 1;
}

// Reads what stands in the control's text field, which need not match an item of the list. An
// empty field counts as failure and leaves text unchanged.
int GComboBoxHelper::GetEditText(RWCString& text) {
  HWND control = GetDlgItem(dialog_, control_);
  if (control == nullptr) return 0;
  INT length = GetWindowTextLengthW(control);
  if (length <= 0) return 0;
  std::u16string wide(size_t(length) + 1, u'\0');
  wide.resize(size_t(GetWindowTextW(control, &wide[0], INT(wide.size()))));
  if (wide.empty()) return 0;
  text = Narrow(wide);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// GListBoxHelper

LRESULT GListBoxHelper::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageW(dialog_, control_, message, wParam, lParam);
}

int GListBoxHelper::ItemText(int16_t index, std::u16string& text) {
  return ReadItemText(dialog_, control_, LB_GETTEXTLEN, LB_GETTEXT, index, text);
}

void GListBoxHelper::ResetContent() { Send(LB_RESETCONTENT, 0, 0); }
int16_t GListBoxHelper::DeleteString(int16_t index) { return int16_t(Send(LB_DELETESTRING, WPARAM(index), 0)); }
void GListBoxHelper::SetHorizontalExtent(int32_t width) { Send(LB_SETHORIZONTALEXTENT, WPARAM(width), 0); }
int16_t GListBoxHelper::GetCurSel() { return int16_t(Send(LB_GETCURSEL, 0, 0)); }
int16_t GListBoxHelper::SetCurSel(int16_t index) { return int16_t(Send(LB_SETCURSEL, WPARAM(index), 0)); }
LRESULT GListBoxHelper::GetItemData(int16_t index) { return Send(LB_GETITEMDATA, WPARAM(index), 0); }
LRESULT GListBoxHelper::SetItemData(int16_t index, LPARAM data) { return Send(LB_SETITEMDATA, WPARAM(index), data); }
int16_t GListBoxHelper::GetCount() { return int16_t(Send(LB_GETCOUNT, 0, 0)); }

int16_t GListBoxHelper::AddString(const RWWString& text) { return int16_t(Send(LB_ADDSTRING, 0, LPARAM(text.data()))); }

int16_t GListBoxHelper::AddStringWithData(const RWWString& text, LPARAM data) {
  int16_t index = AddString(text);
  if (index != -1) SetItemData(index, data);
  return index;
}

// Removes the first exact match and stops there: deleting shifts the later items down, so the
// counted range would no longer fit. A duplicate further down stays, and an unreadable item is
// passed over.
void GListBoxHelper::RemoveByText(const RWWString& text) {
  int16_t count = GetCount();
  for (int16_t index = 0; index < count; ++index) {
    std::u16string item;
    if (!ItemText(index, item) || item != text.std()) continue;
    DeleteString(index);
    return;
  }
}

// Unlike the combo box version, this search passes over an item it cannot read and goes on.
void GListBoxHelper::SelectByText(const RWWString& text) {
  int16_t count = GetCount();
  for (int16_t index = 0; index < count; ++index) {
    std::u16string item;
    if (!ItemText(index, item) || item != text.std()) continue;
    SetCurSel(index);
    return;
  }
}

int GListBoxHelper::GetSelectedText(RWWString& text) {
  int16_t index = GetCurSel();
  if (index == -1) return 0;
  std::u16string item;
  if (!ItemText(index, item)) return 0;
  text = RWWString(item);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// GMultiSelectListHelper

int16_t GMultiSelectListHelper::GetSelection() {
  // Refreshes the snapshot of selected indexes and answers its size. A list without multiple
  // selection answers the count message with -1, which is treated like an empty selection.
  LRESULT count = Send(LB_GETSELCOUNT, 0, 0);
  if (count <= 0) {
    count_ = 0;
    selection_.clear();
    return 0;
  }
  if (int16_t(count) != count_ || selection_.size() != size_t(count)) selection_.assign(size_t(count), -1);
  LRESULT filled = Send(LB_GETSELITEMS, WPARAM(count), LPARAM(selection_.data()));
  // The list may answer fewer than it counted; only those are kept.
  if (filled < 0) filled = 0;
  if (filled < count) selection_.resize(size_t(filled));
  // Taking the count from the vector keeps the two equal, which the bounds check in
  // GetSelectedIndex relies on: if 3 were counted but 2 filled in, both end at 2.
  count_ = int16_t(selection_.size());
  return count_;
}

// Here i is a position in the snapshot and the answer is an item index in the list. The indexes
// date from the last GetSelection, so deleting an item makes those behind it stale.
int32_t GMultiSelectListHelper::GetSelectedIndex(int16_t i) const {
  if (i < 0 || i >= count_) return -1;
  return selection_[size_t(i)];
}

// Takes an item index, as GetSelectedIndex answers it, not a position in the selection.
int GMultiSelectListHelper::GetItemText(int16_t index, RWWString& text) {
  std::u16string item;
  if (!ItemText(index, item)) return 0;
  text = RWWString(item);
  return 1;
}
