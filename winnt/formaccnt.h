// The rendering DLL's access to the printer's forms database: EngEnumForms and EngGetForm at
// level 1 on the printer handle, each asked first for the size and then with a buffer of that
// size.  A record whose name does not lie within the returned buffer keeps its place without a
// name; the name is never read.
#pragma once

#include "engine/services/formacc.h"
#include "os/base/wintypes.h"

class GKernelFormAccess : public GFormAccess {
 public:
  explicit GKernelFormAccess(HANDLE printer) : printer_(printer) {}
  int EnumForms(std::vector<GFormRecord>& forms) override;
  int GetForm(const RWWString& name, GFormRecord& form) override;

 private:
  HANDLE printer_;
};
