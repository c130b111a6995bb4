// The network registry agent's provider.
#include "ui/core/network_registry_agent_provider.h"

TRV_DEFINE_CLASS(GNRAProvider, GProvider);

bool GNRAProvider::IsEqualTo(const MPersistentObject* other) const { return other == this; }

uint32_t GNRAProvider::GetCapabilityMask() const { return kNRAProviderMask; }
