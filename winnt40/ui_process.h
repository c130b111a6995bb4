// The UI library's process-wide state and its start and stop: DllMain's attach makes the
// OS-services factory, the new handler, the driver server, the document-event table with its
// lock, the network agent's provider, the runtime locale, the keep-alive watcher and the
// application flags; its detach undoes them in reverse.
#pragma once

#include "os/win32k/wintypes.h"

#include <cstdint>

class GDocumentEventTable;
class GDriverServer;
class GLock;

// Source name of the export layer's lock-failure reports, and their lines.
constexpr const char* kExportLayerSource = "winnt40\\nt40qddi";
constexpr int kTableAcquireLine = 411;
constexpr int kTableReleaseLine = 417;

// The application flags' module, looked for beside the UI library only.
constexpr const char* kAppFlagsModule = "TRVAFX32.DLL";

BOOL AttachProcess(HMODULE module);
BOOL DetachProcess();

// Between a successful attach and the detach; null otherwise.
GDocumentEventTable* DocumentEventTable();
GLock* DocumentEventTableLock();
// TRVAFX32's "GetAppFlags", read at attach; 0 without it.
uint32_t ApplicationFlags();
HMODULE UIModule();

// A host or test observer of every step of attach and detach, by name; null removes it.
// Answers the one before.
typedef void (*GUIProcessObserver)(const char* step);
GUIProcessObserver SetUIProcessObserver(GUIProcessObserver observer);
// What makes the driver server at attach (GDriverServer::Create unless replaced); null puts
// the default back.  Answers the one before.
typedef GDriverServer* (*GDriverServerMaker)();
GDriverServerMaker SetDriverServerMaker(GDriverServerMaker maker);
