// The module table.  One loader lock (recursive, as a module's DllMain may load others, and
// TRVUIE's loads itself) is held through every load and free, DllMain calls included.
#include "os/win32/modules.h"
#include "os/base/read_in_blocks.h"

#include "os/win32/resource_bundle.h"
#include "os/win32/sync_wait.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_image.h"
#include "os/win32k/utf.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace {

// A FALSE answer to the attach call makes the load fail; the answer to the detach call is ignored.
typedef BOOL (*DllEntry)(HMODULE, DWORD, PVOID);

// One entry per loaded path, however often it is loaded. It holds either a bundle alone or a
// shared library with an optional bundle beside it.
struct Module {
  std::string path;
  void* library = nullptr;  // null for a bundle alone
  int references = 0;
  // May be null for a library, but not for a bundle alone, whose load fails without it.
  std::shared_ptr<const ResourceBundle> resources;
};

struct Loader {
  std::recursive_mutex lock;
  // Map entries stay in place while others are added or erased, so a pointer from Find survives
  // nested loads until its own entry goes.
  std::map<uintptr_t, Module> modules;
  // Counts up and is not wound back, so the handle of a freed module finds nothing instead of a
  // newer module. Zero is never given out, which leaves the null handle free to mean the program.
  uintptr_t next = 0x10000;
  std::vector<std::string> folders;
  std::string programPath;
};

// Never destroyed, as a module's statics may load or free modules while the process exits.
Loader& State() {
  static Loader* loader = new Loader;
  return *loader;
}

// Resolves links and dot parts; empty when the path does not exist.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// "/a/b.so" gives "/a", "/b.so" gives "/" and "b.so" gives ".".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Folds only ASCII letters; other bytes, such as those of accented letters in UTF-8, must match
// exactly.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The folders modules may come from, resolved.
std::vector<std::string> AllowedFolders() {
  std::vector<std::string> folders;
  // The driver folder goes first, so its file wins when a bare name exists in several folders.
  std::string driver = EngHostGetDriverDirectory();
  if (!driver.empty()) folders.push_back(driver);
  Loader& loader = State();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  folders.insert(folders.end(), loader.folders.begin(), loader.folders.end());
  std::vector<std::string> resolved;
  for (const std::string& folder : folders) {
    // Folders that do not exist drop out here, so the list holds no empty string. FindModuleFile
    // relies on that when a requested folder cannot be resolved.
    std::string real = RealPath(folder);
    if (!real.empty()) resolved.push_back(real);
  }
  return resolved;
}

