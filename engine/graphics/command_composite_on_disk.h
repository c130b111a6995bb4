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

  void Close();
  // 0 while the page file has no error; closed, the answer it gave last.
  int32_t GetError() const;
  // 1 open, 2 closed.
  int32_t GetState() const { return store_.GetState(); }
  const std::string& GetFileName() const { return store_.GetFileName(); }
  MPersistentCompositeOnDisk& GetStore() const { return store_; }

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

  // The store is the page file's handle; it opens and closes as the file is used, also from
  // the const iterator factory.
  mutable MPersistentCompositeOnDisk store_;
  std::vector<std::pair<const void*, MemberHook>> memberHooks_;
};
