// A graphic made of graphics that travel together with one set of attributes; the base of
// paths and text.  Stages unfold it member by member.
#pragma once

#include "engine/core/command_members.h"
#include "engine/graphics/graphic.h"

constexpr RWClassID GGraphicCompositeId = 607;

class GGraphicComposite : public GCommandMembers<GGraphic> {
 public:
  TRV_DECLARE_CLASS(GGraphicComposite);
  explicit GGraphicComposite(int32_t key = 0) : GCommandMembers<GGraphic>(key) {}
  GGraphicComposite(MPersistentObject* attributes, int32_t key) : GCommandMembers<GGraphic>(attributes, key) {}
  // Shares the attributes and every member.
  GGraphicComposite(const GGraphicComposite& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Graphics only; anything else is destroyed.
  void AddChild(MPersistentObject* object) override;
  void Clear() override { members_.Clear(); }
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

 private:
  template <class Stream>
  void RestoreMembers(Stream& stream);

  GCountedHandle restoredList_;
};
