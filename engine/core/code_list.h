// Short lists of 16-bit codes that belong to one selecting value, from the printer model: the
// media types an input tray accepts, and the booklet choices offered for a setting's value.
// They are attributes but not attribute composites: the list holds numbers, not objects.
#pragma once

#include "engine/core/attribute.h"

#include <vector>

constexpr RWClassID GOptMediaCompositeId = 796;
constexpr RWClassID GBookletCompositeId = 794;

// The part both lists share; not a class of its own in the object streams.
class GCodeListAttribute : public GAttribute {
 public:
  // Stored with version 2; a stored version above 2 keeps the entries this object had.
  static constexpr int32_t kVersion = 2;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Same class, key, selector and codes in order; the auxiliary value is not compared.
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Answers 1 without calling the handler: these lists are read by the user interface only.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  // The code at the index, or -1 when the index is negative or not below the count.
  int16_t GetEntry(int32_t index) const;
  // The number of codes (not of objects: the list holds none), saturated at 0xFFFF so that
  // walking GetEntry(0) to GetEntry(GetCount() - 1) stays inside.
  uint32_t GetCount() const override;

 protected:
  GCodeListAttribute() = default;
  GCodeListAttribute(int16_t selector, int16_t auxiliary) : auxiliary_(auxiliary), selector_(selector) {}

  void Append(int16_t code) { entries_.push_back(code); }
  int16_t Selector() const { return selector_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int16_t auxiliary_ = 0;  // persisted; nothing reads it
  int16_t selector_ = 0;
  std::vector<int16_t> entries_;
};

// The media-type codes that the input tray with the selecting tray id accepts.
class GOptMediaComposite : public GCodeListAttribute {
 public:
  TRV_DECLARE_CLASS(GOptMediaComposite);
  // Selector and auxiliary value come from the restore that follows.
  GOptMediaComposite() = default;
  GOptMediaComposite(int16_t trayId, int16_t auxiliary) : GCodeListAttribute(trayId, auxiliary) {}

  void AddEntry(int16_t code) { Append(code); }
  int16_t GetTrayId() const { return Selector(); }
};

// The booklet choices offered when a setting holds the selecting value.
class GBookletComposite : public GCodeListAttribute {
 public:
  TRV_DECLARE_CLASS(GBookletComposite);
  GBookletComposite() = default;
  GBookletComposite(int16_t keyValue, int16_t auxiliary) : GCodeListAttribute(keyValue, auxiliary) {}

  void AddEntryPair(int16_t first, int16_t second) {
    Append(first);
    Append(second);
  }
  int16_t GetKeyValue() const { return Selector(); }
};
