// Conversions between the engine's narrow and wide strings: ASCII is copied unchanged, other
// text goes through the ANSI code page's multibyte conversion.
#pragma once

#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"

int NarrowToWide(const RWCString& narrow, RWWString& wide);
int NarrowToWide(const char* narrow, RWWString& wide);
int WideToNarrow(const RWWString& wide, RWCString& narrow);
int WideToNarrow(const char16_t* wide, RWCString& narrow);
int CopyWide(const RWWString& from, RWWString& to);
int CopyWide(const char16_t* from, RWWString& to);
