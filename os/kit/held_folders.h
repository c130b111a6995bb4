// The folders a process keeps its files in while it works, under a name of a prefix and six
// characters in a shared temporary folder (the driver's held pages: "trvspool-XXXXXX"), and the
// sweep of those a killed process left behind.  The driver sweeps before it makes one and trvhost
// at the start of each run; both go by this one rule, so that neither removes what the other
// keeps.  A folder is abandoned when it is a folder (not a link) of ours that only we may enter
// (mode 0700, as the driver makes them: one others may enter is no folder the driver made, and
// may hold what someone else keeps there) and no process holds its lock (flock).  The sweep holds
// the lock while it removes, so that an owner that just made the folder finds it gone and makes
// another.  Only the folder's files go with it: a folder holding a folder stays.
//
// Header-only: the driver's kit and the tools, which do not link the kit, share it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace heldfolders {

// The prefix of the driver's folders of held pages.
constexpr char kHeldPagesPrefix[] = "trvspool-";
// The characters after the prefix.
constexpr size_t kUniqueLength = 6;

// True when the name is a folder (not a link to one) owned by us that only we may enter.
inline bool IsPrivateFolder(const char* name) {
  struct stat st;
  if (!name || ::lstat(name, &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Removes the abandoned folders "<prefix>XXXXXX" in `parent`, with their files.
inline void RemoveAbandoned(const char* parent, const char* prefix) {
  if (!parent || !*parent || !prefix) return;
  DIR* entries = ::opendir(parent);
  if (!entries) return;
  const size_t prefixLength = std::strlen(prefix);
  std::string base = parent;
  if (base.back() != '/') base += '/';
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name.size() != prefixLength + kUniqueLength || name.compare(0, prefixLength, prefix) != 0) continue;
    const std::string folder = base + name;
    if (!IsPrivateFolder(folder.c_str())) continue;
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0) continue;
    // The folder opened may not be the one looked at (replaced in between): it is looked at again.
    struct stat st;
    if (::fstat(held, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
        ::flock(held, LOCK_EX | LOCK_NB) == 0) {
      if (DIR* files = ::fdopendir(::dup(held))) {
        while (const dirent* file = ::readdir(files)) {
          // unlinkat without AT_REMOVEDIR removes no folder: only files and links go.
          if (std::strcmp(file->d_name, ".") != 0 && std::strcmp(file->d_name, "..") != 0) {
            (void)::unlinkat(held, file->d_name, 0);
          }
        }
        ::closedir(files);
      }
      (void)::rmdir(folder.c_str());
    }
    ::close(held);
  }
  ::closedir(entries);
}

}  // namespace heldfolders
