// The folder's store of held pictures: one file beside the page files, each picture's pixels
// framed once (checksum and codings as a page file's items), found again by their bytes.
#include "engine/graphics/held_pictures.h"

#include "engine/graphics/item_checksum.h"
#include "engine/graphics/stored_item.h"
#include "os/kit/rwerror.h"
#include "os/kit/rwfile.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// The store's file in the folder, beside the page files (named by hexadecimal numbers).
constexpr const char* kFileName = "pictures.held";
// Recently kept or read pictures stay in memory, so that the next page's copy is compared and
// the pages' copies are read back without reading and decoding the file: a few, and none so
// large that a page raster would be kept twice.
constexpr size_t kRecentPictures = 4;
constexpr size_t kLargestRecent = 4u << 20;

// The bytes a picture's key is taken from: this many at its start, middle and end.
constexpr size_t kSampleBytes = 4096;

// A picture's key: the CRC-32 of samples of its pixels.  It only finds the pictures worth
// comparing byte for byte; a page raster (4 MB at 600 dpi, another on every page) costs a
// lookup of a few KB, not a pass over all its pixels.  What is read back from the file is
// checked by the item's own CRC.
uint32_t keyOf(const uint8_t* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  if (size <= 3 * kSampleBytes) return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
  for (size_t start : {size_t(0), size / 2 - kSampleBytes / 2, size - kSampleBytes}) {
    crc = crc32(crc, data + start, static_cast<uInt>(kSampleBytes));
  }
  return static_cast<uint32_t>(crc);
}

struct Folder {
  int users = 0;
  std::shared_ptr<GHeldPictures> store;
};

std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, Folder>& folders() {
  static std::map<std::string, Folder> list;
  return list;
}

thread_local GHeldPictures* current = nullptr;

}  // namespace

struct GHeldPictures::Entry {
  long offset = 0;
  uint32_t storedSize = 0;
  uint32_t size = 0;
  uint32_t checksum = 0;
};

struct GHeldPictures::State {
  std::mutex mutex;
  std::unique_ptr<RWFile> file;
  bool failed = false;
  std::vector<Entry> entries;
  // Entries by their pixels' key; pictures of one key are then compared byte by byte.
  std::unordered_multimap<uint32_t, uint32_t> byChecksum;
  // The most recent pictures put, found or read back, newest first: each entry's pixels as
  // they were put (read back without reading and decoding the file; null when too large to
  // keep), and the plain pixels of a bitmap saved as that entry, when one was (coding a picture
  // again to find it among the stored ones cost more than printing it).  Pixels put as they
  // are, plain, are kept once for both.
  struct Recent {
    uint32_t entry = 0;
    GHeldBytes stored;
    GHeldBytes plain;
    uint32_t plainKey = 0;
    int32_t compression = 0;
  };
  std::deque<Recent> recent;

  Recent* recentOf(uint32_t entry) {
    for (Recent& kept : recent) {
      if (kept.entry == entry) return &kept;
    }
    return nullptr;
  }
  GHeldBytes storedOf(uint32_t entry) {
    const Recent* kept = recentOf(entry);
    return kept ? kept->stored : GHeldBytes();
  }
  // The entry's place in the list, made the newest (a new place when it has none).
  Recent& touch(uint32_t entry) {
    for (auto it = recent.begin(); it != recent.end(); ++it) {
      if (it->entry != entry) continue;
      if (it != recent.begin()) {
        Recent kept = std::move(*it);
        recent.erase(it);
        recent.push_front(std::move(kept));
      }
      return recent.front();
    }
    recent.emplace_front();
    recent.front().entry = entry;
    if (recent.size() > kRecentPictures) recent.pop_back();
    return recent.front();
  }
  void remember(uint32_t entry, const GHeldBytes& stored) {
    if (stored.length > kLargestRecent) return;
    touch(entry).stored = stored;
  }
};

void GHeldPictures::Join(const std::string& folder) {
  std::lock_guard<std::mutex> lock(registryMutex());
  ++folders()[folder].users;
}

void GHeldPictures::Leave(const std::string& folder) {
  std::shared_ptr<GHeldPictures> gone;
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto found = folders().find(folder);
    if (found == folders().end() || --found->second.users > 0) return;
    gone = std::move(found->second.store);
    folders().erase(found);
  }
  // Destroyed (its file removed) outside the registry's lock, unless a scope still holds it.
}

GHeldPictures::Scope::Scope(const std::string& folder) : outer_(current) {
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto found = folders().find(folder);
    if (found != folders().end()) {
      if (!found->second.store) {
        found->second.store = std::make_shared<GHeldPictures>(folder + "/" + kFileName);
      }
      store_ = found->second.store;
    }
  }
  current = store_.get();
}

