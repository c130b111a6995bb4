// The items of list boxes and combo boxes.
#include "os/win32/item_list.h"

#include <algorithm>

namespace {

// Only A to Z are folded, so accented letters in different case count as different texts.
char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// When one text begins the other, the shorter sorts first: "List" against "listing" matches for
// four letters, then gives -1.
int CompareFolded(const std::u16string& a, const std::u16string& b) {
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    char16_t x = Folded(a[i]), y = Folded(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

LRESULT ItemList::Add(const std::u16string& text) {
  if (!sorted) return Insert(-1, text);
  // The search needs the items already in this order. Adding "b" to "A", "B", "C" gives index 2,
  // after its equal.
  auto at = std::upper_bound(items.begin(), items.end(), text, [](const std::u16string& value, const ListItem& item) {
    return CompareFolded(value, item.text) < 0;
  });
  LRESULT index = at - items.begin();
  items.insert(at, ListItem{text, 0, false});
  return index;
}

LRESULT ItemList::Insert(intptr_t index, const std::u16string& text) {
  if (index < 0) index = intptr_t(items.size());
  // An index equal to the count is allowed and appends.
  if (size_t(index) > items.size()) return -1;
  items.insert(items.begin() + index, ListItem{text, 0, false});
  return index;
}

LRESULT ItemList::Remove(intptr_t index) {
  if (!Valid(index)) return -1;
  items.erase(items.begin() + index);
  return LRESULT(items.size());
}

LRESULT ItemList::FindExact(intptr_t after, const std::u16string& text) const {
  size_t count = items.size();
  if (count == 0) return -1;
  // With three items and `after` 2, start is 3, which the modulo below turns into 0.
  size_t start = (after < 0 || size_t(after) >= count) ? 0 : size_t(after) + 1;
  // A full round of steps means the item at `after` is itself tried, last.
  for (size_t step = 0; step < count; ++step) {
    size_t index = (start + step) % count;
    if (CompareFolded(items[index].text, text) == 0) return LRESULT(index);
  }
  return -1;
}

LRESULT ItemList::CopyText(intptr_t index, LPWSTR buffer) const {
  if (!Valid(index)) return -1;
  const std::u16string& text = items[size_t(index)].text;
  if (buffer) {
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
  }
  return LRESULT(text.size());
}
