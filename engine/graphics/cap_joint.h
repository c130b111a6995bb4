// Line caps and line joins.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/real.h"

// Declares the line cap and line join attributes: small keyed objects that hold a style, are sent
// to a peripheral and can be stored. The miter join extends the plain join with a limit and reuses
// its style field, so code that reads the style through a GJoint pointer works for both. It also
// inherits the attribute type, so both kinds of join answer GJointId there and are told apart by
// class or style.
constexpr RWClassID GCapId = 301;
constexpr RWClassID GJointId = 351;
constexpr RWClassID GMiterJointId = 352;

// Cap styles.
constexpr int32_t kCapRound = 0;
constexpr int32_t kCapSquare = 1;
constexpr int32_t kCapFlat = 2;

// Join styles; miter is held only by a GMiterJoint.
constexpr int32_t kJointMiter = 0;
constexpr int32_t kJointRound = 1;
constexpr int32_t kJointBevel = 2;
constexpr int32_t kJointNone = 3;

class GCap : public GGraphicAttribute {
 public:
  TRV_DECLARE_CLASS(GCap);
  GCap() = default;
  // The style is kept as given; 0 is an ordinary cap style (round), unlike in GJoint's
  // constructor.
  GCap(int32_t style, int32_t key) : GGraphicAttribute(key), style_(style) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  RWClassID GetAttributeType() const override { return GCapId; }
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  virtual int32_t GetStyle() const { return style_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  // A default cap is square, which is 1 and not the zero value.
  int32_t style_ = kCapSquare;
};

class GJoint : public GGraphicAttribute {
 public:
  TRV_DECLARE_CLASS(GJoint);
  GJoint() = default;
  // A style of 0 (miter, which needs a limit) is taken as 3.
  GJoint(int32_t style, int32_t key) : GGraphicAttribute(key), style_(style == kJointMiter ? kJointNone : style) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  RWClassID GetAttributeType() const override { return GJointId; }
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  // Stored as given, 0 included.
  virtual void SetStyle(int32_t style) { style_ = style; }
  virtual int32_t GetStyle() const { return style_; }

 protected:
  // The part of equality shared with GMiterJoint; the caller has already matched the classes.
  bool JointPartEqual(const GJoint& other) const;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int32_t style_ = kJointNone;
};

class GMiterJoint : public GJoint {
 public:
  TRV_DECLARE_CLASS(GMiterJoint);
  GMiterJoint() { SetStyle(kJointMiter); }
  // GJoint's constructor turns style 0 into 3, so miter cannot be passed through it. The joint is
  // first built with 3, and SetStyle(0) in the body then stores 0 unchanged.
  GMiterJoint(GReal limit, int32_t key) : GJoint(kJointNone, key), limit_(limit) { SetStyle(kJointMiter); }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // The joint conditions and the same 32-bit float limit.
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  GReal GetMiterLimit() const { return limit_; }

 private:
  // A default miter joint has limit 0 until a restore reads another; there is no setter.
  GReal limit_ = 0;
};
