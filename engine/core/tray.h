// One input tray of a paper-handling unit's configuration: its id, capacity and level, the
// medium loaded in it, and the text the user interface shows for it.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/display_string.h"
#include "engine/core/media.h"

constexpr RWClassID GTrayId = 1001;

// A capacity or level that is not known.
constexpr int32_t kUnknownSheets = -1;

class GTray : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GTray);
  GTray() : GTray(RWCString(), 0, 0) {}
  GTray(const RWCString& name, int16_t trayId, int32_t key = 0);
  // Takes ownership of the medium, which may be null.
  GTray(const RWCString& name, int16_t trayId, int32_t firstAuxValue, int32_t secondAuxValue, int32_t capacity,
        int32_t level, GMedia* media, int32_t key = 0);
  // The display string is made of the string id, the text and the resource module.
  GTray(uint16_t displayId, const RWCString& name, int16_t trayId, int32_t firstAuxValue, int32_t secondAuxValue,
        int32_t capacity, int32_t level, GMedia* media, const char* text, const char* module, int32_t key = 0);
  // The medium is copied.
  GTray(const GTray& other);
  GTray& operator=(const GTray& other);
  ~GTray() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Hands the tray to the handler's SetTray.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  const RWCString& GetName() const { return name_; }
  // The number by which settings, the form-to-tray database and the generators name the tray.
  int16_t GetId() const { return trayId_; }
  int32_t GetCapacity() const { return capacity_; }
  void SetCapacity(int32_t capacity) { capacity_ = capacity; }
  int32_t GetLevel() const { return level_; }
  // As a percentage of a known capacity (0..100), or as a sheet count below the capacity;
  // 1 when stored, 0 when refused (the level is kept).
  int SetLevel(int32_t value, int asPercentage);
  // Carried along unchanged: stored, compared, copied and persisted, read by nobody.
  int32_t GetFirstAuxValue() const { return firstAuxValue_; }
  void SetFirstAuxValue(int32_t value) { firstAuxValue_ = value; }
  int32_t GetSecondAuxValue() const { return secondAuxValue_; }
  void SetSecondAuxValue(int32_t value) { secondAuxValue_ = value; }
  // The loaded medium or null; the tray keeps it.
  GMedia* GetMedia() const { return media_; }
  // Destroys the old medium and takes the new one (which may be null).
  void SetMedia(GMedia* media);
  // Hands the medium to the caller and forgets it.
  GMedia* TakeMedia();
  const GDisplayString& GetDisplayString() const { return displayString_; }
  void SetDisplayString(const GDisplayString& displayString) { displayString_ = displayString; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  RWCString name_;
  int16_t trayId_ = 0;
  int32_t firstAuxValue_ = 0;
  int32_t secondAuxValue_ = 0;
  int32_t capacity_ = kUnknownSheets;
  int32_t level_ = kUnknownSheets;
  GMedia* media_ = nullptr;  // owned
  GDisplayString displayString_;
};

// The level rule shared by trays and bins: the new level, or false when refused.
bool ComputeSheetLevel(int32_t capacity, int32_t value, int asPercentage, int32_t& level);
