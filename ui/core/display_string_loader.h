// Turns a display string into the text a user sees: the string resource it names, from the
// resource module it names or else from the module the loader holds (the UI library's own),
// and its own text whenever the module or the string cannot be had.
#pragma once

#include "engine/core/display_string.h"
#include "os/kit/rwwstring.h"
#include "os/win32k/wintypes.h"

// String resources are read into buffers of this many characters.
constexpr int kDisplayStringUnits = 256;

class GDisplayStringLoader {
 public:
  explicit GDisplayStringLoader(HMODULE module) : module_(module) {}
  RWWString GetText(const GDisplayString& string) const;

 private:
  HMODULE module_;
};
