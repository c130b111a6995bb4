// The PDL device's delegate holder: one optional helper that sees every command before it goes
// into the peripheral tree, and a token naming a command the device wants to recognise when
// it goes out (a remembered pass-through).
#pragma once

#include "engine/core/status.h"

#include <cstdint>

class GCommand;
class GDelegateHolder;

// What a delegate does for the holder.  Nothing in the device attaches one; its users do.
class GDeviceDelegate {
 public:
  virtual ~GDeviceDelegate();
  // Told once when a holder takes it, with the argument given to Attach.
  virtual void Attached(GDelegateHolder* holder, void* argument) = 0;
  // Runs before a command goes out while no token is waiting, and before the delegate is
  // dropped; a non-zero status keeps the command back.
  virtual GStatus Flush() = 0;
  virtual int Notify(void* argument) = 0;
  virtual int Transfer(const void* data, uint32_t size, int32_t kind, void* context) = 0;
  // Whether the delegate serves the kind (a class id of the commands it handles).
  virtual int Accepts(int32_t kind) = 0;
  // Lets go of what it holds without sending it (the job was given up).
  virtual void Discard() {}
};

// Answers of Check.
constexpr int kDelegateServes = 1;
constexpr int kDelegateNone = 2;

class GDelegateHolder {
 public:
  GDelegateHolder() = default;
  GDelegateHolder(const GDelegateHolder&) = delete;
  GDelegateHolder& operator=(const GDelegateHolder&) = delete;
  // Deletes the delegate.
  virtual ~GDelegateHolder();

  virtual int HasToken() const { return token_ != nullptr; }
  // 0 without a delegate.
  virtual int Notify(void* argument);
  virtual int Transfer(const void* data, uint32_t size, int32_t kind, void* context);
  // Takes the delegate (deleting one held before) and tells it.
  virtual void Attach(GDeviceDelegate* delegate, void* argument);
  // Before a command goes out: without a token the delegate's Flush; the token itself clears
  // the token; anything else answers 0.
  virtual GStatus PreSend(const GCommand* command);
  // The delegate's Flush, 0 without a delegate.
  virtual GStatus Flush();
  // The delegate drops what it holds; a job abort and a new document must not carry an
  // earlier job's held bytes.
  void Discard();
  virtual void SetToken(const GCommand* token) { token_ = token; }
  // kDelegateNone without a delegate; kDelegateServes when it accepts the kind; otherwise the
  // delegate is flushed, deleted and dropped, and kDelegateNone.
  virtual int Check(int32_t kind);
  // The delegate when it accepts the kind, else null.
  GDeviceDelegate* Find(int32_t kind) const;
  GDeviceDelegate* GetDelegate() const { return delegate_; }

 private:
  const GCommand* token_ = nullptr;
  GDeviceDelegate* delegate_ = nullptr;
};
