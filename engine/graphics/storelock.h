// The store semaphore: one lock over the list of open record stores and every file operation
// of every store.  Recursive, as every engine semaphore is: a store nested in another is
// asked while the outer store's operation holds it.
#pragma once

class GStoreLock {
 public:
  // Takes the semaphore, made now should the module's load not have made it; without memory
  // for it the scope goes on unlocked, as the engine's reporting locks do.
  GStoreLock();
  ~GStoreLock();
  GStoreLock(const GStoreLock&) = delete;
  GStoreLock& operator=(const GStoreLock&) = delete;

 private:
  void* semaphore_;
};
