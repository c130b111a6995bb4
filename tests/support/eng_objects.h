// Owners of the GDI engine's drawing objects that tests make: each frees its object with the
// engine call that made it.
#pragma once

#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_objects.h"

#include <gtest/gtest.h>

#include <memory>

struct PathDeleter {
  void operator()(PATHOBJ* path) const { EngDeletePath(path); }
};
using PathPtr = std::unique_ptr<PATHOBJ, PathDeleter>;

// A closed rectangle from (l, t) to (r, b) in device pixels, its points in 28.4 fixed point.
inline PathPtr RectanglePath(LONG l, LONG t, LONG r, LONG b) {
  PathPtr path(EngCreatePath());
  POINTFIX rest[3] = {{r * 16, t * 16}, {r * 16, b * 16}, {l * 16, b * 16}};
  EXPECT_TRUE(PATHOBJ_bMoveTo(path.get(), {l * 16, t * 16}));
  EXPECT_TRUE(PATHOBJ_bPolyLineTo(path.get(), rest, 3));
  EXPECT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  return path;
}

struct ClipDeleter {
  void operator()(CLIPOBJ* clip) const { EngDeleteClip(clip); }
};
using ClipPtr = std::unique_ptr<CLIPOBJ, ClipDeleter>;

struct BrushDeleter {
  void operator()(BRUSHOBJ* brush) const { EngHostDeleteBrush(brush); }
};
using BrushPtr = std::unique_ptr<BRUSHOBJ, BrushDeleter>;
