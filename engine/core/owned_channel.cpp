// Lets the engine's stages abort and delete the output channels they own: the peripherals
// reach the services' channel class only through these installed operations.
#include "engine/core/peripheral.h"
#include "engine/services/output_channel.h"

namespace {

GStatus abortChannel(GOutputChannel* channel) { return channel ? channel->Abort() : kStatusOk; }

void destroyChannel(GOutputChannel* channel) { delete channel; }

struct OwnedChannelInstaller {
  OwnedChannelInstaller() {
    GOwnedChannelOperations operations;
    operations.abort = abortChannel;
    operations.destroy = destroyChannel;
    SetOwnedChannelOperations(operations);
  }
} ownedChannelInstaller;

}  // namespace
