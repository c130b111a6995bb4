// The rectangle-reducing filter: which rectangles it holds, the merge of each new one into the
// held list, and the flush into rebuilt rectangle commands.
#include "engine/filters/reducing_filter.h"

#include "engine/core/command_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/rectangle_graphic.h"

#include <algorithm>
#include <utility>

TRV_DEFINE_CLASS(GReducingFilter, GPeripheral);

namespace {

constexpr int32_t kVersion = 1;
constexpr int16_t kMixCopy = 13;
constexpr int16_t kMixXor = 7;

enum class Pairing { kOpaque, kCancel, kCopyOverBlack, kIncompatible };

GReducingBox Ordered(const GReducingBox& box) {
  return {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
          std::max(box.top, box.bottom)};
}

GReducingBox Intersection(const GReducingBox& a, const GReducingBox& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

GRect ToRect(const GReducingBox& box) {
  // Every box comes from 16-bit rectangles by cutting, so the values fit.
  return {int16_t(box.left), int16_t(box.top), int16_t(box.right), int16_t(box.bottom)};
}

// The parts of r outside i, in their fixed order, empty ones left out: the left and right columns
// from i's top down, the band above i, and the middle below i.
int PartsOutside(const GReducingBox& r, const GReducingBox& i, GReducingBox parts[4]) {
  const GReducingBox candidates[4] = {{r.left, i.top, i.left, r.bottom},
                                      {i.right, i.top, r.right, r.bottom},
                                      {r.left, r.top, r.right, i.top},
                                      {i.left, i.bottom, i.right, r.bottom}};
  int count = 0;
  for (const GReducingBox& part : candidates) {
    if (part.left < part.right && part.top < part.bottom) parts[count++] = part;
  }
  return count;
}

// What happens where the new piece q meets the held rectangle p.
Pairing Classify(const GPendingRectangle& q, const GPendingRectangle& p) {
  if (!q.colorPaint || !p.colorPaint) return Pairing::kIncompatible;
  if (q.mixCode == kMixCopy) return Pairing::kOpaque;
  if (q.mixCode != kMixXor || !q.colorKnown || !p.colorKnown) return Pairing::kIncompatible;
  if (p.mixCode == kMixXor && p.color == q.color) return Pairing::kCancel;
  if (p.mixCode == kMixCopy && p.color == 0) return Pairing::kCopyOverBlack;
  return Pairing::kIncompatible;
}

// XOR over black paints the XOR colour: the piece becomes a plain copy of it.
GPendingRectangle Converted(const GPendingRectangle& q, Pairing pairing) {
  GPendingRectangle result = q;
  if (pairing == Pairing::kCopyOverBlack) {
    result.mixCode = kMixCopy;
    result.rop = uint16_t((q.rop & 0xFF00) | 0xF0);
  }
  return result;
}

GPendingRectangle WithBox(const GPendingRectangle& rectangle, const GReducingBox& box) {
  GPendingRectangle result = rectangle;
  result.box = box;
  return result;
}

// A copy of the attribute for one rebuilt bundle, so that no two commands share it.
template <class Attribute>
Attribute* CopyOf(const GCountedHandle& held) {
  if (held.IsNull()) return nullptr;
  MPersistentObject* copy = held->DeepCopy();
  Attribute* attribute = DynCast<Attribute>(copy);
  if (!attribute) DestroyIfUnreferenced(copy);
  return attribute;
}

}  // namespace

bool ReducingBoxesOverlap(const GReducingBox& a, const GReducingBox& b) {
  return a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1;
}

GReducingFilter::GReducingFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                 int32_t key)
    : GPeripheral(name, defaultState, configuration, key) {}

GReducingFilter::GReducingFilter(const GReducingFilter& other) : GPeripheral(other) {}

RWspace GReducingFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 4; }

template <class Stream>
void GReducingFilter::RestoreFields(Stream& stream) {
  // Nothing follows the version; a restored filter holds nothing either way.
  (void)ReadVersion(stream, kVersion);
  Forget();
}

void GReducingFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << kVersion;
}

void GReducingFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << kVersion;
}

void GReducingFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GReducingFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

void GReducingFilter::Reset() {
  GPeripheral::Reset();
  Forget();
}

int16_t GReducingFilter::MixCode(uint16_t rop) { return int16_t((((rop & 0x30) >> 2) | (rop & 3)) + 1); }

bool GReducingFilter::Qualifies(GCommand& command) {
  if (command.isA() != GRectangleGraphicId) return false;
  const GGraphicBundle* bundle = DynCast<GGraphicBundle>(command.GetAttributesPointer());
  if (!bundle) return false;
  if (!IsA<GNoPen>(bundle->GetPen())) return false;
  const GBrush* brush = bundle->GetBrush();
  const GPaint* paint = brush ? brush->GetPaint() : nullptr;
  if (!paint || IsA<GRasterPaint>(paint)) return false;
  const GClip* clip = bundle->GetClip();
  if (clip && !IsA<GClipToSingleRectangle>(clip) && !IsA<GClipToPage>(clip)) return false;
  return bundle->GetRasterOperation() != nullptr;
}

bool GReducingFilter::MakePending(GCommand& command, GPendingRectangle& made) const {
  GRectangleGraphic& graphic = static_cast<GRectangleGraphic&>(command);
  GGraphicBundle* bundle = DynCast<GGraphicBundle>(command.GetAttributesPointer());
  const GRasterOperation* operation = bundle->GetRasterOperation();
  made.rop = operation->GetRop();
  made.ropKind = operation->GetRopKind();
  made.mixCode = MixCode(made.rop);
  const GRect bounds = graphic.GetBounds();
  made.box = {bounds.left, bounds.top, bounds.right, bounds.bottom};
  if (const GClipToSingleRectangle* clip = DynCast<GClipToSingleRectangle>(bundle->GetClip())) {
    GRect clipBounds;
    (void)clip->GetBounds(clipBounds);  // always given for a single rectangle
    made.clipGiven = 1;
    made.clip = {clipBounds.left, clipBounds.top, clipBounds.right, clipBounds.bottom};
    made.clipRegion = clip->GetClipRegion();
    made.clipRule = clip->GetFillRule();
    // A rectangle that lies outside its clip paints nothing (or a sliver the generator clips);
    // held at its full size it would cut away what it hides nowhere.  It goes on as it came.
    const GReducingBox box = Ordered(made.box);
    const GReducingBox clipBox = Ordered(made.clip);
    if (!ReducingBoxesOverlap(box, clipBox)) return false;
    made.box = Intersection(box, clipBox);
  }
  // The command is dropped once held, so its attributes are only shared, never taken out of a
  // bundle that the device may still hold.
  GBrush* brush = bundle->GetBrush();
  made.brush = GCountedHandle(brush);
  made.pen = GCountedHandle(bundle->GetPen());
  made.fillMode = GCountedHandle(bundle->GetFillMode());
  made.joint = GCountedHandle(bundle->GetJoint());
  if (const GColorPaint* paint = DynCast<GColorPaint>(brush->GetPaint())) {
    made.colorPaint = 1;
    if (const GRGBColor* color = DynCast<GRGBColor>(paint->GetColor())) {
      made.colorKnown = 1;
      made.color = uint32_t(color->GetRed()) | uint32_t(color->GetGreen()) << 8 | uint32_t(color->GetBlue()) << 16;
    }
  }
  return true;
}

void GReducingFilter::Append(const GPendingRectangle& rectangle) {
  pending_.push_back(rectangle);
  ++pendingCount_;
}

