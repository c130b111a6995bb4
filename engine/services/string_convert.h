// Conversions between the engine's narrow and wide strings: ASCII is copied unchanged, other
// text goes through the ANSI code page's multibyte conversion.  Paths are not text of the code
// page: a path handed to the C library or the kit's files, and a host's file name read back as a
// path, take the host's conversion (PathToHostName, HostNameToPath), which holds every letter.
#pragma once

#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"

int NarrowToWide(const RWCString& narrow, RWWString& wide);
int NarrowToWide(const char* narrow, RWWString& wide);
int WideToNarrow(const RWWString& wide, RWCString& narrow);
int WideToNarrow(const char16_t* wide, RWCString& narrow);
// 0, with an empty result, when the path has no host spelling (without a platform that knows
// the host, only ASCII has one).
int PathToHostName(const RWWString& path, RWCString& name);
int HostNameToPath(const RWCString& name, RWWString& path);
int CopyWide(const RWWString& from, RWWString& to);
int CopyWide(const char16_t* from, RWWString& to);
