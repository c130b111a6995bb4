// The printer's unprintable margins per orientation: sets of sixteen values, four margins
// (left, top, right, bottom, in 1/1000 mm) for each of 0, 90, 180 and 270 degrees.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/persistent.h"

#include <array>
#include <vector>

constexpr RWClassID GMarginPoolId = 1014;

// Values of one margin set: four orientations of four margins.
constexpr size_t kMarginSetValues = 16;

class GMarginPool : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GMarginPool);
  explicit GMarginPool(int32_t key = keys::printer::kMarginPool) : MPersistentObject(key) {}
  GMarginPool(const GMarginPool& other) = default;
  GMarginPool& operator=(const GMarginPool& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // Appends a copy of the sixteen values; answers the new set's index, or -1 for no set.
  int32_t AddMarginSet(const int32_t* set);
  // The set's sixteen values (the pool's own), or null when the index is not below the count.
  const int32_t* GetMarginSet(int32_t index) const;
  int32_t GetSetCount() const { return static_cast<int32_t>(sets_.size()); }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  std::vector<std::array<int32_t, kMarginSetValues>> sets_;
};
