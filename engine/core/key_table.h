// Per-thread tables that answer a child list's depth-first FindByKey without walking the tree:
// the settings sheet asks the same trees for keys thousands of times between two changes.
#pragma once

#include <cstdint>

class GChildVector;
class MPersistentObject;

namespace keytable {

// A number no list had before: a list takes a new one when made and at each change, so a table
// can tell whether the lists it was made from are still as they were.
uint64_t NewStamp();
// A list that a table read has changed: every table must check its lists again.
void NoteListChange();
// The key of an object that a table read changed: every table is made again (an object does
// not know the lists that hold it).
void NoteKeyChange();

// The first object with the key in depth-first order below the list, as the walk answers it.
// False when this thread keeps no table for the list (it is too large, or the search already
// runs inside a walk): the caller walks.
bool Find(const GChildVector& children, int32_t key, MPersistentObject** found);

// While a walk runs, the searches it makes below the list walk too: the tables are for the
// searches callers make, not for every list a walk passes.
class WalkScope {
 public:
  WalkScope();
  ~WalkScope();
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;
};

// What this thread's tables hold, for tests of the bounds.
struct Usage {
  uint32_t tables = 0;
  uint64_t slots = 0;   // entries, lists and own-search children of every table
  uint64_t builds = 0;  // tables made since the thread started
};
Usage ThreadUsage();
// The most slots this thread's tables hold together; past it they are dropped and made again.
constexpr uint64_t kMaxSlots = uint64_t(1) << 18;

}  // namespace keytable
