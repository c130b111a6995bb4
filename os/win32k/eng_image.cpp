// Images through dlopen, confined to the driver directory; images and modules are kept in
// handle tables so a stale handle is refused rather than used.
#include "os/win32k/eng_image.h"

#include "os/win32k/utf.h"

#include <dlfcn.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// One successful load. Its own address serves as the handle, so the record must stay put on the
// heap until it is unloaded.
struct Image {
  void* library;
  std::string path;
};

struct ImageState {
  std::mutex lock;
  std::string directory;
  std::string driverFile = "libtrvrend.so";
  std::map<HANDLE, std::unique_ptr<Image>> images;
};

ImageState& Images() {
  static ImageState state;
  return state;
}

// Resolves symbolic links and dot components; empty when the path does not exist, which callers
// treat as a refusal.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The last component of a Windows or POSIX path.
std::string LastComponent(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Keeps only the file name, so "C:\x\drv.so" with directory "/opt/drv" is tried as
// "/opt/drv/drv.so". Empty means refused.
std::string ConfinedPath(const std::string& directory, const std::string& requested) {
  std::string name = LastComponent(requested);
  if (directory.empty() || name.empty() || name == "." || name == "..") return std::string();
  std::string root = RealPath(directory);
  std::string target = RealPath(directory + "/" + name);
  if (root.empty() || target.empty()) return std::string();
  // The slash is part of the comparison: without it root "/opt/drv" would also accept a link
  // leading to "/opt/drv2/a.so".
  if (target.compare(0, root.size() + 1, root + "/") != 0) return std::string();
  return target;
}

}  // namespace

HANDLE EngLoadImage(LPWSTR pwszDriver) {
  if (!pwszDriver) return nullptr;
  ImageState& state = Images();
  std::lock_guard<std::mutex> guard(state.lock);
  std::string path = ConfinedPath(state.directory, Utf16ToUtf8(std::u16string(pwszDriver, WideLength(pwszDriver))));
  if (path.empty()) return nullptr;
  // RTLD_NOW makes unresolved symbols fail the load here instead of at a later call. Library
  // initialisers run with the lock held, so they must not call back into these functions.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto image = std::make_unique<Image>(Image{library, path});
  // Loading one file twice gives two handles over one reference-counted library, and each needs
  // its own EngUnloadImage.
  HANDLE handle = image.get();
  state.images[handle] = std::move(image);
  return handle;
}

PVOID EngFindImageProcAddress(HANDLE hModule, LPSTR lpProcName) {
  if (!lpProcName) return nullptr;
  ImageState& state = Images();
  std::lock_guard<std::mutex> guard(state.lock);
  auto found = state.images.find(hModule);
  if (found == state.images.end()) return nullptr;
  return ::dlsym(found->second->library, lpProcName);
}

void EngUnloadImage(HANDLE hModule) {
  ImageState& state = Images();
  std::lock_guard<std::mutex> guard(state.lock);
  auto found = state.images.find(hModule);
  if (found == state.images.end()) return;
  ::dlclose(found->second->library);
  // Comes after dlclose because erasing destroys the record that holds the library pointer.
  state.images.erase(found);
}

BOOL EngGetFilePath(HANDLE hModule, WCHAR (*pDest)[MAX_PATH + 1]) {
  if (!pDest) return FALSE;
  std::string path;
  {
    ImageState& state = Images();
    std::lock_guard<std::mutex> guard(state.lock);
    // This path is only joined from the two settings, neither resolved nor checked for existence.
    if (!hModule) {
      if (state.directory.empty()) return FALSE;
      path = state.directory + "/" + state.driverFile;
    } else {
      auto found = state.images.find(hModule);
      if (found == state.images.end()) return FALSE;
      path = found->second->path;
    }
  }
  std::u16string wide = Utf8ToUtf16(path);
  // 260 units still pass, as the buffer has 261 with the terminator.
  if (wide.size() > MAX_PATH) return FALSE;
  std::memcpy(*pDest, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

// Affects later loads and null-handle queries; images already loaded keep their recorded path.
void EngHostSetDriverDirectory(const std::string& directory) {
  ImageState& state = Images();
  std::lock_guard<std::mutex> guard(state.lock);
  // Trailing slashes are then cut, "/opt/drv//" becoming "/opt/drv", while a lone "/" stays.
  state.directory = directory;
  while (state.directory.size() > 1 && state.directory.back() == '/') state.directory.pop_back();
}

std::string EngHostGetDriverDirectory() {
  ImageState& state = Images();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.directory;
}

// Changes only what EngGetFilePath reports for a null handle; nothing is loaded.
void EngHostSetDriverFileName(const std::string& fileName) {
  ImageState& state = Images();
  std::lock_guard<std::mutex> guard(state.lock);
  state.driverFile = fileName;
}
