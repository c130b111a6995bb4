// The network registry agent's provider.
#include "ui/core/nraprovider.h"

// Equality here is object identity, and the capability mask is one fixed constant.
TRV_DEFINE_CLASS(GNRAProvider, GProvider);

bool GNRAProvider::IsEqualTo(const MPersistentObject* other) const { return other == this; }

uint32_t GNRAProvider::GetCapabilityMask() const { return kNRAProviderMask; }
