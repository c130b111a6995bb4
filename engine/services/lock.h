// The lock interface that the OS-services factory hands out, and the reporting acquire and
// release that every unit guarding a shared table uses.
#pragma once

#include <mutex>

class GLock {
 public:
  virtual ~GLock();
  // 0 on success, -2 on failure.
  virtual int Release() = 0;
  // Pauses the calling thread; the base does nothing.
  virtual void Sleep(unsigned milliseconds);
  // 0 on success, non-zero on failure.
  virtual int Acquire() = 0;
  // True when the calling thread holds the lock; the base cannot tell and answers false.
  virtual bool IsHeldByCurrentThread() const;
};

constexpr int kLockReleaseFailed = -2;
// Error ids reported for a lock that could not be taken or given back.
constexpr int kErrorLockAcquire = 301;
constexpr int kErrorLockRelease = 302;

// Acquire and release that report a failure (errors 301 and 302, severity 2) under the
// caller's source name and line and then go on: a lock failure is never returned.  A null
// lock does nothing.
void AcquireReporting(GLock* lock, const char* source, int line);
void ReleaseReporting(GLock* lock, const char* source, int line);

// Holds a lock for a scope through the reporting calls.
class GLockScope {
 public:
  GLockScope(GLock* lock, const char* source, int acquireLine, int releaseLine)
      : lock_(lock), source_(source), releaseLine_(releaseLine) {
    AcquireReporting(lock_, source_, acquireLine);
  }
  ~GLockScope() { ReleaseReporting(lock_, source_, releaseLine_); }
  GLockScope(const GLockScope&) = delete;
  GLockScope& operator=(const GLockScope&) = delete;

 private:
  GLock* lock_;
  const char* source_;
  int releaseLine_;
};

// A module-wide lock of the OS-services factory, made on first use and kept while the module
// is loaded (a function-local static of its user).
class GModuleLock {
 public:
  GModuleLock() = default;
  ~GModuleLock();
  GModuleLock(const GModuleLock&) = delete;
  GModuleLock& operator=(const GModuleLock&) = delete;

  // The lock, made now when it does not exist yet; null without a factory or when the factory
  // could not make one.
  GLock* Get();

 private:
  std::mutex creation_;
  GLock* lock_ = nullptr;
};
