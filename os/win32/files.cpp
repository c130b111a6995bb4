/*
 * Carries out Win32 file calls on POSIX files. HostPath turns a caller's path into a host path,
 * open files and searches become KernelObjects behind handles, and errno values become last
 * errors. Directory and read-only come from stat, but a file's mode has no place for the hidden
 * attribute, so KeepAttributes writes it to a store in the file's folder and KeptAttributes reads
 * it back. A search lists the whole folder when it starts, so FindNextFileW does not see later
 * changes.
 */
#include "os/win32/files.h"

#include "os/spooler/spool_store.h"
#include "os/win32/handles.h"
#include "os/win32/winspool.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/utf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace {

// The store lies beside the files it describes, so FindFirstFileW has to keep it out of its
// results.
const char kAttributeStore[] = ".trvattributes";

// Owns the descriptor from construction on and closes it when the last reference to the object
// goes.
class FileObject : public KernelObject {
 public:
  explicit FileObject(int fd) : fd_(fd) {}
  ~FileObject() override { ::close(fd_); }

 private:
  int fd_;
};

struct Found {
  std::string name;
  struct stat info;
  DWORD attributes;
};

// The sorted matches as they were when the search began; next is the index of the entry
// FindNextFileW gives out, and equals the size once all have been given.
class SearchObject : public KernelObject {
 public:
  std::vector<Found> entries;
  size_t next = 0;
};