GReducingFilter::AddResult GReducingFilter::Add(GPendingRectangle& added) {
  added.box = Ordered(added.box);
  std::vector<GPendingRectangle> current{added};
  std::vector<GPendingRectangle> next;
  auto cursor = pending_.begin();
  // Each pass compares every piece left with one held rectangle; pieces only shrink and the held
  // list is finite, so the walk ends when the cursor has passed the last held rectangle.
  while (cursor != pending_.end() && !current.empty()) {
    next.clear();
    bool removed = false;
    for (size_t index = 0; index < current.size(); ++index) {
      const GPendingRectangle& q = current[index];
      if (cursor == pending_.end() || !ReducingBoxesOverlap(cursor->box, q.box)) {
        next.push_back(q);
        continue;
      }
      GPendingRectangle& p = *cursor;
      const Pairing pairing = Classify(q, p);
      if (pairing == Pairing::kIncompatible) {
        // Left as they came: everything not yet placed follows the held rectangles, in order.
        for (const GPendingRectangle& placed : next) Append(placed);
        for (size_t rest = index; rest < current.size(); ++rest) Append(current[rest]);
        return AddResult::kFlushNow;
      }
      const GReducingBox meet = Intersection(p.box, q.box);
      GReducingBox pParts[4];
      GReducingBox qParts[4];
      const int pCount = PartsOutside(p.box, meet, pParts);
      const int qCount = PartsOutside(q.box, meet, qParts);
      if (qCount == 0) {
        if (pairing != Pairing::kCancel) Append(Converted(q, pairing));
      } else if (pairing == Pairing::kOpaque) {
        next.push_back(q);
      } else {
        if (pairing != Pairing::kCancel) Append(Converted(WithBox(q, meet), pairing));
        for (int part = 0; part < qCount; ++part) next.push_back(WithBox(q, qParts[part]));
      }
      if (pCount == 0) {
        cursor = pending_.erase(cursor);
        --pendingCount_;
        removed = true;
        continue;
      }
      p.box = pParts[0];
      // Appending leaves the cursor's rectangle where it is; copy before the list grows.
      const GPendingRectangle held = p;
      for (int part = 1; part < pCount; ++part) Append(WithBox(held, pParts[part]));
    }
    if (!removed && cursor != pending_.end()) ++cursor;
    current.swap(next);
  }
  for (const GPendingRectangle& piece : current) Append(piece);
  return AddResult::kPlaced;
}

GCommand* GReducingFilter::Flush() {
  GCommandComposite* composite = new GCommandComposite;
  for (const GPendingRectangle& held : pending_) {
    GGraphicBundle* bundle = new GGraphicBundle;
    if (held.clipGiven) {
      bundle->SetClip(new GClipToSingleRectangle(ToRect(Ordered(held.clip)), held.clipRegion, held.clipRule, 0));
    } else {
      bundle->SetClip(new GClipToPage);
    }
    if (GPen* pen = CopyOf<GPen>(held.pen)) bundle->SetPen(pen);
    if (GBrush* brush = CopyOf<GBrush>(held.brush)) bundle->SetBrush(brush);
    if (GFillMode* mode = CopyOf<GFillMode>(held.fillMode)) bundle->SetFillMode(mode);
    if (GJoint* joint = CopyOf<GJoint>(held.joint)) bundle->SetJoint(joint);
    bundle->SetRasterOperation(new GRasterOperation(held.rop, held.ropKind, 0));
    composite->AddChild(new GRectangleGraphic(ToRect(Ordered(held.box)), bundle, 0));
  }
  Forget();
  return composite;
}

void GReducingFilter::Forget() {
  pending_.clear();
  pendingCount_ = 0;
}

GCountedHandle GReducingFilter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  if (command->isA() == GDocumentStartId) {
    Activate();
    Forget();
    return handle;
  }
  if (command->isA() == GJobAbortId) {
    // An aborted job's drawing must not reach the printer ahead of the abort.
    Forget();
    return handle;
  }
  if (pendingCount_ < kReducingFilterLimit && Qualifies(*command)) {
    GPendingRectangle made;
    if (MakePending(*command, made)) {
      if (Add(made) == AddResult::kPlaced) return GCountedHandle(new GNoCommand(0));
      return GCountedHandle(Flush());
    }
  }
  if (pending_.empty()) return handle;
  command->Prepare();
  GCommand* composite = Flush();
  GCountedHandle answer(composite);
  composite->AddChild(command);
  return answer;
}
