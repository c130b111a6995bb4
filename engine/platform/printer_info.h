// The spooler's level-2 record of a printer, read into memory the caller owns through the
// library's own spooler call: EngGetPrinter in the rendering library, GetPrinterW in the UI's.
#pragma once

#include "engine/services/osfactry.h"
#include "os/win32k/eng_print.h"

#include <cstddef>
#include <vector>

// The call that answers a printer's record, with the size needed on a short buffer.
typedef BOOL (*GPrinterRecordCall)(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);

// Asks for the size, then for the record; answers it, or null when a call fails or the answer
// is smaller than the record.  The record's pointers are the spooler's: check each one with
// LiesInside before reading through it.
const PRINTER_INFO_2* ReadPrinterInfo2(HANDLE printer, std::vector<BYTE>& memory,
                                       GPrinterRecordCall call = &EngGetPrinter);

// Whether `size` bytes at `p` lie wholly inside the memory of the answer.
bool LiesInside(const std::vector<BYTE>& memory, const void* p, size_t size);

// The name at `p` when it starts inside the answer and its terminating NUL lies there too;
// empty otherwise.
RWWString NameInside(const std::vector<BYTE>& memory, const char16_t* p);

// The record's names and default DEVMODE copied into `info`; a name that does not end inside
// the answer is left empty rather than read beyond it.  1 when the record was read.
int CopyPrinterInfo2(HANDLE printer, GPrinterInfo& info, GPrinterRecordCall call = &EngGetPrinter);
