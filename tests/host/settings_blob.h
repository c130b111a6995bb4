// Texts of a DEVMODE's settings blob changed in place, for the tests that print a DEVMODE as a
// document from anywhere may bring it.
#pragma once

#include "engine/devices/devmode_format.h"
#include "engine/services/zlib_codec.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// A text as the DEVMODE's settings stream holds it: between quotes, the printable characters but
// the blank as they are, the usual escapes and \xhh for the other bytes.
inline std::string Streamed(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\b':
        out += "\\b";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '{':
        out += "\\[";
        continue;
      case '}':
        out += "\\]";
        continue;
      default:
        break;
    }
    if (c >= 0x21 && c <= 0x7E) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

// Replaces each text by the other in the settings blob of the DEVMODE file, as a DEVMODE from
// another program may hold it, past what trvsettings lets a user type; each must stand there
// once.  A text attribute is streamed as its length and then the quoted text.
inline void EditBlob(const std::string& path, const std::vector<std::pair<std::string, std::string>>& edits) {
  std::string file = FileBytes(path);
  ASSERT_GE(file.size(), devmode::kBlob + devmode::kBlobCapacity);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&file[0]);
  const size_t length = devmode::GetLittle16(bytes, devmode::kBlobLength);
  std::vector<uint8_t> plain(devmode::kSettingsRoom);
  size_t written = 0;
  GZlibCodec codec;
  ASSERT_EQ(codec.Uncompress(bytes + devmode::kBlob, length, plain.data(), plain.size(), written), 1);
  std::string settings(plain.begin(), plain.begin() + long(written));
  for (const auto& edit : edits) {
    const std::string from = std::to_string(edit.first.size()) + "\n" + Streamed(edit.first);
    const size_t at = settings.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_EQ(settings.find(from, at + 1), std::string::npos) << from;
    settings.replace(at, from.size(), std::to_string(edit.second.size()) + "\n" + Streamed(edit.second));
  }
  std::fill(bytes + devmode::kBlob, bytes + devmode::kBlob + devmode::kBlobCapacity, 0);
  ASSERT_EQ(codec.Compress(settings.data(), settings.size(), bytes + devmode::kBlob, devmode::kBlobCapacity, written),
            1);
  devmode::PutLittle16(bytes, devmode::kBlobLength, uint32_t(written));
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
  std::fclose(out);
}
