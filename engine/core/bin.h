// One output bin of a paper-handling unit's configuration: its id, capacity and level, the
// face on which sheets land, and the text the user interface shows for it.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/display_string.h"
#include "engine/core/tray.h"

constexpr RWClassID GBinId = 1009;

// The output face that the manual-duplex filter treats as one stacking order; every other
// value is the other.
constexpr int32_t kFaceDownOutput = 1;

class GBin : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GBin);
  GBin() : GBin(RWCString(), 0, 0) {}
  GBin(const RWCString& name, int16_t binId, int32_t key = 0);
  GBin(const RWCString& name, int16_t binId, int32_t firstAuxValue, int32_t secondAuxValue, int32_t capacity,
       int32_t level, int32_t outputFace, int32_t lastAuxValue, int32_t key = 0);
  // The display string is made of the string id, the text and the resource module.
  GBin(uint16_t displayId, const RWCString& name, int16_t binId, int32_t firstAuxValue, int32_t secondAuxValue,
       int32_t capacity, int32_t level, int32_t outputFace, int32_t lastAuxValue, const char* text, const char* module,
       int32_t key = 0);
  GBin(const GBin& other) = default;
  GBin& operator=(const GBin& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Bins never reach a handler: answers 1.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  const RWCString& GetName() const { return name_; }
  void SetName(const RWCString& name) { name_ = name; }
  int16_t GetId() const { return binId_; }
  int32_t GetCapacity() const { return capacity_; }
  void SetCapacity(int32_t capacity) { capacity_ = capacity; }
  int32_t GetLevel() const { return level_; }
  // As for trays: a percentage of a known capacity or a sheet count below it; 1 when stored.
  int SetLevel(int32_t value, int asPercentage);
  int32_t GetOutputFace() const { return outputFace_; }
  void SetOutputFace(int32_t outputFace) { outputFace_ = outputFace; }
  // Carried along unchanged: stored, compared, copied and persisted, read by nobody.
  int32_t GetFirstAuxValue() const { return firstAuxValue_; }
  void SetFirstAuxValue(int32_t value) { firstAuxValue_ = value; }
  int32_t GetSecondAuxValue() const { return secondAuxValue_; }
  void SetSecondAuxValue(int32_t value) { secondAuxValue_ = value; }
  int32_t GetLastAuxValue() const { return lastAuxValue_; }
  void SetLastAuxValue(int32_t value) { lastAuxValue_ = value; }
  const GDisplayString& GetDisplayString() const { return displayString_; }
  void SetDisplayString(const GDisplayString& displayString) { displayString_ = displayString; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  RWCString name_;
  int16_t binId_ = 0;
  int32_t firstAuxValue_ = 0;
  int32_t secondAuxValue_ = 0;
  int32_t capacity_ = kUnknownSheets;
  int32_t level_ = kUnknownSheets;
  int32_t outputFace_ = 0;
  int32_t lastAuxValue_ = 0;
  GDisplayString displayString_;
};
