// The graphic that groups the figures of one path.  Stages draw it whole: it is not unfolded
// like other graphic composites, and a generator walks its members itself.
#pragma once

#include "engine/graphics/graphic_composite.h"
#include "engine/graphics/rect.h"

constexpr RWClassID GPathGraphicId = 603;

class GPathGraphic : public GGraphicComposite {
 public:
  TRV_DECLARE_CLASS(GPathGraphic);
  explicit GPathGraphic(MPersistentObject* attributes = nullptr, int32_t key = 0)
      : GGraphicComposite(attributes, key) {}
  // Shares the attributes and every member.
  GPathGraphic(const GPathGraphic& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // A path is drawn whole: it answers null here, and its members are not offered to generic
  // iteration (the iterator is empty).
  MPersistentObject* IsComposite() const override { return nullptr; }
  MPersistentIterator* CreateIterator() const override { return new GEmptyIterator; }
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

  // The union of the bounds of the shape and path members, (0, 0, 0, 0) when there is none.
  GRect GetBounds() const;

  int32_t IsClosed() const { return closed_; }
  void SetClosed(int32_t closed) { closed_ = closed; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int32_t closed_ = 0;
};
