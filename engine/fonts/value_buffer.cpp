// The value buffer's blocks.
#include "engine/fonts/value_buffer.h"

#include <cstring>
#include <new>

void* GValueBuffer::AllocateBlock(size_t bytes) {
  void* block = ::operator new(bytes ? bytes : 1, std::nothrow);
  if (block) std::memset(block, 0, bytes);
  return block;
}

void GValueBuffer::FreeBlock(void* block) { ::operator delete(block); }

GValueBuffer* GValueBuffer::CreateOwned(uint32_t count, size_t width) {
  void* block = count ? AllocateBlock(count * width) : nullptr;
  if (count && !block) return nullptr;
  GValueBuffer* buffer = new (std::nothrow) GValueBuffer(block, count, count ? 1 : 0);
  if (!buffer) FreeBlock(block);
  return buffer;
}

GValueBuffer* GValueBuffer::CreateCopy(const void* values, uint32_t count, size_t width) {
  GValueBuffer* buffer = CreateOwned(count, width);
  if (buffer && count) std::memcpy(buffer->data, values, count * width);
  return buffer;
}

GValueBuffer::~GValueBuffer() {
  if (owned == 1) FreeBlock(data);
}

int GValueBuffer::MakePrivate(size_t width) {
  if (count == 0 || owned == 1) return 1;
  void* copy = AllocateBlock(count * width);
  if (!copy) return 0;
  std::memcpy(copy, data, count * width);
  data = cursor = copy;
  owned = 1;
  return 1;
}
