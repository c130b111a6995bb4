// Inside the user-mode layer: the items of a list box or of a combo box's list, texts with
// their item data, kept in order or sorted, and the messages both classes answer alike.
#pragma once

#include "os/win32/user.h"

#include <string>
#include <vector>

struct ListItem {
  std::u16string text;
  LONG_PTR data = 0;
  bool selected = false;  // multiple-selection list boxes
};

class ItemList {
 public:
  // The index the text went to: sorted lists place it after the equal and smaller texts,
  // letter case ignored; others at the end or at the index (-1: the end).  -1 for an index
  // past the end.
  LRESULT Add(const std::u16string& text);
  LRESULT Insert(intptr_t index, const std::u16string& text);
  // The count left, -1 for an index past the end.
  LRESULT Remove(intptr_t index);
  // The first item after `after` (-1: from the first) whose text equals, letter case ignored,
  // wrapping round; -1 when none does.
  LRESULT FindExact(intptr_t after, const std::u16string& text) const;
  bool Valid(intptr_t index) const { return index >= 0 && size_t(index) < items.size(); }
  // Copies the item's text and a NUL into the buffer (the caller's buffer is large enough,
  // as the system requires); the text's length, or -1 for a bad index.
  LRESULT CopyText(intptr_t index, LPWSTR buffer) const;

  bool sorted = false;  // taken from the control's style when it is made
  std::vector<ListItem> items;
};