GHeldPictures::Scope::~Scope() { current = outer_; }

GHeldPictures* GHeldPictures::Current() { return current; }

GHeldPictures::GHeldPictures(std::string path) : path_(std::move(path)), state_(new State) {}

GHeldPictures::~GHeldPictures() {
  const bool made = state_->file != nullptr;
  state_->file.reset();
  if (made) std::remove(path_.c_str());
}

size_t GHeldPictures::GetCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->entries.size();
}

bool GHeldPictures::open() {
  if (state_->file) return true;
  // Made exclusively and never through a link, as the page files are; a stale file of the name
  // (a store of an earlier job, gone with its pages) is no longer anybody's.
  (void)std::remove(path_.c_str());
  if (!RWFile::CreateExclusive(path_.c_str())) return false;
  state_->file.reset(new RWFile(path_.c_str(), "rb+"));
  if (state_->file->Error()) {
    state_->file.reset();
    (void)std::remove(path_.c_str());
    return false;
  }
  return true;
}

namespace {

// A block of its own for `size` bytes, not cleared: every byte is written before it is read.
std::shared_ptr<uint8_t[]> blockOf(size_t size) { return std::shared_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]); }

GHeldBytes copyOf(const uint8_t* data, uint32_t size) {
  std::shared_ptr<uint8_t[]> block = blockOf(size);
  if (block) std::memcpy(block.get(), data, size);
  const uint32_t length = block ? size : 0;
  return GHeldBytes{std::move(block), length};
}

}  // namespace

bool GHeldPictures::readEntry(const Entry& entry, GHeldBytes& plain) {
  RWFile& file = *state_->file;
  // An item kept as it is (a page raster's held rows, pixels that did not code) is read
  // straight into its own block and checked there, neither cleared first nor copied out of its
  // frame.  Anything else, a damaged header too, goes the general way.
  const size_t headerLength = entry.storedSize > entry.size ? entry.storedSize - entry.size : 0;
  uint8_t header[kLargestPlainItemHeader];
  uint32_t crc = 0;
  if (headerLength > 0 && headerLength <= sizeof header) {
    if (!file.SeekTo(entry.offset) || !file.Read(reinterpret_cast<char*>(header), headerLength)) {
      file.ClearErr();
      return false;
    }
    if (ReadPlainItemHeader(header, headerLength, entry.size, crc)) {
      std::shared_ptr<uint8_t[]> block = blockOf(entry.size);
      if (!block || !file.Read(reinterpret_cast<char*>(block.get()), entry.size) ||
          ItemChecksum(0, block.get(), entry.size) != crc || keyOf(block.get(), entry.size) != entry.checksum) {
        file.ClearErr();
        return false;
      }
      plain = GHeldBytes{std::move(block), entry.size};
      return true;
    }
  }
  std::string stored(entry.storedSize, '\0');
  auto pixels = std::make_shared<std::string>();
  if (!file.SeekTo(entry.offset) || !file.Read(&stored[0], stored.size()) || !UnframeStoredItem(stored, *pixels) ||
      pixels->size() != entry.size ||
      keyOf(reinterpret_cast<const uint8_t*>(pixels->data()), pixels->size()) != entry.checksum) {
    file.ClearErr();
    return false;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels->data());
  plain = GHeldBytes{std::shared_ptr<const uint8_t[]>(pixels, bytes), entry.size};
  return true;
}

bool GHeldPictures::findKept(const uint8_t* data, uint32_t size, uint32_t checksum, GHeldPictureRef& ref) {
  State& state = *state_;
  auto same = state.byChecksum.equal_range(checksum);
  for (auto it = same.first; it != same.second; ++it) {
    const Entry& entry = state.entries[it->second];
    if (entry.size != size) continue;
    GHeldBytes kept = state.storedOf(it->second);
    if (!kept.block && !readEntry(entry, kept)) continue;
    if (std::memcmp(kept.data(), data, size) != 0) continue;
    ref.entry = it->second;
    ref.checksum = checksum;
    return true;
  }
  return false;
}

bool GHeldPictures::append(const std::string& header, const uint8_t* data, size_t size, uint32_t plainSize,
                           uint32_t checksum, uint32_t& number) {
  State& state = *state_;
  if (!open()) {
    state.failed = true;
    return false;
  }
  RWFile& file = *state.file;
  // Flushed at once: a full disk fails the page that drew the picture, not a later one.
  if (!file.SeekToEnd()) {
    state.failed = true;
    return false;
  }
  const long offset = file.CurOffset();
  if (offset < 0 || (!header.empty() && !file.Write(header.data(), header.size())) ||
      !file.Write(reinterpret_cast<const char*>(data), size) || !file.Flush()) {
    state.failed = true;
    return false;
  }
  number = static_cast<uint32_t>(state.entries.size());
  state.entries.push_back({offset, static_cast<uint32_t>(header.size() + size), plainSize, checksum});
  state.byChecksum.emplace(checksum, number);
  return true;
}

