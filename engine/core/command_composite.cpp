// Command composites.
#include "engine/core/command_composite.h"

// Adds storing, comparing and type-checked adding to a command that carries other commands. The
// members sit in an embedded composite, which is written after the command part and a version
// number of its own. Both ways in, adding and restoring, let only commands stay in the list.
TRV_DEFINE_CLASS(GCommandComposite, GCommand);

GCommandComposite& GCommandComposite::operator=(const GCommandComposite& other) {
  if (this == &other) return *this;
  GCommand::operator=(other);
  // Assigned directly, without MembersChanged(), so the 0 that GCommand's assignment gave the
  // modified flag stands.
  members_ = other.members_;
  return *this;
}

// The member list is written in the composite's own form, inline.
RWspace GCommandComposite::binaryStoreSize() const {
  return GCommand::binaryStoreSize() + 4 + members_.binaryStoreSize();
}

void GCommandComposite::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  stream << int32_t(1);
  members_.saveGuts(stream);
}

void GCommandComposite::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  file << int32_t(1);
  members_.saveGuts(file);
}

void GCommandComposite::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  // A refused version leaves the members and the modified flag as they were, although the command
  // part has already been restored.
  if (!ReadVersion(stream, 1)) return;
  members_.restoreGuts(stream);
  // Must follow the restore of the list, which may bring in objects of other classes.
  DropMembersExcept(IsA<GCommand>);
  SetModified(0);
}

void GCommandComposite::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  if (!ReadVersion(file, 1)) return;
  members_.restoreGuts(file);
  DropMembersExcept(IsA<GCommand>);
  SetModified(0);
}

bool GCommandComposite::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!CommandEquals(other)) return false;
  const GCommandComposite* composite = static_cast<const GCommandComposite*>(other);
  // Compares the child lists only; the embedded composite's own key plays no part.
  return ChildOps::Equal(members_.Children(), composite->members_.Children());
}

void GCommandComposite::AddChild(MPersistentObject* object) { AppendMember(object, IsA<GCommand>(object), false); }

void GCommandComposite::PrependChild(MPersistentObject* object) { AppendMember(object, IsA<GCommand>(object), true); }

GStatus GCommandComposite::Execute(GPeripheral*) { return kStatusOk; }
