// Marker commands: the placeholder that does nothing on any stage, and the marker that ends
// the first pass of a manual-duplex job.
#pragma once

#include "engine/core/document_command.h"

constexpr RWClassID GNullCommandId = 712;
constexpr RWClassID GManualDuplexFirstHalfId = 718;

class GNullCommand : public GCommand {
 public:
  TRV_DECLARE_CLASS(GNullCommand);
  explicit GNullCommand(int32_t key = 0) : GCommand(key) {}
  // Any attribute composite is kept: a stage merges it and passes the command on.
  GNullCommand(MPersistentObject* attributes, int32_t key) : GCommand(attributes, key) {}
  GNullCommand(const GNullCommand& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};

class GManualDuplexFirstHalf : public GDocumentCommand {
 public:
  TRV_DECLARE_CLASS(GManualDuplexFirstHalf);
  explicit GManualDuplexFirstHalf(int32_t key = 0) : GDocumentCommand(key) {}
  GManualDuplexFirstHalf(const RWWString& documentName, const RWWString& portName, int32_t key = 0)
      : GDocumentCommand(documentName, portName, key) {}
  GManualDuplexFirstHalf(const RWWString& documentName, const RWWString& portName, GState* attributes, int32_t key = 0)
      : GDocumentCommand(documentName, portName, attributes, key) {}
  GManualDuplexFirstHalf(const GManualDuplexFirstHalf& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};
