// Channels for documents.
#include "engine/core/document_channel.h"

#include "engine/core/document_command.h"
#include "engine/services/provider.h"

#include <atomic>

namespace {
// Null until a resolver is installed; atomic, so that one thread can install it while another
// creates a channel.
std::atomic<GDeviceResolver> resolver{nullptr};
}

void SetDocumentDeviceResolver(GDeviceResolver r) { resolver.store(r); }

GOutputChannel* CreateDocumentChannel(GDocumentStart* start) {
  if (!start) return nullptr;
  // Loaded once, so the pointer that is tested is also the one called.
  GDeviceResolver resolve = resolver.load();
  GPlatformDevice* device = resolve && start->GetDevice() ? resolve(start->GetDevice()) : nullptr;
  return GProviderRegistry::Instance().CreateChannel(device, start->GetPortName(), 0);
}
