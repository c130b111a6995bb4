// The collectable base and polymorphic persistence.
#include "os/kit/rwcollect.h"

#include "os/kit/rwfactory.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

// The numbers of the objects one top-level save has written, by address: open addressing with
// linear probing in a power-of-two table, at most half full.  A held command with its graphics
// state numbers a dozen objects and fits in the table's own slots, so most saves make no
// allocation for the numbering; a large save (a font's glyph cache) moves to the heap, doubling.
struct RWSaveTable {
  struct Slot {
    const RWCollectable* object;
    int32_t number;
  };
  static constexpr size_t kInline = 64;

  RWSaveTable() {
    for (Slot& slot : own) slot = Slot{nullptr, 0};
  }
  RWSaveTable(const RWSaveTable&) = delete;
  RWSaveTable& operator=(const RWSaveTable&) = delete;

  // The slot that holds the object, or the empty slot where it belongs.
  Slot& SlotOf(const RWCollectable* object) {
    // Objects lie at least 8 bytes apart: the multiplication spreads the bits that differ
    // over the top bits, which pick the slot.
    const uint64_t address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
    size_t at = static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> shift);
    while (slots[at].object && slots[at].object != object) at = (at + 1) & mask;
    return slots[at];
  }
  // Takes the next number for an object that SlotOf found missing (its slot is `slot`).
  int32_t Add(Slot& slot, const RWCollectable* object) {
    const int32_t number = next++;
    if ((used + 1) * 2 > mask + 1) {
      Grow();
      SlotOf(object) = Slot{object, number};
    } else {
      slot = Slot{object, number};
    }
    ++used;
    return number;
  }

  Slot own[kInline];
  std::unique_ptr<Slot[]> grown;
  Slot* slots = own;
  size_t mask = kInline - 1;
  unsigned shift = 64 - 6;  // 64 minus log2 of the slot count
  size_t used = 0;
  int32_t next = 1;

 private:
  void Grow() {
    const size_t count = (mask + 1) * 2;
    std::unique_ptr<Slot[]> bigger(new Slot[count]);
    for (size_t i = 0; i < count; ++i) bigger[i] = Slot{nullptr, 0};
    Slot* old = slots;
    const size_t oldCount = mask + 1;
    slots = bigger.get();
    mask = count - 1;
    --shift;
    for (size_t i = 0; i < oldCount; ++i) {
      if (old[i].object) SlotOf(old[i].object) = old[i];
    }
    grown = std::move(bigger);
  }
};

struct RWRestoreTable {
  // An object restored under its number, and whether its restore has ended (a back-reference
  // may name it only then).
  struct Entry {
    RWCollectable* object;
    bool finished;
  };
  // A held command with its graphics state numbers a dozen objects: they fit in the table
  // itself, so a restore makes no allocation of its own for the numbering.
  static constexpr size_t kInline = 32;

  RWRestoreTable() { Add(nullptr, true); }  // index 0 is nil
  size_t Size() const { return count; }
  Entry& At(size_t index) { return index < kInline ? first[index] : more[index - kInline]; }
  size_t Add(RWCollectable* object, bool done) {
    if (count < kInline) {
      first[count] = Entry{object, done};
    } else {
      more.push_back(Entry{object, done});
    }
    return count++;
  }

  Entry first[kInline];
  std::vector<Entry> more;
  size_t count = 0;
  int depth = 0;
};

RWCollectable::~RWCollectable() = default;
RWCollectable* RWCollectable::newSpecies() const { return nullptr; }
RWCollectable* RWCollectable::copy() const { return nullptr; }
RWClassID RWCollectable::isA() const { return RW_COLLECTABLE_ID; }
RWspace RWCollectable::binaryStoreSize() const { return 0; }

int RWCollectable::compareTo(const RWCollectable* other) const {
  if (this == other) return 0;
  return this < other ? -1 : 1;
}

