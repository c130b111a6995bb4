// GDI engine memory services: pool allocations with a tag, and the host's failure injection
// with which tests drive the out-of-memory paths of their callers.
#pragma once

#include "os/win32k/wintypes.h"

constexpr ULONG FL_ZERO_MEMORY = 0x1;
constexpr ULONG FL_NONPAGED_MEMORY = 0x2;

// A block of at least cj bytes aligned for any scalar type, zeroed with FL_ZERO_MEMORY; null
// for a size of 0 or when no memory is left.
PVOID EngAllocMem(ULONG flags, ULONG cj, ULONG tag);
// Frees a block of EngAllocMem; null does nothing.
void EngFreeMem(PVOID pv);
// The user-memory variants answer blocks of the same heap.
PVOID EngAllocUserMem(size_t cj, ULONG tag);
void EngFreeUserMem(PVOID pv);

// Host control: after `skip` more successful allocations the next `count` allocations fail
// (count ~0u: every later one).  EngHostClearAllocFailures ends the injection.
void EngHostInjectAllocFailures(ULONG skip, ULONG count);
// The same for the allocations with one pool tag only; the others are neither failed nor
// counted as skipped.
void EngHostInjectTaggedAllocFailures(ULONG tag, ULONG skip, ULONG count);
void EngHostClearAllocFailures();
// Number of EngAllocMem blocks not yet freed.
size_t EngHostLiveAllocations();
