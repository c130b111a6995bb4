// Saving and restoring engine objects for tests: binary and portable streams, kit files, and
// hand-written binary object bytes.
#pragma once

#include "engine/core/persistent.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace roundtrip {

typedef std::vector<unsigned char> Bytes;

inline Bytes SaveBinary(const MPersistentObject* object) {
  RWGrowOutBuf out;
  RWbostream s(&out);
  rwSaveObject(s, object);
  EXPECT_TRUE(s.good());
  return out.bytes();
}

// The restored object as a T (null when it is none), and whether the stream failed.
template <class T>
std::unique_ptr<T> RestoreBinary(const Bytes& bytes, bool* failed = nullptr) {
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream s(&in);
  T* object = RestoreObjectAs<T>(s);
  if (failed) *failed = s.fail();
  return std::unique_ptr<T>(object);
}

template <class T>
std::unique_ptr<T> ThroughBinary(const T& object) {
  bool failed = true;
  std::unique_ptr<T> back = RestoreBinary<T>(SaveBinary(&object), &failed);
  EXPECT_FALSE(failed);
  return back;
}

template <class T>
std::unique_ptr<T> ThroughPortable(const T& object) {
  RWGrowOutBuf out;
  RWpostream p(&out);
  rwSaveObject(p, &object);
  std::string text = out.str();
  RWMemInBuf in(text.data(), text.size());
  RWpistream r(&in);
  T* back = RestoreObjectAs<T>(r);
  EXPECT_TRUE(r.good());
  return std::unique_ptr<T>(back);
}

// Through a kit file; the stored size must be what binaryStoreSize promised.
template <class T>
std::unique_ptr<T> ThroughKitFile(const T& object) {
  char name[] = "/tmp/trv_roundtrip_XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  if (fd < 0) return nullptr;
  close(fd);
  T* back = nullptr;
  {
    RWFile file(name, "wb+");
    rwSaveObject(file, &object);
    EXPECT_FALSE(file.Error());
    EXPECT_EQ(static_cast<RWspace>(file.CurOffset()), rwRecursiveStoreSize(&object));
    file.SeekToBegin();
    back = RestoreObjectAs<T>(file);
    EXPECT_FALSE(file.Error());
  }
  std::remove(name);
  return std::unique_ptr<T>(back);
}

// The object back from a binary stream, a portable stream and a kit file, in that order.
template <class T>
std::vector<std::unique_ptr<T>> ThroughEveryForm(const T& object) {
  std::vector<std::unique_ptr<T>> all;
  all.push_back(ThroughBinary(object));
  all.push_back(ThroughPortable(object));
  all.push_back(ThroughKitFile(object));
  return all;
}

// Little-endian pieces for hand-written object bytes.
inline void Put16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// ':' id '{' and the root part (version 1, key, serial).
inline Bytes ObjectStart(RWClassID id, int32_t key, int32_t serial) {
  Bytes b = {':'};
  Put16(b, id);
  b.push_back('{');
  Put32(b, 1);
  Put32(b, static_cast<uint32_t>(key));
  Put32(b, static_cast<uint32_t>(serial));
  return b;
}

}  // namespace roundtrip
