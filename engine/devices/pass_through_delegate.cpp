// The device's pass-through delegate over the buffered sink.
#include "engine/devices/pass_through_delegate.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/pass_through.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/bundle.h"

void GPassThroughDelegate::Attached(GDelegateHolder* holder, void* argument) {
  holder_ = holder;
  device_ = static_cast<GPdlDevice*>(argument);
  sink_.SetTarget(device_, this);
}

GStatus GPassThroughDelegate::Flush() { return sink_.Flush(); }

int GPassThroughDelegate::Transfer(const void* data, uint32_t size, int32_t kind, void* context) {
  return sink_.Write(static_cast<const uint8_t*>(data), size, static_cast<uint16_t>(kind), context ? 1 : 0);
}

int GPassThroughDelegate::Accepts(int32_t kind) { return sink_.IsKind(static_cast<RWClassID>(kind)) ? 1 : 0; }

uint16_t GPassThroughDelegate::WriteChunk(const uint8_t* bytes, uint16_t length, uint16_t generatorClassId,
                                          uint32_t ownBundle, int32_t, int32_t) {
  if (!device_) return kRasterSinkNotSupported;
  GPassThroughCommand* command = new GPassThroughCommand(bytes, length, generatorClassId);
  GCountedHandle held(command);
  if (!command->MakeDataPrivate()) return kStatusNoMemory;
  if (ownBundle) {
    GGraphicBundle* bundle = new GGraphicBundle;
    // Attribute 601, the device transform that the PostScript generator switches for EPS data.
    bundle->AddChild(new GValueAttribute(1, keys::document::kDeviceTransform));
    command->SetAttributes(bundle);
  }
  // Straight to the tree: the bytes stand where the application put them, between pages too,
  // and a page start made for them would come ahead of the application's own.
  if (holder_) holder_->SetToken(command);
  return device_->SendCommand(command);
}
