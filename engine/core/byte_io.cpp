// Runs of raw bytes inside object streams and kit files.
#include "engine/core/byte_io.h"

#include "os/kit/rwbyteorder.h"
#include "os/kit/rwcollect.h"

#include <algorithm>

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

}  // namespace

void WriteByteRun(RWvostream& stream, const uint8_t* data, uint32_t count) {
  if (count) stream.putChars(reinterpret_cast<const char*>(data), count);
}

void WriteByteRun(RWFile& file, const uint8_t* data, uint32_t count) {
  if (count) file.Write(reinterpret_cast<const char*>(data), count);
}

bool ReadByteRun(RWvistream& stream, uint32_t count, std::vector<uint8_t>& out) {
  return readRun(stream, count, out);
}

bool ReadByteRun(RWFile& file, uint32_t count, std::vector<uint8_t>& out) { return readRun(file, count, out); }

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
