// The value buffer's blocks.
#include "engine/fonts/value_buffer.h"

#include "os/kit/rwbyteorder.h"
#include "os/kit/rwcollect.h"
#include "os/kit/rwfile.h"
#include "os/kit/rwvstream.h"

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

GValueBuffer* GValueBuffer::ReadFrom(RWFile& file, uint32_t count, size_t width, bool& taken) {
  taken = false;
  if ((width != 1 && width != 2) || count > RW_READ_CHUNK / width) return nullptr;
  GValueBuffer* buffer = CreateOwned(count, width);
  if (!buffer) return nullptr;
  taken = true;
  if (count && !file.Read(static_cast<char*>(buffer->data), count * width)) {
    delete buffer;
    rwMarkFailed(file);
    return nullptr;
  }
  if (width == 2) {
    for (uint32_t i = 0; i < count; ++i) buffer->Words()[i] = byteorder::LoadLittle16(buffer->Bytes() + 2u * i);
  }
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