bool GHeldPictures::Put(const uint8_t* data, uint32_t size, GHeldPictureRef& ref, bool mayCode) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  if (state.failed) return false;
  const uint32_t checksum = keyOf(data, size);
  if (findKept(data, size, checksum, ref)) return true;
  uint32_t number = 0;
  if (mayCode) {
    const std::string stored = FrameStoredItem(std::string(reinterpret_cast<const char*>(data), size), true);
    if (!append(std::string(), reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), size, checksum,
                number)) {
      return false;
    }
  } else if (!append(PlainItemHeader(ItemChecksum(0, data, size), size), data, size, size, checksum, number)) {
    return false;
  }
  // The next page's copy is compared with this one, and the pages read it back, from memory.
  if (size <= kLargestRecent) {
    GHeldBytes kept = copyOf(data, size);
    if (kept.block) state.remember(number, kept);
  }
  ref.entry = number;
  ref.checksum = checksum;
  return true;
}

bool GHeldPictures::Put(const GHeldBytes& coded, GHeldPictureRef& ref) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  if (state.failed || !coded.block) return false;
  const uint8_t* data = coded.data();
  const uint32_t checksum = keyOf(data, coded.length);
  if (findKept(data, coded.length, checksum, ref)) return true;
  uint32_t number = 0;
  if (!append(PlainItemHeader(ItemChecksum(0, data, coded.length), coded.length), data, coded.length, coded.length,
              checksum, number)) {
    return false;
  }
  state.remember(number, coded);
  ref.entry = number;
  ref.checksum = checksum;
  return true;
}

bool GHeldPictures::Get(const GHeldPictureRef& ref, uint32_t size, GHeldBytes& out) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  out = GHeldBytes();
  const bool known = ref.entry < state.entries.size() && state.file;
  const Entry* entry = known ? &state.entries[ref.entry] : nullptr;
  GHeldBytes plain = entry ? state.storedOf(ref.entry) : GHeldBytes();
  if (entry && !plain.block && readEntry(*entry, plain)) state.remember(ref.entry, plain);
  if (!plain.block || entry->size != size || entry->checksum != ref.checksum) {
    rwReportError("the held pictures file " + path_ + " is damaged: a page's picture cannot be read back");
    return false;
  }
  out = std::move(plain);
  return true;
}

bool GHeldPictures::FindSaved(const uint8_t* data, uint32_t size, GHeldPictureRef& ref, uint32_t& storedSize,
                              int32_t& compression) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  if (state.failed || size > kLargestRecent) return false;
  bool keyed = false;
  uint32_t key = 0;
  for (const State::Recent& kept : state.recent) {
    if (!kept.plain.block || kept.plain.length != size) continue;
    if (!keyed) {
      key = keyOf(data, size);
      keyed = true;
    }
    if (kept.plainKey != key || std::memcmp(kept.plain.data(), data, size) != 0) continue;
    const Entry& entry = state.entries[kept.entry];
    ref.entry = kept.entry;
    ref.checksum = entry.checksum;
    storedSize = entry.size;
    compression = kept.compression;
    return true;
  }
  return false;
}

void GHeldPictures::RememberSaved(const uint8_t* data, uint32_t size, const GHeldPictureRef& ref, uint32_t storedSize,
                                  int32_t compression) {
  if (size > kLargestRecent) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  if (ref.entry >= state.entries.size() || state.entries[ref.entry].size != storedSize ||
      state.entries[ref.entry].checksum != ref.checksum) {
    return;
  }
  // Pixels put as they are need no copy of their own.
  GHeldBytes plain;
  const GHeldBytes stored = state.storedOf(ref.entry);
  if (stored.block && stored.length == size && std::memcmp(stored.data(), data, size) == 0) {
    plain = stored;
  } else {
    plain = copyOf(data, size);
    if (!plain.block) return;
  }
  State::Recent& kept = state.touch(ref.entry);
  kept.plain = std::move(plain);
  kept.plainKey = keyOf(data, size);
  kept.compression = compression;
}

bool GHeldPictures::GetSaved(const GHeldPictureRef& ref, uint32_t storedSize, GHeldBytes& out) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  out = GHeldBytes();
  if (ref.entry >= state.entries.size() || state.entries[ref.entry].size != storedSize ||
      state.entries[ref.entry].checksum != ref.checksum) {
    return false;
  }
  const State::Recent* kept = state.recentOf(ref.entry);
  if (!kept || !kept->plain.block) return false;
  out = kept->plain;
  return true;
}
