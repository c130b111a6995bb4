// The whole TrueType tables of one font file, by table index, kept so that they survive the
// spooling of pages to disk.  A present entry of size 0 records that the font has no such table.
#pragma once

#include "engine/core/byte_buffer.h"
#include "engine/core/persistent.h"

constexpr RWClassID GTTTableCacheId = 872;

class GTTTableCache : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GTTTableCache);
  static constexpr int32_t kVersion = 1;
  static constexpr uint32_t kEntryCount = 26;

  GTTTableCache() = default;
  GTTTableCache(const GTTTableCache& other);
  GTTTableCache& operator=(const GTTTableCache&) = delete;
  ~GTTTableCache() override;

  // Takes the buffer's bytes and deletes the buffer; the entry becomes present.  Callers put an
  // index only when it is not present; an index past the table is refused (the buffer deleted).
  void Put(uint32_t index, GByteBuffer* buffer);
  // A new buffer over the entry's bytes (valid while the cache holds them), an empty owning
  // buffer for a table recorded as absent, null for an entry that is not present.
  GByteBuffer* Get(uint32_t index) const;
  int IsPresent(uint32_t index) const { return index < kEntryCount && entries_[index].present == 1; }
  uint32_t GetSize(uint32_t index) const { return IsPresent(index) ? entries_[index].size : 0; }
  const uint8_t* GetData(uint32_t index) const { return IsPresent(index) ? entries_[index].data : nullptr; }
  // Puts since creation, a put over an existing entry included.  Named apart from the root's
  // child count, which a leaf answers with 1.
  uint32_t GetEntryCount() const { return count_; }
  // Moves here every entry present there and absent here.
  virtual void TakeFrom(GTTTableCache& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  struct Entry {
    int32_t present = 0;
    uint32_t size = 0;
    uint8_t* data = nullptr;  // from new uint8_t[]
  };
  void Clear() override;
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  uint32_t count_ = 0;
  Entry entries_[kEntryCount];
};
