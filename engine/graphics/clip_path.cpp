// Clip to a path.
#include "engine/graphics/clip_path.h"

#include "engine/core/peripheral.h"
#include "engine/graphics/owned_object.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/rect_operations.h"

#include <utility>

// Implements the clips that hold a path: one with the path alone, one that adds a list of outer
// clips, and the numbered link object by which a page file stores a shared part of that list.
// Drawing goes through SendToHandler, which hands the clip to the peripheral. Storing runs from
// saveGuts through the base class to a SaveFields template that serves streams and files alike,
// and restoring mirrors it field by field. A per-thread current GClipLinkKeeper decides whether a
// shared list is written whole or as a reference, so it must be the same while a clip is sized and
// saved.
TRV_DEFINE_CLASS(GClipToPath, GClip);

GClipToPath::GClipToPath(GPathGraphic* path, int32_t region, int32_t rule, int32_t key)
    : GClip(region, rule, key), path_(path) {}

// The path is duplicated through copy(), so changing one clip's path leaves the other's alone.
// Without a path the handle stays empty.
GClipToPath::GClipToPath(const GClipToPath& other) : GClip(other) {
  if (GPathGraphic* path = other.GetPath()) path_ = GCountedHandle(static_cast<GPathGraphic*>(path->copy()));
}

GClipToPath::~GClipToPath() = default;

GPathGraphic* GClipToPath::GetPath() const { return static_cast<GPathGraphic*>(path_.Get()); }

// A null handler counts as success, with nothing sent.
GStatus GClipToPath::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetClipToPath(this);
}

// Without a path the caller's rectangle is not written.
bool GClipToPath::GetBounds(GRect& bounds) const {
  GPathGraphic* path = GetPath();
  if (!path) return false;
  bounds = path->GetBounds();
  return true;
}

bool GClipToPath::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The base comparison has to come first: the cast below is valid only for an object already
  // known to be of this class.
  if (!GClip::IsEqualTo(other)) return false;
  const GPathGraphic* mine = GetPath();
  const GPathGraphic* theirs = static_cast<const GClipToPath*>(other)->GetPath();
  // Settles every case that needs no deep comparison: both absent or the same object gives true,
  // just one absent gives false. Past this line both pointers are non-null.
  if (!mine || !theirs || mine == theirs) return mine == theirs;
  return mine->IsEqualTo(theirs);
}

// The 4 bytes are the version number that SaveFields writes before the path; the two must change
// together.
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
  // The old path is released before the read, so it is gone even when no path comes back. An
  // unaccepted version returns earlier and keeps it.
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

// The copy is flattened: the shared clips are duplicated after the own ones into outer_, and
// shared_ stays empty. A clip with 1 own and 3 shared outer clips gives a copy with 4 own and none
// shared. Count and order are the same, so IsEqualTo must not depend on where the split lies.
GClipWithin::GClipWithin(const GClipWithin& other) : GClipToPath(other) {
  outer_.reserve(other.GetOuterCount());
  for (const GCountedHandle& clip : other.outer_) outer_.emplace_back(clip->DeepCopy());
  for (const GCountedHandle& clip : other.shared_.OldestFirst()) outer_.emplace_back(clip->DeepCopy());
}

GClipWithin::~GClipWithin() = default;

GClip* GClipWithin::GetOwnOuter(size_t index) const {
  return index < outer_.size() ? static_cast<GClip*>(outer_[index].Get()) : nullptr;
}

