// The rendering library's own operator new and operator delete.  This file is compiled into
// libtrvrend.so alone, and its definitions stay inside it: the library's version script keeps
// every symbol but the DDI's entries local, so the library's own calls bind to these at link
// time and the host never sees them.  (A visibility attribute cannot say so here: <new> has
// already declared the operators with default visibility.)  Every object the library makes
// comes from the kernel runtime's heap, whose new handler gives back the emergency reserve and
// asks the driver server to release its cached device before an allocation fails, while the
// host program's allocator stays as it is.
//
// Two kinds of memory still cross: the C++ library, built outside, allocates the strings it
// builds with the host's operator new, and an inline destructor compiled here may free one.
// operator delete therefore frees only the runtime heap's own blocks and hands any other back
// to the host's operator delete.  Alignments beyond the heap's 16 bytes come from the host.
#include "engine/core/status.h"
#include "winnt/ddi_error.h"
#include "winnt/kernel_heap.h"
#include "winnt/kernel_new.h"

#include <dlfcn.h>

#include <cstddef>
#include <new>

namespace {

typedef void (*HostDelete)(void*);
typedef void (*HostAlignedDelete)(void*, std::align_val_t);
typedef void* (*HostAlignedNew)(std::size_t, std::align_val_t);

// The host's definitions, found by name in the global scope, where this library's hidden
// ones are never seen.
template <class Function>
Function HostFunction(const char* mangledName) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, mangledName));
}

void* Allocate(std::size_t size) {
  void* block = kmrt::New(size);
  // The new handler has run and reported error 101: the failed call tells GDI why.
  if (!block) SetLastErrorFromStatusCode(kStatusOutOfMemory);
  return block;
}

void* AllocateOrThrow(std::size_t size) {
  void* block = Allocate(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void Release(void* pointer) {
  if (!pointer || kmrt::FreeIfHeapBlock(pointer)) return;
  static const HostDelete hostDelete = HostFunction<HostDelete>("_ZdlPv");
  if (hostDelete) hostDelete(pointer);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (static_cast<std::size_t>(alignment) <= kmrt::kHeapAlignment) return Allocate(size);
  static const HostAlignedNew hostNew = HostFunction<HostAlignedNew>("_ZnwmSt11align_val_tRKSt9nothrow_t");
  return hostNew ? hostNew(size, alignment) : nullptr;
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  void* block = AllocateAligned(size, alignment);
  if (!block) throw std::bad_alloc();
  return block;
}

void ReleaseAligned(void* pointer, std::align_val_t alignment) {
  if (!pointer || kmrt::FreeIfHeapBlock(pointer)) return;
  static const HostAlignedDelete hostDelete = HostFunction<HostAlignedDelete>("_ZdlPvSt11align_val_t");
  if (hostDelete) hostDelete(pointer, alignment);
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }

void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAlignedOrThrow(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAlignedOrThrow(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void operator delete(void* pointer, std::align_val_t alignment) noexcept { ReleaseAligned(pointer, alignment); }
void operator delete[](void* pointer, std::align_val_t alignment) noexcept { ReleaseAligned(pointer, alignment); }
void operator delete(void* pointer, std::size_t, std::align_val_t alignment) noexcept {
  ReleaseAligned(pointer, alignment);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t alignment) noexcept {
  ReleaseAligned(pointer, alignment);
}
void operator delete(void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  ReleaseAligned(pointer, alignment);
}
void operator delete[](void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  ReleaseAligned(pointer, alignment);
}
