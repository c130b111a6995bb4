// Modules of the user-mode layer.  A module file is a shared object whatever its name
// ("TRVAFX32.DLL"), or a resource bundle alone (os/win32/resource_bundle.h), which loads as a module
// with resources and no code.  A shared object's resources are the bundle beside it, named
// after it with ".trvres" added.
//
// Modules load only from folders the host names: the driver directory (the one the GDI
// engine's image loading uses) and the module folders added here.  A bare name is looked for
// in those folders in order; a path must lie in one of them.  Inside a folder the name's
// letter case is ignored, as the system's names mix it.  Paths are host paths, '/' the
// separator; narrow names and paths are the host's bytes (UTF-8).
#pragma once

#include "os/win32k/wintypes.h"

#include <memory>
#include <string>

typedef void (*FARPROC)();

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;

// A module exporting "DllMain" (BOOL DllMain(HMODULE, DWORD reason, PVOID)) gets
// DLL_PROCESS_ATTACH on its first load, where FALSE fails the load, and DLL_PROCESS_DETACH
// before its last reference goes.  Loading a loaded module counts one more reference.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// By name only; null for a resource-only module or a missing export.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
// The module's host path; of no module, the host program's.  A path that does not fit is cut
// to nSize - 1 characters and terminated; the answer is then nSize, with last error
// ERROR_INSUFFICIENT_BUFFER.  Otherwise the answer is the path's length.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
// Drops one reference of the module and ends the calling thread; the module is freed once the
// thread has left all its frames, so the thread's own code may live in it.
[[noreturn]] void FreeLibraryAndExitThread(HMODULE hLibModule, DWORD dwExitCode);

// OpenFile with OF_EXIST only: looks for the file where bare module names are looked for;
// answers 1 and the path found, or HFILE_ERROR.
typedef int HFILE;
constexpr HFILE HFILE_ERROR = -1;
constexpr UINT OF_EXIST = 0x4000;
struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  WORD Reserved1;
  WORD Reserved2;
  CHAR szPathName[128];
};
HFILE OpenFile(LPCSTR lpFileName, OFSTRUCT* lpReOpenBuff, UINT uStyle);

// Host control: a further folder modules load from, after the driver directory; and the host
// program's path (by default the running executable's).
void Win32HostAddModuleFolder(const std::string& folder);
void Win32HostSetProgramPath(const std::string& path);
// The number of modules loaded now (each counted once, whatever its references); a host checks
// with it that every library it or the driver loaded was freed.
size_t Win32HostLoadedModules();

class ResourceBundle;
// Inside the layer: the resources of a loaded module, null when it has none.
std::shared_ptr<const ResourceBundle> ModuleResources(HMODULE module);
// The host path of a module file named as LoadLibrary names it, or empty when there is none.
std::string FindModuleFile(const std::string& name);
