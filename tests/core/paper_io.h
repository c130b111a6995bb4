// Save and restore helpers for the paper-model tests: an object through the binary and the
// portable stream and through a kit file, answered as the class saved.
#pragma once

#include "engine/core/persistent.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwfile.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace paperio {

typedef std::vector<unsigned char> Bytes;

enum class Form { binary, portable, kitFile };

inline const char* FormName(Form form) {
  switch (form) {
    case Form::binary:
      return "binary";
    case Form::portable:
      return "portable";
    case Form::kitFile:
      return "kit file";
  }
  return "?";
}

// The object's own fields (its saveGuts), binary kind.
inline Bytes GutsOf(const MPersistentObject& object) {
  RWGrowOutBuf out;
  RWbostream s(&out);
  object.saveGuts(s);
  return out.bytes();
}

// Reads the fields of a binary-kind object part into the object.
inline bool ReadGutsInto(MPersistentObject& object, const Bytes& bytes) {
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream s(&in);
  object.restoreGuts(s);
  return !s.fail();
}

template <class T>
std::unique_ptr<T> RoundTrip(const MPersistentObject& object, Form form) {
  if (form == Form::kitFile) {
    char name[] = "/tmp/paperioXXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    T* back = nullptr;
    {
      RWFile file(name, "wb");
      rwSaveObject(file, &object);
      EXPECT_FALSE(file.Error());
    }
    {
      RWFile file(name, "rb");
      back = RestoreObjectAs<T>(file);
      EXPECT_FALSE(file.Error());
    }
    std::remove(name);
    return std::unique_ptr<T>(back);
  }
  RWGrowOutBuf out;
  std::unique_ptr<RWvostream> writer;
  if (form == Form::binary) {
    writer.reset(new RWbostream(&out));
  } else {
    writer.reset(new RWpostream(&out));
  }
  rwSaveObject(*writer, &object);
  EXPECT_TRUE(writer->good());
  RWMemInBuf in(out.data(), out.size());
  std::unique_ptr<RWvistream> reader;
  if (form == Form::binary) {
    reader.reset(new RWbistream(&in));
  } else {
    reader.reset(new RWpistream(&in));
  }
  T* back = RestoreObjectAs<T>(*reader);
  EXPECT_FALSE(reader->fail());
  return std::unique_ptr<T>(back);
}

// Appends little-endian values to a hand-written stream.
inline void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A binary-kind narrow string: its length twice, then the bytes.
inline void PutString(Bytes& b, const std::string& s) {
  Put32(b, static_cast<uint32_t>(s.size()));
  Put32(b, static_cast<uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// Root part (version 1, key, serial) and attribute part (version 1, changed flag).
inline void PutAttributePart(Bytes& b, int32_t key, int32_t serial, int32_t changed) {
  Put32(b, 1);
  Put32(b, static_cast<uint32_t>(key));
  Put32(b, static_cast<uint32_t>(serial));
  Put32(b, 1);
  Put32(b, static_cast<uint32_t>(changed));
}

}  // namespace paperio
