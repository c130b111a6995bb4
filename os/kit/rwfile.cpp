// The kit file over the C library's streams; a file opened by name goes through the block
// cache's stream (rwfile_cache.h).
#include "os/kit/rwfile.h"

#include "os/kit/held_folders.h"

#include "os/kit/rwbyteorder.h"
#include "os/kit/rwfile_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// Moves bytes between callers and one of three stores: a C stream, a borrowed range of memory, or
// a growing buffer of the object's own. Typed calls that miss the quick memory paths end in
// readRaw or writeRaw, which check the error flag and the fault hook, then choose the store by
// memory_ and, for streams, by direct_. A failed transfer sets error_, and later non-empty
// transfers fail until it is cleared, so a caller can run a series and test once. The static
// folder helpers share no state with a file object.
RWFile::RWFile(const char* name, const char* mode) : name_(name ? name : "") {
  if (!name) return;
  file_ = rwcache::Open(name, mode);
  direct_ = rwcache::DirectOf(file_);
  if (file_) return;
  // What the cache cannot open (a file we may write but not read) is opened plainly.
  if (mode) {
    file_ = std::fopen(name, mode);
    return;
  }
  // Mode "wb+" empties an existing file, so it is tried only after opening for update has failed.
  file_ = std::fopen(name, "rb+");
  if (!file_) file_ = std::fopen(name, "wb+");
}

std::unique_ptr<RWFile> RWFile::OverStream(std::FILE* stream) {
  if (!stream) return nullptr;
  // A null name makes the constructor return early, leaving an object without a store for the
  // factory to fill in.
  std::unique_ptr<RWFile> file(new RWFile(nullptr));
  file->file_ = stream;
  return file;
}

std::unique_ptr<RWFile> RWFile::OverMemory(const void* data, size_t size) {
  std::unique_ptr<RWFile> file(new RWFile(nullptr));
  file->memory_ = Memory::reading;
  file->data_ = static_cast<const char*>(data);
  file->size_ = data ? size : 0;
  return file;
}

std::unique_ptr<RWFile> RWFile::IntoMemory() {
  std::unique_ptr<RWFile> file(new RWFile(nullptr));
  file->memory_ = Memory::writing;
  return file;
}

std::unique_ptr<RWFile> RWFile::CreateExclusive(const char* name) {
  if (!name) return nullptr;
  // Opened for reading too, for the cache; the stream only writes.
  const int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* stream = rwcache::OverDescriptor(fd, "w");
  // The same descriptor is used again here, which relies on OverDescriptor leaving it open when it
  // fails.
  if (!stream) stream = ::fdopen(fd, "wb");
  if (!stream) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<RWFile> file = OverStream(stream);
  file->direct_ = rwcache::DirectOf(stream);
  file->name_ = name;
  return file;
}

std::string RWFile::MakePrivateFolder(const char* parent, const char* prefix) {
  if (!parent || !*parent || !prefix) return std::string();
  std::string pattern = parent;
  // The separator is added only when missing: parent "/tmp" and prefix "kit" give
  // "/tmp/kitXXXXXX", and mkdtemp then overwrites the six X's in place.
  if (pattern.back() != '/') pattern += '/';
  pattern += prefix;
  pattern += "XXXXXX";
  // mkdtemp makes the folder exclusively with mode 0700 under a random name.
  if (!::mkdtemp(&pattern[0])) return std::string();
  return pattern;
}

// Set to -1 first, so that after a failure the caller can still pass the value to ReleaseFolder.
std::string RWFile::MakeHeldFolder(const char* parent, const char* prefix, int* lock) {
  *lock = -1;
  // Only a lost lock or a vanished folder leads to another attempt; when no folder can be made at
  // all, the loop ends at once.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string folder = MakePrivateFolder(parent, prefix);
    if (folder.empty()) return folder;
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    // A sweep that found the folder unlocked holds the lock while it removes it; once ours, a
    // folder still linked is ours to keep.
    if (held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0 && ::fstat(held, &st) == 0 && st.st_nlink > 0) {
      *lock = held;
      return folder;
    }
    // Closing also drops the lock if flock succeeded but a later test did not.
    if (held >= 0) ::close(held);
  }
  return std::string();
}

void RWFile::ReleaseFolder(int lock) {
  if (lock >= 0) ::close(lock);
}

void RWFile::RemoveAbandonedFolders(const char* parent, const char* prefix) {
  heldfolders::RemoveAbandoned(parent, prefix);
}

bool RWFile::RemoveEmptyFolder(const char* name) { return name && ::rmdir(name) == 0; }

bool RWFile::IsPrivateFolder(const char* name) { return heldfolders::IsPrivateFolder(name); }

