// A device double for the extension table: a settings composite and a generator whose class
// id the test chooses.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/extension_table.h"

#include <memory>

// Stands for a generator only by its class id (767 PCL XL, 788 PCL 5e).
class GeneratorDouble : public MPersistentObject {
 public:
  explicit GeneratorDouble(RWClassID id) : id_(id) {}
  RWCollectable* newSpecies() const override { return new GeneratorDouble(id_); }
  RWCollectable* copy() const override { return new GeneratorDouble(*this); }
  RWClassID isA() const override { return id_; }

 private:
  RWClassID id_;
};

class ExtensionHostDouble : public GExtensionHost {
 public:
  MPersistentObject* GetExtensionHostSettings() const override { return hasSettings ? &settings : nullptr; }
  MPersistentObject* FindExtensionHostGenerator() const override { return generator.get(); }
  void SetGenerator(RWClassID id) { generator.reset(id ? new GeneratorDouble(id) : nullptr); }

  mutable GState settings{360};
  bool hasSettings = true;
  std::unique_ptr<GeneratorDouble> generator;
};
