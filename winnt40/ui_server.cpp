// The exports' way to the driver server.
#include "winnt40/ui_server.h"

#include "engine/devices/drvrsrvr.h"
#include "engine/services/identity.h"

namespace {

// Not owned: nothing here deletes it, so whoever sets it must keep it alive until it is replaced.
GUIInstanceServer* replacement = nullptr;

}  // namespace

GUIInstanceServer::~GUIInstanceServer() = default;

GUIInstance* GUIInstanceServer::Get(GPrinterIdentity* identity, uint32_t* id) {
  if (id) *id = 0;
  GDriverServer* server = GDriverServer::Instance();
  // Callers pass a freshly allocated identity and keep no pointer to it, so without a server it
  // must be freed here.
  if (!server) {
    delete identity;
    return nullptr;
  }
  return server->GetUIInstance(identity, id);
}

GUIInstance* GUIInstanceServer::Lookup(uint32_t id) {
  GDriverServer* server = GDriverServer::Instance();
  return server ? server->LookupUIInstance(id) : nullptr;
}

// With the driver server already gone, this does nothing.
void GUIInstanceServer::Release(uint32_t id) {
  if (GDriverServer* server = GDriverServer::Instance()) server->ReleaseUIInstance(id);
}

GUIInstanceServer& UIInstanceServer() {
  static GUIInstanceServer driverServer;
  // Chosen anew on each call, so swapping servers between a Get and its Release sends the id to a
  // different server.
  return replacement ? *replacement : driverServer;
}

GUIInstanceServer* SetUIInstanceServer(GUIInstanceServer* server) {
  GUIInstanceServer* previous = replacement;
  replacement = server;
  return previous;
}
