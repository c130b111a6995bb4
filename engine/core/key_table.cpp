// Key tables: for a child list that callers search by key, the first object of each key in
// depth-first order, made from one walk and kept until a list it read or a key changes.
//
// An object does not know the lists that hold it, and a list may be shared by several trees,
// so a table checks what it read rather than being told: the stamp of every list it walked,
// in the walk's order (a list further down is alive as long as the list above it is
// unchanged, since that list holds its owner).  Two counters spare that check: one moves when a
// list that some table read changes, the other when the key of an object some table read
// changes (which no stamp shows: the table is made again).  Tables belong to the thread that
// made them, so that threads searching one tree never share one.
#include "engine/core/key_table.h"

#include "engine/core/child_vector.h"
#include "engine/core/persistent.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace keytable {
namespace {

std::atomic<uint64_t> stamps{1};
std::atomic<uint64_t> listEpoch{1};
std::atomic<uint64_t> keyEpoch{1};

// Where an object of the table sits: it is read from there at each look-up, so that an object
// replaced by one with the same key and nothing below it is found without a new table.
struct Place {
  const GChildVector* list;
  uint32_t index;
  uint32_t order;  // its place in the walk
  int32_t key;
  MPersistentObject* Object() const { return list->ObjectAt(index); }
};

struct Table {
  uint64_t rootStamp = 0;
  uint64_t lists = 0;   // listEpoch when last checked
  uint64_t keys = 0;    // keyEpoch when made
  bool walk = false;    // too large for a table: the walk answers
  bool missed = false;  // found out of date once: the next look-up makes it again
  std::vector<std::pair<const GChildVector*, uint64_t>> read;  // the lists, in the walk's order
  std::vector<Place> first;                                    // the first object of each key
  std::vector<uint32_t> buckets;                               // index into first + 1; 0 free
  std::vector<Place> own;  // objects that search below themselves in a way of their own
  // The table itself counts one.
  uint64_t Slots() const { return 1 + read.size() + first.size() + own.size(); }
};

struct ThreadTables {
  std::unordered_map<const GChildVector*, Table> tables;
  uint64_t slots = 0;
  uint64_t builds = 0;
  int walking = 0;
};

ThreadTables& Mine() {
  static thread_local ThreadTables mine;
  return mine;
}

uint32_t Hash(int32_t key, uint32_t mask) { return (static_cast<uint32_t>(key) * 0x9E3779B1u >> 7) & mask; }

const Place* Lookup(const Table& table, int32_t key) {
  if (table.buckets.empty()) return nullptr;
  const uint32_t mask = static_cast<uint32_t>(table.buckets.size() - 1);
  for (uint32_t at = Hash(key, mask);; at = (at + 1) & mask) {
    const uint32_t entry = table.buckets[at];
    if (entry == 0) return nullptr;
    if (table.first[entry - 1].key == key) return &table.first[entry - 1];
  }
}

// Keeps the place when it is the first with its key; the buckets stay at most half full.
void Note(Table& table, const Place& place) {
  if (table.first.size() * 2 >= table.buckets.size()) {
    table.buckets.assign(table.buckets.empty() ? 16 : table.buckets.size() * 2, 0);
    const uint32_t mask = static_cast<uint32_t>(table.buckets.size() - 1);
    for (uint32_t i = 0; i < table.first.size(); ++i) {
      uint32_t at = Hash(table.first[i].key, mask);
      while (table.buckets[at] != 0) at = (at + 1) & mask;
      table.buckets[at] = i + 1;
    }
  }
  const uint32_t mask = static_cast<uint32_t>(table.buckets.size() - 1);
  uint32_t at = Hash(place.key, mask);
  for (; table.buckets[at] != 0; at = (at + 1) & mask) {
    if (table.first[table.buckets[at] - 1].key == place.key) return;
  }
  table.first.push_back(place);
  table.buckets[at] = static_cast<uint32_t>(table.first.size());
}

// Walks the tree below the list in the order of the depth-first search.  False when it holds
// more than the limit: the table is then left for the walk.
bool Build(const GChildVector& root, Table& table, uint64_t limit) {
  table.read.clear();
  table.first.clear();
  table.buckets.clear();
  table.own.clear();
  struct Frame {
    const GChildVector* list;
    uint32_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  root.Watch();
  table.read.emplace_back(&root, root.Stamp());
  uint32_t order = 0;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.list->Count()) {
      stack.pop_back();
      continue;
    }
    const GChildVector* list = frame.list;
    const uint32_t index = frame.next++;
    const MPersistentObject* child = list->ObjectAt(index);
    if (table.Slots() >= limit) return false;
    child->WatchKey();
    const Place place{list, index, order++, child->GetKey()};
    Note(table, place);
    const GChildVector* below = nullptr;
    switch (child->ReachForKeys(&below)) {
      case MPersistentObject::KeyReach::kSelf:
        break;
      case MPersistentObject::KeyReach::kList:
        below->Watch();
        table.read.emplace_back(below, below->Stamp());
        stack.push_back(Frame{below, 0});  // frame is not used after this
        break;
      case MPersistentObject::KeyReach::kOwn:
        table.own.push_back(place);
        break;
    }
  }
  return true;
}