// The entry of a folder named like `name`, the exact spelling first; empty when none.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  struct stat info;
  std::string exact = folder + "/" + name;
  // stat follows links, so a link to a regular file passes here; FindModuleFile then checks where
  // it leads.
  if (::stat(exact.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return exact;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::string();
  std::string found;
  while (struct dirent* entry = readdir(dir)) {
    // The first match in directory order wins, so names that differ only in case have no fixed
    // precedence unless one is spelled exactly as asked.
    if (EqualsIgnoringCase(entry->d_name, name)) {
      found = folder + "/" + entry->d_name;
      break;
    }
  }
  closedir(dir);
  // The matching entry may be a folder or a dangling link, which counts as not found.
  if (found.empty() || ::stat(found.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
  return found;
}

// Reads a bundle file; null when it is missing or damaged.
std::shared_ptr<const ResourceBundle> ReadBundle(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!readinblocks::ReadWholeFile(path, bytes)) return nullptr;
  auto bundle = std::make_shared<ResourceBundle>();
  if (DecodeBundle(bytes.data(), bytes.size(), *bundle) != ERROR_SUCCESS) return nullptr;
  return bundle;
}

// The caller must hold the loader lock, for the search and for as long as it uses the returned
// pointer.
Module* Find(HMODULE handle) {
  Loader& loader = State();
  auto found = loader.modules.find(reinterpret_cast<uintptr_t>(handle));
  return found == loader.modules.end() ? nullptr : &found->second;
}

// Compares path texts as FindModuleFile returns them. The caller holds the loader lock.
HMODULE Loaded(const std::string& path) {
  for (auto& [id, module] : State().modules) {
    if (module.path == path) return reinterpret_cast<HMODULE>(id);
  }
  return nullptr;
}

// Null for a bundle alone and for a library that exports no DllMain; loading and freeing then skip
// the call.
DllEntry EntryOf(const Module& module) {
  if (!module.library) return nullptr;
  return reinterpret_cast<DllEntry>(dlsym(module.library, "DllMain"));
}

HMODULE Fail(DWORD error) {
  EngSetLastError(error);
  return nullptr;
}

// Finds the file, reuses an entry with the same path, or else opens it, enters it in the table and
// runs its DllMain. The lock is held from the table lookup to the end, so two threads cannot both
// load the same path.
HMODULE Load(const std::string& name) {
  std::string path = FindModuleFile(name);
  if (path.empty()) return Fail(ERROR_MOD_NOT_FOUND);
  Loader& loader = State();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  // A repeated load only raises the count: DllMain is not called again, and each load needs its
  // own FreeLibrary.
  if (HMODULE handle = Loaded(path)) {
    ++Find(handle)->references;
    return handle;
  }
  Module module;
  module.path = path;
  module.references = 1;
  if (StartsLikeBundle(path)) {
    module.resources = ReadBundle(path);
    if (!module.resources) return Fail(ERROR_BAD_FORMAT);
  } else {
    // RTLD_NOW makes unresolved functions fail the load here instead of at a later call;
    // RTLD_LOCAL keeps the module's symbols out of the lookups of libraries loaded later.
    module.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.library) return Fail(ERROR_BAD_FORMAT);
    // A library loads even when this bundle is missing or damaged; it then has no resources.
    module.resources = ReadBundle(path + ".trvres");
  }
  uintptr_t id = loader.next++;
  HMODULE handle = reinterpret_cast<HMODULE>(id);
  // Fetched before the entry is moved into the table, since `module` is empty afterwards. The
  // table is filled before the attach call so that DllMain can already use its own handle, and a
  // load of itself finds the entry and raises the count.
  DllEntry entry = EntryOf(module);
  loader.modules[id] = std::move(module);
  if (entry && !entry(handle, DLL_PROCESS_ATTACH, nullptr)) {
    // Loads made by the failed attach itself are dropped with it.
    void* library = Find(handle)->library;
    loader.modules.erase(id);
    dlclose(library);
    return Fail(ERROR_DLL_INIT_FAILED);
  }
  // Registered after the attach, this handler runs at exit before the statics the module made
  // so far are destroyed.
  if (Find(handle)->library) std::atexit(&MarkProcessEnding);
  return handle;
}

std::string ProgramPath() {
  Loader& loader = State();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  if (!loader.programPath.empty()) return loader.programPath;
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no NUL, so the string is built from the returned length; a failure gives an
  // empty path.
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// A null handle means the program itself, as in Windows. Empty for an unknown handle.
std::string ModulePath(HMODULE module) {
  if (!module) return ProgramPath();
  Loader& loader = State();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  Module* found = Find(module);
  return found ? found->path : std::string();
}

}  // namespace

std::string FindModuleFile(const std::string& name) {
  // An embedded NUL would end the name early in the C calls below, so the file opened would not be
  // the one named.
  if (name.empty() || name.find('\0') != std::string::npos) return std::string();
  size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return std::string();
  std::vector<std::string> allowed = AllowedFolders();
  std::vector<std::string> folders;
  // A bare name is looked for in each allowed folder in turn. A name with a folder is looked for
  // in that folder alone, and only if it resolves to an allowed one: with "/opt/mods" allowed,
  // "/opt/mods/a.dll" is tried but "/opt/mods/sub/a.dll" is refused.
  if (slash == std::string::npos) {
    folders = allowed;
  } else {
    // For "/a.dll" the part before the slash is empty, so the root is named outright. A folder
    // that cannot be resolved gives an empty string, which matches no allowed folder.
    std::string folder = RealPath(slash == 0 ? "/" : name.substr(0, slash));
    if (std::find(allowed.begin(), allowed.end(), folder) != allowed.end()) folders.push_back(folder);
  }
  for (const std::string& folder : folders) {
    std::string found = FindInFolder(folder, base);
    if (found.empty()) continue;
    // A link that leads out of the folder is not followed.
    if (FolderOf(RealPath(found)) != folder) continue;
    return found;
  }
  return std::string();
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName) return Fail(ERROR_INVALID_PARAMETER);
  return Load(lpLibFileName);
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  if (!lpLibFileName) return Fail(ERROR_INVALID_PARAMETER);
  return Load(Utf16ToUtf8(std::u16string(lpLibFileName, WideLength(lpLibFileName))));
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  Loader& loader = State();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  // Unlike ModulePath, a null handle is refused here and does not stand for the program.
  Module* module = Find(hModule);
  if (!module) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Ordinals (values below 0x10000 in place of a name) are not exported here.
  void* symbol = module->library && reinterpret_cast<uintptr_t>(lpProcName) >= 0x10000
                     ? dlsym(module->library, lpProcName)
                     : nullptr;
  // A bundle alone has no library to search, so every name asked of it ends here too.
  if (!symbol) EngSetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE hLibModule) {
  // The ending process takes every module with it; a detach now could meet destroyed statics.
  if (ProcessEnding()) return TRUE;
  Loader& loader = State();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  Module* module = Find(hLibModule);
  if (!module) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only the last reference goes on to the detach and the unloading.
  if (module->references > 1) {
    --module->references;
    return TRUE;
  }
  // The detach still sees the module loaded, with its last reference.
  if (DllEntry entry = EntryOf(*module)) entry(hLibModule, DLL_PROCESS_DETACH, nullptr);
  module = Find(hLibModule);
  // Copied out because the erase destroys the entry. Closing comes last, so destructors run by
  // dlclose no longer find the handle. Resources already handed out live on through their shared
  // pointers.
  void* library = module->library;
  loader.modules.erase(reinterpret_cast<uintptr_t>(hLibModule));
  if (library) dlclose(library);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::string path = ModulePath(hModule);
  if (path.empty()) {
    EngSetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!lpFilename || nSize == 0) {
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // nSize counts the NUL. A path of 10 characters with nSize 8 is cut to 7 and a NUL, and the
  // answer is 8; with nSize 11 it fits and the answer is 10.
  size_t count = std::min<size_t>(path.size(), nSize - 1);
  std::memcpy(lpFilename, path.data(), count);
  lpFilename[count] = '\0';
  if (count < path.size()) {
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  return static_cast<DWORD>(count);
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::string narrow = ModulePath(hModule);
  if (narrow.empty()) {
    EngSetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::u16string path = Utf8ToUtf16(narrow);
  if (!lpFilename || nSize == 0) {
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Lengths here are UTF-16 units, not bytes, hence the multiplication in the copy.
  size_t count = std::min<size_t>(path.size(), nSize - 1);
  std::memcpy(lpFilename, path.data(), count * sizeof(char16_t));
  lpFilename[count] = 0;
  if (count < path.size()) {
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  return static_cast<DWORD>(count);
}

// Only the existence test is supported. It searches as module loading does, so a file outside the
// allowed folders is reported as not found.
HFILE OpenFile(LPCSTR lpFileName, OFSTRUCT* lpReOpenBuff, UINT uStyle) {
  if (!lpFileName || !lpReOpenBuff || uStyle != OF_EXIST) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return HFILE_ERROR;
  }
  std::memset(lpReOpenBuff, 0, sizeof *lpReOpenBuff);
  lpReOpenBuff->cBytes = sizeof *lpReOpenBuff;
  std::string path = FindModuleFile(lpFileName);
  if (path.empty()) {
    lpReOpenBuff->nErrCode = static_cast<WORD>(ERROR_FILE_NOT_FOUND);
    EngSetLastError(ERROR_FILE_NOT_FOUND);
    return HFILE_ERROR;
  }
  // Leaves at least the last byte untouched, which the memset above made the closing NUL; a longer
  // path is cut.
  size_t count = std::min(path.size(), sizeof lpReOpenBuff->szPathName - 1);
  std::memcpy(lpReOpenBuff->szPathName, path.data(), count);
  // Means only that the file exists: nothing was opened, so there is nothing to close.
  return 1;
}

void Win32HostAddModuleFolder(const std::string& folder) {
  Loader& loader = State();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  // Folders are kept and compared as given and resolved at each search, so one may be added before
  // it exists.
  if (std::find(loader.folders.begin(), loader.folders.end(), folder) == loader.folders.end())
    loader.folders.push_back(folder);
}

void Win32HostSetProgramPath(const std::string& path) {
  Loader& loader = State();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  // An empty path brings back the lookup through /proc/self/exe.
  loader.programPath = path;
}

size_t Win32HostLoadedModules() {
  Loader& loader = State();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  // Counts entries, not references: a module loaded twice counts once.
  return loader.modules.size();
}

std::shared_ptr<const ResourceBundle> ModuleResources(HMODULE module) {
  Loader& loader = State();
  std::lock_guard<std::recursive_mutex> guard(loader.lock);
  Module* found = Find(module);
  // Null for an unknown handle as well as for a library without a bundle. The caller shares
  // ownership, so the resources outlast a FreeLibrary.
  return found ? found->resources : nullptr;
}
