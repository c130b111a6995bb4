// The built-in forms of the forms database, in the order of their paper numbers (the form
// at index i is paper i + 1), followed in every enumeration by the printer's own forms.
#pragma once

#include "os/spooler/spool_codec.h"

#include <vector>

constexpr DWORD FORM_USER = 0x0;
constexpr DWORD FORM_BUILTIN = 0x1;
constexpr DWORD FORM_PRINTER = 0x2;

const std::vector<FormRecord>& BuiltInForms();
