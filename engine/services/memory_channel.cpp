// The capturing channel.
#include "engine/services/memory_channel.h"

#include <algorithm>

// Captures written bytes in a string under the state rules of GOutputChannel, and cuts a write
// short once an optional byte budget runs out.
GMemoryChannel::GMemoryChannel(const RWWString& name) : GOutputChannel(name) {}

int GMemoryChannel::IsOpen() const { return GetState() != kChannelAborted ? 1 : 0; }

void GMemoryChannel::SetWriteLimit(size_t bytes) {
  limited_ = true;
  remaining_ = bytes;
}

GStatus GMemoryChannel::WriteRaw(const void* bytes, uint32_t count, uint32_t* written) {
  if (written) *written = 0;
  bool inJob = false;
  GStatus status = PrepareWrite(&inJob);
  if (status != kStatusOk || !inJob) return status;
  if (count && !bytes) return kChannelWriteFailed;
  // With 10 bytes left, a write of 16 appends 10, leaves 0, reports 10 and answers
  // kChannelWriteFailed.
  size_t accepted = limited_ ? std::min<size_t>(count, remaining_) : count;
  if (limited_) remaining_ -= accepted;
  if (accepted) bytes_.append(static_cast<const char*>(bytes), accepted);
  ++writeCount_;
  AddToByteCount(static_cast<uint32_t>(accepted));
  if (written) *written = static_cast<uint32_t>(accepted);
  return accepted == count ? kStatusOk : kChannelWriteFailed;
}
