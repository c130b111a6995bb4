// The collectable base of the kit and the polymorphic save and restore of objects: the
// object framing, the numbering of objects within one save and back-references.
#pragma once

#include "os/kit/rwdefs.h"
#include "os/kit/rwfile.h"
#include "os/kit/rwvstream.h"

class RWCollectable {
 public:
  virtual ~RWCollectable();
  // A new default-constructed object of the same class (the base, being abstract in use,
  // answers null).
  virtual RWCollectable* newSpecies() const;
  virtual RWCollectable* copy() const;
  virtual RWClassID isA() const;
  // Bytes of the object's fields in the kit-file form.
  virtual RWspace binaryStoreSize() const;
  virtual int compareTo(const RWCollectable* other) const;
  virtual unsigned hash() const;
  virtual bool isEqual(const RWCollectable* other) const;
  virtual void restoreGuts(RWvistream& stream);
  virtual void restoreGuts(RWFile& file);
  virtual void saveGuts(RWvostream& stream) const;
  virtual void saveGuts(RWFile& file) const;
};

// Object markers of the virtual-stream form.
constexpr char RW_OBJECT_MARK = ':';
constexpr char RW_REFERENCE_MARK = '@';
constexpr char RW_OPEN_BRACE = '{';
constexpr char RW_CLOSE_BRACE = '}';
// Kit-file form: the value before the first object of a top-level save, and the class-id
// slot that introduces a back-reference.
constexpr uint32_t RW_FILE_MAGIC = 0x00008888;
constexpr RWClassID RW_FILE_REFERENCE = 0xFFFF;
// Objects nested deeper than this are refused on restore, so a hostile stream cannot
// exhaust the stack.
constexpr int RW_MAX_RESTORE_DEPTH = 512;

// Saves an object (or nil) polymorphically.  A call from outside any other save is a
// top-level save and numbers its objects afresh.
void rwSaveObject(RWvostream& stream, const RWCollectable* object);
void rwSaveObject(RWFile& file, const RWCollectable* object);

// Restores an object polymorphically: null for nil, and null with the stream failed on a
// framing error, an unknown class, a bad back-reference (including one to an object whose
// own restore has not finished) or a short stream.  A new object belongs to the caller; an
// object that a top-level restore could not finish is destroyed.
RWCollectable* rwRestoreObject(RWvistream& stream);
RWCollectable* rwRestoreObject(RWFile& file);

// Like rwRestoreObject, and also tells whether the object was made by this call (false for
// nil and back-references).
RWCollectable* rwRestoreObject(RWvistream& stream, bool& created);
RWCollectable* rwRestoreObject(RWFile& file, bool& created);

// Restores an object held by value (embedded in its owner) from its polymorphic form: the
// stored object must be new (not nil, not a back-reference) and of the object's own class; its
// fields are read into the object, which later back-references in the same restore name.
// Anything else fails the stream and answers false; the object keeps what it had read so far.
bool rwRestoreInto(RWvistream& stream, RWCollectable& object);
bool rwRestoreInto(RWFile& file, RWCollectable& object);

// Stored size in the kit-file form of a pointer: 2 plus the object's size, or 6 for nil.
RWspace rwStoreSize(const RWCollectable* object);
// The same for a top-level save, which adds the 4-byte opening value.
RWspace rwRecursiveStoreSize(const RWCollectable* object);

// Puts a stream or kit file into its failed state.
inline void rwMarkFailed(RWvios& stream) { stream.setFail(); }
inline void rwMarkFailed(RWFile& file) { file.SetError(); }
inline bool rwFailed(const RWvios& stream) { return stream.fail(); }
inline bool rwFailed(const RWFile& file) { return file.Error(); }

// Typed restore: the object restored polymorphically when it is a T; otherwise a new object
// is destroyed, the stream is failed and the result is null.
template <class T, class Stream>
T* rwRestoreAs(Stream& stream) {
  bool created = false;
  RWCollectable* object = rwRestoreObject(stream, created);
  if (!object) return nullptr;
  T* typed = dynamic_cast<T*>(object);
  if (typed) return typed;
  if (created) delete object;
  rwMarkFailed(stream);
  return nullptr;
}
