// The document-event table: from the printer handle that comes with a device context's
// document events to the driver-server id of the UI instance made for it.  Sixteen buckets
// keyed by the handle's value, each list made on its first entry, and a count of entries that
// tells whether any document is open.  The caller holds the table lock around every call.
#pragma once

#include "os/win32k/wintypes.h"

#include <cstdint>
#include <forward_list>
#include <memory>

class GDocumentEventTable {
 public:
  static constexpr uintptr_t kBuckets = 16;

  // Stores the id for the printer; answers the id it replaced, 0 when the entry is new.
  uint32_t Store(HANDLE printer, uint32_t id);
  // The printer's id; 0 when it has no entry.
  uint32_t Find(HANDLE printer) const;
  // Removes the printer's entry; answers its id, 0 when it had none.
  uint32_t Remove(HANDLE printer);
  uint32_t Count() const { return count_; }

 private:
  struct Entry {
    HANDLE printer;
    uint32_t id;
  };
  static uintptr_t BucketOf(HANDLE printer) { return reinterpret_cast<uintptr_t>(printer) % kBuckets; }

  std::unique_ptr<std::forward_list<Entry>> buckets_[kBuckets];
  uint32_t count_ = 0;
};
