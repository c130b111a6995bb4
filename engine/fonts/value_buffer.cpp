// The value buffer's blocks.
#include "engine/fonts/value_buffer.h"

#include "os/kit/rwbyteorder.h"
#include "os/kit/rwcollect.h"
#include "os/kit/rwfile.h"
#include "os/kit/rwvstream.h"

#include <cstring>
#include <new>

// Makes, fills and frees buffers of 8-bit or 16-bit values. The values lie in a separate block the
// buffer owns, in the record's own allocation just behind it, or in memory the buffer only points
// at. The owned flag and valuesInside_ tell these apart, and the destructor goes by both.
void* GValueBuffer::AllocateBlock(size_t bytes) {
  void* block = ::operator new(bytes ? bytes : 1, std::nothrow);
  if (block) std::memset(block, 0, bytes);
  return block;
}

void GValueBuffer::FreeBlock(void* block) { ::operator delete(block); }

void* GValueBuffer::operator new(size_t size) { return ::operator new(size); }
void* GValueBuffer::operator new(size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}
void GValueBuffer::operator delete(void* buffer) noexcept { ::operator delete(buffer); }

// Every text line held and read back makes three of these (its codes and two advance lists): the
// record and its values are one allocation, not two.
GValueBuffer* GValueBuffer::CreateOwned(uint32_t count, size_t width) {
  if (count == 0) return new (std::nothrow) GValueBuffer(nullptr, 0, 0);
  const size_t bytes = count * width;
  // Rounds the record's size up to the strictest standard alignment, so that the values behind it
  // are aligned too: with 16, a 40-byte record would put them at offset 48.
  constexpr size_t kHeader = (sizeof(GValueBuffer) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  void* place = ::operator new(kHeader + bytes, std::nothrow);
  if (!place) return nullptr;
  void* values = static_cast<char*>(place) + kHeader;
  std::memset(values, 0, bytes);
  GValueBuffer* buffer = new (place) GValueBuffer(values, count, 1);
  buffer->valuesInside_ = true;
  return buffer;
}

GValueBuffer* GValueBuffer::ReadFrom(RWFile& file, uint32_t count, size_t width, bool& taken) {
  taken = false;
  // Dividing the limit, rather than multiplying the count, keeps a huge count from overflowing
  // past the check.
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
    // Each word overwrites just the two bytes it was loaded from, so converting in place loses
    // nothing: bytes 34 12 become 0x1234 on any host.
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
  // Values inside the record's allocation are freed with it by operator delete; their address is
  // not the start of a block.
  if (owned == 1 && !valuesInside_) FreeBlock(data);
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
