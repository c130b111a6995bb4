// The PDL device's drawing state: path brackets, the clip they make, saved drawing values,
// the cached line attributes and the attribute slots.
#include "engine/devices/pdl_device.h"

#include "engine/graphics/bundle.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/path_graphic.h"

namespace {

// SetClipPath kinds.
constexpr int32_t kClipSave = 0;
constexpr int32_t kClipRestore = 1;
constexpr int32_t kClipInclusive = 2;
constexpr int32_t kClipExclusive = 3;
// The mode that keeps the alternate rule on an inclusive clip.
constexpr int32_t kClipModeAlternate = 1;

}  // namespace

// Clears and reuses the held bundle when no one else holds it, and otherwise makes a new one, so a
// bundle still in use elsewhere keeps its contents.
GCountedHandle GPdlDevice::GetFreshGraphicBundle() {
  // Only this device holds it: one count, stored as 0.
  if (GGraphicBundle* held = GetGraphicBundle(); held && held->GetReferenceCount() == 0) {
    held->Clear();
    return bundle_;
  }
  bundle_ = GCountedHandle(new GGraphicBundle);
  return bundle_;
}

GGraphicBundle* GPdlDevice::GetGraphicBundle() const { return DynCast<GGraphicBundle>(bundle_.Get()); }

GPathGraphic* GPdlDevice::GetOpenPath() const { return DynCast<GPathGraphic>(openPath_.Get()); }

GAttribute* GPdlDevice::GetClipAttribute() const { return DynCast<GAttribute>(clip_.Get()); }

// A first call makes a path and answers 1; a nested call stacks that path, opens an empty one and
// answers 2. At depth 0 a path left over from an earlier bracket is continued, not replaced.
int16_t GPdlDevice::BeginPath() {
  bool stacked = false;
  if (!openPath_.IsNull() && pathDepth_ > 0) {
    pathStack_.push_back(openPath_);
    stacked = true;
  }
  if (openPath_.IsNull() || stacked) openPath_ = GCountedHandle(new GPathGraphic);
  return ++pathDepth_;
}

// Ending at depth 2 adds the inner path to the stacked outer one, which becomes the open path
// again, and answers 1. Ending the outermost bracket goes to FinishOuterPath instead and skips the
// closing test. An unmatched call leaves the depth at 0.
int16_t GPdlDevice::EndPath(const void* argument) {
  if (pathDepth_ > 0) --pathDepth_;
  GPathGraphic* path = GetOpenPath();
  if (!path) return pathDepth_;
  if (pathDepth_ == 0) return FinishOuterPath(argument);
  if (IsClosingEndPath(argument)) path->SetClosed(1);
  if (!pathStack_.empty()) {
    GCountedHandle outer = pathStack_.back();
    pathStack_.pop_back();
    // The outer path must take the inner one before openPath_ is reassigned, since that assignment
    // drops the device's own hold on it.
    outer->AddChild(path);
    openPath_ = outer;
  }
  return pathDepth_;
}

// The finished path stays in openPath_, where SetClipPath looks for it.
int16_t GPdlDevice::FinishOuterPath(const void*) { return pathDepth_; }

int GPdlDevice::IsClosingEndPath(const void*) { return 0; }

int GPdlDevice::SetClipPath(int32_t mode, int32_t kind) {
  switch (kind) {
    case kClipSave:
      PushPageValues();
      return 1;
    case kClipRestore:
      PopPageValues();
      return 1;
    case kClipInclusive:
    case kClipExclusive: {
      GPathGraphic* path = GetOpenPath();
      GClip* clip = nullptr;
      if (path) {
        const int32_t region = kind == kClipExclusive ? 1 : 0;
        // An exclusive clip gets rule 0 whatever the mode; an inclusive one gets 0 for mode 1 and
        // 1 for any other mode.
        const int32_t rule = kind == kClipExclusive ? 0 : (mode != kClipModeAlternate ? 1 : 0);
        clip = new GClipToPath(path, region, rule, keys::bundle::kClip);
      } else {
        // With no path open, both kinds clip to the page.
        clip = new GClipToPage(keys::bundle::kClip);
      }
      clip_ = GCountedHandle(clip);
      GCountedHandle bundle = GetFreshGraphicBundle();
      if (GGraphicBundle* fresh = DynCast<GGraphicBundle>(bundle.Get())) fresh->SetClip(clip);
      // The clip uses up the path, so the next BeginPath starts an empty one instead of adding to
      // this outline.
      openPath_.Reset();
      return 1;
    }
    default:
      return 0;
  }
}

