// The two commands a stage answers instead of the one it was given: the error that carries
// a failed command on, and the no-op for a command the stage consumed.
#pragma once

#include "engine/core/command.h"

constexpr RWClassID GErrorCommandId = 714;
constexpr RWClassID GNoCommandId = 715;

class GErrorCommand : public GCommand {
 public:
  TRV_DECLARE_CLASS(GErrorCommand);
  GErrorCommand() = default;
  // Holds the failed command (counted; may be null).
  GErrorCommand(GStatus code, MPersistentObject* command, int32_t key = 0);
  GErrorCommand(const GErrorCommand& other) = default;
  GErrorCommand& operator=(const GErrorCommand& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

  GStatus GetCode() const { return code_; }
  // Answers the previous code.
  GStatus SetCode(GStatus code);
  MPersistentObject* GetCommand() const { return command_.Get(); }
  void SetCommand(MPersistentObject* command);
  // Answers the failed command and lets go of it; undestroyed when this held the last
  // reference (the caller then owns it).
  MPersistentObject* DetachCommand();

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GStatus code_ = kStatusOk;
  GCountedHandle command_;
};

class GNoCommand : public GCommand {
 public:
  TRV_DECLARE_CLASS(GNoCommand);
  explicit GNoCommand(int32_t key = 0) : GCommand(key) {}
  GNoCommand(const GNoCommand& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // A no-op never carries attributes: the object is destroyed, the handle emptied.
  void SetAttributes(MPersistentObject* object) override;
  void SetAttributesHandle(GCountedHandle& handle) override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};
