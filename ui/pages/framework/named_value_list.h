// A named list of {text, value} entries, newest first, that remembers whether it changed; the
// font-storage dialogs keep their choices in it.
#pragma once

#include "os/kit/rwwstring.h"

#include <cstdint>
#include <forward_list>

class GNamedValueList {
 public:
  GNamedValueList() = default;
  GNamedValueList(const RWWString& name, const RWWString& secondName) : name_(name), secondName_(secondName) {}
  virtual ~GNamedValueList() = default;

  // A new entry goes to the front; a text already present changes nothing at all.
  virtual void Add(const RWWString& text, int value);
  // 1 when the entry was there and took the value, else 0.
  virtual int SetValue(const RWWString& text, int value);
  // The entry's value, or 1 when there is no such entry.
  virtual int GetValue(const RWWString& text) const;
  virtual void SetChanged(int flag) { changed_ = flag; }

  int HasText(const RWWString& text) const;
  int GetChanged() const { return changed_; }
  int GetIntValue() const { return intValue_; }
  void SetIntValue(int value) { intValue_ = value; }
  // 1 and the text and value of the entry at the position (0 the front), else 0.
  int GetEntry(int index, RWWString& text, int& value) const;
  int GetCount() const { return count_; }
  const RWWString& GetName() const { return name_; }
  const RWWString& GetSecondName() const { return secondName_; }

 private:
  struct Entry {
    RWWString text;
    int value;
  };
  const Entry* Find(const RWWString& text) const;

  RWWString name_;
  RWWString secondName_;
  int changed_ = 0;
  int count_ = 0;
  int intValue_ = 0;
  std::forward_list<Entry> entries_;
};