// The shared list can only be walked from its newest link back, while the index counts from the
// oldest. With 2 own and 3 shared clips, index 3 gives fromOldest 1, and the walk goes from length
// 3 to the link of length 2, whose newest clip is the one wanted. An index past the end gives
// null.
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
  // Skips the old first clip only when replacing and there is an own one. With own clips A and B
  // the result is first, B when replacing, and first, A, B otherwise. The shared list is never
  // altered, even if its oldest clip is what GetOuter(0) returns.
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
  // Comparing the shared lists as wholes proves something only when both own parts have the same
  // length, since only then do the shared clips stand at the same positions.
  if (them.outer_.size() == outer_.size()) {
    for (size_t i = 0; i < outer_.size(); ++i) {
      if (!same(outer_[i], them.outer_[i])) return false;
    }
    if (shared_.IsSameAs(them.shared_)) return true;
  }
  // The general case joins own and shared clips into one sequence on each side, so 1 own plus 3
  // shared can equal 4 own. The counts were found equal above, which keeps theirs[i] in range.
  std::vector<GCountedHandle> mine = outer_, theirs = them.outer_;
  for (const GCountedHandle& clip : shared_.OldestFirst()) mine.push_back(clip);
  for (const GCountedHandle& clip : them.shared_.OldestFirst()) theirs.push_back(clip);
  for (size_t i = 0; i < mine.size(); ++i) {
    if (!same(mine[i], theirs[i])) return false;
  }
  return true;
}

