// The block cache behind the kit file's streams: blocks of 4096 bytes, at most 64 of them
// (256 KiB) a file, the least recently used one evicted, changed blocks written back in runs of
// neighbours.  Every stream of the cache is registered, so that the kit file can ask it to write
// back, truncate or tell its size.
#include "os/kit/rwfile_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace rwcache {
namespace {

constexpr size_t kBlockBytes = 4096;
// A page file's B-tree nodes, free list and newest items stay in memory while a page is stored
// or read.
constexpr size_t kCacheBlocks = 64;
// Writes at least this long bypass the cache (reads go through it, a missing block bringing
// the blocks after it along).
constexpr size_t kDirectBytes = 16 * kBlockBytes;
// Blocks read at once when one is missing.
constexpr size_t kReadAheadBlocks = 16;
constexpr size_t kStreamBufferBytes = 1024;

// Whole transfers at an offset: the calls may move fewer bytes than asked.
bool ReadAt(int descriptor, char* p, size_t n, int64_t offset, size_t& got) {
  got = 0;
  while (got < n) {
    const ssize_t step = ::pread(descriptor, p + got, n - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) return false;
    if (step == 0) return true;  // the end of the file
    got += static_cast<size_t>(step);
  }
  return true;
}

// Every byte, or false with *written (when given) the bytes the file took before the failure (a
// full disk, a file-size limit with SIGXFSZ ignored).  A write that takes nothing is a full disk.
bool WriteAt(int descriptor, const char* p, size_t n, int64_t offset, size_t* written = nullptr) {
  size_t done = 0;
  bool whole = true;
  while (done < n) {
    const ssize_t step =
        ::pwrite(descriptor, p + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) {
      if (step == 0) errno = ENOSPC;
      whole = false;
      break;
    }
    done += static_cast<size_t>(step);
  }
  if (written) *written = done;
  return whole;
}

}  // namespace

class CachedFile {
 public:
  CachedFile(int descriptor, const char* mode, int64_t size)
      : descriptor_(descriptor),
        append_(mode[0] == 'a'),
        canRead_(mode[0] == 'r' || std::strchr(mode, '+') != nullptr),
        canWrite_(mode[0] != 'r' || std::strchr(mode, '+') != nullptr),
        size_(size) {
    blocks_.reserve(kCacheBlocks);  // the blocks never move: lastBlock_ points into them
  }
  int Descriptor() const { return descriptor_; }
  CachedFile(const CachedFile&) = delete;
  CachedFile& operator=(const CachedFile&) = delete;

  ssize_t Read(char* p, size_t n);
  size_t Write(const char* p, size_t n);
  int Seek(off64_t* offset, int whence);
  bool WriteBack();
  bool Truncate(int64_t size);
  int64_t Size() const { return size_; }
  int64_t Position() const { return position_; }
  // What the stream's mode allows: a reader or writer that goes around the stream keeps to it.
  bool CanRead() const { return canRead_; }
  bool CanWrite() const { return canWrite_; }

  std::FILE* stream = nullptr;

 private:
  struct Block {
    int64_t index = -1;
    uint64_t lastUse = 0;
    bool dirty = false;
    std::unique_ptr<char[]> data;
  };

  Block* blockAt(int64_t index);
  // Walks the n bytes from the position block by block, calling visit(block, offset in the
  // block, bytes, bytes done before) for each piece and moving the position past it; false
  // when a block cannot be had, with *walked (when given) the bytes visited before.
  template <class Visit>
  bool walkBlocks(size_t n, Visit visit, size_t* walked = nullptr);
  // A free slot of the cache, the least recently used block evicted when it is full; null
  // when a changed block cannot be written back.
  Block* takeSlot();
  // Puts a block's bytes (zeros when none are given) in a free slot under its index; null when
  // no slot can be had.
  Block* installBlock(int64_t index, const char* bytes);
  bool writeRun(const std::vector<Block*>& run);
  // The bytes the file took, all n unless a write failed.
  size_t writeDirect(const char* p, size_t n);

  int descriptor_;
  bool append_;
  bool canRead_;
  bool canWrite_;
  int64_t position_ = 0;
  int64_t size_;
  std::vector<Block> blocks_;
  std::unordered_map<int64_t, size_t> slots_;
  Block* lastBlock_ = nullptr;
  uint64_t clock_ = 0;
};

