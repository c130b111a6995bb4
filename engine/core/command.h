// The job command: what travels through the peripheral tree.  Each command class calls
// exactly one device operation of the peripheral it is executed on (double dispatch).
#pragma once

#include "engine/core/persistent.h"
#include "engine/core/status.h"

class GChildVector;
class GPeripheral;

constexpr RWClassID GCommandId = 601;

class GCommand : public MPersistentObject {
 public:
  TRV_DECLARE_ABSTRACT(GCommand);
  explicit GCommand(int32_t key = 0);
  // Holds the attribute composite (counted); null gives a command without attributes.
  GCommand(MPersistentObject* attributes, int32_t key);
  // Shares the attribute composite; the copy starts unmodified.
  GCommand(const GCommand& other);
  GCommand& operator=(const GCommand& other);
  ~GCommand() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  uint32_t GetTreeCount() const override;
  MPersistentIterator* CreateIterator() const override;

  virtual int IsCommand() const;
  // Holds the composite and releases the previous one; subclasses refuse (and destroy)
  // composites of the wrong kind.
  virtual void SetAttributes(MPersistentObject* object);
  virtual void SetAttributesHandle(GCountedHandle& handle);
  // Answers the composite and lets go of it without destroying it: when this command held the
  // last reference, the caller owns it.
  virtual MPersistentObject* DetachAttributes();
  virtual GCountedHandle GetAttributes() const;
  // Makes data the command only refers to private before it outlives that data.
  virtual void Prepare();
  // Calls this command's device operation of the peripheral; answers its status.
  [[nodiscard]] virtual GStatus Execute(GPeripheral* peripheral) = 0;
  // The member list of a composite command whose members are all in memory, or null (a leaf, or
  // a composite that reads its members from a store): a peripheral walks such a list in place,
  // without an iterator made on the heap for every composite it passes.
  virtual GChildVector* MembersInMemory() { return nullptr; }

  MPersistentObject* GetAttributesPointer() const { return attributes_.Get(); }
  int32_t IsModified() const { return modified_; }
  void SetModified(int32_t modified) { modified_ = modified; }

 protected:
  // Same class and equal GCommand parts: the common start of every subclass's IsEqualTo.
  bool CommandEquals(const MPersistentObject* other) const;
  // Holds the composite without the subclass's filter.
  void HoldAttributes(MPersistentObject* object);

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GCountedHandle attributes_;
  int32_t modified_ = 0;
};

// Lets go of the handle's reference without destroying the object: it goes back to count -1
// when nobody else holds it, for the next holder to take.  Answers the object.
MPersistentObject* ReleaseWithoutDelete(GCountedHandle& handle);

// Destroys an object that was handed over and that nobody holds (count -1).
void DestroyIfUnreferenced(MPersistentObject* object);
