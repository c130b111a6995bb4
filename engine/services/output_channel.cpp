// The channel state machine.
#include "engine/services/output_channel.h"

// Tracks whether a channel is closed, open, in a job or aborted, and refuses steps that do not fit
// the state. Writes pass through PrepareWrite, which starts the job of an open channel, and then
// reach the derived class's WriteRaw. Close ends a running job first, and no step here leads out
// of the aborted state.
GOutputChannel::GOutputChannel(const RWWString& name) : name_(name) {}

GOutputChannel::~GOutputChannel() {
  // Destruction cannot report: the statuses of the last steps are of no use to anyone.
  if (state_ == kChannelInJob) state_ = kChannelOpen;
  // Runs after the line above, so a channel in a job also ends closed.
  if (state_ == kChannelOpen) state_ = kChannelClosed;
}

GStatus GOutputChannel::Open(const RWWString&) {
  if (state_ != kChannelClosed) return kChannelWrongState;
  state_ = kChannelOpen;
  return kStatusOk;
}

GStatus GOutputChannel::StartJob() {
  if (state_ == kChannelInJob) return kStatusOk;
  if (state_ != kChannelOpen) return kChannelWrongState;
  state_ = kChannelInJob;
  return kStatusOk;
}

GStatus GOutputChannel::Poll() { return IsActive() ? kStatusOk : kChannelWrongState; }

// A closed or aborted channel still gets kStatusOk, so callers must look at `inJob` too.
GStatus GOutputChannel::PrepareWrite(bool* inJob) {
  *inJob = false;
  if (state_ == kChannelOpen) {
    GStatus status = StartJob();
    if (status != kStatusOk) return status;
  }
  *inJob = state_ == kChannelInJob;
  return kStatusOk;
}

GStatus GOutputChannel::Write(const RWCString& text, uint32_t* written) {
  if (written) *written = 0;
  bool inJob = false;
  GStatus status = PrepareWrite(&inJob);
  if (status != kStatusOk) return status;
  if (!inJob) return kChannelWrongState;
  return WriteRaw(text.data(), static_cast<uint32_t>(text.length()), written);
}

GStatus GOutputChannel::EndJob() {
  if (state_ == kChannelOpen) return kStatusOk;
  if (state_ != kChannelInJob) return kChannelWrongState;
  state_ = kChannelOpen;
  return kStatusOk;
}

GStatus GOutputChannel::Close() {
  GStatus status = kStatusOk;
  if (state_ == kChannelInJob) status = EndJob();
  // The state is tested again because EndJob must have brought the channel back to open.
  if (state_ != kChannelOpen) return kChannelWrongState;
  state_ = kChannelClosed;
  return status;
}

GStatus GOutputChannel::Abort() {
  GStatus status = kStatusOk;
  if (state_ == kChannelInJob) status = EndJob();
  if (state_ == kChannelOpen) status = Close();
  state_ = kChannelAborted;
  return status;
}

int GOutputChannel::IsOpen() const { return 0; }
