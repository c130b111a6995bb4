// Owners of the GDI engine's drawing objects that tests make: each frees its object with the
// engine call that made it.
#pragma once

#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct PathDeleter {
  void operator()(PATHOBJ* path) const { EngDeletePath(path); }
};
using PathPtr = std::unique_ptr<PATHOBJ, PathDeleter>;

// A polygon through the points in device pixels (a polyline when not `closed`), its points in
// 28.4 fixed point.
inline PathPtr PolygonPath(const std::vector<POINTL>& points, bool closed = true) {
  PathPtr path(EngCreatePath());
  EXPECT_TRUE(PATHOBJ_bMoveTo(path.get(), POINTFIX{points[0].x * 16, points[0].y * 16}));
  std::vector<POINTFIX> rest;
  for (size_t i = 1; i < points.size(); ++i) rest.push_back(POINTFIX{points[i].x * 16, points[i].y * 16});
  EXPECT_TRUE(PATHOBJ_bPolyLineTo(path.get(), rest.data(), ULONG(rest.size())));
  if (closed) {
    EXPECT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  }
  return path;
}

// A closed rectangle from (l, t) to (r, b) in device pixels.
inline PathPtr RectanglePath(LONG l, LONG t, LONG r, LONG b) { return PolygonPath({{l, t}, {r, t}, {r, b}, {l, b}}); }

struct ClipDeleter {
  void operator()(CLIPOBJ* clip) const { EngDeleteClip(clip); }
};
using ClipPtr = std::unique_ptr<CLIPOBJ, ClipDeleter>;

struct BrushDeleter {
  void operator()(BRUSHOBJ* brush) const { EngHostDeleteBrush(brush); }
};
using BrushPtr = std::unique_ptr<BRUSHOBJ, BrushDeleter>;
