// The folder's store of held pictures: one file beside the page files, each picture's pixels
// framed once (checksum and codings as a page file's items), found again by their bytes.
#include "engine/graphics/held_pictures.h"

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
    std::shared_ptr<const std::string> stored;
    std::shared_ptr<const std::string> plain;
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
  std::shared_ptr<const std::string> storedOf(uint32_t entry) {
    const Recent* kept = recentOf(entry);
    return kept ? kept->stored : nullptr;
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
  void remember(uint32_t entry, std::shared_ptr<const std::string> stored) {
    if (stored->size() > kLargestRecent) return;
    touch(entry).stored = std::move(stored);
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

bool GHeldPictures::readEntry(const Entry& entry, std::shared_ptr<const std::string>& plain) {
  RWFile& file = *state_->file;
  std::string stored(entry.storedSize, '\0');
  auto pixels = std::make_shared<std::string>();
  if (!file.SeekTo(entry.offset) || !file.Read(&stored[0], stored.size()) || !UnframeStoredItem(stored, *pixels) ||
      pixels->size() != entry.size ||
      keyOf(reinterpret_cast<const uint8_t*>(pixels->data()), pixels->size()) != entry.checksum) {
    file.ClearErr();
    return false;
  }
  plain = std::move(pixels);
  return true;
}

bool GHeldPictures::Put(const uint8_t* data, uint32_t size, GHeldPictureRef& ref, bool mayCode) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  if (state.failed) return false;
  const uint32_t checksum = keyOf(data, size);
  auto same = state.byChecksum.equal_range(checksum);
  for (auto it = same.first; it != same.second; ++it) {
    const Entry& entry = state.entries[it->second];
    if (entry.size != size) continue;
    std::shared_ptr<const std::string> kept = state.storedOf(it->second);
    if (!kept && !readEntry(entry, kept)) continue;
    if (std::memcmp(kept->data(), data, size) != 0) continue;
    ref.entry = it->second;
    ref.checksum = checksum;
    return true;
  }
  if (!open()) {
    state.failed = true;
    return false;
  }
  auto plain = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  const std::string stored = FrameStoredItem(*plain, mayCode);
  RWFile& file = *state.file;
  // Flushed at once: a full disk fails the page that drew the picture, not a later one.
  if (!file.SeekToEnd()) {
    state.failed = true;
    return false;
  }
  const long offset = file.CurOffset();
  if (offset < 0 || !file.Write(stored.data(), stored.size()) || !file.Flush()) {
    state.failed = true;
    return false;
  }
  const uint32_t number = static_cast<uint32_t>(state.entries.size());
  state.entries.push_back({offset, static_cast<uint32_t>(stored.size()), size, checksum});
  state.byChecksum.emplace(checksum, number);
  state.remember(number, std::move(plain));
  ref.entry = number;
  ref.checksum = checksum;
  return true;
}

bool GHeldPictures::Get(const GHeldPictureRef& ref, uint32_t size, std::shared_ptr<const std::string>& out) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  out.reset();
  const bool known = ref.entry < state.entries.size() && state.file;
  const Entry* entry = known ? &state.entries[ref.entry] : nullptr;
  std::shared_ptr<const std::string> plain = entry ? state.storedOf(ref.entry) : nullptr;
  if (entry && !plain && readEntry(*entry, plain)) state.remember(ref.entry, plain);
  if (!plain || entry->size != size || entry->checksum != ref.checksum) {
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
    if (!kept.plain || kept.plain->size() != size) continue;
    if (!keyed) {
      key = keyOf(data, size);
      keyed = true;
    }
    if (kept.plainKey != key || std::memcmp(kept.plain->data(), data, size) != 0) continue;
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
  State::Recent& kept = state.touch(ref.entry);
  // Pixels put as they are need no copy of their own.
  if (kept.stored && kept.stored->size() == size && std::memcmp(kept.stored->data(), data, size) == 0) {
    kept.plain = kept.stored;
  } else {
    kept.plain = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  }
  kept.plainKey = keyOf(data, size);
  kept.compression = compression;
}

bool GHeldPictures::GetSaved(const GHeldPictureRef& ref, uint32_t storedSize, std::shared_ptr<const std::string>& out) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& state = *state_;
  out.reset();
  if (ref.entry >= state.entries.size() || state.entries[ref.entry].size != storedSize ||
      state.entries[ref.entry].checksum != ref.checksum) {
    return false;
  }
  const State::Recent* kept = state.recentOf(ref.entry);
  if (!kept || !kept->plain) return false;
  out = kept->plain;
  return true;
}
