// The printer peripheral: the stage at the end of the page filters.  It owns the job's output
// channel, passes document boundaries and the abort to the PJL writer and the generator in a
// fixed order, and renders every other command on the generator.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/peripheral_composite.h"

constexpr RWClassID GPrinterId = 761;
constexpr RWClassID GPdlGeneratorId = 765;

class GPJL;

class GPrinter : public GPeripheralComposite {
 public:
  TRV_DECLARE_CLASS(GPrinter);
  GPrinter();
  explicit GPrinter(int32_t key);
  GPrinter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  GPrinter(const GPrinter& other);
  GPrinter& operator=(const GPrinter& other) = delete;
  ~GPrinter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Peripherals only; a generator first gets its name (373) into its current state.
  void AddChild(MPersistentObject* object) override;
  MPersistentObject* RemoveDescendant(MPersistentObject* object) override;
  MPersistentObject* RemoveDescendantByKey(int32_t key) override;
  MPersistentObject* RemoveDescendantByClassId(RWClassID id) override;

  // The peripheral base's: the printer applies a command's settings and executes it itself
  // (ExecuteCommand), rather than walking its children as other composites do.
  GCommand* ProcessCommand(GCommand* command) override;
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
  [[nodiscard]] GStatus SendChangedAttributes(int32_t key) override;
  void ConfigurationChanged(GPeripheral* peripheral) override;
  // Every stage starts the next document from its defaults, the generator keeping its name.
  void Reset() override;
  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;
  [[nodiscard]] GStatus SetTamsel(GTamsel* generator) override;
  [[nodiscard]] GStatus SetPcl5e(GPcl5e* generator) override;
  [[nodiscard]] GStatus SetPostScript(GPostScript* generator) override;
  [[nodiscard]] GStatus SetPJL(GPJL* writer) override;

  int IsModeOne() const { return mode_ == 1; }
  GPeripheral* GetPJLWriter() const { return pjl_; }
  GPeripheral* GetGenerator() const { return generator_; }

 private:
  void FindSubPeripherals();
  // Replaces the child with the key by a copy of the given stage.
  GStatus Install(int32_t key, GPeripheral* stage);
  void ChildLeft(MPersistentObject* child);
  template <class Stream>
  void RestoreFields(Stream& stream);

  int32_t mode_ = 2;
  GPeripheral* pjl_ = nullptr;
  GPeripheral* generator_ = nullptr;
};
