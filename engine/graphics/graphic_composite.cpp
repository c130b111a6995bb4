// Graphic composites.
#include "engine/graphics/graphic_composite.h"

TRV_DEFINE_CLASS(GGraphicComposite, GGraphic);

// The members are stored as a nested composite object of their own.
RWspace GGraphicComposite::binaryStoreSize() const { return GGraphic::binaryStoreSize() + 4 + rwStoreSize(&members_); }

void GGraphicComposite::saveGuts(RWvostream& stream) const {
  GGraphic::saveGuts(stream);
  stream << int32_t(1);
  rwSaveObject(stream, &members_);
}

void GGraphicComposite::saveGuts(RWFile& file) const {
  GGraphic::saveGuts(file);
  file << int32_t(1);
  rwSaveObject(file, &members_);
}

template <class Stream>
void GGraphicComposite::RestoreMembers(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  bool created = false;
  MPersistentComposite* restored = nullptr;
  RWCollectable* object = rwRestoreObject(stream, created);
  // Only a composite made by this restore can give up its members; anything else is refused.
  if (created) restored = dynamic_cast<MPersistentComposite*>(object);
  if (!restored) {
    if (created) delete object;
    if (object) rwMarkFailed(stream);
    return;
  }
  members_.Clear();
  // The list held by value takes the stored list's identity, so that it stores as it came.
  members_.SetKey(restored->GetKey());
  members_.SetSerial(restored->GetSerial());
  for (uint32_t i = 0; i < restored->Children().Count(); ++i) {
    MPersistentObject* member = restored->Children().ObjectAt(i);
    if (IsA<GGraphic>(member)) members_.AddChild(member);
  }
  restored->Clear();
  // The stream's table still knows the restored list: a later back-reference to it must find
  // a live object, so the emptied list lives on with this composite.
  restoredList_ = GCountedHandle(restored);
}

void GGraphicComposite::restoreGuts(RWvistream& stream) {
  GGraphic::restoreGuts(stream);
  RestoreMembers(stream);
}

void GGraphicComposite::restoreGuts(RWFile& file) {
  GGraphic::restoreGuts(file);
  RestoreMembers(file);
}

bool GGraphicComposite::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!CommandEquals(other)) return false;
  const GGraphicComposite* composite = static_cast<const GGraphicComposite*>(other);
  return ChildOps::Equal(members_.Children(), composite->members_.Children());
}

void GGraphicComposite::AddChild(MPersistentObject* object) { AppendMember(object, IsA<GGraphic>(object), false); }

GStatus GGraphicComposite::Execute(GPeripheral*) { return kStatusOk; }
