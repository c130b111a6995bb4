// Finding font files in a folder.
#include "ui/core/font_file_scanner.h"

#include "engine/services/osfactry.h"
#include "os/win32/files.h"
#include "os/win32/handles.h"

namespace {

char16_t Separator() {
  GOSFactory* factory = GOSFactory::Instance();
  return factory ? factory->GetPathSeparator() : u'\\';
}

}  // namespace

// Lists the matching names once, here; the getters by index work from that list, so files added to
// the folder later do not appear.
GFontFileScanner::GFontFileScanner(const RWWString& directory, const RWWString& pattern) : pattern_(pattern) {
  std::u16string folder = directory.std();
  const char16_t separator = Separator();
  // A backslash counts as a separator even when the host's own is another character, so no second
  // one is put behind it.
  if (folder.empty() || (folder.back() != separator && folder.back() != u'\\')) folder += separator;
  directory_ = RWWString(folder);

  WIN32_FIND_DATAW found{};
  const std::u16string search = folder + pattern.std();
  HANDLE handle = FindFirstFileW(search.c_str(), &found);
  // No match leaves the list empty, and there is no handle to close.
  if (handle == InvalidHandleValue()) return;
  do {
    names_.push_back(RWWString(found.cFileName));
  } while (FindNextFileW(handle, &found));
  FindClose(handle);
}

RWWString GFontFileScanner::GetFileName(int i) const {
  if (i < 0 || i >= GetCount()) return RWWString();
  return names_[size_t(i)];
}

RWWString GFontFileScanner::GetFilePath(int i) const {
  if (i < 0 || i >= GetCount()) return RWWString();
  return RWWString(directory_.std() + names_[size_t(i)].std());
}

// Asks the file system anew and answers for the first match; 0 stands for no match as well as for
// an empty file.
uint32_t GFontFileScanner::GetFileSize(const RWWString& pattern) const {
  WIN32_FIND_DATAW found{};
  const std::u16string search = directory_.std() + pattern.std();
  HANDLE handle = FindFirstFileW(search.c_str(), &found);
  if (handle == InvalidHandleValue()) return 0;
  FindClose(handle);
  return found.nFileSizeLow;
}