unsigned RWCollectable::hash() const {
  uintptr_t address = reinterpret_cast<uintptr_t>(this);
  return static_cast<unsigned>(address ^ (address >> 3));
}

bool RWCollectable::isEqual(const RWCollectable* other) const { return this == other; }
void RWCollectable::restoreGuts(RWvistream&) {}
void RWCollectable::restoreGuts(RWFile&) {}
void RWCollectable::saveGuts(RWvostream&) const {}
void RWCollectable::saveGuts(RWFile&) const {}

namespace {

// Makes the outermost call's table and removes it when that call ends.  Only the outermost call
// builds one: the nested calls, one for every object of a save or restore, share it.
template <class Holder, class Table>
class TableScope {
 public:
  TableScope(Holder& holder, Table* Holder::*slot) : holder_(holder), slot_(slot) {
    if (!(holder_.*slot_)) {
      own_.emplace();
      holder_.*slot_ = &*own_;
    }
  }
  ~TableScope() {
    if (own_) holder_.*slot_ = nullptr;
  }
  Table& table() { return *(holder_.*slot_); }

 private:
  Holder& holder_;
  Table* Holder::*slot_;
  std::optional<Table> own_;
};

// Numbers the object; answers its old number when it was already written in this save.
int32_t numberOf(RWSaveTable& table, const RWCollectable* object, bool& isNew) {
  RWSaveTable::Slot& slot = table.SlotOf(object);
  isNew = slot.object == nullptr;
  return isNew ? table.Add(slot, object) : slot.number;
}

RWCollectable* lookUp(RWRestoreTable& table, int32_t index, bool& ok) {
  ok = index >= 0 && static_cast<size_t>(index) < table.Size() && table.At(static_cast<size_t>(index)).finished;
  return ok ? table.At(static_cast<size_t>(index)).object : nullptr;
}

// Common part of the restore after the class id: create, number, restore the fields.
template <class Stream>
RWCollectable* createAndRestore(Stream& stream, RWRestoreTable& table, RWClassID id, size_t& index) {
  if (table.depth >= RW_MAX_RESTORE_DEPTH) return nullptr;
  RWCollectable* object = RWFactory::create(id);
  if (!object) return nullptr;
  index = table.Add(object, false);
  ++table.depth;
  object->restoreGuts(stream);
  --table.depth;
  return object;
}

bool streamFailed(RWvistream& s) { return s.fail(); }
bool streamFailed(RWFile& f) { return f.Error(); }

// On failure a new object is destroyed; the objects it restored are held inside it.
template <class Stream>
RWCollectable* finish(Stream& stream, RWRestoreTable& table, RWCollectable* object, size_t index, bool& created) {
  if (streamFailed(stream)) {
    table.At(index).object = nullptr;
    delete object;
    created = false;
    return nullptr;
  }
  table.At(index).finished = true;
  created = true;
  return object;
}

}  // namespace

namespace {

// Writes a pointer numbered in the table of the save that is running.
void saveNumbered(RWvostream& stream, RWSaveTable& table, const RWCollectable* object) {
  if (!object) {
    stream.putChar(RW_REFERENCE_MARK);
    stream.putInt32(0);
    return;
  }
  bool isNew = false;
  int32_t number = numberOf(table, object, isNew);
  if (!isNew) {
    stream.putChar(RW_REFERENCE_MARK);
    stream.putInt32(number);
    return;
  }
  stream.putChar(RW_OBJECT_MARK);
  stream.putUInt16(object->isA());
  stream.putChar(RW_OPEN_BRACE);
  object->saveGuts(stream);
  stream.putChar(RW_CLOSE_BRACE);
}

void saveNumbered(RWFile& file, RWSaveTable& table, const RWCollectable* object) {
  if (!object) {
    file.Write(RW_FILE_REFERENCE);
    file.Write(int32_t(0));
    return;
  }
  bool isNew = false;
  int32_t number = numberOf(table, object, isNew);
  if (!isNew) {
    file.Write(RW_FILE_REFERENCE);
    file.Write(number);
    return;
  }
  file.Write(object->isA());
  object->saveGuts(file);
}

void writeOpening(RWvostream&) {}
void writeOpening(RWFile& file) { file.Write(RW_FILE_MAGIC); }

// A top-level save: its numbering table lives in this frame alone, not in the frames of the nested
// saves of every object inside it, and leaves the stream when the save ends however it ends.
template <class Stream>
[[gnu::noinline]] void saveTopLevel(Stream& stream, const RWCollectable* object) {
  RWSaveTable table;
  struct Detach {
    Stream& stream;
    ~Detach() { stream.saveTable = nullptr; }
  } detach{stream};
  stream.saveTable = &table;
  writeOpening(stream);
  saveNumbered(stream, table, object);
}

}  // namespace

