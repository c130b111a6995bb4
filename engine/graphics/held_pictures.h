// The pictures of a folder's held pages, kept once: a job that draws the same picture on every
// page (a letterhead's logo, a form's background) holds one copy of its pixels beside the page
// files instead of one in each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class GHeldPictures;

// Bytes the store shares with the bitmaps read back from it (never written once made): a page
// raster's coded rows go into the store and come back out of it without a copy.
struct GHeldBytes {
  std::shared_ptr<const uint8_t[]> block;
  uint32_t length = 0;

  const uint8_t* data() const { return block.get(); }
  uint32_t size() const { return length; }
  bool empty() const { return length == 0; }
  const uint8_t* begin() const { return block.get(); }
  const uint8_t* end() const { return block.get() + length; }
};

// What a page file keeps of a picture whose pixels the folder's store holds.
struct GHeldPictureRef {
  uint32_t entry = 0;
  // The pixels' key (a CRC-32 of samples of them): a picture read back for another entry, or
  // for pixels of another size, is refused.
  uint32_t checksum = 0;
};

class GHeldPictures {
 public:
  // Pixels smaller than this stay in the page file: a lookup would cost more than it saves.
  static constexpr uint32_t kSmallestShared = 32 * 1024;

  // A page file made in `folder` keeps the folder's pictures while it lives: the store and its
  // file go when the last such page file has gone (Leave).
  static void Join(const std::string& folder);
  static void Leave(const std::string& folder);

  // While a page file of `folder` saves or restores an object on this thread, its pictures go to
  // and come from the folder's store (Current).  Without a page file living in the folder, no
  // store: pictures stay in the page files.
  class Scope {
   public:
    explicit Scope(const std::string& folder);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<GHeldPictures> store_;
    GHeldPictures* outer_;
  };
  // The store of the page file saving or restoring on this thread; null outside a Scope.
  static GHeldPictures* Current();

  explicit GHeldPictures(std::string path);
  ~GHeldPictures();
  GHeldPictures(const GHeldPictures&) = delete;
  GHeldPictures& operator=(const GHeldPictures&) = delete;

  // Keeps the pixels, or finds a copy kept before (the same bytes, compared whole); false when
  // the store's file cannot take them (a full disk), and for ever after.  Pixels already coded
  // compactly are kept without `mayCode`.
  [[nodiscard]] bool Put(const uint8_t* data, uint32_t size, GHeldPictureRef& ref, bool mayCode = true);
  // Keeps bytes coded compactly already (a page raster's held rows) as Put without `mayCode`
  // would, sharing them instead of copying them.
  [[nodiscard]] bool Put(const GHeldBytes& coded, GHeldPictureRef& ref);
  // The pixels of `ref`, shared with the store's copy of them (never written to); false, with
  // the damage reported, when the file does not give back what was put.
  [[nodiscard]] bool Get(const GHeldPictureRef& ref, uint32_t size, GHeldBytes& out);

  // A picture saved into the store a page before: pixels put again as they were (a logo on
  // every page) are found by their plain bytes, compared whole, before they are coded again.
  // Gives the entry and the size and compression kind under which its pixels were put.
  [[nodiscard]] bool FindSaved(const uint8_t* data, uint32_t size, GHeldPictureRef& ref, uint32_t& storedSize,
                               int32_t& compression);
  // Remembers the plain pixels of a picture just put (under `ref`, `storedSize` bytes of
  // `compression`), when they are small enough to keep.
  void RememberSaved(const uint8_t* data, uint32_t size, const GHeldPictureRef& ref, uint32_t storedSize,
                     int32_t compression);
  // The plain pixels of a remembered picture put as `storedSize` bytes under `ref`, shared with
  // the store's copy of them (never written to); false when it is not remembered.
  [[nodiscard]] bool GetSaved(const GHeldPictureRef& ref, uint32_t storedSize, GHeldBytes& out);

  const std::string& GetPath() const { return path_; }
  // Pictures kept (each once), for tests and benchmarks.
  size_t GetCount() const;

 private:
  struct Entry;
  bool open();
  bool readEntry(const Entry& entry, GHeldBytes& plain);
  // Finds bytes kept before, the same compared whole.
  bool findKept(const uint8_t* data, uint32_t size, uint32_t checksum, GHeldPictureRef& ref);
  // Writes a framed item (`header`, then `size` bytes at `data`) as a new entry.
  bool append(const std::string& header, const uint8_t* data, size_t size, uint32_t plainSize, uint32_t checksum,
              uint32_t& number);

  std::string path_;
  struct State;
  std::unique_ptr<State> state_;
};
