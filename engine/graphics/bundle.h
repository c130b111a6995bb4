// The graphics bundle: the drawing state one graphic command carries (brush, pen, cap, joint,
// clip, fill mode, raster operation), each under the key of its slot.  A stage merges it into its
// own graphics sub-state and sends only what changed.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/peripheral.h"
#include "engine/graphics/graphic.h"

class GBrush;
class GCap;
class GClip;
class GFillMode;
class GJoint;
class GPen;
class GRasterOperation;

class GGraphicBundle : public GState {
 public:
  TRV_DECLARE_CLASS(GGraphicBundle);
  GGraphicBundle() : GState(keys::peripheral::kGraphicsState) {}
  // The argument has no meaning; the bundle is the same as a default one.
  explicit GGraphicBundle(int32_t) : GGraphicBundle() {}
  // Shares every attribute of the other bundle.
  GGraphicBundle(const GGraphicBundle& other) = default;
  GGraphicBundle& operator=(const GGraphicBundle& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // A bundle merges into a stage's graphics sub-state like any state with its key: attribute by
  // attribute.  Answering its own class id here would make the merge add the whole bundle to the
  // sub-state as one child.
  RWClassID GetAttributeType() const override { return GStateId; }

  // Setters take ownership: the attribute gets the slot's key and replaces a different one in
  // the slot; an attribute equal to the one present is deleted and the present one stays.
  virtual void SetBrush(GBrush* brush);
  virtual void SetCap(GCap* cap);
  virtual void SetClip(GClip* clip);
  virtual void SetFillMode(GFillMode* mode);
  virtual void SetJoint(GJoint* joint);
  virtual void SetPen(GPen* pen);
  virtual void SetRasterOperation(GRasterOperation* operation);

  // Takers detach the slot's attribute and hand it to the caller (a copy when someone else
  // still holds it); null for an empty slot.
  virtual GBrush* TakeBrush();
  virtual GCap* TakeCap();
  virtual GClip* TakeClip();
  virtual GFillMode* TakeFillMode();
  virtual GJoint* TakeJoint();
  virtual GPen* TakePen();
  virtual GRasterOperation* TakeRasterOperation();

  // Getters answer the slot's attribute without a new reference; null for an empty slot.
  virtual GBrush* GetBrush() const;
  virtual GCap* GetCap() const;
  virtual GClip* GetClip() const;
  virtual GFillMode* GetFillMode() const;
  virtual GJoint* GetJoint() const;
  virtual GPen* GetPen() const;
  virtual GRasterOperation* GetRasterOperation() const;

 private:
  void Put(MPersistentObject* attribute, int32_t key);
  MPersistentObject* Slot(int32_t key) const;
  template <class Attribute>
  Attribute* Take(int32_t key);
};
