// The store semaphore: one lock over the list of open record stores and every file operation
// of every store.  Recursive, as every engine semaphore is: a store nested in another is
// asked while the outer store's operation holds it.
#pragma once

class GLock;

class GStoreLock {
 public:
  // Takes the lock, which the OS-services factory makes on first use; without a factory or
  // memory for it the scope goes on unlocked, as the engine's reporting locks do.
  GStoreLock();
  ~GStoreLock();
  GStoreLock(const GStoreLock&) = delete;
  GStoreLock& operator=(const GStoreLock&) = delete;

 private:
  GLock* lock_ = nullptr;
};
