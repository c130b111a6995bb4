// The on-disk record store: a composite of engine objects kept in a file of the kit's file
// manager, each object found again through the kit's B-tree by its record's number, with the
// index of records in memory while the store is open.  `MPersistentCompositeOnDisk` is the
// handle; every handle on one file name shares one `MPersistentCompositeOnDiskImp`.
//
// Faults mended here: objects are written into items of their real saved size (the kit's
// polymorphic save is longer than the object's own stored size), and a copy keeps its serial
// yet gets a number of its own.  A handle restored from a stream is never opened and never
// deletes its file: only handles this program made, and those of the store's own index, are.
// Reads take the store semaphore as writes do, so a read never meets a half-done write.
#pragma once

#include "engine/core/persistent.h"
#include "engine/graphics/clip_chain.h"
#include "engine/graphics/record.h"
#include "os/kit/rwbtreeondisk.h"

#include <memory>
#include <string>

constexpr RWClassID MPersistentCompositeOnDiskId = 781;
constexpr RWClassID MPersistentCompositeOnDiskImpId = 782;
// The on-disk command composite, whose stored form the store keeps as a proxy too.
constexpr RWClassID GCommandCompositeOnDiskId = 606;

class MPersistentCompositeOnDiskImp : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(MPersistentCompositeOnDiskImp);
  // Past this many records only a page end, or the object that closes a begun group, is stored.
  static constexpr uint32_t kMaxRecords = 0x3FFFFFEF;
  // The B-tree key of the index written at close.
  static constexpr const char* kIndexKey = "IndexOfRecords";

  MPersistentCompositeOnDiskImp() = default;
  // The open mode of a file that must be there already (opened for update, never created).
  static constexpr const char* kExisting = "rb+";
  // Opens the file with the kit's C mode (none: an existing file for update, else a new one)
  // and reads its index.
  MPersistentCompositeOnDiskImp(const std::string& fileName, int32_t key, const char* mode = nullptr);
  // The kit's copy: the root part only, on no file (a file has one implementation).
  MPersistentCompositeOnDiskImp(const MPersistentCompositeOnDiskImp& other) : MPersistentObject(other) {}
  MPersistentCompositeOnDiskImp& operator=(const MPersistentCompositeOnDiskImp&) = delete;
  // Writes the index and closes the file.
  ~MPersistentCompositeOnDiskImp() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  void AppendHandle(const GCountedHandle& handle) override;
  void InsertHandle(const GCountedHandle& handle) override;
  GCountedHandle RemoveHandle(const GCountedHandle& handle) override;
  GCountedHandle RemoveHandleByKey(int32_t key) override;
  GCountedHandle RemoveHandleByClassId(RWClassID id) override;
  int ReplaceHandleByKey(int32_t key, const GCountedHandle& handle) override;
  int ReplaceHandleByClassId(RWClassID id, const GCountedHandle& handle) override;
  GCountedHandle HandleIfKey(int32_t key) override;
  GCountedHandle HandleIfClassId(RWClassID id) override;
  GCountedHandle HandleIfEqual(const MPersistentObject* object) override;
  MPersistentObject* IsComposite() const override;
  uint32_t GetCount() const override;
  uint32_t GetTreeCount() const override;
  MPersistentIterator* CreateIterator() const override;
  // Erases the file and starts it afresh.
  void Clear() override;
  virtual int ReplaceEqual(const MPersistentObject* old, const GCountedHandle& handle);

  // Writes the object (a composite's children first) and answers its record, added to the
  // index unless `asChild`; null when failed or full.
  GRecordRef Store(const MPersistentObject& object, bool limitCheck, bool asChild);
  // The record's object out of the file, its space given back; null when missing.
  GCountedHandle Take(GRecord& record);
  // The record's object, the file unchanged.
  GCountedHandle Read(GRecord& record);
  // Takes the record's object out and stores the new one in its stead; 1 when done.
  int Replace(GRecord& record, const MPersistentObject& object);

  // Writes the index and closes the file (the destructor does it when nobody called it).
  void Finish();
  const GRecordComposite& Index() const { return index_; }
  // The index for a change: the index read at open leaves the file first (see `indexOnFile_`).
  GRecordComposite& ChangeIndex() {
    (void)LeaveIndexOnFile();
    return index_;
  }
  int32_t HasFailed() const;
  const std::string& GetFileName() const { return fileName_; }
  // Installs a fault hook on the store's file (tests of error paths).
  void SetFileFaultHook(RWFile::FaultHook hook) {
    if (file_) file_->SetFaultHook(std::move(hook));
  }

 private:
  class WalkGuard;
  // The links of the shared clip lists the page's drawings hold, each kept once in the file.
  class ClipLinks;
  friend class ClipLinks;
  GClipLinkKeeper* clipLinks();
  bool usable() const;
  void openFile();
  void closeFile();
  bool fail();
  // Before the first change of a store opened on an existing file: its index item leaves the
  // B-tree and the file manager, as the close writes the changed index anew.  False when the
  // store cannot be changed (failed, or the index item would not go).
  bool LeaveIndexOnFile();
  uint32_t numberFor(const MPersistentObject& object);
  bool writeObject(const MPersistentObject& object, const char* key);
  MPersistentObject* readObject(const char* key, bool take);
  // The record's object (a composite with its members), owned by the caller; null when missing.
  MPersistentObject* loadObject(GRecord& record, bool take);

  std::unique_ptr<RWFileManager> file_;
  std::unique_ptr<RWBTreeOnDisk> tree_;
  GRecordComposite index_;
  std::string fileName_;
  // The folder of the file, which every object read or written names for its pictures.
  std::string directory_;
  const char* mode_ = nullptr;
  int32_t failed_ = 0;
  // The index read at open is still in the file under its key, at `indexOffset_`: nothing has
  // changed since, and the close has nothing to write.  Pages are read far more often than
  // changed (each is played, and looked at for errors), and each rewrite cost a write of the
  // index and of the B-tree's nodes.
  bool indexOnFile_ = false;
  RWoffset indexOffset_ = RWNIL;
  // Leaf and proxy records in the index, kept for the limit rule without walking the index.
  uint64_t recordCount_ = 0;
  RWClassID lastStored_ = 0;
  bool walking_ = false;
  // Numbers for objects whose serial is taken come from above every serial.
  uint32_t nextNumber_ = 0x80000000u;
  // The save of the object being written and the item being read, kept from one object to the
  // next: a page stores and reads its objects one by one, and each made and freed its buffers.
  // Not kept past a large object (bufferInUse_ marks one in use).
  std::unique_ptr<RWFile> saveBuffer_;
  std::string readBuffer_;
  std::unique_ptr<RWFile> reader_;
  bool saveBufferInUse_ = false;
  bool readBufferInUse_ = false;
  // Made at the first save or restore; shared_ptr, as the class is complete only in the source.
  std::shared_ptr<ClipLinks> clipLinks_;
};

