// The NT device's graphics-state builders: the bundle a graphic command carries, made from the
// GDI objects of a drawing call, and the watermark's raster operation.
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_operation.h"
#include "winnt/device_nt.h"

#include <new>

namespace {

constexpr MIX kNoMix = 0xFFFF;
constexpr ULONG kCopyPen = 13;
constexpr uint16_t kWatermarkBackgroundBits = 0xA0;

}  // namespace

GRasterOperation* GDeviceNT::MakeWatermarkRasterOperation() {
  GPdlGenerator* generator = DynCast<GPdlGenerator>(FindPdlGenerator());
  uint16_t level = generator ? generator->GetGrayLevel(uint16_t(kCopyPen)) : Rop2ToRop3(kCopyPen);
  uint16_t foreground = uint16_t(level & 0xFF);
  uint16_t background = uint16_t((level >> 8) | kWatermarkBackgroundBits);
  return new (std::nothrow) GRasterOperation(uint16_t((background << 8) | foreground), kRopForeBack, 0);
}

GGraphicBundle* GDeviceNT::MakeGraphicBundle(CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, BRUSHOBJ* pboStroke,
                                             POINTL*, LINEATTRS* plineattrs, XFORMOBJ* pxo, MIX mix) {
  GGraphicBundle* bundle = new (std::nothrow) GGraphicBundle;
  if (!bundle) return nullptr;
  if (GClip* clip = GetClip(pco)) bundle->SetClip(clip);
  if (GBrush* brush = MakeBrush(pbo, pptlBrushOrg, mix)) bundle->SetBrush(brush);
  if (GPen* pen = MakePen(pboStroke, plineattrs, pxo)) bundle->SetPen(pen);
  if (GJoint* join = MakeJoin(plineattrs)) bundle->SetJoint(join);
  if (GCap* cap = MakeCap(plineattrs)) bundle->SetCap(cap);
  GRasterOperation* operation = nullptr;
  if (watermarkMode_) {
    operation = MakeWatermarkRasterOperation();
  } else if (mix != kNoMix) {
    operation = MakeRasterOperation(mix);
  }
  if (operation) bundle->SetRasterOperation(operation);
  return bundle;
}

GGraphicBundle* GDeviceNT::MakeClipBrushBundle(CLIPOBJ* pco, BRUSHOBJ* pbo) {
  GGraphicBundle* bundle = new (std::nothrow) GGraphicBundle;
  if (!bundle) return nullptr;
  if (GClip* clip = GetClip(pco)) bundle->SetClip(clip);
  if (GBrush* brush = MakeTextBrush(pbo)) bundle->SetBrush(brush);
  // The boxes and bars of text are filled only: without a pen of their own the generators
  // would edge them with the pen the drawing before left selected.
  if (GPen* none = new (std::nothrow) GNoPen) bundle->SetPen(none);
  if (watermarkMode_) {
    if (GRasterOperation* operation = MakeWatermarkRasterOperation()) bundle->SetRasterOperation(operation);
  }
  return bundle;
}
