// The peripheral that stands in the tree for an add-on: it asks the add-on image to create a
// peripheral of one kind and forwards each command to it.
#pragma once

#include "engine/core/peripheral.h"
#include "engine/services/dynamic_library.h"

constexpr RWClassID GPeripheralProxyId = 779;

// Add-on kinds and their creator and destroyer exports.
enum GAddonKind : int32_t {
  kAddonGeneric = 0,
  kAddonPclXl = 1,
  kAddonPcl = 2,
  kAddonPostScript = 3,
  kAddonPjl = 4,
  kAddonNone = 6,
};

// Modes: 1 keeps one add-on for the proxy's life, 0 makes and drops one around every command,
// anything else never makes one.
enum GAddonMode : int32_t { kAddonPerCommand = 0, kAddonKept = 1, kAddonNever = 2 };

class GPeripheralProxy : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GPeripheralProxy);
  GPeripheralProxy();
  GPeripheralProxy(const RWWString& moduleName, int32_t kind, int32_t mode);
  // Shares the add-on (one more reference).
  GPeripheralProxy(const GPeripheralProxy& other);
  GPeripheralProxy& operator=(const GPeripheralProxy& other) = delete;
  ~GPeripheralProxy() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  GCommand* ProcessCommand(GCommand* command) override;
  uint32_t GetPageFlags() override { return 0; }

  int HasAddon() const { return addon_.IsNull() ? 0 : 1; }
  GPeripheral* GetAddon() const;
  int32_t GetKind() const { return kind_; }
  int32_t GetMode() const { return mode_; }
  const GDynamicLibrary& GetModule() const { return module_; }
  // The creator and destroyer export names for a kind (empty outside 0 to 4).
  static RWWString CreatorName(int32_t kind);
  static RWWString DestroyerName(int32_t kind);

 private:
  void CreateAddon();
  void DestroyAddon();
  template <class Stream>
  void RestoreFields(Stream& stream);
  template <class Stream>
  void SaveFields(Stream& stream) const;

  GCountedPtr addon_;
  RWWString creatorName_;
  RWWString destroyerName_;
  int32_t kind_ = kAddonNone;
  int32_t mode_ = kAddonNever;
  GDynamicLibrary module_;
};