void rwSaveObject(RWvostream& stream, const RWCollectable* object) {
  if (!stream.saveTable) {
    saveTopLevel(stream, object);
    return;
  }
  saveNumbered(stream, *stream.saveTable, object);
}

void rwSaveObject(RWFile& file, const RWCollectable* object) {
  if (!file.saveTable) {
    saveTopLevel(file, object);
    return;
  }
  saveNumbered(file, *file.saveTable, object);
}

RWCollectable* rwRestoreObject(RWvistream& stream, bool& created) {
  created = false;
  if (stream.fail()) return nullptr;
  TableScope<RWvios, RWRestoreTable> scope(stream, &RWvios::restoreTable);
  RWRestoreTable& table = scope.table();
  char mark = stream.getChar();
  if (stream.fail()) return nullptr;
  if (mark == RW_REFERENCE_MARK) {
    int32_t index = stream.getInt32();
    if (stream.fail()) return nullptr;
    bool ok = false;
    RWCollectable* object = lookUp(table, index, ok);
    if (!ok) stream.setFail();
    return object;
  }
  if (mark != RW_OBJECT_MARK) {
    stream.setFail();
    return nullptr;
  }
  RWClassID id = stream.getUInt16();
  char brace = stream.getChar();
  if (stream.fail() || brace != RW_OPEN_BRACE) {
    stream.setFail();
    return nullptr;
  }
  size_t index = 0;
  RWCollectable* object = createAndRestore(stream, table, id, index);
  if (!object) {
    stream.setFail();
    return nullptr;
  }
  stream.getChar();  // the closing brace; its value is not checked
  return finish(stream, table, object, index, created);
}

RWCollectable* rwRestoreObject(RWFile& file, bool& created) {
  created = false;
  if (file.Error()) return nullptr;
  bool topLevel = file.restoreTable == nullptr;
  TableScope<RWFile, RWRestoreTable> scope(file, &RWFile::restoreTable);
  RWRestoreTable& table = scope.table();
  if (topLevel) {
    uint32_t magic = 0;
    if (!file.Read(magic) || magic != RW_FILE_MAGIC) {
      rwMarkFailed(file);
      return nullptr;
    }
  }
  RWClassID id = 0;
  if (!file.Read(id)) return nullptr;
  if (id == RW_FILE_REFERENCE) {
    int32_t index = 0;
    if (!file.Read(index)) return nullptr;
    bool ok = false;
    RWCollectable* object = lookUp(table, index, ok);
    if (!ok) rwMarkFailed(file);
    return object;
  }
  size_t index = 0;
  RWCollectable* object = createAndRestore(file, table, id, index);
  if (!object) {
    rwMarkFailed(file);
    return nullptr;
  }
  return finish(file, table, object, index, created);
}

