// The printer's Windows forms database as the driver instance sees it: the whole list in
// database order (built-in forms first, at index paper number - 1, then the user and printer
// forms) and a look-up by name.  The OS-services factory makes the access: the rendering DLL's
// reads the GDI engine's form services, the UI DLL's the spooler client.
#pragma once

#include "os/kit/rwwstring.h"

#include <cstdint>
#include <vector>

// Flags of a form record.
constexpr uint32_t kFormUser = 0x0;
constexpr uint32_t kFormBuiltIn = 0x1;
constexpr uint32_t kFormPrinter = 0x2;

// One form: its size and imageable area in thousandths of a millimetre.
struct GFormRecord {
  uint32_t flags = 0;
  RWWString name;
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool IsBuiltIn() const { return (flags & kFormBuiltIn) != 0; }
  int32_t ShorterSide() const { return width < height ? width : height; }
  int32_t LongerSide() const { return width < height ? height : width; }
};

class GFormAccess {
 public:
  virtual ~GFormAccess() = default;
  // Every form of the printer in database order; 0 (and an empty list) when the database
  // cannot be read.
  virtual int EnumForms(std::vector<GFormRecord>& forms) = 0;
  // The form of that name; 0 when there is none or the database cannot be read.
  virtual int GetForm(const RWWString& name, GFormRecord& form) = 0;
};
