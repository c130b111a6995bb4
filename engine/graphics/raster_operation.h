// The raster operation with which a command combines with what is already on the page.
#pragma once

#include "engine/core/attribute.h"

constexpr RWClassID GRasterOperationId = 401;

// Kinds of raster operation.
constexpr int32_t kRopTernary = 0;   // one ROP3, for example 0xF0 pattern copy
constexpr int32_t kRopForeBack = 1;  // a ROP4: foreground ROP3 low byte, background high byte
constexpr int32_t kRopNotGiven = 2;

class GRasterOperation : public GGraphicAttribute {
 public:
  TRV_DECLARE_CLASS(GRasterOperation);
  GRasterOperation() = default;
  GRasterOperation(uint16_t rop, int32_t kind, int32_t key) : GGraphicAttribute(key), rop_(rop), kind_(kind) {}
  GRasterOperation(const GRasterOperation& other) = default;
  GRasterOperation& operator=(const GRasterOperation& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // The operation and its kind; keys are not compared.
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Hands itself to the handler's SetRasterOperation.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  uint16_t GetRop() const { return rop_; }
  int32_t GetRopKind() const { return kind_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  uint16_t rop_ = 0;
  int32_t kind_ = kRopNotGiven;
};
