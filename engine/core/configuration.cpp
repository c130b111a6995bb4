// Configurations.
#include "engine/core/configuration.h"

TRV_DEFINE_CLASS(GConfiguration, MPersistentComposite);

RWspace GConfiguration::binaryStoreSize() const { return MPersistentComposite::binaryStoreSize() + 4; }

void GConfiguration::saveGuts(RWvostream& stream) const {
  MPersistentComposite::saveGuts(stream);
  stream << int32_t(1);
}

void GConfiguration::saveGuts(RWFile& file) const {
  MPersistentComposite::saveGuts(file);
  file << int32_t(1);
}

// The children come back as stored, duplicates included: AddChild's refusal is for callers
// that build a configuration, not for what a file holds.
void GConfiguration::restoreGuts(RWvistream& stream) {
  MPersistentComposite::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GConfiguration::restoreGuts(RWFile& file) {
  MPersistentComposite::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

void GConfiguration::AddChild(MPersistentObject* object) {
  if (!object) return;
  if (object->isA() != GConfigurationId) {
    const GChildVector& children = Children();
    for (uint32_t i = 0; i < children.Count(); ++i) {
      if (!object->IsEqualTo(children.ObjectAt(i))) continue;
      // Owned from the call on; someone else's reference keeps it alive.
      if (object->GetReferenceCount() < 0) delete object;
      return;
    }
  }
  MPersistentComposite::AddChild(object);
}
