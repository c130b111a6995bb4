// The page boundaries of a job.  A page command carries the page settings as a GState under
// key 256.
#pragma once

#include "engine/core/command.h"

class GState;

constexpr RWClassID GPageCommandId = 708;
constexpr RWClassID GPageStartId = 709;
constexpr RWClassID GPageEndId = 710;

class GPageCommand : public GCommand {
 public:
  TRV_DECLARE_ABSTRACT(GPageCommand);
  // Without a state the command makes an empty one; a given state gets key 256.
  explicit GPageCommand(int32_t key = 0) : GPageCommand(nullptr, key) {}
  GPageCommand(GState* attributes, int32_t key);
  GPageCommand(const GPageCommand& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // Keeps only a GState (its key becomes 256); anything else is destroyed.
  void SetAttributes(MPersistentObject* object) override;

 private:
  void HoldState(GState* attributes);
};

class GPageStart : public GPageCommand {
 public:
  TRV_DECLARE_CLASS(GPageStart);
  explicit GPageStart(int32_t key = 0) : GPageCommand(key) {}
  GPageStart(GState* attributes, int32_t key) : GPageCommand(attributes, key) {}
  GPageStart(const GPageStart& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};

class GPageEnd : public GPageCommand {
 public:
  TRV_DECLARE_CLASS(GPageEnd);
  explicit GPageEnd(int32_t key = 0) : GPageCommand(key) {}
  GPageEnd(GState* attributes, int32_t key) : GPageCommand(attributes, key) {}
  GPageEnd(const GPageEnd& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};
