// Atomic replacement of store files over POSIX calls.
#include "os/spooler/spool_store.h"

#include "os/win32k/utf.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

namespace {

// Reads and replaces printer store files, and keeps decoded copies in a process-wide cache.
// Snapshot opens the file, compares its identity with the cached one and decodes only when they
// differ; Read copies a snapshot into the caller's object. Update holds the file lock while it
// reads, applies the caller's change and has Commit write the result. Cache entries are refreshed
// by the next Snapshot, not by Commit. A process-wide hook, held in an atomic, is called between
// the steps of a commit.
std::atomic<SpoolStore::CommitHook>& Hook() {
  static std::atomic<SpoolStore::CommitHook> hook{nullptr};
  return hook;
}

void Stage(const char* name) {
  // Loaded once, so a concurrent SetCommitHook cannot clear the pointer between the test and the
  // call.
  SpoolStore::CommitHook hook = Hook().load();
  if (hook) hook(name);
}

DWORD ErrnoToWin32(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Holds the exclusive lock of a store for one read-modify-write.
class StoreLock {
 public:
  explicit StoreLock(const std::string& path) {
    // The lock needs its own file because a commit replaces the store's inode, and a lock on the
    // old inode would not stop a process that opens the new one.
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      error_ = ErrnoToWin32(errno);
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      // A signal can interrupt the wait without the lock being granted, so try again.
      if (errno == EINTR) continue;
      error_ = ErrnoToWin32(errno);
      return;
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  DWORD Error() const { return error_; }

 private:
  int fd_ = -1;
  DWORD error_ = ERROR_SUCCESS;
};

// A decoded store and the identity of the file it came from.  A commit renames a new file
// over the store, which changes the inode, so a matching identity means unchanged contents.
struct CachedStore {
  dev_t device;
  ino_t inode;
  off_t size;
  struct timespec modified;
  struct timespec changed;
  std::shared_ptr<const StoreContents> contents;
};

struct StoreCache {
  std::mutex lock;
  std::map<std::string, CachedStore> stores;
};

StoreCache& Cache() {
  static StoreCache cache;
  return cache;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Inode numbers can be reused after a file is deleted, so size and both timestamps must match as
// well.
bool SameFile(const CachedStore& cached, const struct stat& info) {
  return cached.device == info.st_dev && cached.inode == info.st_ino && cached.size == info.st_size &&
         SameTime(cached.modified, info.st_mtim) && SameTime(cached.changed, info.st_ctim);
}

// write may accept only part of the data, so the loop moves on by what was taken until nothing is
// left.
bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

SpoolStore::CommitHook SpoolStore::SetCommitHook(CommitHook hook) { return Hook().exchange(hook); }

DWORD SpoolStore::Read(StoreContents& out) const {
  std::shared_ptr<const StoreContents> snapshot;
  DWORD status = Snapshot(snapshot);
  // The copy lets the caller change its contents without touching the shared snapshot.
  out = status == ERROR_SUCCESS ? *snapshot : StoreContents();
  return status;
}

DWORD SpoolStore::Snapshot(std::shared_ptr<const StoreContents>& out) const {
  out.reset();
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file counts as an empty store. If other errors did too, Update could replace
    // a store it had merely failed to read.
    if (errno != ENOENT) return ErrnoToWin32(errno);
    out = std::make_shared<const StoreContents>();
    return ERROR_SUCCESS;
  }
  struct stat info;
  // Taken from the open descriptor, so the identity belongs to the file being read even if a
  // commit renames a new one into place meanwhile.
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    return ErrnoToWin32(error);
  }
  {
    StoreCache& cache = Cache();
    // Held only for the lookup. Reading and decoding run unlocked, so two threads may both decode
    // the same file, and the later one sets the entry.
    std::lock_guard<std::mutex> guard(cache.lock);
    auto found = cache.stores.find(path_);
    if (found != cache.stores.end() && SameFile(found->second, info)) {
      out = found->second.contents;
      ::close(fd);
      return ERROR_SUCCESS;
    }
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  uint8_t buffer[65536];
  DWORD status = ERROR_SUCCESS;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = ErrnoToWin32(errno);
      break;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  if (status != ERROR_SUCCESS) return status;
  auto contents = std::make_shared<StoreContents>();
  status = DecodeStore(bytes.data(), bytes.size(), *contents);
  if (status != ERROR_SUCCESS) return status;
  out = contents;
  StoreCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  // Replaces any older entry; snapshots already handed out live on through their shared_ptr.
  cache.stores[path_] = CachedStore{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim, out};
  return ERROR_SUCCESS;
}

DWORD SpoolStore::Update(const std::function<DWORD(StoreContents&)>& change) {
  // Held until return, so no other Update can slip in between the read and the commit. `change`
  // must not call Update on the same store: the second lock would wait for the first forever.
  StoreLock lock(path_);
  if (lock.Error() != ERROR_SUCCESS) return lock.Error();
  StoreContents contents;
  DWORD status = Read(contents);
  if (status != ERROR_SUCCESS) return status;
  status = change(contents);
  if (status != ERROR_SUCCESS) return status;
  return Commit(contents);
}

DWORD SpoolStore::Commit(const StoreContents& contents) const {
  std::vector<uint8_t> bytes = EncodeStore(contents);
  // Only the lock holder writes the temporary file, so one fixed name is enough; a file left
  // by a crash is simply overwritten.
  std::string temp = path_ + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoToWin32(errno);
  // The data must reach the disk before the rename, or a crash could leave the store's name on an
  // incomplete file.
  bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // Saved at once because close and unlink may overwrite errno.
  int error = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return ErrnoToWin32(error);
  }
  Stage("temp-written");
  if (::rename(temp.c_str(), path_.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    return ErrnoToWin32(error);
  }
  Stage("renamed");
  // The rename is durable only once the folder's entry is on disk.
  int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new store is already in place, so failing to open the folder does not fail the commit.
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return ERROR_SUCCESS;
}

// Works on UTF-8 bytes, so one character may give several escapes. "A B/1" becomes
// "A%20B%2F1.trvstore", and "%" itself becomes "%25", which keeps escaped and literal text apart.
std::string StoreFileName(const std::u16string& printerName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string utf8 = Utf16ToUtf8(printerName);
  std::string name;
  for (unsigned char c : utf8) {
    bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (plain) {
      name.push_back(static_cast<char>(c));
      continue;
    }
    name.push_back('%');
    // High four bits first: '/' is 0x2F and gives "2", then "F".
    name.push_back(kHex[c >> 4]);
    name.push_back(kHex[c & 0xF]);
  }
  // A name of dots alone would name the folder or its parent.
  if (name.find_first_not_of('.') == std::string::npos) name = "%2E" + name;
  // An empty name also passes the dots test and becomes "%2E", while ".." becomes "%2E..".
  return name + ".trvstore";
}
