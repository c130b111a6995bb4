// The document-event table.
#include "winnt40/document_event_table.h"

// Keeps at most one entry per printer handle: storing overwrites a match in place, so a look-up
// can stop at its first hit. Only storing makes a bucket's list; the other calls answer 0 when
// there is none.
uint32_t GDocumentEventTable::Store(HANDLE printer, uint32_t id) {
  std::unique_ptr<std::forward_list<Entry>>& bucket = buckets_[BucketOf(printer)];
  if (!bucket) bucket = std::make_unique<std::forward_list<Entry>>();
  for (Entry& entry : *bucket) {
    if (entry.printer != printer) continue;
    uint32_t replaced = entry.id;
    entry.id = id;
    return replaced;
  }
  // Reached only when no entry matched, so a replacement leaves the count alone.
  bucket->push_front(Entry{printer, id});
  ++count_;
  return 0;
}

uint32_t GDocumentEventTable::Find(HANDLE printer) const {
  const std::unique_ptr<std::forward_list<Entry>>& bucket = buckets_[BucketOf(printer)];
  if (!bucket) return 0;
  for (const Entry& entry : *bucket) {
    if (entry.printer == printer) return entry.id;
  }
  return 0;
}

uint32_t GDocumentEventTable::Remove(HANDLE printer) {
  std::unique_ptr<std::forward_list<Entry>>& bucket = buckets_[BucketOf(printer)];
  if (!bucket) return 0;
  uint32_t id = 0;
  bucket->remove_if([&](const Entry& entry) {
    if (entry.printer != printer) return false;
    // Saved here because the node is gone once remove_if returns.
    id = entry.id;
    return true;
  });
  if (id) --count_;
  return id;
}
