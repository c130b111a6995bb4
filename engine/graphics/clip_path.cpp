// Clip to a path.
#include "engine/graphics/clip_path.h"

#include "engine/core/peripheral.h"
#include "engine/graphics/owned_object.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/rect_operations.h"

#include <utility>

TRV_DEFINE_CLASS(GClipToPath, GClip);

GClipToPath::GClipToPath(GPathGraphic* path, int32_t region, int32_t rule, int32_t key)
    : GClip(region, rule, key), path_(path) {}

GClipToPath::GClipToPath(const GClipToPath& other) : GClip(other) {
  if (GPathGraphic* path = other.GetPath()) path_ = GCountedHandle(static_cast<GPathGraphic*>(path->copy()));
}

GClipToPath::~GClipToPath() = default;

GPathGraphic* GClipToPath::GetPath() const { return static_cast<GPathGraphic*>(path_.Get()); }

GStatus GClipToPath::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetClipToPath(this);
}

bool GClipToPath::GetBounds(GRect& bounds) const {
  GPathGraphic* path = GetPath();
  if (!path) return false;
  bounds = path->GetBounds();
  return true;
}

bool GClipToPath::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!GClip::IsEqualTo(other)) return false;
  const GPathGraphic* mine = GetPath();
  const GPathGraphic* theirs = static_cast<const GClipToPath*>(other)->GetPath();
  if (!mine || !theirs || mine == theirs) return mine == theirs;
  return mine->IsEqualTo(theirs);
}

RWspace GClipToPath::binaryStoreSize() const { return GClip::binaryStoreSize() + 4 + rwStoreSize(GetPath()); }

template <class Stream>
void GClipToPath::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, GetPath());
}

// The stored path must be new to this restore: a path named by a back-reference belongs to
// another object.
template <class Stream>
void GClipToPath::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  path_.Reset();
  path_ = GCountedHandle(RestoreOwnedAs<GPathGraphic>(stream));
}

void GClipToPath::saveGuts(RWvostream& stream) const {
  GClip::saveGuts(stream);
  SaveFields(stream);
}

void GClipToPath::saveGuts(RWFile& file) const {
  GClip::saveGuts(file);
  SaveFields(file);
}

void GClipToPath::restoreGuts(RWvistream& stream) {
  GClip::restoreGuts(stream);
  RestoreFields(stream);
}

void GClipToPath::restoreGuts(RWFile& file) {
  GClip::restoreGuts(file);
  RestoreFields(file);
}

TRV_DEFINE_CLASS(GClipWithin, GClipToPath);

GClipWithin::GClipWithin(GPathGraphic* path, int32_t region, int32_t rule, std::vector<GCountedHandle> outer,
                         int32_t key)
    : GClipToPath(path, region, rule, key), outer_(std::move(outer)) {}

GClipWithin::GClipWithin(GPathGraphic* path, int32_t region, int32_t rule, std::vector<GCountedHandle> own,
                         GClipChain shared, int32_t key)
    : GClipToPath(path, region, rule, key), outer_(std::move(own)), shared_(std::move(shared)) {}

GClipWithin::GClipWithin(const GClipWithin& other) : GClipToPath(other) {
  outer_.reserve(other.GetOuterCount());
  for (const GCountedHandle& clip : other.outer_) outer_.emplace_back(clip->DeepCopy());
  for (const GCountedHandle& clip : other.shared_.OldestFirst()) outer_.emplace_back(clip->DeepCopy());
}

GClipWithin::~GClipWithin() = default;

GClip* GClipWithin::GetOwnOuter(size_t index) const {
  return index < outer_.size() ? static_cast<GClip*>(outer_[index].Get()) : nullptr;
}

GClip* GClipWithin::GetOuter(size_t index) const {
  if (index < outer_.size()) return GetOwnOuter(index);
  const size_t fromOldest = index - outer_.size();
  if (fromOldest >= shared_.GetLength()) return nullptr;
  GClipChain link = shared_;
  while (link.GetLength() > fromOldest + 1) link = link.Parent();
  return static_cast<GClip*>(link.Newest()->Get());
}

