// Lets the engine's stages abort and delete the output channels they own: the channel class
// lives here, the stages in the core.
#include "engine/core/peripheral.h"
#include "engine/platform/outchan.h"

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