CachedFile::Block* CachedFile::takeSlot() {
  if (blocks_.size() < kCacheBlocks) {
    blocks_.emplace_back();
    blocks_.back().data.reset(new char[kBlockBytes]);
    return &blocks_.back();
  }
  size_t slot = 0;
  for (size_t i = 1; i < blocks_.size(); ++i) {
    if (blocks_[i].lastUse < blocks_[slot].lastUse) slot = i;
  }
  // All changed blocks go back together: a long run of writes costs one call for every cache
  // full of blocks, not one a block.
  if (blocks_[slot].dirty && !WriteBack()) return nullptr;
  slots_.erase(blocks_[slot].index);
  if (lastBlock_ == &blocks_[slot]) lastBlock_ = nullptr;
  blocks_[slot].index = -1;
  blocks_[slot].dirty = false;
  return &blocks_[slot];
}

CachedFile::Block* CachedFile::blockAt(int64_t index) {
  if (lastBlock_ && lastBlock_->index == index) {
    lastBlock_->lastUse = ++clock_;
    return lastBlock_;
  }
  auto found = slots_.find(index);
  if (found != slots_.end()) {
    lastBlock_ = &blocks_[found->second];
    lastBlock_->lastUse = ++clock_;
    return lastBlock_;
  }
  // A block wholly past the file's end holds nothing yet: zeros, without asking the file (a new
  // file is written block after block at its end).
  if (index * static_cast<int64_t>(kBlockBytes) >= size_) {
    Block* block = installBlock(index, nullptr);
    if (block) lastBlock_ = block;
    return block;
  }
  // A missing block comes with the missing ones after it that the file holds, in one read: a
  // page file is read back from front to end.
  const int64_t fileBlocks = (size_ + static_cast<int64_t>(kBlockBytes) - 1) / static_cast<int64_t>(kBlockBytes);
  size_t count = 1;
  while (count < kReadAheadBlocks && index + static_cast<int64_t>(count) < fileBlocks &&
         slots_.find(index + static_cast<int64_t>(count)) == slots_.end()) {
    ++count;
  }
  // Not cleared first: the read fills it, and only what lies past the file's end is zeroed.
  const size_t length = count * kBlockBytes;
  std::unique_ptr<char[]> bytes(new char[length]);
  size_t got = 0;
  // Only what the file holds is asked for: a short read would cost a second call to find the end.
  const int64_t begin = index * static_cast<int64_t>(kBlockBytes);
  const size_t held = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(length), size_ - begin));
  if (!ReadAt(descriptor_, bytes.get(), held, begin, got)) return nullptr;
  // Past the end of what the file holds: zeros, as a file read across a gap gives.
  std::memset(bytes.get() + got, 0, length - got);
  Block* first = nullptr;
  for (size_t i = 0; i < count; ++i) {
    Block* block = installBlock(index + static_cast<int64_t>(i), bytes.get() + i * kBlockBytes);
    if (!block) return nullptr;
    if (i == 0) first = block;
  }
  // The block asked for is the most recent.
  first->lastUse = ++clock_;
  lastBlock_ = first;
  return first;
}

CachedFile::Block* CachedFile::installBlock(int64_t index, const char* bytes) {
  Block* block = takeSlot();
  if (!block) return nullptr;
  block->index = index;
  block->lastUse = ++clock_;
  if (bytes) {
    std::memcpy(block->data.get(), bytes, kBlockBytes);
  } else {
    std::memset(block->data.get(), 0, kBlockBytes);
  }
  slots_[index] = static_cast<size_t>(block - blocks_.data());
  return block;
}

template <class Visit>
bool CachedFile::walkBlocks(size_t n, Visit visit, size_t* walked) {
  size_t done = 0;
  if (walked) *walked = 0;
  while (done < n) {
    const int64_t index = position_ / static_cast<int64_t>(kBlockBytes);
    const size_t at = static_cast<size_t>(position_ % static_cast<int64_t>(kBlockBytes));
    Block* block = blockAt(index);
    if (!block) {
      if (walked) *walked = done;
      return false;
    }
    const size_t step = std::min(n - done, kBlockBytes - at);
    visit(block, at, step, done);
    done += step;
    position_ += static_cast<int64_t>(step);
  }
  return true;
}

ssize_t CachedFile::Read(char* p, size_t n) {
  if (position_ >= size_) return 0;
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - position_));
  const bool read = walkBlocks(n, [p](Block* block, size_t at, size_t step, size_t done) {
    std::memcpy(p + done, block->data.get() + at, step);
  });
  return read ? static_cast<ssize_t>(n) : -1;
}