bool GClipWithin::GetBounds(GRect& bounds) const {
  // An outside clip gives no limit, since what it lets through lies beyond its bounds. The path's
  // bounds are still written to the rectangle in that case, so a caller must not use it when the
  // result is false.
  bool known = GClipToPath::GetBounds(bounds) && GetClipRegion() != kClipOutside;
  const auto within = [&bounds, &known](const GRect& b) { NarrowBounds(bounds, known, b); };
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

namespace {

// Version 1 holds every outer clip; version 2, written into a page file that keeps the shared
// lists' links once (GClipLinkKeeper), holds the drawing's own outer clips, then the shared
// list's length and the number of its newest link.
constexpr int32_t kWholeList = 1;
constexpr int32_t kLinkedList = 2;

// One keeper per thread, so a page file being written on one thread does not affect clips stored
// on another. Null means shared lists are written whole.
thread_local GClipLinkKeeper* currentKeeper = nullptr;

}  // namespace

GClipLinkKeeper* GClipLinkKeeper::Current() { return currentKeeper; }

// Remembers the keeper it displaces so that scopes can nest; they must end in reverse order on the
// thread that opened them. A scope given null makes clips saved inside it store their whole list.
GClipLinkKeeper::Scope::Scope(GClipLinkKeeper* keeper) : outer_(currentKeeper) { currentKeeper = keeper; }

GClipLinkKeeper::Scope::~Scope() { currentKeeper = outer_; }

RWspace GClipWithin::binaryStoreSize() const {
  // The 8 bytes are the version and the count.
  RWspace size = GClipToPath::binaryStoreSize() + 8;
  for (const GCountedHandle& clip : outer_) size += rwStoreSize(clip.Get());
  // Must take the same branch as SaveFields: with a keeper the shared clips cost just 8 bytes
  // here, the list's length and its newest link's number, however many they are.
  if (!shared_.IsEmpty() && GClipLinkKeeper::Current()) return size + 8;
  for (const GCountedHandle& clip : shared_.OldestFirst()) size += rwStoreSize(clip.Get());
  return size;
}

template <class Stream>
void GClipWithin::SaveFields(Stream& stream) const {
  GClipLinkKeeper* keeper = shared_.IsEmpty() ? nullptr : GClipLinkKeeper::Current();
  if (keeper) {
    uint32_t newest = 0;
    // The list is handed to the keeper before any field of this class is written, because the
    // newest link's number has to be known.
    if (!keeper->Keep(shared_, newest)) {
      rwMarkFailed(stream);
      return;
    }
    stream << kLinkedList << int32_t(outer_.size());
    for (const GCountedHandle& clip : outer_) rwSaveObject(stream, clip.Get());
    stream << int32_t(shared_.GetLength()) << int32_t(newest);
    return;
  }
  stream << kWholeList << int32_t(GetOuterCount());
  for (const GCountedHandle& clip : outer_) rwSaveObject(stream, clip.Get());
  for (const GCountedHandle& clip : shared_.OldestFirst()) rwSaveObject(stream, clip.Get());
}

// The outer clips are taken only once all of them were read, each new to this restore; a
// damaged count reads no further than the data goes.  A linked list is found through the page
// file being read, and fails the restore anywhere else.
template <class Stream>
void GClipWithin::RestoreFields(Stream& stream) {
  int32_t version = 0;
  stream >> version;
  if (version != kWholeList && version != kLinkedList) return;
  int32_t count = 0;
  stream >> count;
  if (rwFailed(stream)) return;
  // The limit is tested before the loop, and a negative count is refused with it.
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
  GClipChain shared;
  if (version == kLinkedList) {
    int32_t length = 0, newest = 0;
    stream >> length >> newest;
    if (rwFailed(stream)) return;
    GClipLinkKeeper* keeper = GClipLinkKeeper::Current();
    // The sum cannot wrap: at most 0x7FFFFFFF plus 0x00FFFFFF is 0x80FFFFFE, within 32 bits. A
    // length of 0 is refused because an empty shared list is saved as version 1.
    if (!keeper || length <= 0 || uint32_t(length) + uint32_t(count) > kMaxOuterClips ||
        !keeper->Find(uint32_t(newest), uint32_t(length), shared)) {
      rwMarkFailed(stream);
      return;
    }
  }
  // Both lists are replaced together. For version 1 the local shared list is empty, which clears
  // one held before.
  outer_ = std::move(read);
  shared_ = std::move(shared);
}

void GClipWithin::saveGuts(RWvostream& stream) const {
  GClipToPath::saveGuts(stream);
  SaveFields(stream);
}

void GClipWithin::saveGuts(RWFile& file) const {
  GClipToPath::saveGuts(file);
  SaveFields(file);
}

// The base part, with the path, comes first as in saveGuts. A failure among the outer clips
// therefore leaves the path already replaced.
void GClipWithin::restoreGuts(RWvistream& stream) {
  GClipToPath::restoreGuts(stream);
  RestoreFields(stream);
}

void GClipWithin::restoreGuts(RWFile& file) {
  GClipToPath::restoreGuts(file);
  RestoreFields(file);
}

TRV_DEFINE_CLASS(GClipChainLink, MPersistentObject);

GClipChainLink::GClipChainLink(GCountedHandle clip, uint32_t parent, uint32_t length)
    : clip_(std::move(clip)), parent_(parent), length_(length) {}

GClipChainLink::~GClipChainLink() = default;

RWspace GClipChainLink::binaryStoreSize() const {
  // The 12 bytes are the version, the length and the parent number.
  return MPersistentObject::binaryStoreSize() + 12 + rwStoreSize(clip_.Get());
}

template <class Stream>
void GClipChainLink::SaveFields(Stream& stream) const {
  // The length goes before the parent, the reverse of the constructor's arguments; RestoreFields
  // reads in this order.
  stream << int32_t(1) << int32_t(length_) << int32_t(parent_);
  rwSaveObject(stream, clip_.Get());
}

// A link holds a clip of its own; a link of no length, or one without its clip, is damaged.
template <class Stream>
void GClipChainLink::RestoreFields(Stream& stream) {
  int32_t version = 0, length = 0, parent = 0;
  stream >> version >> length >> parent;
  if (rwFailed(stream)) return;
  if (version != 1 || length <= 0) {
    rwMarkFailed(stream);
    return;
  }
  GClip* clip = RestoreOwnedAs<GClip>(stream);
  if (!clip) {
    rwMarkFailed(stream);
    return;
  }
  // The fields are set only after the clip was read, so a damaged link leaves the object as it
  // was.
  clip_ = GCountedHandle(clip);
  length_ = uint32_t(length);
  parent_ = uint32_t(parent);
}

void GClipChainLink::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GClipChainLink::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GClipChainLink::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GClipChainLink::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
