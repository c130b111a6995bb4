// Runs of raw bytes inside object streams and kit files.
#include "engine/core/byte_io.h"

#include "os/kit/rwbyteorder.h"
#include "os/kit/rwcollect.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

bool readPiece(RWvistream& stream, char* p, size_t n) { return stream.getChars(p, n); }
bool readPiece(RWFile& file, char* p, size_t n) { return file.Read(p, n); }

template <class Stream>
bool readRun(Stream& stream, uint32_t count, std::vector<uint8_t>& out) {
  out.clear();
  size_t remaining = count;
  while (remaining > 0) {
    size_t piece = std::min(remaining, RW_READ_CHUNK);
    size_t at = out.size();
    out.resize(at + piece);
    if (!readPiece(stream, reinterpret_cast<char*>(out.data() + at), piece) || rwFailed(stream)) {
      out.clear();
      out.shrink_to_fit();
      rwMarkFailed(stream);
      return false;
    }
    remaining -= piece;
  }
  return true;
}

template <class Stream>
bool readOwnedRun(Stream& stream, uint32_t count, uint8_t*& out) {
  out = nullptr;
  if (count == 0) return true;
  // A run of one piece is read straight into its block; a longer one is read piece by piece
  // first, so that a damaged count fails at the stream's end before it is all allocated.
  if (count <= RW_READ_CHUNK) {
    if (uint8_t* block = new (std::nothrow) uint8_t[count]) {
      if (!readPiece(stream, reinterpret_cast<char*>(block), count) || rwFailed(stream)) {
        delete[] block;
        rwMarkFailed(stream);
        return false;
      }
      out = block;
      return true;
    }
  }
  std::vector<uint8_t> bytes;
  if (!readRun(stream, count, bytes)) return false;
  out = new (std::nothrow) uint8_t[count];
  if (out) std::memcpy(out, bytes.data(), count);
  return true;
}

template <class Value>
void writeWords(RWvostream& stream, const Value* values, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) stream << values[i];
}

template <class Value>
void writeWords(RWFile& file, const Value* values, uint32_t count) {
  // Little-endian side by side, as the values one by one (a signed value as the same two bytes
  // as its unsigned twin), handed over a piece at a time.
  constexpr uint32_t kPiece = 512;
  uint8_t bytes[2 * kPiece];
  for (uint32_t at = 0; at < count;) {
    const uint32_t piece = std::min(kPiece, count - at);
    for (uint32_t i = 0; i < piece; ++i) {
      byteorder::StoreLittle16(bytes + 2u * i, static_cast<uint16_t>(values[at + i]));
    }
    if (!file.Write(reinterpret_cast<const char*>(bytes), 2u * piece)) return;
    at += piece;
  }
}

}  // namespace

bool ReadOwnedByteRun(RWvistream& stream, uint32_t count, uint8_t*& out) { return readOwnedRun(stream, count, out); }

bool ReadOwnedByteRun(RWFile& file, uint32_t count, uint8_t*& out) {
  // Bytes in memory that hold the whole run are read straight into the block: the count cannot
  // ask for more than is there.
  if (count > RW_READ_CHUNK && file.MemoryLeft() >= count) {
    out = nullptr;
    if (uint8_t* block = new (std::nothrow) uint8_t[count]) {
      if (file.Read(reinterpret_cast<char*>(block), count) && !file.Error()) {
        out = block;
        return true;
      }
      delete[] block;
      file.SetError();
      return false;
    }
  }
  return readOwnedRun(file, count, out);
}

void WriteByteRun(RWvostream& stream, const uint8_t* data, uint32_t count) {
  if (count) stream.putChars(reinterpret_cast<const char*>(data), count);
}

void WriteByteRun(RWFile& file, const uint8_t* data, uint32_t count) {
  if (count) file.Write(reinterpret_cast<const char*>(data), count);
}

void WriteWordRun(RWvostream& stream, const uint16_t* values, uint32_t count) { writeWords(stream, values, count); }

void WriteWordRun(RWvostream& stream, const int16_t* values, uint32_t count) { writeWords(stream, values, count); }

void WriteWordRun(RWFile& file, const uint16_t* values, uint32_t count) { writeWords(file, values, count); }

void WriteWordRun(RWFile& file, const int16_t* values, uint32_t count) { writeWords(file, values, count); }

bool ReadByteRun(RWvistream& stream, uint32_t count, std::vector<uint8_t>& out) { return readRun(stream, count, out); }

bool ReadByteRun(RWFile& file, uint32_t count, std::vector<uint8_t>& out) {
  // Bytes in memory that hold the whole run are taken in one piece: a page's raster read back
  // piece by piece would be copied again each time the vector grew.
  if (count > RW_READ_CHUNK && file.MemoryLeft() >= count) {
    out.resize(count);
    if (file.Read(reinterpret_cast<char*>(out.data()), count) && !file.Error()) return true;
    out.clear();
    out.shrink_to_fit();
    file.SetError();
    return false;
  }
  return readRun(file, count, out);
}

bool ReadWordRun(RWvistream& stream, uint32_t count, std::vector<uint16_t>& out) {
  out.clear();
  // One value at a time: a damaged count reads no further than the stream holds.
  for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
    uint16_t value = 0;
    stream >> value;
    out.push_back(value);
  }
  if (!rwFailed(stream)) return true;
  out.clear();
  return false;
}

bool ReadWordRun(RWFile& file, uint32_t count, std::vector<uint16_t>& out) {
  out.clear();
  if (count > UINT32_MAX / 2u) {
    file.SetError();
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!readRun(file, count * 2u, bytes)) return false;
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) out[i] = byteorder::LoadLittle16(bytes.data() + 2u * i);
  return true;
}