namespace {

// Numbers an embedded object and reads its fields; a failed read leaves its number empty, so
// no later back-reference reaches it.
template <class Stream>
bool restoreEmbedded(Stream& stream, RWRestoreTable& table, RWCollectable& object) {
  if (table.depth >= RW_MAX_RESTORE_DEPTH) {
    rwMarkFailed(stream);
    return false;
  }
  size_t index = table.Add(&object, false);
  ++table.depth;
  object.restoreGuts(stream);
  --table.depth;
  if (streamFailed(stream)) {
    table.At(index).object = nullptr;
    return false;
  }
  table.At(index).finished = true;
  return true;
}

}  // namespace

bool rwRestoreInto(RWvistream& stream, RWCollectable& object) {
  if (stream.fail()) return false;
  TableScope<RWvios, RWRestoreTable> scope(stream, &RWvios::restoreTable);
  char mark = stream.getChar();
  RWClassID id = stream.getUInt16();
  char brace = stream.getChar();
  if (stream.fail() || mark != RW_OBJECT_MARK || brace != RW_OPEN_BRACE || id != object.isA()) {
    stream.setFail();
    return false;
  }
  if (!restoreEmbedded(stream, scope.table(), object)) return false;
  stream.getChar();  // the closing brace; its value is not checked
  return !stream.fail();
}

bool rwRestoreInto(RWFile& file, RWCollectable& object) {
  if (file.Error()) return false;
  bool topLevel = file.restoreTable == nullptr;
  TableScope<RWFile, RWRestoreTable> scope(file, &RWFile::restoreTable);
  if (topLevel) {
    uint32_t magic = 0;
    if (!file.Read(magic) || magic != RW_FILE_MAGIC) {
      rwMarkFailed(file);
      return false;
    }
  }
  RWClassID id = 0;
  if (!file.Read(id) || id != object.isA()) {
    rwMarkFailed(file);
    return false;
  }
  return restoreEmbedded(file, scope.table(), object);
}

RWCollectable* rwRestoreObject(RWvistream& stream) {
  bool created;
  return rwRestoreObject(stream, created);
}

RWCollectable* rwRestoreObject(RWFile& file) {
  bool created;
  return rwRestoreObject(file, created);
}

namespace {

// Objects already counted by the size computation running on this thread: a second meeting
// costs a back-reference, as in the save.  As in the save's numbering, a short list serves the
// few objects of most computations.
struct SizeScope {
  static constexpr size_t kListed = 32;
  int depth = 0;
  std::vector<const RWCollectable*> listed;
  std::unordered_set<const RWCollectable*> seen;

  void Clear() {
    listed.clear();
    seen.clear();
  }
  // Whether the object is met for the first time, which counts it.
  bool FirstMeeting(const RWCollectable* object) {
    if (seen.empty()) {
      if (std::find(listed.begin(), listed.end(), object) != listed.end()) return false;
      if (listed.size() < kListed) {
        listed.push_back(object);
        return true;
      }
      seen.insert(listed.begin(), listed.end());
      listed.clear();
    }
    return seen.insert(object).second;
  }
};
thread_local SizeScope sizeScope;

class SizeScopeGuard {
 public:
  explicit SizeScopeGuard(SizeScope& scope) : scope_(scope) {
    if (scope_.depth++ == 0) scope_.Clear();
  }
  ~SizeScopeGuard() {
    if (--scope_.depth == 0) scope_.Clear();
  }
  SizeScopeGuard(const SizeScopeGuard&) = delete;
  SizeScopeGuard& operator=(const SizeScopeGuard&) = delete;

 private:
  SizeScope& scope_;
};

}  // namespace

RWspace rwStoreSize(const RWCollectable* object) {
  if (!object) return 6;
  SizeScope& scope = sizeScope;
  SizeScopeGuard guard(scope);
  if (!scope.FirstMeeting(object)) return 6;
  return 2 + object->binaryStoreSize();
}

RWspace rwRecursiveStoreSize(const RWCollectable* object) {
  SizeScopeGuard guard(sizeScope);
  return 4 + rwStoreSize(object);
}
