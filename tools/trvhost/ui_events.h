// trvhost --ui: the UI library's document events, called where GDI calls them, with a
// recording printer DC whose escapes go to the driver's DrvEscape and whose text becomes the
// driver's DrvTextOut.
#pragma once

#include "tools/trvhost/player.h"

#include <memory>
#include <string>

namespace trvhost {

// What the document events of the run see of the machine.
struct UiIdentity {
  std::string user = "sample";
  std::string computer = "TRVHOST";
  std::string domain = "WORKGROUP";
};

// Loads the UI library (through the user-mode module layer, which runs its DllMain), names the
// machine in the registry of the run's folder and opens the printer for it.  With tellEscapes
// each escape the library sends is told on stdout with its answer.  Null with a message when
// the library cannot serve.
std::unique_ptr<DocumentEventHost> LoadUiEvents(const std::string& library, const std::u16string& printerName,
                                                const std::string& registryFolder, const UiIdentity& identity,
                                                bool tellEscapes, std::string* error);

}  // namespace trvhost
