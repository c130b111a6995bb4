// GDI engine semaphores: recursive locks owned by the thread that acquired them.
#pragma once

#include "os/win32k/wintypes.h"

// A new semaphore, or null when none can be made.
HSEMAPHORE EngCreateSemaphore();
// Blocks until the calling thread holds the semaphore; a thread may acquire it again.
void EngAcquireSemaphore(HSEMAPHORE hsem);
void EngReleaseSemaphore(HSEMAPHORE hsem);
// Deletes a semaphore that no thread holds; null does nothing.
void EngDeleteSemaphore(HSEMAPHORE hsem);
// True when the calling thread holds the semaphore.
BOOL EngIsSemaphoreOwnedByCurrentThread(HSEMAPHORE hsem);
