// The printer's forms database through the spooler's form calls at level 1, each asked first
// for the size and then with a buffer of that size: the rendering library's are EngEnumForms
// and EngGetForm, the UI library's EnumFormsW and GetFormW.  A record whose name does not lie
// within the returned buffer keeps its place without a name; the name is never read.
#pragma once

#include "engine/services/form_access.h"
#include "os/base/wintypes.h"

// The two calls a forms database is read with; the name is the caller's, never written.
struct GSpoolerFormCalls {
  BOOL (*enumForms)(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
  BOOL (*getForm)(HANDLE printer, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
};

// The GDI engine's form calls.
const GSpoolerFormCalls& KernelFormCalls();

class GSpoolerFormAccess : public GFormAccess {
 public:
  explicit GSpoolerFormAccess(HANDLE printer, const GSpoolerFormCalls& calls = KernelFormCalls())
      : printer_(printer), calls_(calls) {}
  int EnumForms(std::vector<GFormRecord>& forms) override;
  int GetForm(const RWWString& name, GFormRecord& form) override;

 private:
  HANDLE printer_;
  GSpoolerFormCalls calls_;
};
