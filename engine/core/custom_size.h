// A user-defined paper size with its own unit, convertible between the four paper-size units
// and scalable to dots.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/media_unit.h"
#include "os/kit/rwcstring.h"

constexpr RWClassID GCustomMediaSizeId = 775;

// Paper codes under which the device knows custom sizes.
constexpr int16_t kJobCustomPaperCode = 0x4000;
constexpr int16_t kFirstUserCustomPaperCode = 16385;
constexpr int16_t kLastUserCustomPaperCode = 17383;
constexpr int16_t kMaximumCustomPaperCode = 17384;
constexpr int16_t kMinimumCustomPaperCode = 17385;

class GCustomMediaSize : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GCustomMediaSize);
  GCustomMediaSize() = default;
  GCustomMediaSize(int16_t id, const RWCString& name, int32_t unit, uint32_t width, uint32_t height, int32_t key = 0);
  // The size in inches as two fractions (numerator / denominator per axis), stored in the
  // given unit.  A zero denominator gives a zero extent on that axis.
  GCustomMediaSize(int16_t id, const RWCString& name, uint32_t denominatorX, uint32_t denominatorY, int32_t unit,
                   uint32_t numeratorX, uint32_t numeratorY, int32_t key = 0);
  GCustomMediaSize(const GCustomMediaSize& other) = default;
  GCustomMediaSize& operator=(const GCustomMediaSize& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Custom sizes never reach a peripheral.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  int16_t GetId() const { return id_; }
  void SetId(int16_t id) { id_ = id; }
  const RWCString& GetName() const { return name_; }
  void SetName(const RWCString& name) { name_ = name; }
  int32_t GetUnit() const { return unit_; }
  // Width and height in the current unit.
  GUnitSize GetSize() const { return size_; }
  // Stored as given, without conversion.
  void SetSize(uint32_t width, uint32_t height) { size_ = GUnitSize{width, height}; }
  void SetSize(GUnitSize size) { size_ = size; }
  void SetUnitAndSize(int32_t unit, uint32_t width, uint32_t height);
  void SetUnitAndSize(int32_t unit, GUnitSize size);
  // Converts the stored size into the unit, which becomes the current one.
  void SetUnit(int32_t unit);
  // Exactly the stored values when the unit is the current one.
  GUnitSize GetSizeInUnit(int32_t unit) const;
  // The size in dots at the resolution (dots per inch), truncated.
  GUnitSize GetScaledSize(uint32_t resolutionX, uint32_t resolutionY) const;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int16_t id_ = 0;
  RWCString name_;
  int32_t unit_ = kMediaUnitHundredthInch;
  GUnitSize size_;
};
