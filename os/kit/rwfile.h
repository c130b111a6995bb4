// The kit file: a binary file of typed little-endian values, with an error flag.
#pragma once

#include "os/kit/rwbyteorder.h"
#include "os/kit/rwdefs.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

struct RWSaveTable;
struct RWRestoreTable;
namespace rwcache {
class CachedFile;
}

class RWFile {
 public:
  // The operations a fault hook can fail.
  enum class Operation { read, write, seek, flush };
  // Asked before each operation; answering true fails it as a full or broken disk would.
  typedef std::function<bool(Operation)> FaultHook;

  // Opens the file with a C mode ("rb", "wb", "rb+", "wb+"); without a mode an existing file
  // is opened for update and a missing one is created.
  explicit RWFile(const char* name, const char* mode = nullptr);
  ~RWFile();
  // A kit file over an open C stream, which it closes: memory streams (open_memstream,
  // fmemopen) give the kit-file form of objects in memory.  Null for a null stream.
  static std::unique_ptr<RWFile> OverStream(std::FILE* stream);
  // A kit file that reads the `size` bytes at `data`, which must outlive it.  Objects restored
  // from memory this way cost no C library call and lock for every value read.
  static std::unique_ptr<RWFile> OverMemory(const void* data, size_t size);
  // Points a file made by OverMemory at other bytes, read from their start, its error cleared:
  // a reader kept for item after item.
  void ReadOver(const void* data, size_t size) {
    data_ = static_cast<const char*>(data);
    size_ = data ? size : 0;
    position_ = 0;
    error_ = false;
  }
  // A kit file that writes into memory (a buffer of its own, given by Bytes()), for the
  // kit-file form of objects without a C stream.
  static std::unique_ptr<RWFile> IntoMemory();
  // A new file for writing, readable and writable by its owner only, made exclusively and
  // never through a link: null when the name exists (as a file, a folder or a link) or the file
  // cannot be made.  For files whose names others can predict.
  static std::unique_ptr<RWFile> CreateExclusive(const char* name);
  // A new folder inside `parent` that only its owner may enter (mode 0700), made exclusively
  // under a name of `prefix` and six characters nobody can guess; empty when it cannot be made.
  // For files that must not lie open to others in a shared temporary folder.
  static std::string MakePrivateFolder(const char* parent, const char* prefix);
  // The same, held: *lock is a descriptor of the folder with a lock (flock) on it, which tells
  // other processes the folder is in use until it is closed (ReleaseFolder).  A folder that
  // another process's sweep (RemoveAbandonedFolders) took between its making and its lock is
  // made anew.
  static std::string MakeHeldFolder(const char* parent, const char* prefix, int* lock);
  // Closes a held folder's lock; -1 is no lock.
  static void ReleaseFolder(int lock);
  // Removes the folders "<prefix>XXXXXX" in `parent` that are ours and that nobody holds, with the
  // files in them: what a process killed while it held files there left behind.
  static void RemoveAbandonedFolders(const char* parent, const char* prefix);
  // Removes a folder that holds nothing; false when it is not empty, not a folder or missing.
  static bool RemoveEmptyFolder(const char* name);
  // True when the name is a folder (not a link to one) owned by us that only we may enter.
  static bool IsPrivateFolder(const char* name);
  RWFile(const RWFile&) = delete;
  RWFile& operator=(const RWFile&) = delete;

  bool isValid() const { return file_ != nullptr || memory_ != Memory::none; }
  // True once a read, write, seek or flush failed (or the file could not be opened).
  bool Error() const { return error_ || !isValid(); }
  // For a file made by IntoMemory: room for this many bytes, so that a long save is not copied
  // as it grows.  Nothing for other files.
  void Reserve(size_t size) {
    if (memory_ == Memory::writing) written_.reserve(size);
  }
  // For a file made by OverMemory: the bytes left to read, so that a reader may take a long run
  // in one piece.  0 for other files.
  size_t MemoryLeft() const { return memory_ == Memory::reading && position_ < size_ ? size_ - position_ : 0; }
  // What a file made by IntoMemory holds; empty for other files.
  const std::string& Bytes() const { return written_; }
  // Empties a file made by IntoMemory and keeps its room, for the next save into it.
  void ClearBytes() {
    written_.clear();
    position_ = 0;
  }
  // Hands those bytes over, leaving the file empty.
  std::string TakeBytes() {
    std::string bytes = std::move(written_);
    written_.clear();
    position_ = 0;
    return bytes;
  }
  void ClearErr() { error_ = false; }
  // Marks the file failed (a framing error found by a reader).
  void SetError() { error_ = true; }
  const char* GetName() const { return name_.c_str(); }
  static bool Exists(const char* name);
  // Whether the file could be written: an existing file writable by us, or a missing one's
  // folder open for new files.  Asks without opening, so nothing is created or emptied.
  static bool Writable(const char* name);

