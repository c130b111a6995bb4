// The resource bundle of a module: strings, dialog templates, bitmaps, cursors and icons (as
// PNG images) and a version block, by id.  tools/mkres compiles readable sources into it.
//
// Layout, integers little-endian:
//   "TRVRSRC1", u32 format version (1), u32 entry count,
//   per entry: u32 kind, u32 id, u32 size, the payload,
//   u32 CRC-32 (zlib) of everything before it.
// Payloads by kind; text is a u32 count of UTF-16 units and the units:
//   1 string  the UTF-16 units alone (size / 2 of them)
//   2 dialog  i16 x, y, cx, cy (dialog units); u32 style, extended style, help id; text title;
//             text font face; u16 point size; u32 control count; per control: i32 id; text
//             class; text; u32 style, extended style, help id; i16 x, y, cx, cy
//   3 bitmap, 5 icon  a PNG image
//   4 cursor  i16 hot-spot x, y; a PNG image
//   6 version the version block as GetFileVersionInfoW hands it out (os/win32/version.h)
#pragma once

#include "os/win32k/wintypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr uint32_t kStringResource = 1;
constexpr uint32_t kDialogResource = 2;
constexpr uint32_t kBitmapResource = 3;
constexpr uint32_t kCursorResource = 4;
constexpr uint32_t kIconResource = 5;
constexpr uint32_t kVersionResource = 6;

struct DialogControl {
  int32_t id = 0;
  std::u16string className;
  std::u16string text;
  DWORD style = 0;
  DWORD extendedStyle = 0;
  DWORD helpId = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;
  DWORD extendedStyle = 0;
  DWORD helpId = 0;
  std::u16string title;
  std::u16string fontFace;
  WORD pointSize = 0;
  std::vector<DialogControl> controls;
};

struct CursorImage {
  SHORT hotspotX = 0;
  SHORT hotspotY = 0;
  std::vector<uint8_t> png;
};

class ResourceBundle {
 public:
  std::map<UINT, std::u16string> strings;
  std::map<UINT, DialogTemplate> dialogs;
  std::map<UINT, std::vector<uint8_t>> bitmaps;  // PNG
  std::map<UINT, CursorImage> cursors;
  std::map<UINT, std::vector<uint8_t>> icons;  // PNG
  std::vector<uint8_t> version;                // empty when there is none
};

std::vector<uint8_t> EncodeBundle(const ResourceBundle& bundle);
// ERROR_SUCCESS, or ERROR_BAD_FORMAT for anything but a whole, intact bundle: a bad magic or
// checksum, a length past the data, an unknown kind, a repeated id, an image that is not PNG.
[[nodiscard]] DWORD DecodeBundle(const uint8_t* bytes, size_t size, ResourceBundle& out);
// Whether the bytes begin like a bundle (the magic alone).
bool LooksLikeBundle(const uint8_t* bytes, size_t size);
// Whether the file at `path` begins like a bundle: only its first bytes are read, as a library
// beside its bundle is tens of megabytes.
bool StartsLikeBundle(const std::string& path);
// Whether the bytes begin with the PNG signature.
bool IsPng(const std::vector<uint8_t>& bytes);