void GPdlDevice::KeepPathEscapeState() {
  // Copies handles, not the paths behind them, so a kept path still shows later changes to it. The
  // current drawing_ values are not part of the kept state.
  keptPathEscapes_ = PathEscapeState{pathDepth_, openPath_, pathStack_, saved_, clip_};
}

void GPdlDevice::ForgetPathEscapeState() {
  pathDepth_ = 0;
  openPath_.Reset();
  pathStack_.clear();
  saved_.clear();
  clip_.Reset();
  // The kept copy goes as well, so a later RestorePathEscapeState cannot bring back the forgotten
  // paths or clip.
  keptPathEscapes_ = PathEscapeState{};
}

void GPdlDevice::RestorePathEscapeState() {
  pathDepth_ = keptPathEscapes_.depth;
  openPath_ = keptPathEscapes_.openPath;
  pathStack_ = keptPathEscapes_.stack;
  saved_ = keptPathEscapes_.saved;
  clip_ = keptPathEscapes_.clip;
}

// The clip belongs to the saved state: a restore brings back the clip of the save.
void GPdlDevice::PushPageValues() { saved_.push_back(SavedState{drawing_, clip_}); }

void GPdlDevice::PopPageValues() {
  // A restore without a matching save leaves the drawing values and clip as they are.
  if (saved_.empty()) return;
  drawing_ = saved_.back().values;
  clip_ = saved_.back().clip;
  saved_.pop_back();
}

// Answers null when the attribute is the one handed out last, so the caller gets only changes.
// Asking for a non-miter style, the same again, a miter, then the first style gives its attribute,
// null, the miter, and the first attribute again from the cache.
GAttribute* GPdlDevice::GetJointAttribute(int32_t join, GReal miterLimit) {
  MPersistentObject* chosen = nullptr;
  if (join != kJointMiter) {
    const GJoint* last = DynCast<GJoint>(lastJoint_.Get());
    if (!last || last->GetStyle() != join) lastJoint_ = GCountedHandle(new GJoint(join, 0));
    chosen = lastJoint_.Get();
  } else {
    const GMiterJoint* last = DynCast<GMiterJoint>(lastMiterJoint_.Get());
    if (!last || !(last->GetMiterLimit() == miterLimit))
      lastMiterJoint_ = GCountedHandle(new GMiterJoint(miterLimit, 0));
    chosen = lastMiterJoint_.Get();
  }
  if (chosen == handedJoint_.Get()) return nullptr;
  handedJoint_ = GCountedHandle(chosen);
  return DynCast<GAttribute>(chosen);
}

GAttribute* GPdlDevice::GetCapAttribute(int32_t cap) {
  const GCap* last = DynCast<GCap>(lastCap_.Get());
  if (!last || last->GetStyle() != cap) lastCap_ = GCountedHandle(new GCap(cap, 0));
  // Comparing pointers is enough, because a new cap is made only when the style differs from the
  // cached one.
  if (lastCap_.Get() == handedCap_.Get()) return nullptr;
  handedCap_ = lastCap_;
  return DynCast<GAttribute>(handedCap_.Get());
}

GAttribute* GPdlDevice::GetCachedAttribute(int slot) const {
  // A slot outside 0 to kAttributeSlots - 1 reads as null, the same answer as an empty slot.
  if (slot < 0 || slot >= kAttributeSlots) return nullptr;
  return DynCast<GAttribute>(slots_[slot].Get());
}

void GPdlDevice::SetCachedAttribute(int slot, GAttribute* attribute) {
  if (slot < 0 || slot >= kAttributeSlots) return;
  slots_[slot] = GCountedHandle(attribute);
}