// The C library's contract for a stream's write function: the bytes taken, 0 on an error, never
// less than nothing.  A short count is the stream's error; glibc counts what it is told was
// taken as gone from its buffer, so only bytes that are in the file or in a block of the cache
// are counted.
size_t CachedFile::Write(const char* p, size_t n) {
  if (append_) position_ = size_;
  if (n >= kDirectBytes) return writeDirect(p, n);
  size_t taken = 0;
  const bool written = walkBlocks(
      n,
      [this, p](Block* block, size_t at, size_t step, size_t done) {
        std::memcpy(block->data.get() + at, p + done, step);
        block->dirty = true;
        // The file grows as each piece lands, so a later failure leaves the size of what was written.
        size_ = std::max(size_, position_ + static_cast<int64_t>(step));
      },
      &taken);
  return written ? n : taken;
}

size_t CachedFile::writeDirect(const char* p, size_t n) {
  size_t taken = 0;
  if (!WriteAt(descriptor_, p, n, position_, &taken)) n = taken;
  // Cached blocks keep what the file now holds.
  const int64_t begin = position_;
  const int64_t end = position_ + static_cast<int64_t>(n);
  for (Block& block : blocks_) {
    if (block.index < 0) continue;
    const int64_t blockBegin = block.index * static_cast<int64_t>(kBlockBytes);
    const int64_t from = std::max(begin, blockBegin);
    const int64_t to = std::min(end, blockBegin + static_cast<int64_t>(kBlockBytes));
    if (from < to) {
      std::memcpy(block.data.get() + (from - blockBegin), p + (from - begin), static_cast<size_t>(to - from));
    }
  }
  position_ = end;
  size_ = std::max(size_, position_);
  return n;
}

int CachedFile::Seek(off64_t* offset, int whence) {
  int64_t base = 0;
  if (whence == SEEK_CUR) base = position_;
  if (whence == SEEK_END) base = size_;
  const int64_t target = base + static_cast<int64_t>(*offset);
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  position_ = target;
  *offset = static_cast<off64_t>(target);
  return 0;
}

bool CachedFile::writeRun(const std::vector<Block*>& run) {
  const int64_t begin = run.front()->index * static_cast<int64_t>(kBlockBytes);
  // The last block is written up to the file's end only.
  const int64_t end = std::min(size_, (run.back()->index + 1) * static_cast<int64_t>(kBlockBytes));
  if (end <= begin) return true;
  if (run.size() == 1) return WriteAt(descriptor_, run.front()->data.get(), static_cast<size_t>(end - begin), begin);
  std::vector<char> staging(run.size() * kBlockBytes);
  for (size_t i = 0; i < run.size(); ++i) std::memcpy(&staging[i * kBlockBytes], run[i]->data.get(), kBlockBytes);
  return WriteAt(descriptor_, staging.data(), static_cast<size_t>(end - begin), begin);
}

bool CachedFile::WriteBack() {
  std::vector<Block*> dirty;
  for (Block& block : blocks_) {
    if (block.dirty && block.index >= 0) dirty.push_back(&block);
  }
  std::sort(dirty.begin(), dirty.end(), [](const Block* a, const Block* b) { return a->index < b->index; });
  std::vector<Block*> run;
  for (Block* block : dirty) {
    if (!run.empty() && run.back()->index + 1 != block->index) {
      if (!writeRun(run)) return false;
      run.clear();
    }
    run.push_back(block);
  }
  if (!run.empty() && !writeRun(run)) return false;
  for (Block* block : dirty) block->dirty = false;
  return true;
}

bool CachedFile::Truncate(int64_t size) {
  const bool ok = WriteBack() && ::ftruncate(descriptor_, static_cast<off_t>(size)) == 0;
  // Blocks past the new end would hold the cut bytes.
  blocks_.clear();
  slots_.clear();
  lastBlock_ = nullptr;
  if (ok) size_ = size;
  return ok;
}

namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_map<std::FILE*, CachedFile*>& Registry() {
  static std::unordered_map<std::FILE*, CachedFile*> files;
  return files;
}

CachedFile* CacheOf(std::FILE* stream) {
  if (!stream) return nullptr;
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto found = Registry().find(stream);
  return found == Registry().end() ? nullptr : found->second;
}

