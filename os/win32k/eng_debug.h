// GDI engine debug output and the thread's last error.
#pragma once

#include "os/win32k/wintypes.h"

#include <cstdarg>

// Formats a debug message after the prefix.  The text goes to the host's sink, which is empty
// unless the host installs one: the driver writes no log.
void EngDebugPrint(const char* prefix, const char* format, va_list args);

// The host's receiver of debug text (one formatted message a call); null restores the empty
// sink.  Answers the previous sink.
typedef void (*EngDebugSink)(const char* text);
EngDebugSink EngHostSetDebugSink(EngDebugSink sink);

// The calling thread's last error.
void EngSetLastError(ULONG error);
ULONG EngGetLastError();
