// The driver server's UI side as the exports use it: get an instance for a printer identity,
// look one up by id, release one.  By default it is the process's GDriverServer; a host or a
// test may put another in its place.
#pragma once

#include <cstdint>

class GPrinterIdentity;
class GUIInstance;

class GUIInstanceServer {
 public:
  virtual ~GUIInstanceServer();
  // Takes the identity; null, with the id 0, when no instance is had.
  virtual GUIInstance* Get(GPrinterIdentity* identity, uint32_t* id);
  virtual GUIInstance* Lookup(uint32_t id);
  virtual void Release(uint32_t id);
};

// The server the exports use.
GUIInstanceServer& UIInstanceServer();
// Puts a server in place of the driver server's (null puts it back); answers the one before.
GUIInstanceServer* SetUIInstanceServer(GUIInstanceServer* server);
