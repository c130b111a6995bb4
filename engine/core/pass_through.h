// Commands that carry bytes or a request to one generator: raw bytes passed into the output
// as they are, and the request to download a header of some kind.
#pragma once

#include "engine/core/class_ids.h"
#include "engine/core/command.h"

#include <memory>

constexpr RWClassID GDownloadHeaderCommandId = 610;

class GPassThroughCommand : public GCommand {
 public:
  TRV_DECLARE_CLASS(GPassThroughCommand);
  GPassThroughCommand() = default;
  // Refers to the caller's bytes until MakeDataPrivate.
  GPassThroughCommand(const uint8_t* data, uint16_t length, RWClassID target, int32_t key = 0);
  // A copy of a command that owns its bytes gets bytes of its own, so that neither frees the
  // other's; a copy of one that refers to the caller's bytes refers to them too.
  GPassThroughCommand(const GPassThroughCommand& other);
  GPassThroughCommand& operator=(const GPassThroughCommand& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  void Prepare() override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

  const uint8_t* GetData() const { return data_; }
  uint16_t GetLength() const { return length_; }
  RWClassID GetTargetClassId() const { return target_; }
  int32_t OwnsData() const { return owned_ != nullptr; }
  // Copies the bytes into storage of the command's own; 0 when that cannot be allocated
  // (the command keeps referring to the caller's bytes).
  [[nodiscard]] int MakeDataPrivate();

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void CopyBytesFrom(const GPassThroughCommand& other);

  const uint8_t* data_ = nullptr;
  uint16_t length_ = 0;
  RWClassID target_ = 0;
  std::unique_ptr<uint8_t[]> owned_;  // set when data_ points at the command's own bytes
};

class GDownloadHeaderCommand : public GCommand {
 public:
  TRV_DECLARE_CLASS(GDownloadHeaderCommand);
  GDownloadHeaderCommand() = default;
  // The kind is the receiving generator's business.
  explicit GDownloadHeaderCommand(int32_t kind, int32_t key = 0) : GCommand(key), kind_(kind) {}
  GDownloadHeaderCommand(const GDownloadHeaderCommand& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

  int32_t GetKind() const { return kind_; }

 private:
  int32_t kind_ = 0;
};