RWFile::~RWFile() {
  // The result of closing is not passed on, so a caller that must know its bytes were written
  // calls Flush first.
  if (file_) std::fclose(file_);
}

bool RWFile::Exists(const char* name) {
  struct stat st;
  return name && ::stat(name, &st) == 0;
}

bool RWFile::Writable(const char* name) {
  if (!name) return false;
  if (::access(name, F_OK) == 0) return ::access(name, W_OK) == 0;
  const std::string path = name;
  const size_t cut = path.rfind('/');
  // The folder is cut from the path: "a.txt" gives ".", "/a.txt" gives "/", and "d/a.txt" gives
  // "d". Making a file there needs both write and search permission.
  const std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool RWFile::injectedFault(Operation operation) {
  if (!faultHook_ || !faultHook_(operation)) return false;
  error_ = true;
  return true;
}

// All n bytes are copied or none: with size 10 and position 7, a read of 4 fails and the position
// stays at 7. The position is compared with the size before the subtraction, which would otherwise
// wrap when a seek or a truncation left it past the end.
bool RWFile::readMemory(void* p, size_t n) {
  const char* data = memory_ == Memory::reading ? data_ : written_.data();
  const size_t size = memory_ == Memory::reading ? size_ : written_.size();
  // Past the end nothing is read, as a stream's short read: the value is zero and the file failed.
  if (position_ > size || size - position_ < n) {
    std::memset(p, 0, n);
    error_ = true;
    return false;
  }
  if (n) std::memcpy(p, data + position_, n);
  position_ += n;
  return true;
}

bool RWFile::writeMemory(const void* p, size_t n) {
  if (memory_ != Memory::writing) {
    error_ = true;
    return false;
  }
  if (n == 0) return true;
  if (position_ == written_.size()) {
    written_.append(static_cast<const char*>(p), n);
    position_ += n;
    return true;
  }
  // A write after a seek past the end fills the gap with zeros, as a file does.
  if (position_ > written_.size()) written_.resize(position_, '\0');
  // Only bytes that exist are replaced; the rest extend the buffer. With 10 bytes held, writing 5
  // at position 8 replaces 2 and leaves 13.
  const size_t overlap = std::min(n, written_.size() - position_);
  written_.replace(position_, overlap, static_cast<const char*>(p), n);
  position_ += n;
  return true;
}

bool RWFile::readRaw(void* p, size_t n) {
  // Objects restored from memory read many small values: this path is theirs.
  if (readHeld(p, n)) return true;
  // The error flag is tested before the hook, so a file that has already failed does not consult
  // it. Each failing path zeroes the caller's buffer, so a value whose result goes unchecked is
  // still defined.
  if (!isValid() || error_ || injectedFault(Operation::read)) {
    std::memset(p, 0, n);
    return false;
  }
  if (memory_ != Memory::none) return readMemory(p, n);
  if (direct_ ? !rwcache::ReadDirect(direct_, static_cast<char*>(p), n) : std::fread(p, 1, n, file_) != n) {
    std::memset(p, 0, n);
    error_ = true;
    return false;
  }
  return true;
}

bool RWFile::writeRaw(const void* p, size_t n) {
  if (appendsInMemory()) {
    written_.append(static_cast<const char*>(p), n);
    position_ += n;
    return true;
  }
  if (!isValid() || error_ || injectedFault(Operation::write)) return false;
  if (memory_ != Memory::none) return writeMemory(p, n);
  if (n &&
      (direct_ ? !rwcache::WriteDirect(direct_, static_cast<const char*>(p), n) : std::fwrite(p, 1, n, file_) != n)) {
    error_ = true;
    return false;
  }
  return true;
}

bool RWFile::Read(float& v) {
  uint32_t bits;
  bool ok = Read(bits);
  // Copying the bits avoids an aliasing cast; after a failed read they are zero, so v becomes 0.0.
  std::memcpy(&v, &bits, 4);
  return ok;
}

bool RWFile::Read(char* p, size_t n) { return n == 0 || readRaw(p, n); }

bool RWFile::Read(std::string& s) {
  uint32_t length;
  s.clear();
  if (!Read(length)) return false;
  // Read in pieces: a damaged length must not allocate more than the file holds.
  size_t left = length;
  while (left > 0) {
    // A length of 150000 is read as 65536, 65536 and 18928 bytes; a failed piece discards the
    // whole string.
    size_t step = left < 65536 ? left : 65536;
    size_t at = s.size();
    s.resize(at + step);
    if (!readRaw(&s[at], step)) {
      s.clear();
      return false;
    }
    left -= step;
  }
  return true;
}

bool RWFile::Write(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return Write(bits);
}

bool RWFile::Write(const char* p, size_t n) { return writeRaw(p, n); }

bool RWFile::Write(const std::string& s) {
  // A size that does not fit in 32 bits is refused before anything is written, since a wrapped
  // length would misplace every later read.
  if (static_cast<uint32_t>(s.size()) != s.size()) {
    error_ = true;
    return false;
  }
  return Write(static_cast<uint32_t>(s.size())) && writeRaw(s.data(), s.size());
}

bool RWFile::Flush() {
  if (memory_ != Memory::none) return !injectedFault(Operation::flush) && !error_;
  if (!file_ || injectedFault(Operation::flush)) return false;
  // Bytes in the stream's buffer must move down before the cache is written back, or the last ones
  // would be missed. The answer covers this flush alone; earlier stream failures show in Error().
  if (std::fflush(file_) == 0 && rwcache::WriteBack(file_)) return true;
  error_ = true;
  return false;
}

bool RWFile::SeekTo(long offset) {
  if (memory_ != Memory::none) {
    if (injectedFault(Operation::seek)) return false;
    // Over 10 bytes being read, offset 10 is accepted and 11 fails; a file being written accepts
    // both. A successful seek does not clear an earlier error.
    const size_t size = memory_ == Memory::reading ? size_ : written_.size();
    // Memory that is only read ends where its bytes end; written memory grows on writing.
    if (offset >= 0 && (memory_ == Memory::writing || static_cast<size_t>(offset) <= size)) {
      position_ = static_cast<size_t>(offset);
      return true;
    }
    error_ = true;
    return false;
  }
  if (!file_ || injectedFault(Operation::seek)) return false;
  if (offset >= 0 &&
      (direct_ ? rwcache::SeekDirect(direct_, offset, SEEK_SET) : std::fseek(file_, offset, SEEK_SET) == 0)) {
    return true;
  }
  error_ = true;
  return false;
}

bool RWFile::SeekToEnd() {
  if (memory_ != Memory::none) {
    if (injectedFault(Operation::seek)) return false;
    position_ = memory_ == Memory::reading ? size_ : written_.size();
    return true;
  }
  if (!file_ || injectedFault(Operation::seek)) return false;
  if (direct_ ? rwcache::SeekDirect(direct_, 0, SEEK_END) : std::fseek(file_, 0, SEEK_END) == 0) return true;
  error_ = true;
  return false;
}

long RWFile::CurOffset() {
  if (memory_ != Memory::none) return static_cast<long>(position_);
  if (direct_) return static_cast<long>(rwcache::PositionOf(direct_));
  return file_ ? std::ftell(file_) : -1;
}

bool RWFile::IsEmpty() {
  if (memory_ != Memory::none) return (memory_ == Memory::reading ? size_ : written_.size()) == 0;
  if (!file_) return true;
  struct stat st;
  // Flushed first so that bytes still in the stream's buffer count towards the size.
  std::fflush(file_);
  const int64_t cachedSize = rwcache::Size(file_);
  // A negative size means the cache has no answer, and the descriptor is asked instead.
  if (cachedSize >= 0) return cachedSize == 0;
  return ::fstat(fileno(file_), &st) != 0 || st.st_size == 0;
}

namespace {

// Sets the size of the stream's file; the stream's buffer is flushed first.
bool SetFileSize(std::FILE* file, long size) {
  // Bytes left in the buffer could be written after the resize and lengthen the file again.
  if (std::fflush(file) != 0) return false;
  if (rwcache::IsCached(file)) return rwcache::Truncate(file, size);
  return ::ftruncate(fileno(file), size) == 0;
}

}  // namespace

bool RWFile::Truncate(long size) {
  if (memory_ == Memory::writing && size >= 0) {
    // The position stays where it was: cutting 10 bytes to 4 with the position at 10, then writing
    // 2, fills the gap with zeros and leaves 12.
    written_.resize(static_cast<size_t>(size), '\0');
    return true;
  }
  if (!file_ || size < 0 || !SetFileSize(file_, size)) {
    error_ = true;
    return false;
  }
  return true;
}

bool RWFile::Erase() {
  if (memory_ == Memory::writing) {
    written_.clear();
    position_ = 0;
    return true;
  }
  // Unlike Truncate, this rewinds to the start, and a failure is told by the answer alone, without
  // setting error_.
  if (!file_ || !SetFileSize(file_, 0)) return false;
  return direct_ ? rwcache::SeekDirect(direct_, 0, SEEK_SET) : std::fseek(file_, 0, SEEK_SET) == 0;
}
