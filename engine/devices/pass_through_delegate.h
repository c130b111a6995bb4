// The device's pass-through delegate: raw bytes of the PASSTHROUGH escape are gathered in a
// buffered sink and go into the peripheral tree as one pass-through command just before the
// device's next command, so that an application's many small escapes become few commands.
#pragma once

#include "engine/devices/pdl_device_delegate.h"
#include "engine/graphics/raster_sink.h"

class GPdlDevice;

class GPassThroughDelegate : public GDeviceDelegate, public GRasterSinkTarget {
 public:
  GPassThroughDelegate() = default;
  GPassThroughDelegate(const GPassThroughDelegate&) = delete;
  GPassThroughDelegate& operator=(const GPassThroughDelegate&) = delete;

  // The argument is the device (a GPdlDevice) the commands are sent through.
  void Attached(GDelegateHolder* holder, void* argument) override;
  // Sends what the sink holds.
  GStatus Flush() override;
  int Notify(void*) override { return 0; }
  // Writes the bytes through the sink: kind is the generator's class id, context non-null when
  // the command gets a graphics bundle of its own.
  int Transfer(const void* data, uint32_t size, int32_t kind, void* context) override;
  int Accepts(int32_t kind) override;
  void Discard() override { sink_.Discard(); }

  // Makes a pass-through command of the bytes (its own copy: the sink's buffer is reused) and
  // sends it as the holder's token, so that sending it does not flush the sink again.
  uint16_t WriteChunk(const uint8_t* bytes, uint16_t length, uint16_t generatorClassId, uint32_t ownBundle,
                      int32_t flag, int32_t reserved) override;

  const GBufferedRasterSink& GetSink() const { return sink_; }

 private:
  GDelegateHolder* holder_ = nullptr;
  GPdlDevice* device_ = nullptr;
  GBufferedRasterSink sink_;
};
