// A bitmap's palette: owned colours in palette-index order.
#pragma once

#include "engine/graphics/color.h"
#include "os/kit/rwcontainers.h"

constexpr RWClassID GPaletteTableId = 553;

class GPaletteTable : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GPaletteTable);
  // Two entries: white, then black (alpha 255 both).
  GPaletteTable();
  // A copy of each colour, in order; null entries are skipped.
  explicit GPaletteTable(const RWTPtrOrderedVector<GColor>& colors);
  // Deep copy of the entries under a new root part (key 0, next serial).
  GPaletteTable(const GPaletteTable& other);
  GPaletteTable& operator=(const GPaletteTable& other);
  ~GPaletteTable() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Keys, counts and the entries at every index.
  bool IsEqualTo(const MPersistentObject* other) const override;

  // The entry itself, not a copy; an index not below Count() is the kit's bounds error.
  GColor* At(size_t index) const { return entries_.at(index); }
  size_t Count() const { return entries_.entries(); }
  // True when red, green and blue agree in every entry (alpha aside); true when empty.
  bool IsGray() const;
  // Takes ownership of the colour, appended as the next index.
  void Append(GColor* color);

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void AppendCopiesOf(const RWTPtrOrderedVector<GColor>& colors);

  RWTPtrOrderedVector<GColor> entries_{64};
};

// A new palette of the 256 greys in order (index i is grey i), for an 8-bit grey image that
// must carry one; null when memory runs out.
GPaletteTable* NewGreyRampPalette();
