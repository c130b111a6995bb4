// The lock base and the reporting acquire and release.
#include "engine/services/lock.h"

#include "engine/services/error_report.h"
#include "engine/services/osfactry.h"

GLock::~GLock() = default;

bool GLock::IsHeldByCurrentThread() const { return false; }

void GLock::Sleep(unsigned) {}

void AcquireReporting(GLock* lock, const char* source, int line) {
  if (!lock) return;
  if (lock->Acquire() != 0) ReportError(kSeverityCritical, kErrorLockAcquire, source, line, "");
}

void ReleaseReporting(GLock* lock, const char* source, int line) {
  if (!lock) return;
  // Failure here is the one value -2, whereas acquiring treats any non-zero answer as failure.
  if (lock->Release() == kLockReleaseFailed) {
    ReportError(kSeverityCritical, kErrorLockRelease, source, line, "");
  }
}

GModuleLock::~GModuleLock() { delete lock_; }

GLock* GModuleLock::Get() {
  // Held across the check and the creation, so that two threads arriving first cannot each make a
  // lock.
  std::lock_guard<std::mutex> guard(creation_);
  if (lock_) return lock_;
  // A failed creation leaves lock_ null, so the next call tries again.
  if (GOSFactory* factory = GOSFactory::Instance()) lock_ = factory->CreateLock();
  return lock_;
}
