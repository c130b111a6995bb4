// A printer handle opened for one request of the spooler that names the printer without a
// handle: the instance works over it for the request and gets the handle it had back after.
#pragma once

#include "os/win32/winspool.h"

// Swaps the instance's caller handle for one opened here, and back when done; the opened
// handle is closed then.
class GCallerHandleSwap {
 public:
  GCallerHandleSwap(HANDLE& slot, HANDLE opened) : slot_(slot), saved_(slot) { slot_ = opened; }
  ~GCallerHandleSwap() {
    if (slot_) static_cast<void>(ClosePrinter(slot_));
    slot_ = saved_;
  }
  GCallerHandleSwap(const GCallerHandleSwap&) = delete;
  GCallerHandleSwap& operator=(const GCallerHandleSwap&) = delete;

 private:
  HANDLE& slot_;
  HANDLE saved_;
};