// Whether every list the table read is as it was, in the walk's order, stopping at the first
// that is not (the lists below a changed one may be gone).
bool ListsUnchanged(const Table& table) {
  for (const auto& [list, stamp] : table.read) {
    if (list->Stamp() != stamp) return false;
  }
  for (const auto& [list, stamp] : table.read) list->Watch();
  return true;
}

}  // namespace

uint64_t NewStamp() { return stamps.fetch_add(1, std::memory_order_relaxed); }
void NoteListChange() { listEpoch.fetch_add(1, std::memory_order_relaxed); }
void NoteKeyChange() { keyEpoch.fetch_add(1, std::memory_order_relaxed); }

WalkScope::WalkScope() { ++Mine().walking; }
WalkScope::~WalkScope() { --Mine().walking; }

bool Find(const GChildVector& children, int32_t key, MPersistentObject** found) {
  ThreadTables& mine = Mine();
  if (mine.walking) return false;
  const uint64_t lists = listEpoch.load(std::memory_order_relaxed);
  const uint64_t keys = keyEpoch.load(std::memory_order_relaxed);
  auto place = mine.tables.find(&children);
  if (place == mine.tables.end()) {
    // Past the bound every table goes, those of lists that are gone too.
    if (mine.slots >= kMaxSlots / 2) {
      mine.tables.clear();
      mine.slots = 0;
    }
    place = mine.tables.emplace(&children, Table()).first;
    mine.slots += place->second.Slots();
  }
  Table& table = place->second;
  const bool current = table.rootStamp == children.Stamp() && table.keys == keys &&
                       (table.lists == lists || (!table.walk && ListsUnchanged(table)));
  if (!current) {
    // A tree that changes between single look-ups is walked: a table is made for a second
    // look-up with no change between.
    if (!table.missed) {
      table.missed = true;
      return false;
    }
    table.missed = false;
    mine.slots -= table.Slots();
    if (mine.slots >= kMaxSlots / 2) {
      mine.tables.clear();
      mine.slots = 0;
      return Find(children, key, found);
    }
    table.walk = !Build(children, table, kMaxSlots - mine.slots);
    if (table.walk) {
      table.read.clear();
      table.first.clear();
      table.buckets.clear();
      table.own.clear();
    }
    table.rootStamp = children.Stamp();
    table.keys = keys;
    mine.slots += table.Slots();
    ++mine.builds;
  }
  table.lists = lists;
  if (table.walk) return false;
  const Place* first = Lookup(table, key);
  const uint32_t before = first ? first->order : UINT32_MAX;
  *found = first ? first->Object() : nullptr;
  // Their searches walk: a table made (or the tables dropped) meanwhile would pull this one
  // from under the loop.
  WalkScope walking;
  for (const Place& own : table.own) {
    if (own.order >= before) break;
    if (MPersistentObject* below = own.Object()->FindByKey(key)) {
      *found = below;
      break;
    }
  }
  return true;
}

Usage ThreadUsage() {
  const ThreadTables& mine = Mine();
  return Usage{uint32_t(mine.tables.size()), mine.slots, mine.builds};
}

}  // namespace keytable
