// The font files of a folder that match a pattern ("*.PFM"), found once when the scanner is
// made, for the font-import dialogs.
#pragma once

#include "os/kit/rwwstring.h"

#include <cstdint>
#include <vector>

class GFontFileScanner {
 public:
  // Scans at once; a separator is added to the directory when it does not end with one.
  GFontFileScanner(const RWWString& directory, const RWWString& pattern);

  int GetCount() const { return static_cast<int>(names_.size()); }
  // The i-th name found; empty outside the list.
  RWWString GetFileName(int i) const;
  // The directory followed by the i-th name.
  RWWString GetFilePath(int i) const;
  // The low 32 bits of the size of the first file matching the pattern in the directory; 0 when
  // none does.
  uint32_t GetFileSize(const RWWString& pattern) const;
  const RWWString& GetDirectory() const { return directory_; }

 private:
  RWWString directory_;
  RWWString pattern_;
  std::vector<RWWString> names_;
};
