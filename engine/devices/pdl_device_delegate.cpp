// The PDL device's delegate holder.
#include "engine/devices/pdl_device_delegate.h"

// Forwards the device's calls to one optional delegate that the holder owns; Notify, Transfer and
// Flush answer 0 when none is held. While a token is set, PreSend holds back the flush until the
// command with that same address arrives.
GDeviceDelegate::~GDeviceDelegate() = default;

GDelegateHolder::~GDelegateHolder() { delete delegate_; }

int GDelegateHolder::Notify(void* argument) { return delegate_ ? delegate_->Notify(argument) : 0; }

int GDelegateHolder::Transfer(const void* data, uint32_t size, int32_t kind, void* context) {
  return delegate_ ? delegate_->Transfer(data, size, kind, context) : 0;
}

void GDelegateHolder::Attach(GDeviceDelegate* delegate, void* argument) {
  // Attaching the delegate already held must stop here, or the delete below would destroy the
  // object about to be stored.
  if (delegate == delegate_) return;
  delete delegate_;
  delegate_ = delegate;
  if (delegate_) delegate_->Attached(this, argument);
}

GStatus GDelegateHolder::PreSend(const GCommand* command) {
  if (!token_) return Flush();
  // The token's own command goes out unflushed too; flushing resumes with the next one.
  if (command == token_) token_ = nullptr;
  return 0;
}

GStatus GDelegateHolder::Flush() { return delegate_ ? delegate_->Flush() : 0; }

void GDelegateHolder::Discard() {
  if (delegate_) delegate_->Discard();
}

int GDelegateHolder::Check(int32_t kind) {
  if (!delegate_) return kDelegateNone;
  if (delegate_->Accepts(kind)) return kDelegateServes;
  // The status of the last flush has no taker: the delegate is going either way.
  (void)delegate_->Flush();
  delete delegate_;
  delegate_ = nullptr;
  return kDelegateNone;
}

GDeviceDelegate* GDelegateHolder::Find(int32_t kind) const {
  return delegate_ && delegate_->Accepts(kind) ? delegate_ : nullptr;
}
