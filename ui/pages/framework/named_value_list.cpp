// A named list of {text, value} entries with a changed flag.
#include "ui/pages/framework/named_value_list.h"

// Keeps entries unique by exact text, searching linearly from the front. Add and SetValue raise
// the changed flag, which stays up until SetChanged lowers it. Positions count from the newest
// entry, so each Add shifts the older ones by one.
const GNamedValueList::Entry* GNamedValueList::Find(const RWWString& text) const {
  for (const Entry& entry : entries_) {
    if (entry.text.std() == text.std()) return &entry;
  }
  return nullptr;
}

void GNamedValueList::Add(const RWWString& text, int value) {
  if (Find(text) != nullptr) return;
  entries_.push_front(Entry{text, value});
  ++count_;
  changed_ = 1;
}

int GNamedValueList::SetValue(const RWWString& text, int value) {
  for (Entry& entry : entries_) {
    if (entry.text.std() != text.std()) continue;
    entry.value = value;
    // Raised even when the new value equals the old one.
    changed_ = 1;
    return 1;
  }
  return 0;
}

int GNamedValueList::GetValue(const RWWString& text) const {
  const Entry* entry = Find(text);
  return entry != nullptr ? entry->value : 1;
}

int GNamedValueList::HasText(const RWWString& text) const { return Find(text) != nullptr ? 1 : 0; }

int GNamedValueList::GetEntry(int index, RWWString& text, int& value) const {
  if (index < 0) return 0;
  for (const Entry& entry : entries_) {
    // Counts down to the wanted entry: index 2 passes two entries and stops at the third.
    if (index-- != 0) continue;
    text = entry.text;
    value = entry.value;
    return 1;
  }
  return 0;
}
