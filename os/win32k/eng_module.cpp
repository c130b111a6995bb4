// Modules are files mapped with mmap: read-only and private for EngLoadModule, shared and
// writable for EngLoadModuleForWrite, so that stores through the view reach the file.
#include "os/win32k/eng_image.h"

#include "os/win32k/utf.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Module {
  void* view = nullptr;
  size_t size = 0;
};

struct ModuleTable {
  std::mutex lock;
  std::map<HANDLE, std::unique_ptr<Module>> modules;
};

ModuleTable& Modules() {
  static ModuleTable table;
  return table;
}

// The view of an empty module: valid to hold, never read or written.
unsigned char emptyView[1];

std::string PathOf(LPWSTR pwsz) { return Utf16ToUtf8(std::u16string(pwsz, WideLength(pwsz))); }

HANDLE Map(int fd, bool writable) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  auto module = std::make_unique<Module>();
  module->size = static_cast<size_t>(info.st_size);
  module->view = emptyView;
  if (module->size > 0) {
    int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* view = ::mmap(nullptr, module->size, protection, writable ? MAP_SHARED : MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
      ::close(fd);
      return nullptr;
    }
    module->view = view;
  }
  ::close(fd);  // the mapping keeps the file
  HANDLE handle = module.get();
  ModuleTable& table = Modules();
  std::lock_guard<std::mutex> guard(table.lock);
  table.modules[handle] = std::move(module);
  return handle;
}

}  // namespace

HANDLE EngLoadModule(LPWSTR pwsz) {
  if (!pwsz) return nullptr;
  int fd = ::open(PathOf(pwsz).c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? nullptr : Map(fd, false);
}

HANDLE EngLoadModuleForWrite(LPWSTR pwsz, ULONG cjSizeOfModule) {
  if (!pwsz) return nullptr;
  int fd = ::open(PathOf(pwsz).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  if (cjSizeOfModule != 0 && ::ftruncate(fd, static_cast<off_t>(cjSizeOfModule)) != 0) {
    ::close(fd);
    return nullptr;
  }
  return Map(fd, true);
}

PVOID EngMapModule(HANDLE h, PULONG pSize) {
  ModuleTable& table = Modules();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.modules.find(h);
  if (found == table.modules.end()) return nullptr;
  // Files beyond 4 GB cannot be described by the size field; the view is refused.
  if (found->second->size > 0xFFFFFFFFu) return nullptr;
  if (pSize) *pSize = static_cast<ULONG>(found->second->size);
  return found->second->view;
}

void EngFreeModule(HANDLE h) {
  std::unique_ptr<Module> module;
  {
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.modules.find(h);
    if (found == table.modules.end()) return;
    module = std::move(found->second);
    table.modules.erase(found);
  }
  if (module->size > 0) ::munmap(module->view, module->size);
}
