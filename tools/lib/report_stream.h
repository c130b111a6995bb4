// Where a host program's report lines go (trvhost's --verbose page and escape answers,
// trvuihost's sheet result and list of what it wrote): standard output, or standard error when
// OUT is written into standard output, so that what a program reading that output gets is OUT's
// bytes alone.  Chosen once, before any thread starts.  Header only: trvhost and trvuihost
// link no engine code.
#pragma once

#include <iostream>

namespace reportstream {

inline bool& ToErrorsSlot() {
  static bool toErrors = false;
  return toErrors;
}

inline void SendToErrors(bool toErrors) { ToErrorsSlot() = toErrors; }

inline std::ostream& Reports() { return ToErrorsSlot() ? std::cerr : std::cout; }

}  // namespace reportstream