GClipWithin* GClipWithin::WithFirstOuter(GClip* first, bool replace) const {
  std::vector<GCountedHandle> outer;
  outer.reserve(outer_.size() + 1);
  outer.emplace_back(first);
  outer.insert(outer.end(), outer_.begin() + (replace && !outer_.empty() ? 1 : 0), outer_.end());
  return new GClipWithin(GetPath(), GetClipRegion(), GetFillRule(), std::move(outer), shared_, GetKey());
}

bool GClipWithin::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!GClipToPath::IsEqualTo(other)) return false;
  const auto& them = *static_cast<const GClipWithin*>(other);
  if (them.GetOuterCount() != GetOuterCount()) return false;
  // Nested clips made one after another share their outer clips: those need no walk.
  const auto same = [](const GCountedHandle& a, const GCountedHandle& b) {
    return a.Get() == b.Get() || a->IsEqualTo(b.Get());
  };
  if (them.outer_.size() == outer_.size()) {
    for (size_t i = 0; i < outer_.size(); ++i) {
      if (!same(outer_[i], them.outer_[i])) return false;
    }
    if (shared_.IsSameAs(them.shared_)) return true;
  }
  std::vector<GCountedHandle> mine = outer_, theirs = them.outer_;
  for (const GCountedHandle& clip : shared_.OldestFirst()) mine.push_back(clip);
  for (const GCountedHandle& clip : them.shared_.OldestFirst()) theirs.push_back(clip);
  for (size_t i = 0; i < mine.size(); ++i) {
    if (!same(mine[i], theirs[i])) return false;
  }
  return true;
}

bool GClipWithin::GetBounds(GRect& bounds) const {
  bool known = GClipToPath::GetBounds(bounds) && GetClipRegion() != kClipOutside;
  const auto within = [&bounds, &known](const GRect& b) {
    if (known) {
      GRect both;
      IntersectRectangles(bounds, both, b);
      bounds = both;
    } else {
      bounds = b;
      known = true;
    }
  };
  for (size_t i = 0; i < outer_.size(); ++i) {
    const GClip* clip = GetOwnOuter(i);
    GRect b;
    if (clip->GetClipRegion() == kClipOutside || !clip->GetBounds(b)) continue;
    within(b);
  }
  GRect shared;
  if (shared_.GetBounds(shared)) within(shared);
  return known;
}

RWspace GClipWithin::binaryStoreSize() const {
  RWspace size = GClipToPath::binaryStoreSize() + 8;
  for (const GCountedHandle& clip : outer_) size += rwStoreSize(clip.Get());
  for (const GCountedHandle& clip : shared_.OldestFirst()) size += rwStoreSize(clip.Get());
  return size;
}

template <class Stream>
void GClipWithin::SaveFields(Stream& stream) const {
  stream << int32_t(1) << int32_t(GetOuterCount());
  for (const GCountedHandle& clip : outer_) rwSaveObject(stream, clip.Get());
  for (const GCountedHandle& clip : shared_.OldestFirst()) rwSaveObject(stream, clip.Get());
}

// The outer clips are taken only once all of them were read, each new to this restore; a
// damaged count reads no further than the data goes.
template <class Stream>
void GClipWithin::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  int32_t count = 0;
  stream >> count;
  if (rwFailed(stream)) return;
  if (count < 0 || uint32_t(count) > kMaxOuterClips) {
    rwMarkFailed(stream);
    return;
  }
  std::vector<GCountedHandle> read;
  for (int32_t i = 0; i < count; ++i) {
    GClip* clip = RestoreOwnedAs<GClip>(stream);
    if (!clip) return;
    read.emplace_back(clip);
  }
  outer_ = std::move(read);
  shared_ = GClipChain();
}

void GClipWithin::saveGuts(RWvostream& stream) const {
  GClipToPath::saveGuts(stream);
  SaveFields(stream);
}

void GClipWithin::saveGuts(RWFile& file) const {
  GClipToPath::saveGuts(file);
  SaveFields(file);
}

void GClipWithin::restoreGuts(RWvistream& stream) {
  GClipToPath::restoreGuts(stream);
  RestoreFields(stream);
}

void GClipWithin::restoreGuts(RWFile& file) {
  GClipToPath::restoreGuts(file);
  RestoreFields(file);
}
