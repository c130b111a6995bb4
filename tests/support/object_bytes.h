// Engine objects as the bytes of their two stored forms, the virtual stream (binary) and the
// kit file, and back; hand-written expectations are built with the framing helpers here.
#pragma once

#include "engine/core/persistent.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace objectbytes {

typedef std::vector<unsigned char> Bytes;

inline void Put8(Bytes& b, uint8_t v) { b.push_back(v); }
inline void Put16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// The root part: version 1, key, serial.
inline Bytes Root(int32_t key, int32_t serial) {
  Bytes b;
  Put32(b, 1);
  Put32(b, static_cast<uint32_t>(key));
  Put32(b, static_cast<uint32_t>(serial));
  return b;
}

// A top-level object in the virtual-stream form: ':' id '{' fields '}'.
inline Bytes StreamObject(RWClassID id, const Bytes& fields) {
  Bytes b = {':'};
  Put16(b, id);
  b.push_back('{');
  Append(b, fields);
  b.push_back('}');
  return b;
}

// A top-level object in the kit-file form: the file's opening value, the id, the fields.
inline Bytes KitObject(RWClassID id, const Bytes& fields) {
  Bytes b;
  Put32(b, 0x8888);
  Put16(b, id);
  Append(b, fields);
  return b;
}

inline Bytes SaveStream(const MPersistentObject* object) {
  RWGrowOutBuf out;
  RWbostream s(&out);
  rwSaveObject(s, object);
  EXPECT_TRUE(s.good());
  return out.bytes();
}

inline Bytes SaveKitFile(const MPersistentObject* object) {
  TempDir dir;
  const std::string path = dir.File("object.bin");
  {
    RWFile file(path.c_str(), "wb");
    rwSaveObject(file, object);
    EXPECT_FALSE(file.Error());
  }
  return FileByteVector(path);
}

// The object restored from the bytes (null when the restore failed).
template <class T>
std::unique_ptr<T> RestoreStream(const Bytes& bytes) {
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream s(&in);
  return std::unique_ptr<T>(RestoreObjectAs<T>(s));
}

template <class T>
std::unique_ptr<T> RestoreKitFile(const Bytes& bytes) {
  TempDir dir;
  const std::string path = dir.File("object.bin");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  RWFile file(path.c_str(), "rb");
  return std::unique_ptr<T>(RestoreObjectAs<T>(file));
}

// Fields read into an existing object from bytes that hold only its fields; answers whether
// the stream failed and how many bytes were left.
inline bool RestoreFields(MPersistentObject& object, const Bytes& bytes, size_t* left = nullptr) {
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream s(&in);
  object.restoreGuts(s);
  if (left) *left = in.remaining();
  return s.fail();
}

}  // namespace objectbytes
