// Halftone and colour map: entry numbers that select a setting from the lists in a generator's
// configuration (533 halftones, 537 colour maps).  The colour-attributes filter attaches them per
// kind of object.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/counted.h"

constexpr RWClassID GHalftoneId = 790;
constexpr RWClassID GColorMapId = 791;

constexpr int32_t kDefaultHalftoneEntry = 40;
constexpr int32_t kDefaultColorMapEntry = 15;

// The shared base; it has no class id of its own, so its kind test is that of a graphic
// attribute.
class GIndexedAttribute : public GGraphicAttribute {
 public:
  GIndexedAttribute() = default;
  GIndexedAttribute(int32_t entry, int32_t key) : GGraphicAttribute(key), entry_(entry) {}

  RWspace binaryStoreSize() const override;
  // The entry numbers; keys are not compared.
  bool IsEqualTo(const MPersistentObject* other) const override;

  // The setting the entry selects in the settings composite the handle points to (a generator
  // passes its configuration); 0 when the list or the entry is missing.
  virtual uint16_t ResolveEntry(const GCountedHandle& settings) const = 0;
  // Only the low 16 bits of the entry number are ever read.
  virtual uint16_t GetEntry() const { return static_cast<uint16_t>(entry_); }

 protected:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

 private:
  // The base's id would be wrong for IsA and DynCast, and this class has none: hide it.
  struct NoClassId {};
  static constexpr NoClassId kClassId{};

  int32_t entry_ = 0;
};

class GHalftone : public GIndexedAttribute {
 public:
  TRV_DECLARE_CLASS(GHalftone);
  GHalftone() : GIndexedAttribute(kDefaultHalftoneEntry, 0) {}
  GHalftone(int32_t entry, int32_t key) : GIndexedAttribute(entry, key) {}
  GHalftone(const GHalftone& other) = default;
  GHalftone& operator=(const GHalftone& other) = default;

  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Hands itself to the handler's SetHalftone.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
  // The entry in list 533.
  uint16_t ResolveEntry(const GCountedHandle& settings) const override;
};

class GColorMap : public GIndexedAttribute {
 public:
  TRV_DECLARE_CLASS(GColorMap);
  GColorMap() : GIndexedAttribute(kDefaultColorMapEntry, 0) {}
  GColorMap(int32_t entry, int32_t key) : GIndexedAttribute(entry, key) {}
  GColorMap(const GColorMap& other) = default;
  GColorMap& operator=(const GColorMap& other) = default;

  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Hands itself to the handler's SetColorMap.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
  // The entry in list 537.
  uint16_t ResolveEntry(const GCountedHandle& settings) const override;
};