class MPersistentCompositeOnDisk : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(MPersistentCompositeOnDisk);
  static constexpr int32_t kOpen = 1;
  static constexpr int32_t kClosed = 2;

  // Closed, no file name, no implementation.
  MPersistentCompositeOnDisk() = default;
  // Names the file and opens the store; with `create` 1 the file is this handle's owner's and
  // is deleted when the last handle on it is destroyed.
  MPersistentCompositeOnDisk(const std::string& fileName, int32_t create, int32_t key);
  // Same file, create flag and trust; opens.
  MPersistentCompositeOnDisk(const MPersistentCompositeOnDisk& other);
  MPersistentCompositeOnDisk& operator=(const MPersistentCompositeOnDisk& other);
  ~MPersistentCompositeOnDisk() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  void AppendHandle(const GCountedHandle& handle) override;
  void InsertHandle(const GCountedHandle& handle) override;
  GCountedHandle RemoveHandle(const GCountedHandle& handle) override;
  GCountedHandle RemoveHandleByKey(int32_t key) override;
  GCountedHandle RemoveHandleByClassId(RWClassID id) override;
  int ReplaceHandleByKey(int32_t key, const GCountedHandle& handle) override;
  int ReplaceHandleByClassId(RWClassID id, const GCountedHandle& handle) override;
  GCountedHandle HandleIfKey(int32_t key) override;
  GCountedHandle HandleIfClassId(RWClassID id) override;
  GCountedHandle HandleIfEqual(const MPersistentObject* object) override;
  MPersistentObject* IsComposite() const override;
  uint32_t GetCount() const override;
  uint32_t GetTreeCount() const override;
  MPersistentIterator* CreateIterator() const override;
  void Clear() override;
  virtual int ReplaceEqual(const MPersistentObject* old, const GCountedHandle& handle);

  void Open();
  void Close();
  const std::string& GetFileName() const { return fileName_; }
  int32_t GetState() const { return state_; }
  int32_t GetCreateFlag() const { return create_; }
  // Non-zero once a file operation failed (or the handle may not open its file).
  int32_t HasFailed();
  // Lets a handle restored from a store's own index open its file.
  void TrustRestored() { trusted_ = true; }
  // The shared implementation while open, else null.
  MPersistentCompositeOnDiskImp* GetImplementation() const {
    return static_cast<MPersistentCompositeOnDiskImp*>(imp_.Get());
  }

 private:
  template <class Stream>
  void SaveHandle(Stream& stream) const;
  template <class Stream>
  void RestoreHandle(Stream& stream);
  // The open implementation with a reference for the call, or null.
  GCountedHandle implementation();

  std::string fileName_;
  int32_t state_ = kClosed;
  GCountedHandle imp_;
  int32_t create_ = 0;
  int32_t failure_ = 0;
  bool trusted_ = false;
  // The file was opened (and so made) through this handle or the one it was copied from.
  bool made_ = false;
  // The folder whose held pictures this page file may use (GHeldPictures::Join); empty for none.
  std::string picturesFolder_;
  void JoinPictures(const std::string& folder);
  void LeavePictures();
};