// Expects errno as the failed call left it, so callers must read it before any other call can
// change it. Codes not listed become ERROR_GEN_FAILURE.
DWORD ErrnoToWin32(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// The host path of a caller's path; empty (with the last error set) when there is none.
std::string HostPath(LPCWSTR path) {
  if (!path || !*path) {
    EngSetLastError(ERROR_PATH_NOT_FOUND);
    return std::string();
  }
  std::u16string text(path, WideLength(path));
  // Only paths that begin with two backslashes are mapped by Win32ServerDriverPath. Others are
  // host paths already and are merely converted to UTF-8.
  if (text.compare(0, 2, u"\\\\") != 0) return Utf16ToUtf8(text);
  std::string mapped = Win32ServerDriverPath(text);
  if (mapped.empty()) EngSetLastError(ERROR_BAD_NETPATH);
  return mapped;
}

// Splits at the last slash: "/x/y" gives "/x" and "y", "/y" gives "/" and "y", and a bare "y"
// gives "." and "y", so the folder can be opened in each case.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StorePathOf(const std::string& folder) { return folder + "/" + kAttributeStore; }

// The attributes the layer keeps for a file: HIDDEN or nothing.
DWORD KeptAttributes(const std::string& folder, const std::string& name) {
  std::shared_ptr<const StoreContents> contents;
  // A store that cannot be read counts as having no hidden files, so attribute queries and
  // searches still succeed.
  if (SpoolStore(StorePathOf(folder)).Snapshot(contents) != ERROR_SUCCESS) return 0;
  std::u16string key = Utf8ToUtf16(name);
  for (const PrinterDataValue& value : contents->values) {
    // The value is a little-endian DWORD as KeepAttributes writes it, so the hidden bit is in the
    // first byte. Values of another size are ignored.
    if (value.name == key && value.data.size() == 4) return value.data[0] & FILE_ATTRIBUTE_HIDDEN;
  }
  return 0;
}

DWORD KeepAttributes(const std::string& folder, const std::string& name, DWORD attributes) {
  std::string store = StorePathOf(folder);
  bool hidden = attributes & FILE_ATTRIBUTE_HIDDEN;
  struct stat info;
  // A folder without hidden files needs no store.
  if (!hidden && ::stat(store.c_str(), &info) != 0) return ERROR_SUCCESS;
  std::u16string key = Utf8ToUtf16(name);
  // The old entry is erased before a new one is added, so a name has at most one entry, and making
  // a file visible is the erase alone.
  return SpoolStore(store).Update([&](StoreContents& contents) {
    auto& values = contents.values;
    values.erase(std::remove_if(values.begin(), values.end(), [&](const PrinterDataValue& v) { return v.name == key; }),
                 values.end());
    if (hidden) values.push_back(PrinterDataValue{key, REG_DWORD, {uint8_t(FILE_ATTRIBUTE_HIDDEN), 0, 0, 0}});
    return ERROR_SUCCESS;
  });
}

// FILE_ATTRIBUTE_NORMAL is answered only when no other attribute applies. Read-only depends on the
// owner's write bit alone: mode 0444 is read-only, mode 0644 is not.
DWORD AttributesOf(const std::string& folder, const std::string& name, const struct stat& info) {
  DWORD attributes = KeptAttributes(folder, name);
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// '*' any run, '?' any one character, letters without regard to case.
bool Matches(const std::u16string& pattern, const std::u16string& name) {
  // star is the position of the last '*' and resume the place in the name where its run ends for
  // now. On a mismatch the run grows by one character and matching restarts after the star. With
  // "*.inf" and "a.b.inf" the run grows over "a", tries ".", fails at "b", grows to "a.b", and
  // then ".inf" matches to the end.
  size_t p = 0, n = 0, star = std::u16string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // Only stars may be left over once the name is used up, since they match an empty run: "a*"
  // matches "a", but "a?" does not.
  return p == pattern.size();
}

// tv_sec counts from 1970, so the seconds from 1601 to 1970 are added before scaling to ticks.
// Time 0 gives 116444736000000000.
FILETIME FileTimeOf(const struct timespec& time) {
  // 100-nanosecond intervals since 1601-01-01.
  uint64_t ticks =
      (static_cast<uint64_t>(time.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(time.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void Fill(const Found& found, WIN32_FIND_DATAW* data) {
  *data = WIN32_FIND_DATAW();
  data->dwFileAttributes = found.attributes;
  // These stat fields hold no creation time, so the time of the last status change is reported.
  data->ftCreationTime = FileTimeOf(found.info.st_ctim);
  data->ftLastAccessTime = FileTimeOf(found.info.st_atim);
  data->ftLastWriteTime = FileTimeOf(found.info.st_mtim);
  uint64_t size = static_cast<uint64_t>(found.info.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  std::u16string name = Utf8ToUtf16(found.name);
  // The structure was cleared above, so copying at most 259 units leaves a NUL after the name.
  size_t count = std::min<size_t>(name.size(), 259);
  std::copy(name.begin(), name.begin() + count, data->cFileName);
}

BOOL Fail(DWORD error) {
  EngSetLastError(error);
  return FALSE;
}

// A write may take only part of the buffer, so the inner loop goes on from done until all n bytes
// are out. Calls interrupted by a signal are repeated; any other error ends the copy with false.
bool CopyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t written = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      done += written;
    }
  }
}

}  // namespace

// Supports OPEN_EXISTING and CREATE_ALWAYS and refuses other dispositions. The share mode,
// security attributes and template handle are ignored.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD, PVOID, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE) {
  std::string path = HostPath(lpFileName);
  if (path.empty()) return InvalidHandleValue();
  bool read = dwDesiredAccess & GENERIC_READ;
  bool write = dwDesiredAccess & GENERIC_WRITE;
  int flags = O_CLOEXEC;
  if (dwCreationDisposition == OPEN_EXISTING) {
    // With neither read nor write access asked for, O_PATH gives a descriptor that stands for the
    // file without needing permission to read it.
    flags |= write ? (read ? O_RDWR : O_WRONLY) : (read ? O_RDONLY : O_PATH);
  } else if (dwCreationDisposition == CREATE_ALWAYS) {
    // Opened for writing even if the caller asked only to read, because the effect of O_TRUNC on a
    // read-only open is unspecified.
    flags |= (read ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
  } else {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return InvalidHandleValue();
  }
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    EngSetLastError(ErrnoToWin32(errno));
    return InvalidHandleValue();
  }
  struct stat info;
  // A folder can be opened for reading on the host, so it is turned away here along with devices
  // and pipes.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    EngSetLastError(ERROR_ACCESS_DENIED);
    return InvalidHandleValue();
  }
  if (dwCreationDisposition == CREATE_ALWAYS) {
    std::string folder, name;
    SplitPath(path, folder, name);
    // Creating a file anew also replaces its hidden mark: without the flag, an entry left by an
    // earlier file of that name is removed.
    DWORD status = KeepAttributes(folder, name, dwFlagsAndAttributes & FILE_ATTRIBUTE_HIDDEN);
    if (status != ERROR_SUCCESS) {
      ::close(fd);
      EngSetLastError(status);
      return InvalidHandleValue();
    }
  }
  // From here the FileObject closes the descriptor; the failure paths above had to do it
  // themselves.
  return AddHandle(std::make_shared<FileObject>(fd));
}

HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* lpFindFileData) {
  std::string path = HostPath(lpFileName);
  if (path.empty() || !lpFindFileData) {
    if (!lpFindFileData) EngSetLastError(ERROR_INVALID_PARAMETER);
    return InvalidHandleValue();
  }
  std::string folder, pattern;
  SplitPath(path, folder, pattern);
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    // ENOENT here concerns the folder, not the pattern, so it becomes path not found. A folder
    // without matches gives ERROR_FILE_NOT_FOUND below.
    EngSetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno));
    return InvalidHandleValue();
  }
  auto search = std::make_shared<SearchObject>();
  std::u16string widePattern = Utf8ToUtf16(pattern);
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // sizeof counts the NUL, hence the minus one. The comparison is by prefix, so names that
    // merely begin with the store's name are left out as well.
    if (name == "." || name == ".." || name.compare(0, sizeof kAttributeStore - 1, kAttributeStore) == 0) continue;
    if (!Matches(widePattern, Utf8ToUtf16(name))) continue;
    Found found{name, {}, 0};
    // stat follows links, so a link to nothing is skipped, as is a file deleted since readdir
    // returned it.
    if (::stat((folder + "/" + name).c_str(), &found.info) != 0) continue;
    found.attributes = AttributesOf(folder, name, found.info);
    search->entries.push_back(found);
  }
  closedir(dir);
  if (search->entries.empty()) {
    EngSetLastError(ERROR_FILE_NOT_FOUND);
    return InvalidHandleValue();
  }
  // readdir promises no order; sorting by the bytes of the UTF-8 names makes results repeatable.
  std::sort(search->entries.begin(), search->entries.end(),
            [](const Found& a, const Found& b) { return a.name < b.name; });
  Fill(search->entries[0], lpFindFileData);
  search->next = 1;
  return AddHandle(search);
}

BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData) {
  // The cast also rejects a handle that belongs to another kind of object, such as an open file.
  auto search = std::dynamic_pointer_cast<SearchObject>(FindHandle(hFindFile));
  if (!search) return Fail(ERROR_INVALID_HANDLE);
  if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
  // One search is walked by one thread at a time, as its caller owns the handle.
  if (search->next >= search->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  Fill(search->entries[search->next++], lpFindFileData);
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (!std::dynamic_pointer_cast<SearchObject>(FindHandle(hFindFile))) return Fail(ERROR_INVALID_HANDLE);
  return RemoveHandle(hFindFile) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  std::string from = HostPath(lpExistingFileName);
  if (from.empty()) return FALSE;
  std::string to = HostPath(lpNewFileName);
  if (to.empty()) return FALSE;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(ErrnoToWin32(errno));
  // With bFailIfExists, O_EXCL makes the check and the creation one step, and an existing target
  // comes back as ERROR_FILE_EXISTS. Otherwise the target is emptied first.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (bFailIfExists ? O_EXCL : O_TRUNC);
  int out = ::open(to.c_str(), flags, 0644);
  if (out < 0) {
    // Saved first, because close may overwrite errno.
    int error = errno;
    ::close(in);
    return Fail(ErrnoToWin32(error));
  }
  bool copied = CopyBytes(in, out);
  ::close(in);
  // close stands first so that it runs even after a failed copy. Its own result counts too, since
  // some write errors are reported only then.
  copied = ::close(out) == 0 && copied;
  if (!copied) return Fail(ERROR_GEN_FAILURE);
  std::string fromFolder, fromName, toFolder, toName;
  SplitPath(from, fromFolder, fromName);
  SplitPath(to, toFolder, toName);
  // The copy takes over the source's hidden mark. For a visible source this also removes a mark
  // left on an overwritten target.
  DWORD status = KeepAttributes(toFolder, toName, KeptAttributes(fromFolder, fromName));
  return status == ERROR_SUCCESS ? TRUE : Fail(status);
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  std::string path = HostPath(lpFileName);
  if (path.empty()) return INVALID_FILE_ATTRIBUTES;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    EngSetLastError(ErrnoToWin32(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string folder, name;
  SplitPath(path, folder, name);
  return AttributesOf(folder, name, info);
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  std::string path = HostPath(lpFileName);
  if (path.empty()) return FALSE;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return Fail(ErrnoToWin32(errno));
  // Only the owner's write bit changes: 0644 becomes 0444 when read-only is set, and 0444 becomes
  // 0644 when it is cleared.
  mode_t mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (info.st_mode & ~S_IWUSR) : (info.st_mode | S_IWUSR);
  // The mask removes the file type bits. chmod is skipped when the mode stays the same, so a
  // caller who may not change the mode can still change the hidden mark.
  if ((mode & 07777) != (info.st_mode & 07777) && ::chmod(path.c_str(), mode & 07777) != 0)
    return Fail(ErrnoToWin32(errno));
  std::string folder, name;
  SplitPath(path, folder, name);
  // Attributes other than read-only and hidden are dropped without an error.
  DWORD status = KeepAttributes(folder, name, dwFileAttributes);
  return status == ERROR_SUCCESS ? TRUE : Fail(status);
}
