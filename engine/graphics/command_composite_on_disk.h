// The on-disk command composite: a page's commands kept in a page file of the record store
// instead of in memory.  Stages take it apart through its iterator, which first brings the
// page's fonts back into the downloaded-font database of the device that spooled it (named by
// attributes 407, the font file, and 408, the device's id in hexadecimal), reopens the page
// file, and closes it again when the iteration is over.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/command.h"
#include "engine/graphics/record_store.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GCommandCompositeOnDisk : public GCommand {
 public:
  TRV_DECLARE_CLASS(GCommandCompositeOnDisk);
  static constexpr int32_t kVersion = 1;

  // A store bound to no file.
  GCommandCompositeOnDisk() = default;
  // Opens the store on the page file; with `create` 1 a new file, deleted with the last handle.
  GCommandCompositeOnDisk(const std::string& file, int32_t create, int32_t key);
  // The same with the command's attribute composite (counted).
  GCommandCompositeOnDisk(const std::string& file, MPersistentObject* attributes, int32_t create, int32_t key);
  // Shares the attributes; the store handle is copied (and opened) as the store copies.
  GCommandCompositeOnDisk(const GCommandCompositeOnDisk& other);
  GCommandCompositeOnDisk& operator=(const GCommandCompositeOnDisk&) = delete;
  ~GCommandCompositeOnDisk() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Commands only: anything else is not added.
  void AppendHandle(const GCountedHandle& handle) override;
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
  // The page iterator: fonts reloaded, the file reopened for the iteration and closed after it.
  // A page or font file that is gone or damaged ends the walk with its failure
  // (kStatusPageFileMissing or kStatusPageFileDamaged) and names the file on the debug output.
  MPersistentIterator* CreateIterator() const override;
  // Returns 0: stages iterate the members instead.
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

  // Work a stage leaves to the page's later readers.  A stage that would only change the members
  // it reads (attach attributes) passes the page on unread instead of writing every member back
  // into the file: each member its iterator hands out from then on has gone through the hook.
  // One hook for each owner, the last one set; not stored with the page, kept by copies.
  using MemberHook = std::function<void(GCommand&)>;
  void SetMemberHook(const void* owner, MemberHook hook);

  // The store's key-406 entry: the given composite replaces it, keyed 406.
  void SetAttributesHandle(GCountedHandle& handle) override;
  // Takes the store's key-406 entry out.
  GCountedHandle GetAttributes() const override;
  // The store's key-406 entry, left in the store.
  GCountedHandle FindAttributes() const;
  // Replaces the stored object equal to `old` by the new one; 1 when done.
  virtual int ReplaceEqual(const MPersistentObject* old, const GCountedHandle& handle);

  // True when the page file holds no error command for certain, without opening it: the file
  // was empty when this handle (or the one it was copied from) made it, and every member put
  // into it since came through such a handle or one of its walks and was none, nor held one.
  // False when that is not known (a handle restored from a stream, a file that was not empty,
  // a page file nested in the page, the store handed out through GetStore).  A job's answer is
  // looked at for error commands after every command; each held page would be opened for it.
  bool HoldsNoErrorCommand() const { return facts_ && facts_->errorFree; }

  void Close();
  // 0 while the page file has no error; closed, the answer it gave last.
  int32_t GetError() const;
  // 1 open, 2 closed.
  int32_t GetState() const { return store_.GetState(); }
  const std::string& GetFileName() const { return store_.GetFileName(); }
  // Changes made through the store itself are not seen: what the handle knew of the members is
  // given up.
  MPersistentCompositeOnDisk& GetStore() const {
    if (facts_) facts_->errorFree = false;
    return store_;
  }

  // The device id of attribute 408: hexadecimal after optional white space and "0x", up to the
  // first other character, all bits set when it does not fit 32 bits.
  static uint32_t ParseDeviceId(const char* text);

 private:
  // Loads the page's font file into its device's database, under the spooling lock; the
  // failure when the file cannot be read.
  GStatus ReloadFonts() const;
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  // What the handles that made the file know of its members, shared by their copies.
  struct MemberFacts {
    bool errorFree = true;
  };
  // Begins knowing the members when the store opened on an empty file.
  void TrackMembersOfEmptyFile(int32_t create);
  // A member put into the file: the file may hold an error command once one went in.
  void NoteMember(const MPersistentObject* member) const;
  std::shared_ptr<MemberFacts> facts_;

  // The store is the page file's handle; it opens and closes as the file is used, also from
  // the const iterator factory.
  mutable MPersistentCompositeOnDisk store_;
  std::vector<std::pair<const void*, MemberHook>> memberHooks_;
};
