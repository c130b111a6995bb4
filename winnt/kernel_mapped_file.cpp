// A writable file grows its view 4096 bytes beyond each write that overruns it, and is cut
// back to its data length when closed.
#include "winnt/kernel_mapped_file.h"

#include "os/win32k/eng_image.h"
#include "os/win32k/eng_semaphore.h"
#include "winnt/kernel_open.h"
#include "winnt/kernel_path.h"

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace kmrt {

constexpr uint16_t kModeWritable = 0x4;
constexpr uint16_t kModeAppend = 0x10;
constexpr size_t kGrowth = 4096;
// Checked in Remap before the size is cast to ULONG, so a larger size fails instead of being
// narrowed.
constexpr size_t kMaximumSize = 0xFFFFFFFFu;

// State of one open file, guarded by lock. While a view is mapped, logicalSize never exceeds
// mappedSize; in a writable file the bytes between them are spare room, not data.
struct KMMappedFile {
  uint16_t mode = 0;
  // -1 means no view is mapped; read, write and seek then fail.
  long position = -1;
  uint8_t* view = nullptr;
  size_t logicalSize = 0;
  size_t mappedSize = 0;
  HSEMAPHORE lock = nullptr;
  HANDLE module = nullptr;
  // Kept for the file's whole life, because remapping, cutting and unlinking all work by name.
  std::u16string path;
  bool deleteOnClose = false;
};

namespace {

// Holds the file's lock for a scope. The scope must end before the semaphore and the file are
// deleted, since the destructor still releases the lock.
class Hold {
 public:
  explicit Hold(KMMappedFile* file) : lock_(file->lock) { EngAcquireSemaphore(lock_); }
  ~Hold() { EngReleaseSemaphore(lock_); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  HSEMAPHORE lock_;
};

bool Writable(const KMMappedFile* file) { return file->mode & kModeWritable; }

// Takes over the module: it is stored in the file on success and freed here when it cannot be
// mapped, so callers never free it after a false.
bool MapModule(KMMappedFile* file, HANDLE module) {
  if (!module) return false;
  ULONG size = 0;
  void* view = EngMapModule(module, &size);
  if (!view) {
    EngFreeModule(module);
    return false;
  }
  file->module = module;
  file->view = static_cast<uint8_t*>(view);
  file->mappedSize = size;
  return true;
}

// Frees the view; a writable file is cut to its data length.  False when the cut failed.
bool CloseView(KMMappedFile* file) {
  bool sized = true;
  if (file->module) {
    // The view goes before the cut, so no mapping spans the bytes that truncate removes. With 4200
    // bytes of data in an 8296-byte view, the file ends up 4200 bytes long.
    EngFreeModule(file->module);
    if (Writable(file))
      sized = ::truncate(HostFileName(file->path.c_str()).c_str(), static_cast<off_t>(file->logicalSize)) == 0;
  }
  file->module = nullptr;
  file->view = nullptr;
  file->mappedSize = 0;
  file->position = -1;
  return sized;
}

// Closes the view and loads the file again at the new size, so any earlier view pointer is stale
// afterwards. An oversized request leaves the file usable; a later failure leaves position at -1.
bool Remap(KMMappedFile* file, size_t size) {
  if (size > kMaximumSize) return false;
  long position = file->position;
  size_t logical = file->logicalSize;
  CloseView(file);
  if (MapModule(file, EngLoadModuleForWrite(&file->path[0], static_cast<ULONG>(size))) && file->mappedSize == size) {
    file->position = position;
    file->logicalSize = logical;
    return true;
  }
  if (file->module) EngFreeModule(file->module);
  file->module = nullptr;
  file->view = nullptr;
  file->mappedSize = 0;
  return false;
}

bool Exists(const std::u16string& path) {
  struct stat info;
  return ::stat(HostFileName(path.c_str()).c_str(), &info) == 0;
}

}  // namespace

KMMappedFile* KMMapFileOpen(const char16_t* path, int flags, int permission) {
  int access = flags & KM_O_ACCESS_MASK;
  if (!path || access == 3) return nullptr;
  bool create = flags & KM_O_CREAT, truncate = flags & KM_O_TRUNC, exclusive = flags & KM_O_EXCL;
  // When creating, the permission decides whether the file is writable and the access bits are
  // ignored.
  bool writable = create ? (permission & KM_S_IWRITE) != 0 : access != 0;
  bool truncating = exclusive ? (truncate && !create) : truncate;
  auto* file = new (std::nothrow) KMMappedFile;
  if (!file) return nullptr;
  file->path = path;
  file->mode = static_cast<uint16_t>((writable ? kModeWritable : 0) | ((flags & KM_O_APPEND) ? kModeAppend : 0));
  file->deleteOnClose = flags & KM_O_TEMPORARY;
  file->lock = EngCreateSemaphore();
  // Loading for write creates a missing file, so the create rules are checked here.
  bool exists = Exists(file->path);
  // An existing file is refused only for create with exclusive; a missing one needs create.
  bool allowed = file->lock && (exists ? !(create && exclusive) : create);
  bool loaded = false;
  if (allowed) {
    Hold hold(file);
    HANDLE module =
        !writable ? EngLoadModule(&file->path[0]) : EngLoadModuleForWrite(&file->path[0], truncating ? kGrowth : 0);
    loaded = MapModule(file, module);
    if (loaded) {
      file->logicalSize = truncating ? 0 : file->mappedSize;
      file->position = (writable && (flags & KM_O_APPEND)) ? static_cast<long>(file->logicalSize) : 0;
    }
  }
  if (!loaded) {
    EngDeleteSemaphore(file->lock);
    delete file;
    return nullptr;
  }
  return file;
}

int KMMapFileClose(KMMappedFile* file) {
  if (!file) return -1;
  bool sized;
  {
    // This inner scope releases the lock before the semaphore is deleted.
    Hold hold(file);
    sized = CloseView(file);
    if (file->deleteOnClose) ::unlink(HostFileName(file->path.c_str()).c_str());
  }
  EngDeleteSemaphore(file->lock);
  delete file;
  return sized ? 0 : -1;
}

int KMMapFileRead(KMMappedFile* file, void* buffer, size_t count) {
  if (!file || (!buffer && count)) return -1;
  Hold hold(file);
  if (file->position < 0) return -1;
  size_t position = static_cast<size_t>(file->position);
  size_t available = position < file->logicalSize ? file->logicalSize - position : 0;
  size_t n = count < available ? count : available;
  // The count is returned as an int, so one read is capped at its largest value.
  if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  if (n) std::memcpy(buffer, file->view + position, n);
  file->position += static_cast<long>(n);
  return static_cast<int>(n);
}

int KMMapFileWrite(KMMappedFile* file, const void* buffer, size_t count) {
  if (!file || (!buffer && count) || count > 0x7FFFFFFF) return -1;
  Hold hold(file);
  if (!Writable(file) || file->position < 0) return -1;
  // Append mode writes at the end of the data, whatever an earlier seek chose.
  if (file->mode & kModeAppend) file->position = static_cast<long>(file->logicalSize);
  size_t end = static_cast<size_t>(file->position) + count;
  // With 4096 bytes mapped, writing 200 at position 4000 gives end 4200 and a new view of 8296
  // bytes.
  if (end > file->mappedSize && !Remap(file, end + kGrowth)) return -1;
  if (count) std::memcpy(file->view + file->position, buffer, count);
  file->position = static_cast<long>(end);
  if (end > file->logicalSize) file->logicalSize = end;
  return static_cast<int>(count);
}

long KMMapFileSeek(KMMappedFile* file, long offset, int whence) {
  if (!file) return -1;
  Hold hold(file);
  if (file->position < 0) return -1;
  long base = whence == 0 ? 0 : whence == 1 ? file->position : whence == 2 ? static_cast<long>(file->logicalSize) : -1;
  if (base < 0) return -1;
  // The base is never negative here, so only a positive offset can overflow.
  if ((offset > 0 && base > LONG_MAX - offset)) return -1;
  long target = base + offset;
  if (target < 0) return -1;
  size_t wanted = static_cast<size_t>(target);
  // A read-only file cannot grow; its position may pass the end and reads then find nothing.
  if (Writable(file)) {
    // Seeking past the end of a writable file lengthens its data at once, without waiting for a
    // write, and maps exactly the wanted size with no spare room.
    if (wanted > file->mappedSize && !Remap(file, wanted)) return -1;
    if (wanted > file->logicalSize) file->logicalSize = wanted;
  }
  file->position = target;
  return target;
}

long KMMapFileSize(KMMappedFile* file) {
  if (!file) return -1;
  Hold hold(file);
  // The data length, without the spare room; it still answers after a failed remap, when the
  // position is -1.
  return static_cast<long>(file->logicalSize);
}

long KMMapFileTell(KMMappedFile* file) {
  if (!file) return -1;
  Hold hold(file);
  return file->position;
}

}  // namespace kmrt
