// Objects on the rendering library's heap.  The DDI layer creates and destroys its objects
// through these (the global operator new stays the host's): Create is operator new with the
// runtime's new handler, Destroy runs the destructor and frees the block.
#pragma once

#include "winnt/kernel_heap.h"

#include <new>
#include <type_traits>
#include <utility>

namespace kmrt {

// The heap's blocks are aligned as EngAllocMem's (16 bytes) plus a 32-byte header.
constexpr size_t kHeapAlignment = 16;

// A new T, or null when memory stays short.  A throwing constructor frees the block again.
template <class T, class... Args>
T* Create(Args&&... args) {
  static_assert(alignof(T) <= kHeapAlignment, "the heap's blocks are 16-byte aligned");
  void* memory = New(sizeof(T));
  if (!memory) return nullptr;
  try {
    return new (memory) T(std::forward<Args>(args)...);
  } catch (...) {
    Delete(memory);
    throw;
  }
}

// Destroys an object made by Create, also through a pointer to a polymorphic base.
template <class T>
void Destroy(T* object) {
  if (!object) return;
  void* block = object;
  if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<void*>(object);
  object->~T();
  Delete(block);
}

}  // namespace kmrt