  // The small values come straight from a file in memory (a restore reads thousands of them, a
  // dozen for each object), and through readRaw otherwise, which also fails a short read.
  bool Read(char& v) { return readSmall(&v, 1); }
  bool Read(unsigned char& v) { return readSmall(&v, 1); }
  bool Read(int16_t& v) {
    uint16_t u;
    const bool ok = Read(u);
    v = static_cast<int16_t>(u);
    return ok;
  }
  bool Read(uint16_t& v) {
    uint8_t b[2];
    const bool ok = readSmall(b, 2);
    v = byteorder::LoadLittle16(b);
    return ok;
  }
  bool Read(int32_t& v) {
    uint32_t u;
    const bool ok = Read(u);
    v = static_cast<int32_t>(u);
    return ok;
  }
  bool Read(uint32_t& v) {
    uint8_t b[4];
    const bool ok = readSmall(b, 4);
    v = byteorder::LoadLittle32(b);
    return ok;
  }
  bool Read(float& v);
  bool Read(char* p, size_t n);
  // A string as a 32-bit length and its bytes.
  bool Read(std::string& s);

  // The small values go straight to the end of a file in memory (a save writes thousands of
  // them), and through writeRaw otherwise.
  bool Write(char v) { return writeSmall(static_cast<uint32_t>(static_cast<uint8_t>(v)), 1); }
  bool Write(unsigned char v) { return writeSmall(v, 1); }
  bool Write(int16_t v) { return writeSmall(static_cast<uint16_t>(v), 2); }
  bool Write(uint16_t v) { return writeSmall(v, 2); }
  bool Write(int32_t v) { return writeSmall(static_cast<uint32_t>(v), 4); }
  bool Write(uint32_t v) { return writeSmall(v, 4); }
  bool Write(float v);
  bool Write(const char* p, size_t n);
  bool Write(const std::string& s);

  bool Flush();
  bool SeekTo(long offset);
  bool SeekToBegin() { return SeekTo(0); }
  bool SeekToEnd();
  long CurOffset();
  bool IsEmpty();
  // Truncates the file to nothing.
  bool Erase();
  // Sets the file's size: the rest cut off, or zeros added.
  bool Truncate(long size);
  // Installs the hook that injects faults (tests of error paths); an empty hook removes it.
  void SetFaultHook(FaultHook hook) { faultHook_ = std::move(hook); }

  RWSaveTable* saveTable = nullptr;
  RWRestoreTable* restoreTable = nullptr;

 private:
  bool readRaw(void* p, size_t n);
  // The quick way of a read from a file in memory that holds all `n` bytes, in good health and
  // without a fault hook: copied and true.  False, with nothing done, otherwise.
  bool readHeld(void* p, size_t n) {
    if (memory_ != Memory::reading || error_ || faultHook_ || n > size_ - position_) return false;
    if (n) std::memcpy(p, data_ + position_, n);
    position_ += n;
    return true;
  }
  // A value of at most four bytes: copied here when a file in memory holds all of it, else read by
  // readRaw (which answers zeros and fails the file when the bytes are not there).
  bool readSmall(void* p, size_t n) { return readHeld(p, n) || readRaw(p, n); }
  bool writeRaw(const void* p, size_t n);
  // Whether a write goes straight to the end of a file in memory, in good health and without a
  // fault hook (the quick way of writeRaw and writeSmall).
  bool appendsInMemory() const {
    return memory_ == Memory::writing && !error_ && !faultHook_ && position_ == written_.size();
  }
  // The low `size` bytes of the value, little-endian.
  bool writeSmall(uint32_t value, size_t size) {
    if (appendsInMemory()) {
      for (size_t i = 0; i < size; ++i) written_.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
      position_ += size;
      return true;
    }
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value & 0xFFu), static_cast<unsigned char>((value >> 8) & 0xFFu),
        static_cast<unsigned char>((value >> 16) & 0xFFu), static_cast<unsigned char>((value >> 24) & 0xFFu)};
    return writeRaw(bytes, size);
  }
  // True when the hook fails the operation; the failure sets the error flag.
  bool injectedFault(Operation operation);
  // A file in memory: read from `data_`, or written into `written_`; `position_` is the
  // offset of the next read or write.
  enum class Memory { none, reading, writing };
  bool readMemory(void* p, size_t n);
  bool writeMemory(const void* p, size_t n);
  std::FILE* file_ = nullptr;
  // The block cache under file_ when it is a stream of the cache: read, written and moved
  // directly (rwfile_cache.h).
  rwcache::CachedFile* direct_ = nullptr;
  Memory memory_ = Memory::none;
  const char* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  std::string written_;
  FaultHook faultHook_;
  std::string name_;
  bool error_ = false;
};

template <class T>
RWFile& operator<<(RWFile& f, const T& v) {
  f.Write(v);
  return f;
}

template <class T>
RWFile& operator>>(RWFile& f, T& v) {
  f.Read(v);
  return f;
}