ssize_t CookieRead(void* cookie, char* p, size_t n) { return static_cast<CachedFile*>(cookie)->Read(p, n); }

// Never negative: glibc would take -1 for a count and copy past the caller's bytes.
ssize_t CookieWrite(void* cookie, const char* p, size_t n) {
  return static_cast<ssize_t>(static_cast<CachedFile*>(cookie)->Write(p, n));
}

int CookieSeek(void* cookie, off64_t* offset, int whence) {
  return static_cast<CachedFile*>(cookie)->Seek(offset, whence);
}

int CookieClose(void* cookie) {
  CachedFile* file = static_cast<CachedFile*>(cookie);
  {
    std::lock_guard<std::mutex> hold(RegistryLock());
    Registry().erase(file->stream);
  }
  const bool written = file->WriteBack();
  const bool closed = ::close(file->Descriptor()) == 0;
  delete file;
  return written && closed ? 0 : -1;
}

}  // namespace

std::FILE* OverDescriptor(int descriptor, const char* mode) {
  struct stat st;
  if (descriptor < 0 || !mode || ::fstat(descriptor, &st) != 0) return nullptr;
  const int64_t size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  CachedFile* file = new CachedFile(descriptor, mode, size);
  cookie_io_functions_t functions = {&CookieRead, &CookieWrite, &CookieSeek, &CookieClose};
  std::FILE* stream = ::fopencookie(file, mode, functions);
  if (!stream) {
    delete file;
    return nullptr;
  }
  // A small buffer: the stream's buffer is refilled from the cache after every seek, and the
  // C library reads a stream of this kind through its buffer byte by byte when it has none.
  std::setvbuf(stream, nullptr, _IOFBF, kStreamBufferBytes);
  file->stream = stream;
  {
    std::lock_guard<std::mutex> hold(RegistryLock());
    Registry()[stream] = file;
  }
  return stream;
}

std::FILE* Open(const char* name, const char* mode) {
  if (!name) return nullptr;
  // The descriptor is opened for reading as well whatever the mode: a write into part of a
  // block reads the rest of the block first.  The stream's mode keeps what the caller may do.
  int flags = O_RDWR | O_CLOEXEC;
  std::string streamMode = "r+";
  if (mode) {
    const std::string text = mode;
    const bool update = text.find('+') != std::string::npos;
    switch (text[0]) {
      case 'r':
        if (!update) flags = O_RDONLY | O_CLOEXEC;
        streamMode = update ? "r+" : "r";
        break;
      case 'w':
        flags |= O_CREAT | O_TRUNC;
        streamMode = update ? "w+" : "w";
        break;
      case 'a':
        flags |= O_CREAT;
        streamMode = update ? "a+" : "a";
        break;
      default:
        return nullptr;
    }
    if (text.find('x') != std::string::npos) flags |= O_EXCL;
  }
  int descriptor = ::open(name, flags, 0666);
  // Without a mode a missing file is made.
  if (descriptor < 0 && !mode && errno == ENOENT) descriptor = ::open(name, flags | O_CREAT | O_EXCL, 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* stream = OverDescriptor(descriptor, streamMode.c_str());
  if (!stream) ::close(descriptor);
  return stream;
}

bool IsCached(std::FILE* stream) { return CacheOf(stream) != nullptr; }

CachedFile* DirectOf(std::FILE* stream) { return CacheOf(stream); }

bool ReadDirect(CachedFile* file, char* p, size_t n) {
  return file->CanRead() && file->Read(p, n) == static_cast<ssize_t>(n);
}

bool WriteDirect(CachedFile* file, const char* p, size_t n) { return file->CanWrite() && file->Write(p, n) == n; }

bool SeekDirect(CachedFile* file, int64_t offset, int whence) {
  off64_t target = static_cast<off64_t>(offset);
  return file->Seek(&target, whence) == 0;
}

int64_t PositionOf(CachedFile* file) { return file->Position(); }

bool WriteBack(std::FILE* stream) {
  CachedFile* file = CacheOf(stream);
  return !file || file->WriteBack();
}

int64_t Size(std::FILE* stream) {
  CachedFile* file = CacheOf(stream);
  return file ? file->Size() : -1;
}

bool Truncate(std::FILE* stream, int64_t size) {
  CachedFile* file = CacheOf(stream);
  return file && size >= 0 && file->Truncate(size);
}

}  // namespace rwcache
