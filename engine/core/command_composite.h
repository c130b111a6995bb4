// The plain command composite: commands that travel together; stages process its members
// one by one instead of executing it.
#pragma once

#include "engine/core/command_members.h"

constexpr RWClassID GCommandCompositeId = 605;

class GCommandComposite : public GCommandMembers<GCommand> {
 public:
  TRV_DECLARE_CLASS(GCommandComposite);
  explicit GCommandComposite(int32_t key = 0) : GCommandMembers<GCommand>(key) {}
  // Holds the attribute composite (counted).
  GCommandComposite(MPersistentObject* attributes, int32_t key) : GCommandMembers<GCommand>(attributes, key) {}
  // Shares the attributes and every member.
  GCommandComposite(const GCommandComposite& other) = default;
  GCommandComposite& operator=(const GCommandComposite& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Commands only; anything else is destroyed.
  void AddChild(MPersistentObject* object) override;
  void PrependChild(MPersistentObject* object) override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

 protected:
  void MembersChanged() override { SetModified(1); }
};
