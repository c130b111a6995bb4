// Dialog templates written in a test the way a resource script writes them (a control a line,
// in dialog units, the shell dialog font), and what the tests read back from a snapshot.
#pragma once

#include "os/win32/gdi.h"
#include "os/win32/resource_bundle.h"

#include <string>
#include <utility>
#include <vector>

// A visible control of the class, at (x, y) and (cx, cy) dialog units.
inline DialogControl Item(int32_t id, const char16_t* className, const char16_t* text, DWORD style, SHORT x, SHORT y,
                          SHORT cx, SHORT cy) {
  DialogControl item;
  item.id = id;
  item.className = className;
  item.text = text;
  item.style = WS_VISIBLE | style;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

// A dialog of the controls in "MS Shell Dlg" 8 at (x, y) and (cx, cy) dialog units.
inline DialogTemplate Form(const char16_t* title, DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy,
                           std::vector<DialogControl> controls) {
  DialogTemplate form;
  form.title = title;
  form.style = style;
  form.x = x;
  form.y = y;
  form.cx = cx;
  form.cy = cy;
  form.fontFace = u"MS Shell Dlg";
  form.pointSize = 8;
  form.controls = std::move(controls);
  return form;
}

// A page or dialog placed by its sheet or owner: at (0, 0).
inline DialogTemplate Form(const char16_t* title, DWORD style, SHORT cx, SHORT cy,
                           std::vector<DialogControl> controls) {
  return Form(title, style, 0, 0, cx, cy, std::move(controls));
}

// The black pixels of the PNG file inside the rectangle; -1 when the file does not load.
inline int BlackPixels(const std::string& path, const RECT& r) {
  HBITMAP bitmap = LoadBitmapPng(path.c_str());
  if (!bitmap) return -1;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  int count = 0;
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x) count += GetPixel(dc, x, y) == RGB(0, 0, 0);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return count;
}

// The PNG file's size in pixels; 0 by 0 when it does not load.
inline SIZE PngSize(const std::string& path) {
  HBITMAP bitmap = LoadBitmapPng(path.c_str());
  BITMAP info{};
  if (bitmap) GetObjectW(bitmap, sizeof info, &info);
  DeleteObject(bitmap);
  return SIZE{info.bmWidth, info.bmHeight};
}
