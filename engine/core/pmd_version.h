// The version record of the printer-model data: two version words (major in the high 16
// bits, minor in the low), a flag, two values and a list of strings.
#pragma once

#include "engine/core/persistent.h"
#include "os/kit/rwcstring.h"

#include <vector>

constexpr RWClassID GPMDVersionInfoId = 1051;

class GPMDVersionInfo : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GPMDVersionInfo);
  GPMDVersionInfo();
  GPMDVersionInfo(uint32_t firstVersion, uint32_t secondVersion, int16_t flag, int32_t key = 0);

  uint32_t GetFirstVersion() const { return firstVersion_; }
  uint32_t GetSecondVersion() const { return secondVersion_; }
  int16_t GetFlag() const { return flag_; }
  int32_t GetFirstValue() const { return firstValue_; }
  int32_t GetSecondValue() const { return secondValue_; }
  void SetFirstValue(int32_t value) { firstValue_ = value; }
  void SetSecondValue(int32_t value) { secondValue_ = value; }

  // Each answers the current number and steps it, unless it is 0xFFFF; a major step resets
  // the minor number.
  uint16_t NextFirstMinor() { return NextMinor(firstVersion_); }
  uint16_t NextFirstMajor() { return NextMajor(firstVersion_); }
  uint16_t NextSecondMinor() { return NextMinor(secondVersion_); }
  uint16_t NextSecondMajor() { return NextMajor(secondVersion_); }

  std::vector<RWCString>& Strings() { return strings_; }
  const std::vector<RWCString>& Strings() const { return strings_; }
  void AppendString(const RWCString& s) { strings_.push_back(s); }
  // Index of the first equal string, or -1.
  int32_t IndexOfString(const RWCString& s) const;
  uint32_t OccurrencesOfString(const RWCString& s) const;
  int RemoveString(const RWCString& s);
  uint32_t RemoveAllStrings(const RWCString& s);
  void ClearStrings() { strings_.clear(); }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  static uint16_t NextMinor(uint32_t& word);
  static uint16_t NextMajor(uint32_t& word);
  template <class Stream>
  void RestoreFields(Stream& stream);
  template <class Stream>
  void SaveFields(Stream& stream) const;

  uint32_t firstVersion_ = 0;
  uint32_t secondVersion_ = 0;
  int16_t flag_ = 1;
  int32_t firstValue_ = 0;
  int32_t secondValue_ = 0;
  std::vector<RWCString> strings_;
};
