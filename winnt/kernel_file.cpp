// Open handles are records in a table; the service table holds the POSIX calls.
#include "winnt/kernel_file.h"

#include "winnt/kernel_debug.h"
#include "winnt/kernel_open.h"
#include "winnt/kernel_path.h"
#include "winnt/kernel_start.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

namespace kmrt {
namespace {

// Opens, reads, writes, seeks, measures, closes and deletes host files behind opaque handles. Each
// file operation first copies the service table under serviceLock and fails if it is empty;
// KMFileServicesResolve fills the table and KMFileServicesRelease empties it. A handle is the
// address of an OpenFile record owned by the map in Handles(), and it is looked up there rather
// than dereferenced. Neither lock is held during a POSIX call.
constexpr long kPositionLimit = 0x7FFFFFFF;

struct FileServices {
  int (*open)(const char*, int, ...);
  int (*close)(int);
  ssize_t (*read)(int, void*, size_t);
  ssize_t (*write)(int, const void*, size_t);
  off_t (*lseek)(int, off_t, int);
  int (*fstat)(int, struct stat*);
  int (*unlink)(const char*);
  int (*flock)(int, int);
};

std::mutex serviceLock;
FileServices services{};

// Hands out a copy, so a release in the middle of an operation cannot null a pointer about to be
// called. Testing open alone is enough because all entries are set and cleared together.
bool Services(FileServices& out) {
  std::lock_guard<std::mutex> guard(serviceLock);
  out = services;
  return out.open != nullptr;
}

struct OpenFile {
  int fd;
  std::string path;
  bool deleteOnClose;
};

struct HandleTable {
  std::mutex lock;
  std::map<HANDLE, std::unique_ptr<OpenFile>> files;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

// Answers -1 for a null, unknown or already closed handle, which callers catch as fd < 0.
int Descriptor(HANDLE file) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.files.find(file);
  return found == table.files.end() ? -1 : found->second->fd;
}

// The create disposition as POSIX flags: open, open-if, overwrite, overwrite-if or create.
int Disposition(int flags) {
  bool create = flags & KM_O_CREAT, truncate = flags & KM_O_TRUNC, exclusive = flags & KM_O_EXCL;
  int posix = 0;
  if (create) posix |= exclusive ? O_CREAT | O_EXCL : O_CREAT;
  // An exclusive create either makes a new, empty file or fails, so there is nothing to truncate.
  if (truncate && !(create && exclusive)) posix |= O_TRUNC;
  return posix;
}

HANDLE OpenPath(const std::string& path, int flags, int sharing, int permission) {
  FileServices calls;
  if (!Services(calls) || path.empty()) return nullptr;
  int access = flags & KM_O_ACCESS_MASK;
  // Access values 0, 1 and 2 are read, write and both; 3 names no mode.
  if (access == 3) return nullptr;
  if (sharing == 0) sharing = KM_SH_DENYNO;
  if (sharing != KM_SH_DENYRW && sharing != KM_SH_DENYWR && sharing != KM_SH_DENYRD && sharing != KM_SH_DENYNO)
    return nullptr;
  int posix = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  posix |= Disposition(flags) | O_CLOEXEC;
  if (flags & KM_O_APPEND) posix |= O_APPEND;
  // A file created without the writable permission bit is read-only.
  mode_t mode = ((flags & KM_O_CREAT) && !(permission & KM_S_IWRITE)) ? 0444 : 0644;
  int fd = calls.open(path.c_str(), posix, mode);
  if (fd < 0) return nullptr;
  struct stat info;
  // Only KM_SH_DENYRW locks exclusively; the other three modes all take the shared lock. LOCK_NB
  // makes a conflicting lock fail the open at once instead of waiting.
  int lockMode = sharing == KM_SH_DENYRW ? LOCK_EX : LOCK_SH;
  if (calls.fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || calls.flock(fd, lockMode | LOCK_NB) != 0) {
    calls.close(fd);
    return nullptr;
  }
  auto record = std::make_unique<OpenFile>(OpenFile{fd, path, (flags & KM_O_TEMPORARY) != 0});
  // Taken before the move empties record; the heap address stays the same once the map owns it.
  HANDLE handle = record.get();
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> guard(table.lock);
  table.files[handle] = std::move(record);
  return handle;
}

// Lets through 0 to 0x7FFFFFFE; a failed lseek's -1 and larger values both become -1.
long Limited(off_t value) { return (value < 0 || value >= kPositionLimit) ? -1 : static_cast<long>(value); }

int DeletePath(const std::string& path) {
  FileServices calls;
  if (!Services(calls) || path.empty()) return -1;
  return calls.unlink(path.c_str()) == 0 ? 0 : -1;
}

void StartFileServices() {
  KMFileServicesResolve();
  atexit(&KMFileServicesRelease);
}
RuntimeInitialiser fileServicesInitialiser(&StartFileServices);

}  // namespace

HANDLE KMFileOpen(const char* name, int flags, int sharing, int permission) {
  std::u16string wide = WidenFileName(name);
  return OpenPath(HostFileName(wide.c_str()), flags, sharing, permission);
}

HANDLE KMFileOpenW(const char16_t* name, int flags, int sharing, int permission) {
  return OpenPath(HostFileName(name), flags, sharing, permission);
}

int KMFileClose(HANDLE file) {
  std::unique_ptr<OpenFile> record;
  {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.files.find(file);
    if (found == table.files.end()) return -1;
    // The record leaves the table before its descriptor is closed, so a second close of the handle
    // finds nothing and answers -1. Being a local owner, it is freed on every return.
    record = std::move(found->second);
    table.files.erase(found);
  }
  FileServices calls;
  if (!Services(calls)) {
    // The services are gone; the descriptor is still released so it does not leak.
    ::close(record->fd);
    return -1;
  }
  // POSIX lets an open file lose its name; its data goes with the last reference. The result does
  // not affect the answer.
  if (record->deleteOnClose) calls.unlink(record->path.c_str());
  return calls.close(record->fd) == 0 ? 0 : -1;
}

int KMFileRead(HANDLE file, void* buffer, unsigned count) {
  FileServices calls;
  int fd = Descriptor(file);
  if (!Services(calls) || fd < 0 || (!buffer && count)) return -1;
  // Keeps the byte count within the int answered: a request for 0x80000000 bytes reads 0x7FFFFFFF
  // at most.
  if (count > kPositionLimit) count = kPositionLimit;
  ssize_t n;
  // Only an interrupted call is repeated. A short read is answered as it is, and 0 means end of
  // file.
  do n = calls.read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<int>(n);
}

int KMFileWrite(HANDLE file, const void* buffer, unsigned count) {
  FileServices calls;
  int fd = Descriptor(file);
  if (!Services(calls) || fd < 0 || (!buffer && count)) return -1;
  if (count > kPositionLimit) count = kPositionLimit;
  const char* bytes = static_cast<const char*>(buffer);
  unsigned done = 0;
  while (done < count) {
    ssize_t n = calls.write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // If 4 of 10 bytes went out before an error, the answer is 4, not -1, so callers must compare
    // it with count.
    if (n <= 0) return done ? static_cast<int>(done) : -1;
    done += static_cast<unsigned>(n);
  }
  return static_cast<int>(done);
}

long KMFileSeek(HANDLE file, long offset, int whence) {
  FileServices calls;
  int fd = Descriptor(file);
  if (!Services(calls) || fd < 0) return -1;
  int posixWhence = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
  if (posixWhence < 0) return -1;
  off_t current = calls.lseek(fd, 0, SEEK_CUR);
  off_t target = calls.lseek(fd, offset, posixWhence);
  // Seeking to the end of a 3 GB file succeeds in lseek but passes the limit, so the position is
  // put back and -1 answered.
  if (target < 0 || target >= kPositionLimit) {
    // Leave the position where it was when the new one cannot be reported.
    if (current >= 0) calls.lseek(fd, current, SEEK_SET);
    return -1;
  }
  return static_cast<long>(target);
}

long KMFileSize(HANDLE file) {
  FileServices calls;
  int fd = Descriptor(file);
  struct stat info;
  // fstat gives the size without moving the file position, which a seek to the end would.
  if (!Services(calls) || fd < 0 || calls.fstat(fd, &info) != 0) return -1;
  return Limited(info.st_size);
}

long KMFileTell(HANDLE file) {
  FileServices calls;
  int fd = Descriptor(file);
  if (!Services(calls) || fd < 0) return -1;
  return Limited(calls.lseek(fd, 0, SEEK_CUR));
}

int KMFileDelete(const char* name) {
  std::u16string wide = WidenFileName(name);
  std::string path = HostFileName(wide.c_str());
  DebugPrint("***** IN KMFileDelete(ANSI) *****\n");
  // A null name is printed as empty, since %s needs a valid string.
  DebugPrint("filename ='%s'\n", name ? name : "");
  DebugPrint("unicode ='%s'\n", path.c_str());
  return DeletePath(path);
}

int KMFileDeleteW(const char16_t* name) { return DeletePath(HostFileName(name)); }

void KMFileServicesResolve() {
  std::lock_guard<std::mutex> guard(serviceLock);
  services = FileServices{&::open, &::close, &::read, &::write, &::lseek, &::fstat, &::unlink, &::flock};
}

// Operations that already copied the table can finish; later ones fail, though KMFileClose still
// closes its descriptor.
void KMFileServicesRelease() {
  std::lock_guard<std::mutex> guard(serviceLock);
  services = FileServices{};
}

bool KMFileServicesAvailable() {
  FileServices calls;
  return Services(calls);
}

}  // namespace kmrt
