// Settings-stream test helpers: building trees tersely, a device double that supplies the
// default settings and printer attributes, writing and reading streams in memory, and a
// one-line description of a tree to compare results by.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/settings_source.h"
#include "engine/core/settings_stream.h"
#include "engine/devices/device.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace settingsio {

typedef std::vector<unsigned char> Bytes;

GAttributeComposite* C(int32_t key, std::initializer_list<MPersistentObject*> children);
GAttributeComposite* State(int32_t key, std::initializer_list<MPersistentObject*> children);
MPersistentObject* V(int32_t key, int16_t value);
MPersistentObject* S(int32_t key, const char* text);

// The device base with a printer made from the given attributes: each call of
// CreateDefaultSettings builds a new tree with the given maker, and the printer attributes are
// the printer peripheral's own configuration, as the reader meets them in the driver.
class DeviceDouble : public GDevice {
 public:
  DeviceDouble(std::function<GAttributeComposite*()> makeDefaults, GAttributeComposite* printerAttributes = nullptr);
  GAttributeComposite* CreateDefaultSettings() override { return makeDefaults_ ? makeDefaults_() : nullptr; }
  void ClearAppFlags() override {}
  GPdlDevice* AsPdlDevice() override { return nullptr; }
  GUIInstance* AsUIInstance() override { return nullptr; }
  GAttributeComposite* CreateJobSettings() override { return CreateDefaultSettings(); }
  void ResetJobState() override {}
  GPrinterIdentity* GetPrinterIdentity() override { return nullptr; }
  HANDLE GetDevicePrinterHandle() const override { return nullptr; }

 private:
  std::function<GAttributeComposite*()> makeDefaults_;
};

// The stream bytes and Write's answer.
Bytes WriteSettings(const MPersistentObject* tree, int mode, int* result = nullptr);
// A fresh streamer's Read over the bytes.
std::unique_ptr<MPersistentObject> ReadSettings(const Bytes& bytes, GSettingsSource& device, int mode);

// "C360{5=1,9=\"x\"}"; composites C, states S, enumerations E (with the current choice's
// index), null as "null".
std::string Describe(const MPersistentObject* object);

Bytes Signature();
Bytes Concat(std::initializer_list<Bytes> parts);

}  // namespace settingsio
