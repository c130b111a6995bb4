// Owners of the GDI engine's drawing objects that tests make: each frees its object with the
// engine call that made it.
#pragma once

#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_objects.h"

#include <memory>

struct PathDeleter {
  void operator()(PATHOBJ* path) const { EngDeletePath(path); }
};
using PathPtr = std::unique_ptr<PATHOBJ, PathDeleter>;

struct ClipDeleter {
  void operator()(CLIPOBJ* clip) const { EngDeleteClip(clip); }
};
using ClipPtr = std::unique_ptr<CLIPOBJ, ClipDeleter>;

struct BrushDeleter {
  void operator()(BRUSHOBJ* brush) const { EngHostDeleteBrush(brush); }
};
using BrushPtr = std::unique_ptr<BRUSHOBJ, BrushDeleter>;
